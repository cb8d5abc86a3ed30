#include "ReceiptGenerator.h"
#include "TemplateValues.h"

#include "VariantRead.h"

#include "Clock.h"
#include "PrintText.h"

#include <QImage>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcReceipt, "brelvo.receipt", QtInfoMsg)

namespace {
using TemplateValues::isNull;
using TemplateValues::textOf;

// Style flags must be booleans: anything else stops the printout rather
// than guessing.
bool flag(const QVariantMap& styles, const QString& key)
{
    const auto found = styles.constFind(key); // no copy of the value
    if (found == styles.cend() || isNull(*found))
        return false;
    const QVariant& value = *found;
    if (value.typeId() != QMetaType::Bool)
        throw EscPosError(QStringLiteral("type '%1' of \"%2\" is not a boolean")
                              .arg(QString::fromLatin1(value.metaType().name()), key));
    return value.toBool();
}

bool isExactly(const QVariant& value, QLatin1StringView text)
{
    return value.typeId() == QMetaType::QString && value.toString() == text;
}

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

int wrapWidth(const QVariantMap& styles, int chars)
{
    const QVariant sizeValue = styles.value(QStringLiteral("size"));
    const int size = VariantRead::isInteger(sizeValue) ? sizeValue.toInt() : 1;
    const QVariant boldValue = styles.value(QStringLiteral("bold"));
    const bool bold = boldValue.typeId() == QMetaType::Bool && boldValue.toBool();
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

void appendAlignment(QByteArray& out, PosAlign alignment)
{
    const char bytes[] = { 0x1B, 0x61, char(int(alignment)) };
    out.append(bytes, sizeof bytes);
}

void renderText(QByteArray& out, EscPosGenerator& generator, const QVariantMap& line, int chars)
{
    const QString text
        = ReceiptGenerator::_sanitizeForPrinter(textOf(line.value(QStringLiteral("text"))));
    if (text.isEmpty()) {
        EscPosGenerator::appendFeed(out, 1);
        return;
    }
    const QVariantMap styles = ReceiptGenerator::_toStyleMap(line.value(QStringLiteral("styles")));
    const QVariant align = styles.value(QStringLiteral("align"));
    const int size = ReceiptGenerator::_getTextSize(styles.value(QStringLiteral("size")));
    qCDebug(lcReceipt) << "[ReceiptGenerator] text" << text << "align" << align << "size" << size;

    if (isExactly(align, QLatin1StringView("split")) && text.contains(u'|')) {
        const qsizetype bar = text.indexOf(u'|');
        appendAlignment(out, PosAlign::left);
        if (text.indexOf(u'|', bar + 1) >= 0) {
            generator.appendText(out, text, ReceiptGenerator::_getPrintStyles(styles));
            return;
        }
        const QString left = text.left(bar).trimmed();
        const QString right = text.mid(bar + 1).trimmed();
        const int spaces = qBound(1, chars - int(left.size()) - int(right.size()), chars);
        PosStyles style;
        style.bold = flag(styles, QStringLiteral("bold"));
        generator.appendText(out, left + QString(spaces, u' ') + right, sized(style, size));
        return;
    }
    if (isExactly(align, QLatin1StringView("left"))) {
        PosStyles style;
        style.bold = flag(styles, QStringLiteral("bold"));
        style = sized(style, size);
        // Two spaces in a row mean pre-formatted columns: never wrapped.
        const int width = wrapWidth(styles, chars);
        appendAlignment(out, PosAlign::left);
        if (text.size() <= width || text.contains(QLatin1String("  "))) {
            generator.appendText(out, text, style);
            return;
        }
        for (const QString& row : ReceiptGenerator::_wrapText(text, width))
            generator.appendText(out, row, style);
        return;
    }
    if (isExactly(align, QLatin1StringView("center"))) {
        PosStyles style;
        style.align = PosAlign::center;
        style.bold = flag(styles, QStringLiteral("bold"));
        style.reverse = flag(styles, QStringLiteral("reverse"));
        style.underline = flag(styles, QStringLiteral("underline"));
        style = sized(style, size);
        const int width = wrapWidth(styles, chars);
        appendAlignment(out, PosAlign::center);
        if (text.size() <= width) {
            generator.appendText(out, text, style);
            return;
        }
        for (const QString& row : ReceiptGenerator::_wrapText(text, width))
            generator.appendText(out, row, style);
        return;
    }
    const PosAlign resolved = isExactly(align, QLatin1StringView("right"))
        ? PosAlign::right
        : ReceiptGenerator::_getAlignment(align);
    appendAlignment(out, resolved);
    generator.appendText(out, text, ReceiptGenerator::_getPrintStyles(styles));
}

void renderRule(QByteArray& out, EscPosGenerator& generator, const QVariantMap& line, int chars)
{
    QString ch = QStringLiteral("-");
    const QVariant value = line.value(QStringLiteral("line_ch"));
    if (!isNull(value)) {
        if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
            throw EscPosError(QStringLiteral("\"line_ch\" is not a character"));
        ch = value.toString();
    }
    generator.appendText(out, QString(qMax(chars, 0), ch.at(0)));
}

void renderItems(QByteArray& out, EscPosGenerator& generator, const QVariantMap& line)
{
    const QVariantList groups = listOf(line.value(QStringLiteral("items")), "items");
    // The parser gives every item line one shared style map: read it once.
    QVariantMap lastStyles;
    PosStyles lastPrintStyles;
    bool known = false;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const QVariantMap group = mapOf(groups[g], "an item group");
        for (const QVariant& entry :
            listOf(group.value(QStringLiteral("item_group")), "item_group")) {
            const QVariantMap item = mapOf(entry, "an item line");
            const QString text
                = ReceiptGenerator::_sanitizeForPrinter(textOf(item.value(QStringLiteral("text"))));
            const QVariantMap styles
                = ReceiptGenerator::_toStyleMap(item.value(QStringLiteral("styles")));
            if (!known || !styles.isSharedWith(lastStyles)) {
                lastPrintStyles = ReceiptGenerator::_getPrintStyles(styles);
                lastStyles = styles;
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
    const QVariantMap line = mapOf(value, "a printable line");
    if (line.contains(QStringLiteral("text"))) {
        renderText(out, generator, line, chars);
    } else if (line.contains(QStringLiteral("line_type"))) {
        renderRule(out, generator, line, chars);
    } else if (line.contains(QStringLiteral("items"))) {
        renderItems(out, generator, line);
    } else if (line.contains(QStringLiteral("qr_code_image"))) {
        if (const auto qr
            = pictureOf(line.value(QStringLiteral("qr_code_image")), "qr_code_image")) {
            appendAlignment(out, PosAlign::center);
            generator.appendImage(out, *qr);
            appendAlignment(out, PosAlign::center);
        }
        EscPosGenerator::appendFeed(out, 0);
    } else if (line.contains(QStringLiteral("logo_image"))) {
        if (const auto logo = pictureOf(line.value(QStringLiteral("logo_image")), "logo_image")) {
            appendAlignment(out, PosAlign::center);
            generator.appendImage(out, *logo);
            EscPosGenerator::appendFeed(out, 1);
            appendAlignment(out, PosAlign::center);
        }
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

// Whether the text holds "rs" or "in" in any ASCII case, which any text
// holding "Rs" or "INR" does; branch-free so that it vectorises, as most
// lines hold neither.
bool mayHoldCurrencyWord(QStringView text)
{
    const char16_t* data = text.utf16();
    quint8 found = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const char16_t first = data[i] | 0x20;
        const char16_t second = data[i + 1] | 0x20;
        found |= (quint8(first == u'r') & quint8(second == u's'))
            | (quint8(first == u'i') & quint8(second == u'n'));
    }
    return found != 0;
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

RenderedReceipt ReceiptGenerator::generateReceiptBytes(
    const QVariantList& lines, std::optional<int> charsPerLine, PaperSize paperSize)
{
    const int chars = charsPerLineFor(charsPerLine, paperSize);
    EscPosGenerator generator(paperSize);
    try {
        QByteArray out;
        // A bill with a QR and a logo fits without growing.
        out.reserve(16 * 1024);
        out += start();
        appendAlignment(out, PosAlign::left);
        for (const QVariant& line : lines)
            renderLine(out, generator, line, chars);
        out += finish();
        out += EscPosGenerator::cut();
        return { out, {} };
    } catch (const EscPosError& error) {
        const QString message
            = QStringLiteral("Error generating receipt bytes: ") + error.message();
        qWarning().noquote() << "[ReceiptGenerator]" << message;
        return { {}, message };
    }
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
    // Emoji lie above Latin-1.
    Plainness scan = plainness(input);
    QString text = scan.latin1 ? input : PrintText::stripEmoji(input);
    if (!scan.latin1)
        scan = plainness(text);
    const bool plain = scan.plain;
    if (!plain) {
        QString kept;
        kept.reserve(text.size());
        for (QChar c : text) {
            const ushort u = c.unicode();
            if (u != 0x20B9 && u != 0x00A3 && u != 0x20AC && u != 0x00A5)
                kept.append(c);
        }
        text = kept;
    }

    if (mayHoldCurrencyWord(text)) {
        if (containsAsciiWord(text, QLatin1StringView("rs"))) {
            static const QRegularExpression rupees(
                QStringLiteral("\\bRs\\.?\\b"), QRegularExpression::CaseInsensitiveOption);
            text.remove(rupees);
        }
        if (containsAsciiWord(text, QLatin1StringView("inr"))) {
            static const QRegularExpression inr(
                QStringLiteral("\\bINR\\b"), QRegularExpression::CaseInsensitiveOption);
            text.remove(inr);
        }
    }

    if (plain)
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case 0x2019:
        case 0x2018:
            out.append(u'\'');
            break;
        case 0x201C:
        case 0x201D:
            out.append(u'"');
            break;
        case 0x2013:
            out.append(u'-');
            break;
        case 0x2014:
            out.append(QLatin1String("--"));
            break;
        case 0x2026:
            out.append(QLatin1String("..."));
            break;
        default:
            if (c.unicode() <= 0xFF) {
                out.append(c);
            } else {
                // One mark per character, not per UTF-16 half.
                if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                    ++i;
                out.append(u'?');
            }
        }
    }
    return out;
}

QStringList ReceiptGenerator::_wrapText(const QString& text, int width)
{
    if (text.size() <= width)
        return { text };
    QStringList lines;
    QString current;
    for (const QString& word : text.split(u' ')) {
        const QString candidate = current.isEmpty() ? word : current + u' ' + word;
        if (candidate.size() > width) {
            if (!current.isEmpty()) {
                lines << current;
                current = word;
            } else {
                lines << word.left(width);
                current = word.mid(width);
            }
        } else {
            current = candidate;
        }
    }
    if (!current.isEmpty())
        lines << current;
    return _avoidStrandedLastLine(lines, width);
}

QStringList ReceiptGenerator::_avoidStrandedLastLine(QStringList lines, int width)
{
    for (int pass = 0; pass < 2; ++pass) {
        if (lines.size() < 2 || lines.last().size() > 10)
            break;
        QString& previous = lines[lines.size() - 2];
        const qsizetype space = previous.lastIndexOf(u' ');
        if (space <= 0)
            break;
        const QString candidate = previous.mid(space + 1) + u' ' + lines.last();
        if (candidate.size() > width)
            break;
        previous.truncate(space);
        lines.last() = candidate;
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
    if (styles.isEmpty())
        return {};
    PosStyles out;
    out.align = _getAlignment(styles.value(QStringLiteral("align")));
    out.bold = flag(styles, QStringLiteral("bold"));
    out.reverse = flag(styles, QStringLiteral("reverse"));
    out.underline = flag(styles, QStringLiteral("underline"));
    return sized(out, _getTextSize(styles.value(QStringLiteral("size"))));
}

QByteArray ReceiptGenerator::_getAlignmentBytes(PosAlign alignment)
{
    QByteArray out;
    appendAlignment(out, alignment);
    return out;
}
