#include "ReceiptGenerator.h"
#include "TemplateValues.h"

#include "VariantRead.h"

#include "Clock.h"
#include "PrintText.h"

#include <QImage>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

Q_LOGGING_CATEGORY(lcReceipt, "brelvo.receipt", QtInfoMsg)

namespace {
using TemplateValues::isNull;
using TemplateValues::isTrue;
using TemplateValues::textOf;

bool printsAsItIs(QStringView text);

QVariantList listOf(const QVariant& value, const char* what)
{
    if (isNull(value))
        return {};
    if (value.typeId() != QMetaType::QVariantList)
        throw EscPosError(QStringLiteral("\"%1\" is not a list").arg(QLatin1String(what)));
    return value.toList();
}

QVariantMap mapOf(const QVariant& value, const char* what)
{
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    if (value.typeId() == QMetaType::QVariantHash)
        return ReceiptGenerator::_toStyleMap(value);
    throw EscPosError(QStringLiteral("%1 is not a map").arg(QLatin1String(what)));
}

// The map a value holds, read in place; a hash is copied into held.
const QVariantMap& mapIn(const QVariant& value, QVariantMap& held, const char* what)
{
    if (value.typeId() == QMetaType::QVariantMap)
        return *static_cast<const QVariantMap*>(value.constData());
    held = mapOf(value, what);
    return held;
}

// The text a line prints, before cleaning.
QString lineText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(value.constData());
    return textOf(value);
}

// The values of the keys the renderer reads from a line's map, found in
// one walk over its few keys (told apart by their length first, in place),
// each null when absent.
struct LineValues {
    const QVariant* text = nullptr;
    const QVariant* styles = nullptr;
    const QVariant* lineType = nullptr;
    const QVariant* lineCh = nullptr;
    const QVariant* items = nullptr;
    const QVariant* itemGroup = nullptr;
    const QVariant* qrCode = nullptr;
    const QVariant* logo = nullptr;

    explicit LineValues(const QVariantMap& line)
    {
        using ReceiptKeys::is;
        for (auto it = line.cbegin(); it != line.cend(); ++it) {
            const QString& key = it.key();
            const QVariant* const value = &it.value();
            text = is(key, "text") ? value : text;
            styles = is(key, "styles") ? value : styles;
            lineType = is(key, "line_type") ? value : lineType;
            lineCh = is(key, "line_ch") ? value : lineCh;
            items = is(key, "items") ? value : items;
            itemGroup = is(key, "item_group") ? value : itemGroup;
            qrCode = is(key, "qr_code_image") ? value : qrCode;
            logo = is(key, "logo_image") ? value : logo;
        }
    }
    static const QVariant& orNone(const QVariant* value)
    {
        static const QVariant none;
        return value ? *value : none;
    }
};

// Null gives no picture; anything but a picture is an error.
std::optional<QImage> pictureOf(const QVariant& value, const char* key)
{
    if (isNull(value))
        return std::nullopt;
    if (value.typeId() != QMetaType::QImage)
        throw EscPosError(QStringLiteral("\"%1\" is not an image").arg(QLatin1String(key)));
    const QImage picture = value.value<QImage>();
    if (picture.isNull())
        return std::nullopt;
    return picture;
}

// A flag's value; one that is not a boolean stops the printout.
bool flagOf(bool value, const char* badType, QLatin1StringView key)
{
    if (badType)
        throw EscPosError(QStringLiteral("type '%1' of \"%2\" is not a boolean")
                              .arg(QString::fromLatin1(badType), key));
    return value;
}

bool isBold(const ReceiptLineStyle& style)
{
    return flagOf(style.bold, style.boldType, QLatin1StringView("bold"));
}
bool isReverse(const ReceiptLineStyle& style)
{
    return flagOf(style.reverse, style.reverseType, QLatin1StringView("reverse"));
}
bool isUnderline(const ReceiptLineStyle& style)
{
    return flagOf(style.underline, style.underlineType, QLatin1StringView("underline"));
}

