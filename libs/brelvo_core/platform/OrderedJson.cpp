/*
 * Builds compact JSON text as UTF-8 bytes, appended piece by piece to a QByteArray so that a
 * caller can place the keys in an order of its own. Scalars are written by the code here, while
 * whole arrays and objects inside a QJsonValue are handed to Qt's writer, which sorts their keys.
 * The two write functions differ in where the order comes from: one takes a list of keys for the
 * top level of a QJsonObject, the other follows the stored order of a CBOR map at every depth.
 * squeeze works on finished text, so that two texts can be compared whatever their spacing.
 */
#include "OrderedJson.h"

#include <QCborArray>
#include <QCborMap>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>

#include <cmath>

namespace {
constexpr char kHex[] = "0123456789abcdef";

// A number as Qt writes it: an integral value its container holds as an
// integer in integer digits, any other in the shortest form that reads back
// the same, and one that is not finite as null.
void appendNumber(QByteArray& out, const QJsonValue& value)
{
    // The variant tells whether the value is held as an integer. Going through double would lose
    // digits past 2^53: 9007199254740993 would come out as 9007199254740992.
    const QVariant held = value.toVariant();
    if (held.typeId() == QMetaType::LongLong) {
        out += QByteArray::number(held.toLongLong());
        return;
    }
    const double d = value.toDouble();
    // JSON has no notation for infinity or NaN.
    if (std::isfinite(d))
        out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
    else
        out += "null";
}

// How each ASCII character goes out: 0 as it is, 'u' as \u00XX, any other
// as a backslash and that letter.
struct AsciiEscapes {
    char escape[0x80] {};
    constexpr AsciiEscapes()
    {
        // Every control character gets the six-byte form first; the assignments below then replace
        // five of them with their short letters, so they must come after this loop.
        for (int c = 0; c < 0x20; ++c)
            escape[c] = 'u';
        escape[int('"')] = '"';
        escape[int('\\')] = '\\';
        escape[int('\b')] = 'b';
        escape[int('\f')] = 'f';
        escape[int('\n')] = 'n';
        escape[int('\r')] = 'r';
        escape[int('\t')] = 't';
    }
};
constexpr AsciiEscapes kAscii;

// Bytes the text takes in JSON, its quotes left out.
qsizetype jsonLength(const char16_t* p, const char16_t* end)
{
    qsizetype n = 0;
    while (p < end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            const char escape = kAscii.escape[u];
            n += escape == 0 ? 1 : escape == 'u' ? 6 : 2;
        } else if (u < 0x800) {
            n += 2;
        } else if (QChar::isHighSurrogate(u) && p < end && QChar::isLowSurrogate(*p)) {
            // Both halves of the pair are consumed here, 4 bytes for two UTF-16 units; a high half
            // at the very end of the text falls through to the lone surrogate below.
            n += 4;
            ++p;
        } else {
            n += QChar::isSurrogate(u) ? 6 : 3;
        }
    }
    return n;
}

char* writeUnicodeEscape(char* to, char16_t u)
{
    *to++ = '\\';
    *to++ = 'u';
    *to++ = kHex[(u >> 12) & 0xf];
    *to++ = kHex[(u >> 8) & 0xf];
    *to++ = kHex[(u >> 4) & 0xf];
    *to++ = kHex[u & 0xf];
    return to;
}
}

void OrderedJson::appendString(QByteArray& out, QStringView text)
{
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    // Measured first, then written in place: one allocation however many
    // characters need an escape.
    const qsizetype at = out.size();
    // The 2 is for the quotes. The pointer is taken only after the resize, which may move the
    // buffer.
    out.resize(at + jsonLength(p, end) + 2);
    char* to = out.data() + at;
    *to++ = '"';
    while (p < end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            const char escape = kAscii.escape[u];
            if (escape == 0) {
                *to++ = char(u);
            } else if (escape == 'u') {
                to = writeUnicodeEscape(to, u);
            } else {
                *to++ = '\\';
                *to++ = escape;
            }
        } else if (u < 0x800) {
            *to++ = char(0xc0 | (u >> 6));
            *to++ = char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && p < end && QChar::isLowSurrogate(*p)) {
            // The pair becomes one code point in four bytes: d83d de00 is U+1F600 and goes out as
            // f0 9f 98 80.
            const char32_t c = QChar::surrogateToUcs4(u, *p++);
            *to++ = char(0xf0 | (c >> 18));
            *to++ = char(0x80 | ((c >> 12) & 0x3f));
            *to++ = char(0x80 | ((c >> 6) & 0x3f));
            *to++ = char(0x80 | (c & 0x3f));
        } else if (QChar::isSurrogate(u)) {
            // A surrogate without its pair has no UTF-8: escaped as it is.
            to = writeUnicodeEscape(to, u);
        } else {
            *to++ = char(0xe0 | (u >> 12));
            *to++ = char(0x80 | ((u >> 6) & 0x3f));
            *to++ = char(0x80 | (u & 0x3f));
        }
    }
    *to = '"';
}

