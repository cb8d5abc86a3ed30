/*
 * Writes label print jobs as command text for four printer languages: TSPL, EPL, ZPL and CPCL.
 * Labels are cut into rows of the roll's columns, and each row becomes a complete job of its own
 * with setup, fields and a print command. LabelCommandLayout places the texts and barcode within
 * one label, and the builders shift them by the column's offset and spell them in the language at
 * hand. The align jobs send the same media setup without any label, to feed the roll. Text is
 * cleaned for each language just before it is written.
 */
#include "LabelCommandBuilders.h"

#include "LabelCommandLayout.h"

#include <algorithm>

namespace {

using labelprint::LabelMedia;
using labelprint::RollFormat;
using CommandLayout = labelprint::LabelCommandLayout;

// The roll in printer dots. The label job adds the converted label and gap
// widths; the EPL and ZPL feed jobs convert the whole roll width at once,
// which can be a dot less.
struct RollDots {
    int width; // one label
    int height;
    int gap; // across
    int shift;
    int rowGap; // along
    int columns;

    // Columns are raised to at least 1, which printRows relies on: a step of 0 would never reach
    // the end of the list.
    RollDots(const RollFormat& format, int dpi)
        : width(CommandLayout::dots(format.labelWidthMm, dpi))
        , height(CommandLayout::dots(format.labelHeightMm, dpi))
        , gap(CommandLayout::dots(format.gapMm, dpi))
        , shift(CommandLayout::dots(format.shiftXMm, dpi))
        , rowGap(CommandLayout::dots(format.rowGapMm, dpi))
        , columns(std::max(format.columns, 1))
    {
    }
    // The gap counts between columns but not after the last one. Two labels of 400 dots with a gap
    // of 16 give 816, and the second column starts at 416.
    int printWidth() const { return width * columns + (columns >= 2 ? gap * (columns - 1) : 0); }
    int columnOffset(int index) const { return index * (width + gap); }
};

// Lines joined with CR LF after each, the last included.
class JobText {
public:
    // An empty string writes a bare CR LF, which the EPL jobs use as their opening line.
    JobText& operator<<(const QString& line)
    {
        m_bytes += line.toLatin1();
        m_bytes += "\r\n";
        return *this;
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// The labels in rows of the roll's columns; the last row may be shorter.
QList<QList<LabelData>> printRows(const QList<LabelData>& labels, int columns)
{
    QList<QList<LabelData>> rows;
    for (qsizetype i = 0; i < labels.size(); i += columns)
        rows.append(labels.mid(i, columns));
    return rows;
}

// Zero or a negative number still prints one copy.
int copyCount(int copies)
{
    return copies > 0 ? copies : 1;
}

// Brings the setting into 0 to 15, so 20 becomes 15 and -3 becomes 0.
int clampedDarkness(int darkness)
{
    return std::clamp(darkness, 0, 15);
}

// One decimal and a point whatever the system locale, so 76 is written as 76.0.
QString jobMm(double millimetres)
{
    return QString::number(millimetres, 'f', 1);
}

QString jobNumber(int value)
{
    return QString::number(value);
}

// TSPL and EPL strings end at a double quote; EPL also escapes with a
// backslash.
QString tsplQuoted(QString text)
{
    return u'"' + text.replace(u'"', u'\'') + u'"';
}

QString eplQuoted(QString text)
{
    return u'"' + text.replace(u'"', u'\'').replace(u'\\', u' ') + u'"';
}

// ZPL takes ^ and ~ as command starts anywhere, and backslash as an escape.
QString zplField(QString text)
{
    return text.replace(u'^', u' ').replace(u'~', u' ').replace(u'\\', u' ');
}

// The width spans the whole roll, all columns and gaps, while the height is that of a single
// label. TSPL accepts millimetres, so no dots are needed here.
QString tsplSizeLine(const RollFormat& format)
{
    return QStringLiteral("SIZE ") + jobMm(format.rollWidthMm()) + QStringLiteral(" mm,")
        + jobMm(format.labelHeightMm) + QStringLiteral(" mm");
}

QString tsplMediaLine(const RollFormat& format, LabelMedia media)
{
    // The gap case leaves the switch and shares the final return with any value outside the enum.
    // Continuous paper has nothing to sense, so its row gap is dropped.
    switch (media) {
    case LabelMedia::blackMark:
        return QStringLiteral("BLINE ") + jobMm(format.rowGapMm) + QStringLiteral(" mm,0 mm");
    case LabelMedia::continuous:
        return QStringLiteral("GAP 0 mm,0 mm");
    case LabelMedia::gap:
        break;
    }
    return QStringLiteral("GAP ") + jobMm(format.rowGapMm) + QStringLiteral(" mm,0 mm");
}

QString eplMediaLine(const RollDots& roll, LabelMedia media)
{
    // EPL takes dots: a height of 400 and a row gap of 24 give Q400,24 for gaps, Q400,B24 for
    // black marks and Q400,0 for continuous paper.
    switch (media) {
    case LabelMedia::blackMark:
        return u'Q' + jobNumber(roll.height) + QStringLiteral(",B") + jobNumber(roll.rowGap);
    case LabelMedia::continuous:
        return u'Q' + jobNumber(roll.height) + QStringLiteral(",0");
    case LabelMedia::gap:
        break;
    }
    return u'Q' + jobNumber(roll.height) + u',' + jobNumber(roll.rowGap);
}

// Names the kind of sensing but not the gap's size, which ZPL does not take here.
QString zplMediaLine(LabelMedia media)
{
    switch (media) {
    case LabelMedia::blackMark:
        return QStringLiteral("^MNM");
    case LabelMedia::continuous:
        return QStringLiteral("^MNN");
    case LabelMedia::gap:
        break;
    }
    return QStringLiteral("^MNY");
}

// CPCL: the form header and, after the fields, how the printer finds the
// next label (nothing on continuous paper, whose form includes the gap).
QString cpclHeader(int dpi, const RollDots& roll, LabelMedia media, int copies)
{
    // Resolutions other than 300 are announced as 200, so a 203 dpi printer gets 200.
    const QString resolution = dpi == 300 ? QStringLiteral("300") : QStringLiteral("200");
    // With a height of 400 and a row gap of 24, continuous paper gets a form of 424 dots, since no
    // sensor will find the next label; other media keep 400.
    const int formHeight = roll.height + (media == LabelMedia::continuous ? roll.rowGap : 0);
    return QStringLiteral("! 0 ") + resolution + u' ' + resolution + u' ' + jobNumber(formHeight)
        + u' ' + jobNumber(copies);
}

void cpclSense(JobText& job, LabelMedia media)
{
    if (media == LabelMedia::gap)
        job << QStringLiteral("GAP-SENSE");
    else if (media == LabelMedia::blackMark)
        job << QStringLiteral("BAR-SENSE");
}

} // namespace

namespace labelprint {

QByteArray LabelCommandBuilders::forLanguage(LabelLanguage language, std::optional<int> darkness,
    int dpi, const RollFormat& format, const QList<LabelData>& labels, LabelMedia media,
    const QString& templateId, int copies)
{
    // The builders take the copies first, unlike this method. CPCL gets no darkness, and any
    // language not named here falls back to TSPL.
    switch (language) {
    case LabelLanguage::zpl:
        return zpl(copies, darkness, dpi, format, labels, media, templateId);
    case LabelLanguage::epl:
        return epl(copies, darkness, dpi, format, labels, media, templateId);
    case LabelLanguage::cpcl:
        return cpcl(copies, dpi, format, labels, media, templateId);
    default:
        return tspl(copies, darkness, dpi, format, labels, media, templateId);
    }
}

QByteArray LabelCommandBuilders::tspl(int copies, std::optional<int> darkness, int dpi,
    const RollFormat& format, const QList<LabelData>& labels, LabelMedia media,
    const QString& templateId)
{
    const RollDots roll(format, dpi);
    JobText job;
    // The setup is repeated for every row, so a row does not depend on what the one before it left
    // in the printer.
    for (const QList<LabelData>& row : printRows(labels, roll.columns)) {
        job << tsplSizeLine(format) << tsplMediaLine(format, media)
            << QStringLiteral("DIRECTION 1");
        // Without a darkness the line is left out and the printer keeps its own setting.
        if (darkness)
            job << QStringLiteral("DENSITY ") + jobNumber(clampedDarkness(*darkness));
        // Clears the image buffer; it has to come before the fields, or the previous row would be
        // printed again beneath them.
        job << QStringLiteral("CLS");
        for (int i = 0; i < row.size(); ++i) {
            const int offset = roll.columnOffset(i);
            // Positions come back relative to one label, so the column offset is added when a
            // field is written.
            const auto placed = CommandLayout::_placeTspl(
                row[i], roll.height, roll.shift, templateId, roll.width, dpi);
            for (const auto& line : placed.lines)
                job << QStringLiteral("TEXT ") + jobNumber(offset + line.x) + u','
                        + jobNumber(line.y) + u',' + tsplQuoted(line.font) + QStringLiteral(",0,")
                        + jobNumber(line.multiplier) + u',' + jobNumber(line.multiplier) + u','
                        + tsplQuoted(line.text);
            // No barcode position means the label carries no barcode. The 1 after the height
            // prints the code in readable form too, and the last two numbers are the narrow and
            // wide widths.
            if (placed.barcodeY)
                job << QStringLiteral("BARCODE ") + jobNumber(offset + placed.barcodeX) + u','
                        + jobNumber(*placed.barcodeY) + QStringLiteral(",\"128\",")
                        + jobNumber(placed.barcodeHeight) + QStringLiteral(",1,0,")
                        + jobNumber(placed.moduleWidth) + u',' + jobNumber(placed.moduleWidth * 2)
                        + u',' + tsplQuoted(LabelCommandText::_code(row[i]));
        }
        // One set with the given copies, so a row is repeated in full before the next one starts:
        // with 2 copies, rows A and B come out as A, A, B, B.
        job << QStringLiteral("PRINT 1,") + jobNumber(copyCount(copies));
    }
    return job.bytes();
}

QByteArray LabelCommandBuilders::epl(int copies, std::optional<int> darkness, int dpi,
    const RollFormat& format, const QList<LabelData>& labels, LabelMedia media,
    const QString& templateId)
{
    const RollDots roll(format, dpi);
    JobText job;
    for (const QList<LabelData>& row : printRows(labels, roll.columns)) {
        // The empty line ends anything a previous job left half sent.
        job << QString() << QStringLiteral("N") << u'q' + jobNumber(roll.printWidth())
            << eplMediaLine(roll, media);
        if (darkness)
            job << u'D' + jobNumber(clampedDarkness(*darkness));
        for (int i = 0; i < row.size(); ++i) {
            const int offset = roll.columnOffset(i);
            // Uses the shared TSPL placement but with EPL's own font choice, so the positions fit
            // the fonts this printer has.
            const auto placed = CommandLayout::_placeTspl(row[i], roll.height, roll.shift,
                templateId, roll.width, dpi, CommandLayout::_eplFont, false);
            // EPL names its fonts without quotes, so the font goes in bare while the text is
            // quoted.
            for (const auto& line : placed.lines)
                job << u'A' + jobNumber(offset + line.x) + u',' + jobNumber(line.y)
                        + QStringLiteral(",0,") + line.font + u',' + jobNumber(line.multiplier)
                        + u',' + jobNumber(line.multiplier) + QStringLiteral(",N,")
                        + eplQuoted(line.text);
            // 1B selects Code 128 subset B, and the B after the height prints the readable text
            // under the bars.
            if (placed.barcodeY)
                job << u'B' + jobNumber(offset + placed.barcodeX) + u','
                        + jobNumber(*placed.barcodeY) + QStringLiteral(",0,1B,")
                        + jobNumber(placed.moduleWidth) + u',' + jobNumber(placed.moduleWidth)
                        + u',' + jobNumber(placed.barcodeHeight) + QStringLiteral(",B,")
                        + eplQuoted(LabelCommandText::_code(row[i]));
        }
        job << u'P' + jobNumber(copyCount(copies));
    }
    return job.bytes();
}

QByteArray LabelCommandBuilders::zpl(int copies, std::optional<int> darkness, int dpi,
    const RollFormat& format, const QList<LabelData>& labels, LabelMedia media,
    const QString& templateId)
{
    const RollDots roll(format, dpi);
    JobText job;
    for (const QList<LabelData>& row : printRows(labels, roll.columns)) {
        // ZPL's ~SD runs from 0 to 30, so the 0 to 15 setting is doubled: 8 becomes 16. It is a
        // control command and stands outside the ^XA to ^XZ format.
        if (darkness)
            job << QStringLiteral("~SD") + jobNumber(2 * clampedDarkness(*darkness));
        // The label home is set to 0,0 because printers keep the last one they were given, which
        // would move every field.
        job << QStringLiteral("^XA") << QStringLiteral("^PW") + jobNumber(roll.printWidth())
            << QStringLiteral("^LL") + jobNumber(roll.height) << zplMediaLine(media)
            << QStringLiteral("^LH0,0");
        for (int i = 0; i < row.size(); ++i) {
            const int offset = roll.columnOffset(i);
            const auto placed = CommandLayout::_placeTspl(row[i], roll.height, roll.shift,
                templateId, roll.width, dpi, CommandLayout::_zplFont);
            for (const auto& line : placed.lines) {
                // The placed line carries its font number as text. Looking it up with the same
                // function that was given to the layout keeps the drawn size equal to the measured
                // one.
                const CommandLayout::FontChoice font = CommandLayout::_zplFont(line.font.toInt());
                const QString scalable = QStringLiteral("^A0N,") + jobNumber(font.height) + u','
                    + jobNumber(font.charWidth);
                const QString field
                    = QStringLiteral("^FD") + zplField(line.text) + QStringLiteral("^FS");
                // With a block width, the field starts at the content's left edge and ^FB centres
                // one line within the block. Without it, the line's own x is used.
                if (line.blockWidth)
                    job << QStringLiteral("^FO") + jobNumber(offset + placed.contentLeft) + u','
                            + jobNumber(line.y) + QStringLiteral("^FB")
                            + jobNumber(*line.blockWidth) + QStringLiteral(",1,0,C,0") + scalable
                            + field;
                else
                    job << QStringLiteral("^FO") + jobNumber(offset + line.x) + u','
                            + jobNumber(line.y) + scalable + field;
            }
            // ^BY sets the module width for the ^BC that follows, so it must come first. The Y
            // prints the readable text, and A lets the printer choose the Code 128 subsets.
            if (placed.barcodeY)
                job << QStringLiteral("^BY") + jobNumber(placed.moduleWidth) + QStringLiteral(",3,")
                        + jobNumber(placed.barcodeHeight)
                    << QStringLiteral("^FO") + jobNumber(offset + placed.barcodeX) + u','
                        + jobNumber(*placed.barcodeY) + QStringLiteral("^BCN,")
                        + jobNumber(placed.barcodeHeight) + QStringLiteral(",Y,N,N,A^FD")
                        + zplField(LabelCommandText::_code(row[i])) + QStringLiteral("^FS");
        }
        // The quantity belongs to the format and must be sent before ^XZ closes it.
        job << QStringLiteral("^PQ") + jobNumber(copyCount(copies)) << QStringLiteral("^XZ");
    }
    return job.bytes();
}

QByteArray LabelCommandBuilders::cpcl(int copies, int dpi, const RollFormat& format,
    const QList<LabelData>& labels, LabelMedia media, const QString& templateId)
{
    const RollDots roll(format, dpi);
    JobText job;
    for (const QList<LabelData>& row : printRows(labels, roll.columns)) {
        // The copies are part of the header line in CPCL, so the PRINT at the end takes no number.
        job << cpclHeader(dpi, roll, media, copyCount(copies))
            << QStringLiteral("PAGE-WIDTH ") + jobNumber(roll.printWidth());
        for (int i = 0; i < row.size(); ++i) {
            const int offset = roll.columnOffset(i);
            // CPCL uses a placement of its own, without a font choice: texts are written in font
            // 7, size 0.
            const auto placed = CommandLayout::_place(
                row[i], roll.height, roll.shift, templateId, roll.width, dpi);
            // A field runs to the end of its line, so the text needs no quoting.
            for (const auto& line : placed.lines)
                job << QStringLiteral("TEXT 7 0 ") + jobNumber(offset + line.x) + u' '
                        + jobNumber(line.y) + u' ' + line.text;
            // The order differs from the other languages: width, ratio and height come before x
            // and y, and the code runs unquoted to the end of the line.
            if (placed.barcodeY)
                job << QStringLiteral("BARCODE 128 ") + jobNumber(placed.moduleWidth)
                        + QStringLiteral(" 1 ") + jobNumber(placed.barcodeHeight) + u' '
                        + jobNumber(offset + placed.barcodeX) + u' ' + jobNumber(*placed.barcodeY)
                        + u' ' + LabelCommandText::_code(row[i]);
        }
        // The sensing command follows the fields and has to precede PRINT, which ends the form.
        cpclSense(job, media);
        job << QStringLiteral("FORM") << QStringLiteral("PRINT");
    }
    return job.bytes();
}

QByteArray LabelCommandBuilders::alignFor(
    LabelLanguage language, int dpi, const RollFormat& format, LabelMedia media)
{
    // Picks the feed job by the same rule as forLanguage, with TSPL as the fallback. TSPL needs no
    // resolution because its job is written in millimetres.
    switch (language) {
    case LabelLanguage::zpl:
        return zplAlign(dpi, format, media);
    case LabelLanguage::epl:
        return eplAlign(dpi, format, media);
    case LabelLanguage::cpcl:
        return cpclAlign(dpi, format, media);
    default:
        return tsplAlign(format, media);
    }
}

QByteArray LabelCommandBuilders::tsplAlign(const RollFormat& format, LabelMedia media)
{
    JobText job;
    // The size and media lines come first so that FORMFEED advances by the length of the label now
    // loaded.
    job << tsplSizeLine(format) << tsplMediaLine(format, media) << QStringLiteral("DIRECTION 1")
        << QStringLiteral("FORMFEED");
    return job.bytes();
}

QByteArray LabelCommandBuilders::eplAlign(int dpi, const RollFormat& format, LabelMedia media)
{
    const RollDots roll(format, dpi);
    JobText job;
    // N empties the image buffer, so P1 feeds one blank label instead of repeating an old image.
    job << QString() << QStringLiteral("N")
        << u'q' + jobNumber(CommandLayout::dots(format.rollWidthMm(), dpi))
        << eplMediaLine(roll, media) << QStringLiteral("P1");
    return job.bytes();
}

QByteArray LabelCommandBuilders::zplAlign(int dpi, const RollFormat& format, LabelMedia media)
{
    const RollDots roll(format, dpi);
    JobText job;
    // ^PH moves the media to the next home position; the format holds no fields, so nothing is
    // drawn.
    job << QStringLiteral("^XA")
        << QStringLiteral("^PW") + jobNumber(CommandLayout::dots(format.rollWidthMm(), dpi))
        << QStringLiteral("^LL") + jobNumber(roll.height) << zplMediaLine(media)
        << QStringLiteral("^PH") << QStringLiteral("^XZ");
    return job.bytes();
}

QByteArray LabelCommandBuilders::cpclAlign(int dpi, const RollFormat& format, LabelMedia media)
{
    const RollDots roll(format, dpi);
    JobText job;
    // An empty form printed once: with no fields between header and PRINT, the printer advances
    // one label. The width here is the sum of the converted columns, as in the label job.
    job << cpclHeader(dpi, roll, media, 1)
        << QStringLiteral("PAGE-WIDTH ") + jobNumber(roll.printWidth());
    cpclSense(job, media);
    job << QStringLiteral("FORM") << QStringLiteral("PRINT");
    return job.bytes();
}

} // namespace labelprint
