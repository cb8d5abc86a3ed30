/*
 * Turns labels into a PDF in which each page is one row of the roll. buildNow groups the labels by
 * column count and gives each one a box; paintLabel fills it with the header and template body,
 * shrunk if needed, then puts the barcode and its text in the band below. Page sizes are in
 * millimetres, type sizes in points and painting in device units, so the factors passed along must
 * come from the writer being painted on.
 */
#include "LabelPdfBuilder.h"

#include "Code128Bars.h"
#include "LabelCommandText.h"
#include "LabelPdfBlocks.h"
#include "MoneyRounding.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace {

using labelprint::LabelCommandText;
using labelprint::LabelPdfBlocks;
using Align = LabelPdfBlocks::Align;

// A missing price gives empty text, which the retail template still adds as a blank line.
QString priceText(const LabelData& data)
{
    return data.price ? QString::number(MoneyRounding::round(*data.price), 'f', 2) : QString();
}

QString trimmed(const std::optional<QString>& text)
{
    return text.value_or(QString()).trimmed();
}

// Type sizes are multiplied by s. With full set, the ingredients, allergens and storage texts have
// no line limit; long ones make the body taller, and paintLabel then shrinks all of it.
void complianceBody(LabelPdfBlocks& body, const LabelData& d, double s, bool full)
{
    body.text(d.productName, 10 * s, true, 2);
    body.space(2 * s);
    const auto weight = LabelCommandText::_weight(d);
    // The row is added even without price and weight, so the lines below keep their place.
    body.ends(d.price ? QStringLiteral("MRP ") + priceText(d) : QString(), 8.5 * s, true,
        weight ? QStringLiteral("Net Wt: ") + *weight : QString(), 7.5 * s);
    QString dates = QStringLiteral("Pkd: ") + LabelCommandText::_date(d.packagingDate);
    if (d.expiryDate)
        dates += QStringLiteral("   Exp: ")
            + LabelCommandText::_expiry(*d.expiryDate, d.expiryMonthYearOnly);
    body.text(dates, 7 * s);
    if (!d.batchNumber.value_or(QString()).isEmpty())
        body.text(QStringLiteral("Batch: ") + *d.batchNumber, 7 * s);
    if (!d.fssaiLicense.value_or(QString()).isEmpty())
        body.text(QStringLiteral("FSSAI Lic. No: ") + *d.fssaiLicense, 7 * s);
    if (!full)
        return;
    if (!d.ingredients.value_or(QString()).isEmpty())
        body.text(
            QStringLiteral("Ingredients: ") + *d.ingredients, 6 * s, false, 0, Align::left, 1);
    // Blank entries are left out so that the joined list has no empty items and a list of blanks
    // prints no heading.
    QStringList allergens;
    for (const QString& a : d.allergens.value_or(QStringList())) {
        if (!a.trimmed().isEmpty())
            allergens << a;
    }
    if (!allergens.isEmpty())
        body.text(QStringLiteral("Allergens: ") + allergens.join(QStringLiteral(", ")), 6 * s, true,
            0, Align::left, 1);
    if (!d.storageInstructions.value_or(QString()).isEmpty())
        body.text(
            QStringLiteral("Storage: ") + *d.storageInstructions, 6 * s, false, 0, Align::left, 1);
}

void templateBody(LabelPdfBlocks& body, const LabelData& d, const QString& templateId, double s)
{
    const auto weight = LabelCommandText::_weight(d);
    const QString priceLine = d.price ? QStringLiteral("MRP ") + priceText(d) : QString();
    if (templateId == QLatin1String("minimal")) {
        body.text(d.productName, 8.5 * s, true, 2);
        body.text(priceLine, 8.5 * s, true);
    } else if (templateId == QLatin1String("retail")) {
        body.text(d.productName, 10 * s, true, 2, Align::center);
        body.space(2 * s);
        body.text(priceText(d), 11 * s, true, 0, Align::center);
        if (weight)
            body.text(*weight, 7.5 * s, false, 0, Align::center);
    } else if (templateId == QLatin1String("compliance_basic")
        || templateId == QLatin1String("full_compliance")) {
        complianceBody(body, d, s, templateId == QLatin1String("full_compliance"));
    } else {
        // Any id not matched above gets this layout, so an unknown template still prints.
        body.text(d.productName, 10 * s, true, 2);
        body.space(2 * s);
        body.text(priceLine, 9 * s, true);
        if (weight)
            body.text(QStringLiteral("Net Wt: ") + *weight, 7 * s);
        body.text(QStringLiteral("Pkd: ") + LabelCommandText::_date(d.packagingDate), 6.5 * s);
    }
}