int wrapWidth(const ReceiptLineStyle& style, int chars)
{
    const int size = style.wrapSize;
    const bool bold = style.bold && !style.boldType;
    if (size >= 3)
        return chars / 2;
    if (size == 2)
        return bold ? 7 * chars / 16 : chars / 2;
    return bold ? 7 * chars / 8 : chars;
}

PosStyles sized(PosStyles style, int size)
{
    style.width = size;
    style.height = size;
    return style;
}

// As ReceiptGenerator::_getPrintStyles reads the map.
PosStyles printStyles(const ReceiptLineStyle& styles)
{
    PosStyles out;
    out.align = styles.resolved;
    out.bold = isBold(styles);
    out.reverse = isReverse(styles);
    out.underline = isUnderline(styles);
    return sized(out, styles.size);
}

void appendAlignment(QByteArray& out, PosAlign alignment)
{
    const char bytes[] = { 0x1B, 0x61, char(int(alignment)) };
    EscPosGenerator::appendBytes(out, bytes, sizeof bytes);
}

// Where a short last row takes the words after the last space of the row
// above, or -1 when it stays as it is.
qsizetype strandedCut(QStringView previous, qsizetype lastSize, int width)
{
    if (lastSize > 10)
        return -1;
    const qsizetype space = previous.lastIndexOf(u' ');
    if (space <= 0 || previous.size() - space + lastSize > width)
        return -1;
    return space;
}

// One row of a wrapped text: where it starts in the text and its length.
struct Row {
    qsizetype from;
    qsizetype size;
};
using Rows = QVarLengthArray<Row, 8>;

// The rows _wrapText cuts the text into, as parts of the text. Each row
// but a cut word's first part ends just before a space and the next row
// starts after it, so joined rows are parts of the text too.
Rows wrapRows(QStringView text, int width)
{
    Rows rows;
    if (text.size() <= width) {
        rows.append({ 0, text.size() });
        return rows;
    }
    Row current { 0, 0 };
    for (qsizetype word = 0;;) {
        const qsizetype space = text.indexOf(u' ', word);
        const qsizetype end = space < 0 ? text.size() : space;
        const Row candidate = current.size == 0 ? Row { word, end - word }
                                                : Row { current.from, end - current.from };
        if (candidate.size <= width) {
            current = candidate;
        } else if (current.size != 0) {
            rows.append(current);
            current = { word, end - word };
        } else {
            // A word longer than the row: its first width characters, then
            // the rest (as QString::left and mid cut it, whatever the width).
            rows.append({ word, width < 0 ? end - word : width });
            current = { word + qMax(width, 0), end - word - qMax(width, 0) };
        }
        if (space < 0)
            break;
        word = space + 1;
    }
    if (current.size != 0)
        rows.append(current);
    for (int pass = 0; pass < 2 && rows.size() >= 2; ++pass) {
        Row& previous = rows[rows.size() - 2];
        Row& last = rows.back();
        const qsizetype space
            = strandedCut(text.sliced(previous.from, previous.size), last.size, width);
        if (space < 0)
            break;
        last = { previous.from + space + 1, last.from + last.size - (previous.from + space + 1) };
        previous.size = space;
    }
    return rows;
}

// The text cut into rows of at most width, each printed in the style.
void appendInRows(QByteArray& out, EscPosGenerator& generator, const QString& text, int width,
    const PosStyles& style)
{
    if (text.size() <= width) {
        generator.appendText(out, text, style);
        return;
    }
    for (const Row& row : wrapRows(text, width))
        generator.appendText(out, QStringView(text).sliced(row.from, row.size), style);
}

