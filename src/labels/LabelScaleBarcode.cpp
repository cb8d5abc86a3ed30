// Scale barcodes on labels: weighed items carry their weight and price,
// packs of a counted item their piece count and pack price, in the
// branch's own layout so the tills read them back.
#include "LabelPrintingService.h"

#include "MoneyRounding.h"
#include "OrderStates.h"
#include "ScaleBarcodeEncoder.h"

#include <cmath>

namespace {

bool isGramUnit(const std::optional<QString>& unit)
{
    const QString lower = unit.value_or(QString()).toLower();
    return lower == QLatin1String("g") || lower == QLatin1String("gm")
        || lower == QLatin1String("gram") || lower == QLatin1String("grams");
}

} // namespace

namespace labelprint {

// Has three outcomes: a barcode, a warning that one was wanted but could not be made, or an empty
// result when none applies. Weight items use the first branch and never reach the pack code;
// formatSaved matters only for packs.
LabelScaleBarcode LabelPrintingService::buildScaleBarcode(const Product& product,
    const LabelPrintRow& row, std::optional<double> linePrice, const ScaleBarcodeFormat& format,
    bool formatSaved, double unitPrice)
{
    const QString plu = product.pluCode.value_or(QString()).trimmed();
    const QString name = QLatin1Char('"') + product.name + QLatin1Char('"');

    if (product.unitType == UnitType::Weight) {
        // These cases count as no request for a weight barcode, so they give no warning. The
        // negated comparison also turns away a NaN weight.
        if (!row.isWeightEnabled || !format.isEnabled() || !row.weight || !(*row.weight > 0))
            return {};
        const QString start = QStringLiteral("Weight label for ") + name
            + QStringLiteral(" printed with the item barcode: ");
        if (plu.isEmpty())
            return { .warning = start + QStringLiteral("the item has no PLU code") };
        // The row's weight goes to the encoder unconverted, so a unit other than grams would put a
        // wrong figure in the barcode.
        if (!isGramUnit(displayUnitFor(product)))
            return { .warning = start + QStringLiteral("its weight unit is not grams") };
        const auto code
            = ScaleBarcodeEncoder::encodeWeight(format, plu, *row.weight, linePrice, unitPrice);
        if (!code)
            return { .warning = start
                    + QStringLiteral(
                        "the weight/PLU/price does not fit the branch scale barcode format") };
        return { .barcode = code };
    }

    // A piece item with a barcode of its own gets no pack barcode. The line price is required here
    // because it is dereferenced below.
    if (!isPieceItem(product) || !formatSaved || !format.pieceModeEnabled() || plu.isEmpty()
        || !product.barcode.value_or(QString()).trimmed().isEmpty() || !linePrice)
        return {};
    const int pieces = row.packQuantity.value_or(1);
    const QString start = QStringLiteral("Pack label for ") + name
        + QStringLiteral(" printed with the item code: ");
    // Checked before the price is multiplied, so the pack price is only worked out for an allowed
    // count.
    if (pieces < 1 || pieces > maxPackPieces)
        return { .warning
            = start + QStringLiteral("pieces in pack must be 1 to %1").arg(maxPackPieces) };
    // One piece keeps the line price as it came; three at 12.50 are multiplied first and the total
    // of 37.50 is then rounded.
    const double packPrice = pieces == 1 ? *linePrice : MoneyRounding::round(*linePrice * pieces);
    if (const auto code = ScaleBarcodeEncoder::encodePiece(format, plu, pieces, packPrice))
        return { .barcode = code,
            .packPrice = pieces == 1 ? std::nullopt : std::optional<double>(packPrice) };
    // A single piece that cannot be encoded gives no warning, in line with packQuantityHint(),
    // which says nothing for a count of 1.
    if (pieces == 1)
        return {};
    return { .warning = start
            + QStringLiteral(
                "%1 pieces at the pack price does not fit the branch scale barcode format")
                  .arg(pieces) };
}

// Gives the short text for a pack count that cannot be used, by trying the real encoding. A
// missing count or a count of 1 has no hint.
std::optional<QString> LabelPrintingService::packQuantityHint(
    const Product& product, const LabelPrintRow& row)
{
    if (!row.packQuantity || *row.packQuantity == 1 || !isPieceItem(product))
        return std::nullopt;
    if (*row.packQuantity < 1 || *row.packQuantity > maxPackPieces)
        return QStringLiteral("1 to %1").arg(maxPackPieces);
    const double unitPrice = unitPriceOf(product);
    // The range was checked above, so for an item not sold by weight the only warning left is that
    // the encoding failed. The unit price doubles as the line price.
    const LabelScaleBarcode scale = buildScaleBarcode(
        product, row, unitPrice, _branchScaleFormat(), _branchScaleFormatSaved(), unitPrice);
    if (scale.warning)
        return QStringLiteral("Too big for the barcode");
    return std::nullopt;
}

} // namespace labelprint