void OrderedJson::appendCompact(QByteArray& out, const QJsonValue& value)
{
    // Bool, number, string and null are appended directly; only a container needs a QJsonDocument,
    // which can't hold a bare scalar.
    switch (value.type()) {
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QJsonValue::Double:
        appendNumber(out, value);
        return;
    case QJsonValue::String:
        appendString(out, value.toString());
        return;
    // Qt's writer reads a container in place: faster than walking it here,
    // where each key and text would be copied out first.
    case QJsonValue::Array:
        out += QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
        return;
    case QJsonValue::Object:
        out += QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
        return;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        return;
    }
}

void OrderedJson::appendMember(QByteArray& out, QStringView key, const QJsonValue& value)
{
    appendString(out, key);
    out += ':';
    appendCompact(out, value);
}

QByteArray OrderedJson::compact(const QJsonValue& value)
{
    QByteArray out;
    appendCompact(out, value);
    return out;
}

// With the keys a, b, c in the object and the order c, x, a, the members come out as c, a, b: x is
// skipped because the object lacks it, and b follows as the key the order doesn't name. Only this
// level is reordered; objects inside the values keep Qt's sorted keys.
QByteArray OrderedJson::write(const QJsonObject& object, const QStringList& order)
{
    QByteArray out("{");
    bool first = true;
    auto member = [&](const QString& key) {
        if (!first)
            out += ',';
        first = false;
        appendMember(out, key, object.value(key));
    };
    for (const QString& key : order) {
        if (object.contains(key))
            member(key);
    }
    // QJsonObject iterates in key order, which gives the remaining keys their sorted place without
    // another sort.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!order.contains(it.key()))
            member(it.key());
    }
    out += '}';
    return out;
}

QByteArray OrderedJson::array(const QList<QByteArray>& elements)
{
    // Two brackets and one comma fewer than there are elements: 12, 34 and 56 need 2 + 2 + 6 = 10
    // bytes. The empty list is set apart, as it would otherwise count minus one comma.
    qsizetype size = 2 + (elements.isEmpty() ? 0 : elements.size() - 1);
    for (const QByteArray& element : elements)
        size += element.size();
    QByteArray out;
    out.reserve(size);
    out += '[';
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i > 0)
            out += ',';
        out += elements[i];
    }
    out += ']';
    return out;
}

// Calls itself for members and elements, so the insertion order holds in nested maps too.
// Converting the whole value to JSON first would sort the keys.
QByteArray OrderedJson::write(const QCborValue& value)
{
    if (value.isMap()) {
        QByteArray out("{");
        bool first = true;
        for (const auto& [key, member] : value.toMap()) {
            if (!first)
                out += ',';
            first = false;
            appendString(out, key.toString());
            out += ':';
            out += write(member);
        }
        return out + '}';
    }
    if (value.isArray()) {
        QList<QByteArray> elements;
        for (const QCborValue& element : value.toArray())
            elements.append(write(element));
        return array(elements);
    }
    if (value.isInteger())
        return QByteArray::number(value.toInteger());
    // Only values that are neither map, array nor integer get here.
    return compact(value.toJsonValue());
}

// Works byte by byte without decoding: the bytes of a multi-byte UTF-8 character are all 0x80 or
// above and can't be mistaken for a quote, a backslash or white space.
QByteArray OrderedJson::squeeze(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            out += c;
            // The character after a backslash is copied along with it, so an escaped quote doesn't
            // end the string. A backslash as the last byte of the text is simply kept.
            if (c == '\\' && i + 1 < text.size())
                out += text[++i];
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
            out += c;
        } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            out += c;
        }
    }
    return out;
}