// A text already cleaned and not empty, in its styles.
void renderStyledText(QByteArray& out, EscPosGenerator& generator, const QString& text,
    const ReceiptLineStyle& styles, int chars)
{
    const int size = styles.size;
    qCDebug(lcReceipt) << "[ReceiptGenerator] text" << text << "align" << int(styles.align)
                       << "size" << size;

    if (styles.align == ReceiptLineStyle::Align::split && text.contains(u'|')) {
        const qsizetype bar = text.indexOf(u'|');
        appendAlignment(out, PosAlign::left);
        if (text.indexOf(u'|', bar + 1) >= 0) {
            generator.appendText(out, text, printStyles(styles));
            return;
        }
        const QStringView left = QStringView(text).left(bar).trimmed();
        const QStringView right = QStringView(text).mid(bar + 1).trimmed();
        const int spaces = qBound(1, chars - int(left.size()) - int(right.size()), chars);
        PosStyles style;
        style.bold = isBold(styles);
        // The row is made on the stack: no text allocated for it.
        QVarLengthArray<char16_t, 256> row(left.size() + spaces + right.size());
        char16_t* write = row.data();
        write = std::copy(left.utf16(), left.utf16() + left.size(), write);
        write = std::fill_n(write, spaces, u' ');
        std::copy(right.utf16(), right.utf16() + right.size(), write);
        generator.appendText(out, QStringView(row.data(), row.size()), sized(style, size));
        return;
    }
    if (styles.align == ReceiptLineStyle::Align::left) {
        PosStyles style;
        style.bold = isBold(styles);
        style = sized(style, size);
        const int width = wrapWidth(styles, chars);
        appendAlignment(out, PosAlign::left);
        // Two spaces in a row mean pre-formatted columns: never wrapped.
        if (text.size() <= width || text.contains(QLatin1String("  "))) {
            generator.appendText(out, text, style);
            return;
        }
        appendInRows(out, generator, text, width, style);
        return;
    }
    if (styles.align == ReceiptLineStyle::Align::center) {
        PosStyles style;
        style.align = PosAlign::center;
        style.bold = isBold(styles);
        style.reverse = isReverse(styles);
        style.underline = isUnderline(styles);
        style = sized(style, size);
        const int width = wrapWidth(styles, chars);
        appendAlignment(out, PosAlign::center);
        appendInRows(out, generator, text, width, style);
        return;
    }
    appendAlignment(out, styles.resolved);
    generator.appendText(out, text, printStyles(styles));
}

void renderText(QByteArray& out, EscPosGenerator& generator, const LineValues& line, int chars)
{
    const QString text = ReceiptGenerator::_sanitizeForPrinter(lineText(*line.text));
    if (text.isEmpty()) {
        EscPosGenerator::appendFeed(out, 1);
        return;
    }
    const QVariant& stylesValue = LineValues::orNone(line.styles);
    const ReceiptLineStyle styles = stylesValue.typeId() == QMetaType::QVariantMap
        ? ReceiptLineStyle::of(*static_cast<const QVariantMap*>(stylesValue.constData()))
        : ReceiptLineStyle::of(ReceiptGenerator::_toStyleMap(stylesValue));
    renderStyledText(out, generator, text, styles, chars);
}

void renderRule(QByteArray& out, EscPosGenerator& generator, const LineValues& line, int chars)
{
    char16_t ch = u'-';
    const QVariant& value = LineValues::orNone(line.lineCh);
    if (!isNull(value)) {
        if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
            throw EscPosError(QStringLiteral("\"line_ch\" is not a character"));
        ch = static_cast<const QString*>(value.constData())->front().unicode();
    }
    // Made on the stack: no text allocated for a rule.
    const QVarLengthArray<char16_t, 256> rule(qMax(chars, 0), ch);
    generator.appendText(out, QStringView(rule.data(), rule.size()));
}

