// Labels for receipt printers: styled ESC/POS lines, two-column rows and a
// Code 128 barcode.

#include "LabelTemplates.h"

#include "BarcodeFit.h"
#include "EscPosGenerator.h"

namespace {

// Latin-1 text without control bytes: a field never reaches the printer
// as a command.
QString printableLatin1(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F)
            continue;
        // Characters beyond Latin-1 become question marks, one per UTF-16 unit, so an emoji stored
        // as a surrogate pair gives two.
        out += u > 0xFF ? QChar(u'?') : c;
    }
    return out;
}

PosStyles style(bool bold, PosAlign align = PosAlign::left, int height = 1, int width = 1)
{
    PosStyles out;
    out.bold = bold;
    out.align = align;
    out.height = height;
    out.width = width;
    return out;
}

// Collects the bytes of one label in m_out. The layouts below call it in printing order, beginning
// with reset and ending with cut, and generateEscPosLabel then takes the result. Text, rows and
// barcode data are filtered on the way in, so layouts can pass label fields as they are.
class LabelWriter {
public:
    explicit LabelWriter(PaperSize paperSize)
        : m_paper(paperSize)
        , m_generator(paperSize)
        , m_chars(paperSize == PaperSize::mm58 ? 32 : 48)
        , m_paperDots(LabelTemplates::paperWidthDots(paperSize))
    {
    }

    void reset()
    {
        // The generator is replaced together with sending the printer's initialise command, so any
        // style it remembers starts afresh just as the printer does.
        m_generator = EscPosGenerator(m_paper);
        m_out += QByteArrayLiteral("\x1B\x40");
    }
    void setStyles(const PosStyles& styles) { m_out += m_generator.setStyles(styles); }
    void text(const QString& line, const PosStyles& styles = {})
    {
        m_generator.appendText(m_out, printableLatin1(line), styles);
    }
    void emptyLines(int count) { m_out += m_generator.emptyLines(count); }
    void rule() { m_out += m_generator.rule(u'-', m_chars); }

    // Two half-width columns; text too long for its column goes on.
    void row(const QString& left, const PosStyles& leftStyle, const QString& right,
        const PosStyles& rightStyle)
    {
        const int column = m_chars / 2;
        // Pieces are one character shorter than the column, which keeps a blank between the two
        // sides. On 58 mm paper a column is 16 wide, so a left text of 20 characters is split into
        // 15 and 5 and takes two lines.
        const QStringList lefts = pieces(printableLatin1(left), column - 1);
        const QStringList rights = pieces(printableLatin1(right), column - 1);
        // Right alignment is made with padding blanks, because the printer's own alignment applies
        // to a whole line and not to half of one.
        PosStyles rightStyleLeftAligned = rightStyle;
        rightStyleLeftAligned.align = PosAlign::left;
        // The longer side sets the number of lines. Past the end of the shorter side, value(i)
        // gives an empty string, which is padded to a full column so the other side stays in
        // place.
        for (qsizetype i = 0; i < qMax(lefts.size(), rights.size()); ++i) {
            m_out += m_generator.textWithoutLineEnd(lefts.value(i).leftJustified(column), leftStyle);
            m_out += m_generator.setStyles(rightStyleLeftAligned);
            const QString cell = rightStyle.align == PosAlign::right
                ? rights.value(i).rightJustified(column)
                : rights.value(i).leftJustified(column);
            m_out += EscPosGenerator::encodeLatin1(cell);
            m_out += '\n';
        }
    }

    void barcode(const QString& code, std::optional<int> height)
    {
        setStyles(style(false, PosAlign::center));
        const int width = LabelTemplates::_escPosBarcodeWidth(code, m_paperDots);
        m_out += QByteArrayLiteral("\x1D\x48\x02"); // text below the bars
        m_out += QByteArray("\x1D\x77", 2) + char(width);
        // The height travels in a single byte, so only 1 to 255 is sent. Without a height the
        // printer keeps the one it has after the reset.
        if (height && *height >= 1 && *height <= 255)
            m_out += QByteArray("\x1D\x68", 2) + char(*height);
        const QByteArray data = LabelTemplates::_escPosCode128(code);
        // The length byte and the data are cut at the same 255, as the printer reads exactly that
        // many bytes as barcode data. If they differed, it would take commands for data or print
        // leftover data as text.
        m_out += QByteArray("\x1D\x6B\x49", 3) + char(qMin(data.size(), qsizetype(255)))
            + data.left(255);
    }
    void cut() { m_out += EscPosGenerator::cut(); }

    QByteArray bytes() const { return m_out; }

private:
    static QStringList pieces(const QString& text, int width)
    {
        // Empty text still gives one piece, so a row with two empty cells prints a line. The width
        // test also keeps the loop below from running forever on a step of 0.
        if (text.isEmpty() || width < 1)
            return { text };
        QStringList out;
        for (qsizetype at = 0; at < text.size(); at += width)
            out << text.mid(at, width);
        return out;
    }

    PaperSize m_paper;
    EscPosGenerator m_generator;
    int m_chars;
    int m_paperDots;
    QByteArray m_out;
};

void simple(LabelWriter& w, const LabelData& d)
{
    w.reset();
    w.setStyles(style(true, PosAlign::center));
    w.text(d.productName, style(false, PosAlign::left, 2, 2));
    w.emptyLines(1);
    w.setStyles(style(false, PosAlign::center));
    w.text(QStringLiteral("MRP: ") + d.formattedPrice(), style(true));
    if (d.netWeight)
        w.text(QStringLiteral("Net Wt: ") + d.formattedWeight());
    w.emptyLines(1);
    // Passing no height leaves the bars at the printer's default, unlike the retail and minimal
    // layouts, which set their own.
    if (const std::optional<QString> code = d.code())
        w.barcode(*code, std::nullopt);
    w.text(QStringLiteral("Pkg: ") + d.formattedPackagingDate(), style(false, PosAlign::center));
    w.emptyLines(2);
    w.cut();
}

