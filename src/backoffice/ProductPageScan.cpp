#include "ProductPageScan.h"

#include <QString>

#include <array>

namespace {

// Far inside Qt's own limits, so whatever passes here Qt reads too.
constexpr int kMaxDepth = 200;
constexpr qsizetype kMaxBody = 64 * 1024 * 1024;
constexpr int kMaxDigits = 15; // exact as a double, well inside qint64
constexpr int kMaxExponent = 200;

// The bytes a string holds as they are: printable ASCII but the quote and
// the backslash.
constexpr std::array<bool, 256> kPlainByte = [] {
    std::array<bool, 256> plain {};
    for (int c = 0x20; c < 0x7f; ++c)
        plain[size_t(c)] = c != '"' && c != '\\';
    return plain;
}();

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHex(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

// A value the pull looks at: the row's "id" or "meta"."last_page".
struct Scalar {
    QJsonValue value;
    bool plain = false; // a value Qt gives exactly as read here
};

class Scanner {
public:
    explicit Scanner(QByteArrayView body)
        : m_p(body.data())
        , m_end(body.data() + body.size())
    {
    }

    std::optional<ProductPageScan> page()
    {
        ProductPageScan page;
        bool sawData = false;
        bool sawMeta = false;
        space();
        const bool ok = object(0, [&](QByteArrayView key, int depth) {
            if (key == "data") {
                if (sawData)
                    return false;
                sawData = true;
                return rows(depth, page);
            }
            if (key == "meta") {
                if (sawMeta)
                    return false;
                sawMeta = true;
                if (peek() != '{')
                    return value(depth);
                bool sawLast = false;
                return object(depth, [&](QByteArrayView metaKey, int inner) {
                    if (metaKey != "last_page")
                        return value(inner);
                    if (sawLast)
                        return false;
                    sawLast = true;
                    const Scalar last = scalar();
                    page.lastPage = last.value;
                    return last.plain;
                });
            }
            return value(depth);
        });
        space();
        if (!ok || !sawData || m_p != m_end)
            return std::nullopt;
        return page;
    }

private:
    char peek() const { return m_p < m_end ? *m_p : '\0'; }

    void space()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool take(char c)
    {
        space();
        if (peek() != c)
            return false;
        ++m_p;
        return true;
    }

    // "data": a list of rows, each a map whose "id" is read, or another value.
    bool rows(int depth, ProductPageScan& page)
    {
        if (peek() != '[')
            return false;
        return list(depth, [&](int inner) {
            if (peek() != '{') {
                page.ids.append(std::nullopt);
                return value(inner);
            }
            QJsonValue id(QJsonValue::Undefined);
            bool sawId = false;
            const bool ok = object(inner, [&](QByteArrayView key, int rowDepth) {
                if (key != "id")
                    return value(rowDepth);
                if (sawId)
                    return false;
                sawId = true;
                const Scalar read = scalar();
                id = read.value;
                return read.plain;
            });
            page.ids.append(id);
            return ok;
        });
    }

    // A map; member(key, depth) reads the value after the colon. Where the
    // keys matter, one with an escape is not told apart here and ends the
    // scan.
    template <class Member> bool object(int depth, Member&& member, bool keysMatter = true)
    {
        return sequence('{', '}', depth, [&](int inner) {
            QByteArrayView key;
            bool escaped = false;
            if (!string(&key, &escaped) || (escaped && keysMatter) || !take(':'))
                return false;
            space();
            return member(key, inner);
        });
    }

    template <class Element> bool list(int depth, Element&& element)
    {
        return sequence('[', ']', depth, element);
    }

    // Items between the brackets, a comma apart.
    template <class Item> bool sequence(char open, char close, int depth, Item&& item)
    {
        if (!take(open) || ++depth > kMaxDepth)
            return false;
        space();
        if (peek() == close) {
            ++m_p;
            return true;
        }
        for (;;) {
            space();
            if (!item(depth))
                return false;
            space();
            if (peek() == close) {
                ++m_p;
                return true;
            }
            if (!take(','))
                return false;
        }
    }

    bool value(int depth)
    {
        switch (peek()) {
        case '{':
            return object(
                depth, [this](QByteArrayView, int inner) { return value(inner); }, false);
        case '[':
            return list(depth, [this](int inner) { return value(inner); });
        case '"':
            return string(nullptr, nullptr);
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return number(nullptr);
        }
    }

    // An id or a last page: a whole number written as digits, text without
    // escapes, true, false or null.
    Scalar scalar()
    {
        switch (peek()) {
        case '"': {
            QByteArrayView raw;
            bool escaped = false;
            if (!string(&raw, &escaped) || escaped)
                return {};
            return { QString::fromUtf8(raw), true };
        }
        case 't':
            return { true, word("true") };
        case 'f':
            return { false, word("false") };
        case 'n':
            return { QJsonValue::Null, word("null") };
        case '{':
        case '[':
            return { QJsonValue::Undefined, false };
        default: {
            qint64 whole = 0;
            if (!number(&whole))
                return {};
            return { whole, true };
        }
        }
    }

    bool word(std::string_view text)
    {
        if (m_end - m_p < qsizetype(text.size()) || std::string_view(m_p, text.size()) != text)
            return false;
        m_p += text.size();
        return true;
    }

    // A number as JSON writes it, with few enough digits to be read exactly.
    // With whole set, only digits are taken (Qt keeps those as an integer).
    bool number(qint64* whole)
    {
        const bool negative = peek() == '-';
        if (negative)
            ++m_p;
        if (!isDigit(peek()))
            return false;
        int digits = 0;
        qint64 n = 0;
        if (*m_p == '0') {
            ++m_p;
            digits = 1;
        } else {
            while (isDigit(peek())) {
                n = n * 10 + (*m_p++ - '0');
                if (++digits > kMaxDigits)
                    return false;
            }
        }
        if (peek() == '.' || peek() == 'e' || peek() == 'E') {
            if (whole)
                return false;
            if (peek() == '.') {
                ++m_p;
                if (!isDigit(peek()))
                    return false;
                while (isDigit(peek())) {
                    ++m_p;
                    if (++digits > kMaxDigits)
                        return false;
                }
            }
            if (peek() == 'e' || peek() == 'E') {
                ++m_p;
                if (peek() == '+' || peek() == '-')
                    ++m_p;
                if (!isDigit(peek()))
                    return false;
                int exponent = 0;
                for (int written = 0; isDigit(peek()); ++written) {
                    exponent = exponent * 10 + (*m_p++ - '0');
                    if (exponent > kMaxExponent || written == 3)
                        return false;
                }
            }
        }
        if (whole)
            *whole = negative ? -n : n;
        return true;
    }

    // A string: printable ASCII, the escapes JSON has (no surrogate halves)
    // and well-formed UTF-8. raw gets the bytes between the quotes.
    bool string(QByteArrayView* raw, bool* escaped)
    {
        if (peek() != '"')
            return false;
        const char* const start = ++m_p;
        for (;;) {
            while (m_p < m_end && kPlainByte[uchar(*m_p)])
                ++m_p;
            if (m_p == m_end)
                return false;
            const uchar c = uchar(*m_p);
            if (c == '"')
                break;
            if (c == '\\') {
                if (escaped)
                    *escaped = true;
                if (!escape())
                    return false;
            } else if (c >= 0x80) {
                if (!utf8())
                    return false;
            } else {
                return false; // a control character or DEL
            }
        }
        if (raw)
            *raw = QByteArrayView(start, m_p - start);
        ++m_p;
        return true;
    }

    bool escape()
    {
        if (m_end - m_p < 2)
            return false;
        switch (m_p[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            m_p += 2;
            return true;
        case 'u': {
            if (m_end - m_p < 6)
                return false;
            int unit = 0;
            for (int i = 2; i < 6; ++i) {
                if (!isHex(m_p[i]))
                    return false;
                unit = unit << 4 | hexValue(m_p[i]);
            }
            if (unit >= 0xd800 && unit <= 0xdfff)
                return false;
            m_p += 6;
            return true;
        }
        default:
            return false;
        }
    }

    // One well-formed UTF-8 sequence of two to four bytes: no overlong form,
    // no surrogate, nothing past U+10FFFF.
    bool utf8()
    {
        const uchar lead = uchar(*m_p);
        int length = 0;
        uchar low = 0x80;
        uchar high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf)
            length = 2;
        else if (lead >= 0xe0 && lead <= 0xef)
            length = 3;
        else if (lead >= 0xf0 && lead <= 0xf4)
            length = 4;
        else
            return false;
        // The leads where the second byte could start an overlong form, a
        // surrogate or a value past U+10FFFF narrow its range.
        switch (lead) {
        case 0xe0:
            low = 0xa0;
            break;
        case 0xed:
            high = 0x9f;
            break;
        case 0xf0:
            low = 0x90;
            break;
        case 0xf4:
            high = 0x8f;
            break;
        default:
            break;
        }
        if (m_end - m_p < length)
            return false;
        for (int i = 1; i < length; ++i) {
            const uchar next = uchar(m_p[i]);
            if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xbf))
                return false;
        }
        m_p += length;
        return true;
    }

    const char* m_p;
    const char* const m_end;
};

} // namespace

std::optional<ProductPageScan> ProductPageScan::scan(QByteArrayView body)
{
    if (body.size() > kMaxBody)
        return std::nullopt;
    return Scanner(body).page();
}