void renderItems(QByteArray& out, EscPosGenerator& generator, const LineValues& line)
{
    const QVariantList groups = listOf(LineValues::orNone(line.items), "items");
    // The parser gives every item line one shared style map: read it once.
    QVariantMap lastStyles;
    PosStyles lastPrintStyles;
    bool known = false;
    QVariantMap heldGroup;
    QVariantMap heldItem;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const LineValues group(mapIn(groups[g], heldGroup, "an item group"));
        for (const QVariant& entry : listOf(LineValues::orNone(group.itemGroup), "item_group")) {
            const LineValues item(mapIn(entry, heldItem, "an item line"));
            const QString text
                = ReceiptGenerator::_sanitizeForPrinter(lineText(LineValues::orNone(item.text)));
            const QVariant& stylesValue = LineValues::orNone(item.styles);
            const bool same = known && stylesValue.typeId() == QMetaType::QVariantMap
                && static_cast<const QVariantMap*>(stylesValue.constData())
                       ->isSharedWith(lastStyles);
            if (!same) {
                lastStyles = ReceiptGenerator::_toStyleMap(stylesValue);
                lastPrintStyles = ReceiptGenerator::_getPrintStyles(lastStyles);
                known = true;
            }
            generator.appendText(out, text, lastPrintStyles);
        }
        if (g + 1 < groups.size())
            EscPosGenerator::appendFeed(out, 0);
    }
}

void renderLine(QByteArray& out, EscPosGenerator& generator, const QVariant& value, int chars)
{
    QVariantMap held;
    const LineValues line(mapIn(value, held, "a printable line"));
    if (line.text) {
        renderText(out, generator, line, chars);
    } else if (line.lineType) {
        renderRule(out, generator, line, chars);
    } else if (line.items) {
        renderItems(out, generator, line);
    } else if (line.qrCode) {
        if (const auto qr = pictureOf(*line.qrCode, "qr_code_image")) {
            appendAlignment(out, PosAlign::center);
            generator.appendImage(out, *qr);
            appendAlignment(out, PosAlign::center);
        }
        EscPosGenerator::appendFeed(out, 0);
    } else if (line.logo) {
        if (const auto logo = pictureOf(*line.logo, "logo_image")) {
            appendAlignment(out, PosAlign::center);
            generator.appendImage(out, *logo);
            EscPosGenerator::appendFeed(out, 1);
            appendAlignment(out, PosAlign::center);
        }
    }
}

// A line the parser made, read without maps; any other line as its map.
void renderLine(QByteArray& out, EscPosGenerator& generator, const ReceiptLine& line, int chars)
{
    switch (line.kind()) {
    case ReceiptLine::Kind::text: {
        const QString text = ReceiptGenerator::_sanitizeForPrinter(line.text());
        if (text.isEmpty())
            EscPosGenerator::appendFeed(out, 1);
        else
            renderStyledText(out, generator, text, line.style(), chars);
        return;
    }
    case ReceiptLine::Kind::items: {
        // The parser's item rows are all in one style.
        static const PosStyles style = ReceiptGenerator::_getPrintStyles(
            { { QStringLiteral("align"), QStringLiteral("left") }, { QStringLiteral("size"), 1 } });
        const ReceiptItemRows& items = line.itemRows();
        qsizetype start = 0;
        for (size_t b = 0; b < items.blockEnds.size(); ++b) {
            const qsizetype end = items.blockEnds[b];
            for (qsizetype i = start; i < end; ++i) {
                const QStringView row = items.row(i);
                if (printsAsItIs(row))
                    generator.appendText(out, row, style);
                else
                    generator.appendText(
                        out, ReceiptGenerator::_sanitizeForPrinter(row.toString()), style);
            }
            if (b + 1 < items.blockEnds.size())
                EscPosGenerator::appendFeed(out, 0);
            start = end;
        }
        return;
    }
    case ReceiptLine::Kind::map:
        renderLine(out, generator, line.value(), chars);
        return;
    }
}

QByteArray start()
{
    return QByteArrayLiteral("\x1B\x40");
}