// One label in the box (left, top, w, h) of the page, in device units.
void paintLabel(QPainter& painter, const QPaintDevice* device, double unit, const LabelData& d,
    const QString& templateId, double left, double top, double w, double h,
    const labelprint::RollFormat& format)
{
    using labelprint::LabelPdfBuilder;
    // Device units per millimetre, used for the margins and barcode limits; font sizes stay in
    // points and are scaled by s.
    const double mm = LabelPdfBuilder::pointsPerMm * unit;
    const double s = LabelPdfBuilder::_scaleFor(format.labelWidthMm, format.labelHeightMm);
    const double contentLeft = left + 1.5 * mm;
    const double contentTop = top + 1.5 * mm;
    // A margin of 1.5 mm on each side: a 50 by 25 mm label leaves 47 by 22 mm for content.
    const double cw = w - 3 * mm;
    const double ch = h - 3 * mm;

    LabelPdfBlocks body(device, unit);
    if (templateId == QLatin1String("retail"))
        body.centerAll();
    const QStringList header
        = LabelPdfBuilder::headerLines(d.manufacturerName, d.branchName, format.labelHeightMm);
    const QString address = trimmed(d.manufacturerAddress);
    // An address alone is enough for a header block with its gap.
    if (!header.isEmpty() || !address.isEmpty()) {
        const bool business = !trimmed(d.manufacturerName).isEmpty();
        // The first line is bold. It gets size 8 only when it holds the business name; a branch
        // standing alone gets 7.
        for (qsizetype i = 0; i < header.size(); ++i)
            body.text(header[i], (i == 0 && business ? 8 : 7) * s, i == 0, 2, Align::center);
        if (!address.isEmpty())
            body.text(address, 6 * s, false, 3, Align::center);
        body.space(2 * s);
    }
    templateBody(body, d, templateId, s);

    const std::optional<QString> code = LabelPdfBuilder::_code(d);
    const auto [bodyShare, codeShare] = LabelPdfBuilder::_bandWeights(templateId);
    // Without a code the body takes the full height. With 22 mm of content and shares of 3 to 2,
    // the body gets 13.2 mm and the barcode band 8.8 mm.
    const double bodyBand = code ? ch * bodyShare / (bodyShare + codeShare) : ch;

    painter.save();
    // Set before the translation because the rectangle is in page coordinates; it keeps long text
    // out of the neighbouring label.
    painter.setClipRect(QRectF(left, top, w, h));
    const double natural = body.height(cw);
    painter.translate(contentLeft, contentTop);
    if (natural > bodyBand && natural > 0) {
        // The body is laid out at cw / k so that scaling brings it back to cw. If it needs 30
        // units and has 20, k is 2/3 and the column is laid out 1.5 times as wide; rewrapping
        // there can take fewer lines, so it may end above the band's edge.
        const double k = bodyBand / natural;
        painter.scale(k, k);
        body.paint(painter, 0, 0, cw / k);
    } else {
        body.paint(painter, 0, 0, cw);
    }
    // Drops the translation, scale and clip, since the barcode below is placed in page
    // coordinates.
    painter.restore();

    if (!code)
        return;
    const auto bars = labelprint::Code128Bars::bars(*code);
    if (!bars)
        return;
    QFont font;
    font.setPointSizeF(7 * s);
    const QFontMetricsF metrics(font, device);
    // Leaves a gap of 1.5 points, scaled by s, between the body band and the bars.
    const double bandTop = contentTop + bodyBand + 1.5 * s * unit;
    const double available = contentTop + ch - bandTop;
    // Bars and text together take at most 14 mm. An 8.8 mm band stays below that, while a 50 mm
    // high label with shares of 3 to 2 has 18.8 mm and is capped.
    const double totalHeight = std::min(14 * mm, available);
    const double barHeight = totalHeight - metrics.height();
    // When the text line alone uses up the height, neither bars nor text are drawn.
    if (barHeight <= 0)
        return;
    const double barWidth = std::min(cw, 50 * mm);
    const double barLeft = contentLeft + (cw - barWidth) / 2;
    painter.save();
    painter.setClipRect(QRectF(left, top, w, h));
    // Each pair is taken as start and end fractions of the bar width, so the pattern stretches to
    // whatever width was chosen.
    for (const auto& [from, to] : *bars)
        painter.fillRect(
            QRectF(barLeft + from * barWidth, bandTop, (to - from) * barWidth, barHeight),
            Qt::black);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(contentLeft + (cw - metrics.horizontalAdvance(*code)) / 2,
                         bandTop + barHeight + metrics.ascent()),
        *code);
    painter.restore();
}

} // namespace