// The rows shared by the two compliance layouts, up to the batch line.
void complianceRows(LabelWriter& w, const LabelData& d, bool boldPrice, const QString& licence,
    const QString& packedLabel)
{
    w.reset();
    w.text(d.productName, style(true, PosAlign::center, 2, 1));
    w.rule();
    // This row and the date row are printed even when the weight or expiry is absent; the caption
    // then stands alone. The licence and batch lines are left out instead.
    w.row(QStringLiteral("MRP: ") + d.formattedPrice(), style(boldPrice),
        QStringLiteral("Net: ") + d.formattedWeight(), style(false, PosAlign::right));
    if (d.fssaiLicense)
        w.text(licence + *d.fssaiLicense);
    w.row(packedLabel + d.formattedPackagingDate(), style(false),
        QStringLiteral("Exp: ") + d.formattedExpiryDate(), style(false, PosAlign::right));
    if (d.batchNumber)
        w.text(QStringLiteral("Batch: ") + *d.batchNumber);
}

void barcodeAndCut(LabelWriter& w, const LabelData& d)
{
    w.emptyLines(1);
    if (const std::optional<QString> code = d.code())
        w.barcode(*code, std::nullopt);
    // The blank lines feed the end of the label onward before the cut.
    w.emptyLines(2);
    w.cut();
}

void complianceBasic(LabelWriter& w, const LabelData& d)
{
    complianceRows(w, d, true, QStringLiteral("FSSAI Lic: "), QStringLiteral("Pkg: "));
    barcodeAndCut(w, d);
}

void fullCompliance(LabelWriter& w, const LabelData& d)
{
    complianceRows(w, d, false, QStringLiteral("FSSAI License: "), QStringLiteral("Mfg: "));
    // Each optional section brings its own blank line, so a missing one leaves no gap. Ingredients
    // and allergens are also skipped when present but empty.
    if (d.ingredients && !d.ingredients->isEmpty()) {
        w.emptyLines(1);
        w.text(QStringLiteral("Ingredients:"), style(true));
        w.text(*d.ingredients, style(false));
    }
    if (d.allergens && !d.allergens->isEmpty()) {
        w.emptyLines(1);
        w.text(QStringLiteral("ALLERGENS: ") + d.formattedAllergens(), style(true));
    }
    if (d.manufacturerName) {
        w.emptyLines(1);
        w.text(*d.manufacturerName);
        // The address is printed only below a manufacturer name, never on its own.
        if (d.manufacturerAddress)
            w.text(*d.manufacturerAddress);
    }
    barcodeAndCut(w, d);
}

void retail(LabelWriter& w, const LabelData& d)
{
    w.reset();
    w.emptyLines(1);
    // The style takes height before width, so the name is three high and two wide, while the price
    // below is three by three.
    w.text(d.productName, style(true, PosAlign::center, 3, 2));
    w.emptyLines(1);
    w.text(d.formattedPrice(), style(true, PosAlign::center, 3, 3));
    w.emptyLines(1);
    if (d.netWeight)
        w.text(d.formattedWeight(), style(false, PosAlign::center, 2, 1));
    w.emptyLines(1);
    if (const std::optional<QString> code = d.code())
        w.barcode(*code, 80);
    w.emptyLines(2);
    w.cut();
}

void minimal(LabelWriter& w, const LabelData& d)
{
    w.reset();
    w.text(d.productName, style(true));
    w.text(d.formattedPrice(), style(true));
    if (const std::optional<QString> code = d.code())
        w.barcode(*code, 50);
    w.emptyLines(1);
    w.cut();
}

} // namespace

int LabelTemplates::paperWidthDots(PaperSize paperSize)
{
    return paperSize == PaperSize::mm58 ? 384 : 576;
}

QByteArray LabelTemplates::_escPosCode128(const QString& code)
{
    // The leading {B selects code set B, which ESC/POS expects ahead of Code 128 data. Set B uses
    // one symbol per character, so the width estimate for receipt paper does not pack digits in
    // pairs.
    return QByteArrayLiteral("{B") + EscPosGenerator::encodeLatin1(printableLatin1(code));
}

int LabelTemplates::_escPosBarcodeWidth(const QString& code, int paperWidthDots)
{
    // Eight characters make 11 * 8 + 35 = 123 modules; on 384 dots a width of 3 needs 369 and
    // fits, while 4 would need 492.
    return BarcodeFit::escPosModuleWidth(code, paperWidthDots);
}

QByteArray LabelTemplates::generateEscPosLabel(
    const LabelData& data, PaperSize paperSize, LabelTemplateType type)
{
    // The layouts read this prepared copy, not the caller's data.
    const LabelData printable = _printable(data);
    LabelWriter writer(paperSize);
    switch (type) {
    case LabelTemplateType::simple:
        simple(writer, printable);
        break;
    case LabelTemplateType::complianceBasic:
        complianceBasic(writer, printable);
        break;
    case LabelTemplateType::fullCompliance:
        fullCompliance(writer, printable);
        break;
    case LabelTemplateType::retail:
        retail(writer, printable);
        break;
    case LabelTemplateType::minimal:
        minimal(writer, printable);
        break;
    }
    return writer.bytes();
}