QByteArray finish()
{
    return ReceiptGenerator::_getAlignmentBytes(PosAlign::left) + EscPosGenerator::feed(1);
}

// Whether the text holds word, ignoring ASCII case; cheaper than a search
// with case folding, and most lines hold neither "Rs" nor "INR".
bool containsAsciiWord(QStringView text, QLatin1StringView word)
{
    const char16_t* data = text.utf16();
    const qsizetype n = word.size();
    const char16_t first = char16_t(word.front().unicode() | 0x20);
    for (qsizetype i = 0; i + n <= text.size(); ++i) {
        if ((data[i] | 0x20) != first)
            continue;
        qsizetype k = 1;
        while (k < n && (data[i + k] | 0x20) == char16_t(word[k].unicode() | 0x20))
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

// A letter, digit or underscore: a word character of an expression on an
// ASCII text.
bool isAsciiWordUnit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || ((c | 0x20) >= u'a' && (c | 0x20) <= u'z') || c == u'_';
}

// An ASCII text without the word (lower case, matched in any case) where it
// stands alone, as removing the matches of \bword\b does; with dotted, a
// dot after it goes too where a word character follows (\bword\.?\b).
QString withoutAsciiWord(const QString& text, QLatin1StringView word, bool dotted)
{
    const char16_t* const read = QStringView(text).utf16();
    const qsizetype size = text.size();
    const qsizetype n = word.size();
    QString out;
    char16_t* write = nullptr;
    qsizetype kept = 0; // the text before this is in out
    for (qsizetype i = 0; i + n <= size; ++i) {
        if (i > 0 && isAsciiWordUnit(read[i - 1]))
            continue;
        qsizetype k = 0;
        while (k < n && (read[i + k] | 0x20) == word[k].unicode())
            ++k;
        if (k < n)
            continue;
        qsizetype end = i + n;
        if (dotted && end < size && read[end] == u'.' && end + 1 < size
            && isAsciiWordUnit(read[end + 1]))
            ++end;
        else if (end < size && isAsciiWordUnit(read[end]))
            continue;
        if (!write) {
            out.resize(size);
            write = reinterpret_cast<char16_t*>(out.data());
        }
        write = std::copy(read + kept, read + i, write);
        kept = end;
        i = end - 1;
    }
    if (!write)
        return text;
    write = std::copy(read + kept, read + size, write);
    out.truncate(write - reinterpret_cast<const char16_t*>(out.constData()));
    return out;
}

// Whether the text holds "rs" or "in" in any ASCII case, which any text
// holding "Rs" or "INR" does; branch-free so that it vectorises, as most
// lines hold neither.
bool holdsPairAt(const char16_t* at)
{
    const char16_t first = at[0] | 0x20;
    const char16_t second = at[1] | 0x20;
    return (quint8(first == u'r') & quint8(second == u's'))
        | (quint8(first == u'i') & quint8(second == u'n'));
}

bool mayHoldCurrencyWord(QStringView text)
{
    const char16_t* data = text.utf16();
    const qsizetype pairs = text.size() - 1;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight pairs at a time: each unit beside the next one.
    const __m128i lower = _mm_set1_epi16(0x20);
    for (; i + 8 <= pairs; i += 8) {
        const __m128i first
            = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)), lower);
        const __m128i second
            = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1)), lower);
        const __m128i rs = _mm_and_si128(_mm_cmpeq_epi16(first, _mm_set1_epi16('r')),
            _mm_cmpeq_epi16(second, _mm_set1_epi16('s')));
        const __m128i in = _mm_and_si128(_mm_cmpeq_epi16(first, _mm_set1_epi16('i')),
            _mm_cmpeq_epi16(second, _mm_set1_epi16('n')));
        if (_mm_movemask_epi8(_mm_or_si128(rs, in)))
            return true;
    }
#endif
    quint8 found = 0;
    for (; i < pairs; ++i)
        found |= quint8(holdsPairAt(data + i));
    return found != 0;
}