namespace labelprint {

QSizeF LabelPdfBuilder::pageSizeMm(const RollFormat& f)
{
    // A column count below one is treated as one. Gaps lie only between columns: two 50 mm labels
    // with a 3 mm gap make a 103 mm page.
    const int columns = std::max(f.columns, 1);
    double width = f.labelWidthMm * columns;
    if (columns >= 2)
        width += f.gapMm * (columns - 1);
    return { width, f.labelHeightMm };
}

QPageLayout LabelPdfBuilder::pageFormatFor(const RollFormat& rollFormat)
{
    // ExactMatch keeps the roll's own size instead of snapping to a similar standard one. Portrait
    // applies width and height as given, even for a page wider than it is high; landscape would
    // swap them.
    const QPageSize size(pageSizeMm(rollFormat), QPageSize::Millimeter, QStringLiteral("Label"),
        QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Parameters are taken by value so the coroutine holds its own copies. It awaits nothing, so the
// whole PDF is built on the calling thread.
QCoro::Task<QByteArray> LabelPdfBuilder::build(
    RollFormat rollFormat, QList<LabelData> labels, QString templateId)
{
    co_return buildNow(rollFormat, labels, templateId);
}

QByteArray LabelPdfBuilder::buildNow(
    const RollFormat& rollFormat, const QList<LabelData>& labels, const QString& templateId)
{
    // No labels give an empty array, not a PDF with a blank page.
    if (labels.isEmpty())
        return {};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the painter and then the writer before the buffer is read, so
        // the document is complete by then.
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Brelvo POS"));
        writer.setPageLayout(pageFormatFor(rollFormat));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Device units per point: a writer at 1200 dots per inch gives about 16.7.
        const double unit = writer.resolution() / 72.0;
        const double mm = pointsPerMm * unit;
        const double w = rollFormat.labelWidthMm * mm;
        const double h = rollFormat.labelHeightMm * mm;
        const double gap = rollFormat.gapMm > 0 ? rollFormat.gapMm * mm : 0;
        const int columns = std::max(rollFormat.columns, 1);
        QPainter painter(&writer);
        // Five labels in two columns make three pages, the last with only its left box filled. The
        // writer starts on its first page, so newPage is called only from the second row on.
        for (qsizetype first = 0; first < labels.size(); first += columns) {
            if (first > 0)
                writer.newPage();
            for (int column = 0; column < columns && first + column < labels.size(); ++column)
                paintLabel(painter, &writer, unit, labels[first + column], templateId,
                    column * (w + gap), 0, w, h, rollFormat);
        }
        painter.end();
    }
    return buffer.data();
}

// The label height decides how two names share the header: two lines from 40 mm, one line joined
// by " - " from 22 mm, and below that the business name alone. A single name is used at any
// height.
QStringList LabelPdfBuilder::headerLines(const std::optional<QString>& businessName,
    const std::optional<QString>& branchName, double labelHeightMm)
{
    const QString business = trimmed(businessName);
    const QString branch = trimmed(branchName);
    if (business.isEmpty() && branch.isEmpty())
        return {};
    if (business.isEmpty())
        return { branch };
    if (branch.isEmpty())
        return { business };
    if (labelHeightMm >= 40)
        return { business, branch };
    if (labelHeightMm >= 22)
        return { business + QStringLiteral(" - ") + branch };
    return { business };
}

double LabelPdfBuilder::_scaleFor(double labelWidthMm, double labelHeightMm)
{
    // Type shrinks but does not grow past its nominal size: 100 by 50 mm gives 1.0, 45 by 30 mm
    // gives 0.9, and 38 by 20 mm works out at 0.76 and is raised to 0.8.
    return std::clamp(std::min(labelHeightMm / 25.0, labelWidthMm / 50.0), 0.8, 1.0);
}

std::optional<QString> LabelPdfBuilder::_code(const LabelData& data)
{
    const QString raw = (data.barcode ? *data.barcode : data.pluCode.value_or(QString())).trimmed();
    QString clean;
    // Characters outside printable ASCII are dropped, not replaced. If nothing remains the result
    // is none, and paintLabel gives the body the whole height.
    for (QChar c : raw) {
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7E)
            clean += c;
    }
    return clean.isEmpty() ? std::nullopt : std::optional<QString>(clean);
}

// Body and barcode shares; only their ratio matters, so 3 and 1 leave the body three quarters of
// the content height.
QPair<int, int> LabelPdfBuilder::_bandWeights(const QString& templateId)
{
    if (templateId == QLatin1String("minimal") || templateId == QLatin1String("retail"))
        return { 1, 1 };
    if (templateId == QLatin1String("full_compliance"))
        return { 3, 1 };
    return { 3, 2 };
}

} // namespace labelprint