// Whether the text is ASCII without "rs" or "in" in any ASCII case, and so
// prints as it is: the two checks in one pass, eight units and pairs at a
// time, the last block overlapping the one before it.
bool printsAsItIs(QStringView text)
{
    const char16_t* data = text.utf16();
    const qsizetype size = text.size();
#if defined(__SSE2__)
    if (size >= 9) {
        const __m128i lower = _mm_set1_epi16(0x20);
        __m128i units = _mm_setzero_si128();
        __m128i pairs = _mm_setzero_si128();
        const auto block = [&](qsizetype i) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
            units = _mm_or_si128(units, _mm_or_si128(here, next));
            const __m128i first = _mm_or_si128(here, lower);
            const __m128i second = _mm_or_si128(next, lower);
            const __m128i rs = _mm_and_si128(_mm_cmpeq_epi16(first, _mm_set1_epi16('r')),
                _mm_cmpeq_epi16(second, _mm_set1_epi16('s')));
            const __m128i in = _mm_and_si128(_mm_cmpeq_epi16(first, _mm_set1_epi16('i')),
                _mm_cmpeq_epi16(second, _mm_set1_epi16('n')));
            pairs = _mm_or_si128(pairs, _mm_or_si128(rs, in));
        };
        qsizetype i = 0;
        for (; i + 9 <= size; i += 8)
            block(i);
        if (i + 1 < size)
            block(size - 9);
        const __m128i beyond = _mm_and_si128(units, _mm_set1_epi16(short(0xFF80)));
        return _mm_movemask_epi8(_mm_cmpeq_epi16(beyond, _mm_setzero_si128())) == 0xFFFF
            && _mm_movemask_epi8(pairs) == 0;
    }
#endif
    char16_t all = 0;
    quint8 found = 0;
    for (qsizetype i = 0; i < size; ++i) {
        all |= data[i];
        if (i + 1 < size)
            found |= quint8(holdsPairAt(data + i));
    }
    return all < 0x80 && found == 0;
}

// Plain text prints as it is: Latin-1 without the pound and yen signs.
// Branch-free so that it vectorises.
struct Plainness {
    bool latin1 = true;
    bool plain = true;
};
Plainness plainness(QStringView text)
{
    char16_t all = 0;
    quint8 sign = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        all |= u;
        sign |= quint8(u == 0x00A3) | quint8(u == 0x00A5);
    }
    return { all <= 0xFF, all <= 0xFF && sign == 0 };
}

} // namespace

int ReceiptGenerator::charsPerLineFor(std::optional<int> charsPerLine, PaperSize paperSize)
{
    if (charsPerLine)
        return *charsPerLine;
    return paperSize == PaperSize::mm58 ? 32 : 48;
}

namespace {

template <typename Lines>
RenderedReceipt renderAll(const Lines& lines, std::optional<int> charsPerLine, PaperSize paperSize)
{
    const int chars = ReceiptGenerator::charsPerLineFor(charsPerLine, paperSize);
    EscPosGenerator generator(paperSize);
    try {
        // A bill with a QR and a logo fits without growing. The last
        // printout's buffer is taken again once its bytes are let go: a new
        // one for every bill would make the allocator sort its free lists.
        constexpr qsizetype bill = 16 * 1024;
        thread_local QByteArray spare;
        QByteArray out;
        if (spare.isDetached() && spare.capacity() >= bill) {
            out = std::move(spare);
            out.truncate(0);
        } else {
            out.reserve(bill);
        }
        out += start();
        appendAlignment(out, PosAlign::left);
        for (const auto& line : lines)
            renderLine(out, generator, line, chars);
        out += finish();
        out += EscPosGenerator::cut();
        spare = out;
        return { out, {} };
    } catch (const EscPosError& error) {
        const QString message
            = QStringLiteral("Error generating receipt bytes: ") + error.message();
        qWarning().noquote() << "[ReceiptGenerator]" << message;
        return { {}, message };
    }
}

} // namespace

RenderedReceipt ReceiptGenerator::generateReceiptBytes(
    const QVariantList& lines, std::optional<int> charsPerLine, PaperSize paperSize)
{
    return renderAll(lines, charsPerLine, paperSize);
}

RenderedReceipt ReceiptGenerator::generateReceiptBytes(
    const ReceiptLines& lines, std::optional<int> charsPerLine, PaperSize paperSize)
{
    return renderAll(lines, charsPerLine, paperSize);
}

QByteArray ReceiptGenerator::generateTestReceipt(
    std::optional<int> charsPerLine, PaperSize paperSize)
{
    const int chars = charsPerLineFor(charsPerLine, paperSize);
    EscPosGenerator generator(paperSize);
    PosStyles title;
    title.align = PosAlign::center;
    title.bold = true;
    title = sized(title, 2);
    PosStyles centred;
    centred.align = PosAlign::center;

    QByteArray out = start() + _getAlignmentBytes(PosAlign::center);
    out += generator.text(QStringLiteral("** TEST PRINT **"), title);
    out += generator.text(QStringLiteral("Brelvo Thermal Printing"), centred);
    out += generator.rule(u'-', chars);
    out += _getAlignmentBytes(PosAlign::left);
    out += generator.text(QStringLiteral("Paper Size: ")
        + (paperSize == PaperSize::mm58 ? QStringLiteral("58mm") : QStringLiteral("80mm")));
    out += generator.text(QStringLiteral("Date: ")
        + Clock::instance().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    out += generator.rule(u'-', chars);
    out += generator.text(
        QStringLiteral("If you can read this,\nyour printer is working correctly!"));
    out += finish() + EscPosGenerator::feed(1) + EscPosGenerator::cut();
    return out;
}

QString ReceiptGenerator::_sanitizeForPrinter(const QString& input)
{
    // Most texts are ASCII without a currency word: they print as they are.
    if (printsAsItIs(input))
        return input;
    // Emoji lie above Latin-1.
    Plainness scan = plainness(input);
    QString text = scan.latin1 ? input : PrintText::stripEmoji(input);
    if (!scan.latin1)
        scan = plainness(text);
    const bool plain = scan.plain;
    if (!plain) {
        // Written through a pointer: an append per character costs a call.
        QString kept(text.size(), Qt::Uninitialized);
        char16_t* write = reinterpret_cast<char16_t*>(kept.data());
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u != 0x20B9 && u != 0x00A3 && u != 0x20AC && u != 0x00A5)
                *write++ = u;
        }
        kept.truncate(write - reinterpret_cast<const char16_t*>(kept.constData()));
        text = kept;
    }

    if (mayHoldCurrencyWord(text)) {
        // An ASCII text loses its words without the expression engine; in
        // any other, a letter beyond ASCII may match in any case.
        const bool ascii = QtPrivate::isAscii(text);
        if (containsAsciiWord(text, QLatin1StringView("rs"))) {
            static const QRegularExpression rupees(
                QStringLiteral("\\bRs\\.?\\b"), QRegularExpression::CaseInsensitiveOption);
            if (ascii)
                text = withoutAsciiWord(text, QLatin1StringView("rs"), true);
            else
                text.remove(rupees);
        }
        if (containsAsciiWord(text, QLatin1StringView("inr"))) {
            static const QRegularExpression inr(
                QStringLiteral("\\bINR\\b"), QRegularExpression::CaseInsensitiveOption);
            if (ascii)
                text = withoutAsciiWord(text, QLatin1StringView("inr"), false);
            else
                text.remove(inr);
        }
    }

    if (plain)
        return text;
    // At most three characters for one ("..."), written through a pointer.
    QString out(text.size() * 3, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* write = begin;
    const char16_t* const read = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = read[i];
        switch (c) {
        case 0x2019:
        case 0x2018:
            *write++ = u'\'';
            break;
        case 0x201C:
        case 0x201D:
            *write++ = u'"';
            break;
        case 0x2013:
            *write++ = u'-';
            break;
        case 0x2014:
            *write++ = u'-';
            *write++ = u'-';
            break;
        case 0x2026:
            *write++ = u'.';
            *write++ = u'.';
            *write++ = u'.';
            break;
        default:
            if (c <= 0xFF) {
                *write++ = c;
            } else {
                // One mark per character, not per UTF-16 half.
                if (QChar::isHighSurrogate(c) && i + 1 < text.size()
                    && QChar::isLowSurrogate(read[i + 1]))
                    ++i;
                *write++ = u'?';
            }
        }
    }
    out.truncate(write - begin);
    return out;
}

QStringList ReceiptGenerator::_wrapText(const QString& text, int width)
{
    if (text.size() <= width)
        return { text };
    QStringList lines;
    for (const Row& row : wrapRows(text, width))
        lines << text.sliced(row.from, row.size);
    return lines;
}

QStringList ReceiptGenerator::_avoidStrandedLastLine(QStringList lines, int width)
{
    for (int pass = 0; pass < 2 && lines.size() >= 2; ++pass) {
        QString& previous = lines[lines.size() - 2];
        const qsizetype space = strandedCut(previous, lines.last().size(), width);
        if (space < 0)
            break;
        lines.last() = previous.mid(space + 1) + u' ' + lines.last();
        previous.truncate(space);
    }
    return lines;
}

PosAlign ReceiptGenerator::_getAlignment(const QVariant& value)
{
    const QString name = textOf(value).toLower();
    if (name == QLatin1String("center"))
        return PosAlign::center;
    if (name == QLatin1String("right"))
        return PosAlign::right;
    return PosAlign::left;
}

int ReceiptGenerator::_getTextSize(const QVariant& value)
{
    if (VariantRead::isInteger(value)) {
        const qlonglong size = value.toLongLong();
        return size >= 1 && size <= 8 ? int(size) : 1;
    }
    if (value.typeId() != QMetaType::QString)
        return 1;
    static const QHash<QString, int> names {
        { QStringLiteral("1"), 1 },
        { QStringLiteral("small"), 1 },
        { QStringLiteral("size1"), 1 },
        { QStringLiteral("2"), 2 },
        { QStringLiteral("medium"), 2 },
        { QStringLiteral("size2"), 2 },
        { QStringLiteral("3"), 3 },
        { QStringLiteral("large"), 3 },
        { QStringLiteral("size3"), 3 },
        { QStringLiteral("4"), 4 },
        { QStringLiteral("xlarge"), 4 },
        { QStringLiteral("size4"), 4 },
        { QStringLiteral("5"), 5 },
        { QStringLiteral("size5"), 5 },
        { QStringLiteral("6"), 6 },
        { QStringLiteral("size6"), 6 },
        { QStringLiteral("7"), 7 },
        { QStringLiteral("size7"), 7 },
        { QStringLiteral("8"), 8 },
        { QStringLiteral("size8"), 8 },
    };
    return names.value(value.toString().toLower(), 1);
}

QVariantMap ReceiptGenerator::_toStyleMap(const QVariant& value)
{
    if (isNull(value))
        return {};
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    if (value.typeId() == QMetaType::QVariantHash) {
        QVariantMap out;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.begin(); it != hash.end(); ++it)
            out.insert(it.key(), it.value());
        return out;
    }
    throw EscPosError(QStringLiteral("\"styles\" is not a map"));
}

PosStyles ReceiptGenerator::_getPrintStyles(const QVariantMap& styles)
{
    return printStyles(ReceiptLineStyle::of(styles));
}

QByteArray ReceiptGenerator::_getAlignmentBytes(PosAlign alignment)
{
    QByteArray out;
    appendAlignment(out, alignment);
    return out;
}
