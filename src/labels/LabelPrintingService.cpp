/*
 * Turns one row of the label table into the content of a printed label, combining the product, the
 * store's own texts and the chosen options. buildLabelData is the centre: it works out the price,
 * lets a scale barcode replace the codes and possibly the price, cuts the ingredients to the label
 * size and settles which names appear, leaning on the small static helpers. Nothing is kept
 * between calls; store details and the time are read afresh each time. isValidRow is the check
 * that printing applies to a row before its label is built.
 */
#include "LabelPrintingService.h"

#include "Clock.h"
#include "LabelConsole.h"
#include "MoneyRounding.h"
#include "OrderStates.h"
#include "PrinterManager.h"
#include "StoreInfoManager.h"
#include "UnitConverter.h"

#include <QHash>

namespace {

// Blank text becomes none, so callers can chain fallbacks with a plain test: "  Main St " gives
// "Main St" and "   " gives none.
std::optional<QString> trimmedOrNone(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

std::optional<QString> trimmedOrNone(const std::optional<QString>& text)
{
    return text ? trimmedOrNone(*text) : std::nullopt;
}

} // namespace

namespace labelprint {

LabelPrintingService::LabelPrintingService(PrinterManager* printers)
    : m_printers(printers)
{
}

std::optional<QString> LabelPrintingService::businessNameForLabels()
{
    // A blank tenant name falls back to the branch name, so the business and branch names can come
    // out equal; buildLabelData drops the second one then.
    if (const auto tenant = trimmedOrNone(StoreInfoManager::tenantName()))
        return tenant;
    return trimmedOrNone(StoreInfoManager::branchName());
}

std::optional<QString> LabelPrintingService::branchNameForLabels()
{
    return trimmedOrNone(StoreInfoManager::branchName());
}

std::optional<QString> LabelPrintingService::branchAddressForLabels()
{
    return trimmedOrNone(StoreInfoManager::branchAddress());
}

std::optional<QString> LabelPrintingService::_branchFssai()
{
    return trimmedOrNone(StoreInfoManager::foodLicenseNumber());
}

ScaleBarcodeFormat LabelPrintingService::_branchScaleFormat()
{
    // A stored format that fromMap rejects must not stop a label, so this one error type yields
    // the default format. Other exceptions pass through.
    try {
        return ScaleBarcodeFormat::fromMap(StoreInfoManager::scaleBarcodeFormat());
    } catch (const ScaleBarcodeFormatError&) {
        return ScaleBarcodeFormat::resolvedDefault();
    }
}

bool LabelPrintingService::_branchScaleFormatSaved()
{
    // A missing key or a value that is not a JSON object counts as not saved.
    return StoreInfoManager::posSettings().value(QLatin1String("scale_barcode_format")).isObject();
}

QStringList LabelPrintingService::allergenNames(const QStringList& codes)
{
    static const QHash<QString, QString> names {
        { "celery", "Celery" },
        { "gluten", "Cereals containing gluten" },
        { "crustaceans", "Crustaceans" },
        { "eggs", "Eggs" },
        { "fish", "Fish" },
        { "lupin", "Lupin" },
        { "milk", "Milk" },
        { "molluscs", "Molluscs" },
        { "mustard", "Mustard" },
        { "nuts", "Tree nuts" },
        { "peanuts", "Peanuts" },
        { "sesame", "Sesame" },
        { "soya", "Soya" },
        { "sulphites", "Sulphites" },
    };
    QStringList out;
    for (const QString& code : codes) {
        // The lookup is case-sensitive. An unknown code is kept with its first letter raised, so
        // "kamut" gives "Kamut"; an empty code stays empty. Order and duplicates of the input are
        // preserved.
        const auto known = names.constFind(code);
        out << (known != names.constEnd() ? *known
                : code.isEmpty()          ? code
                                          : code.left(1).toUpper() + code.mid(1));
    }
    return out;
}

std::optional<QString> LabelPrintingService::displayUnitFor(const Product& product)
{
    if (Product::soldByMeasure(product.unitType))
        return UnitConverter::getDisplayUnit(product.unitTypeName, product.unit, true);
    return product.unit;
}

bool LabelPrintingService::isPieceItem(const Product& product)
{
    // A product without a unit type counts as a piece, but needing a weight rules it out whatever
    // its type.
    return product.unitType.value_or(wire(UnitType::Piece)) == UnitType::Piece && !product.needsWeightCapture();
}

int LabelPrintingService::maxIngredientChars(const QString& labelSizeId, PrinterProtocol protocol)
{
    // autoDetect shares the larger escPos limits. Sizes other than the three listed get 200 or 75
    // characters.
    const bool escPos
        = protocol == PrinterProtocol::escPos || protocol == PrinterProtocol::autoDetect;
    if (labelSizeId == QLatin1String("2x1"))
        return escPos ? 90 : 50;
    if (labelSizeId == QLatin1String("3x2"))
        return escPos ? 180 : 75;
    if (labelSizeId == QLatin1String("4x6"))
        return escPos ? 400 : 105;
    return escPos ? 200 : 75;
}

QString LabelPrintingService::_printerProtocolToString(PrinterProtocol protocol)
{
    switch (protocol) {
    case PrinterProtocol::escPos:
        return QStringLiteral("escpos");
    case PrinterProtocol::zpl:
        return QStringLiteral("zpl");
    case PrinterProtocol::epl:
        return QStringLiteral("epl");
    // Leaves the switch for the return below, which also gives any value outside the enum a name.
    case PrinterProtocol::autoDetect:
        break;
    }
    return QStringLiteral("autodetect");
}

double LabelPrintingService::unitPriceOf(const Product& product)
{
    // A missing, zero or negative convertPrice falls through to the flat price text.
    if (product.convertPrice && *product.convertPrice > 0)
        return *product.convertPrice;
    bool ok = false;
    const double flat = product.flatPrice.trimmed().toDouble(&ok);
    return ok && std::isfinite(flat) ? flat : 0;
}

LabelData LabelPrintingService::buildLabelData(const Product& product, const LabelPrintRow& row,
    const LabelContentOptions& options, const std::optional<LabelSize>& labelSize,
    const LabelWarningSink& onWarning, PrinterProtocol protocol) const
{
    const auto warn = [&onWarning](const QString& text) {
        LabelConsole::warning(text);
        if (onWarning)
            onWarning(text);
    };

    const double unitPrice = unitPriceOf(product);
    double price = unitPrice;
    // Without an enabled weight above 0 the price stays the unit price. Otherwise the weight is
    // converted to the storage unit first, because the unit price is per storage unit: 0.25 kg at
    // 12.00 per kg gives 3.00.
    if (row.isWeightEnabled && row.weight && *row.weight > 0) {
        const double stored = UnitConverter::convertDisplayToStorage(
            product.unitTypeName, product.unit, *row.weight);
        price = MoneyRounding::round(stored * unitPrice);
    }

    const std::optional<QString> plu = trimmedOrNone(product.pluCode);
    const std::optional<QString> itemBarcode = trimmedOrNone(product.barcode);
    const LabelScaleBarcode scale = buildScaleBarcode(
        product, row, price, _branchScaleFormat(), _branchScaleFormatSaved(), unitPrice);
    std::optional<QString> pluCode = plu;
    // An item without its own barcode prints its PLU code as the barcode.
    std::optional<QString> barcode = itemBarcode ? itemBarcode : plu;
    // A scale code replaces both printed codes, and its pack price, if present, overrides the
    // price worked out above. The warning is passed on only when there is no scale code.
    if (scale.barcode) {
        pluCode = scale.barcode;
        barcode = scale.barcode;
        if (scale.packPrice)
            price = *scale.packPrice;
    } else if (scale.warning) {
        warn(*scale.warning);
    }

    std::optional<QString> ingredients
        = options.printIngredients ? product.ingredients : std::nullopt;
    if (ingredients && labelSize) {
        const int limit = maxIngredientChars(labelSize->id, protocol);
        if (ingredients->size() > limit) {
            // Three characters are reserved for the dots, so a limit of 90 keeps at most 87 and
            // the result never exceeds 90. Trailing spaces go first so that the dots follow a word
            // directly.
            QString cut = ingredients->left(std::max(0, limit - 3));
            while (!cut.isEmpty() && cut.back().isSpace())
                cut.chop(1);
            ingredients = cut + QStringLiteral("...");
            warn(QStringLiteral("Ingredients for \"%1\" were shortened to fit the %2 label")
                     .arg(product.name, labelSize->id));
        }
    }

    std::optional<QString> businessName;
    // A name typed in the options wins over the store's; a blank one counts as not typed.
    if (options.printBusinessName)
        businessName = trimmedOrNone(options.businessName) ? trimmedOrNone(options.businessName)
                                                           : businessNameForLabels();
    std::optional<QString> branchName;
    if (options.printBranchName)
        branchName = trimmedOrNone(options.branchName) ? trimmedOrNone(options.branchName)
                                                       : branchNameForLabels();
    // Prints a shared name once, as the business name. An absent business name never equals a
    // present branch name, so the branch name then stays.
    if (branchName && branchName == businessName)
        branchName.reset();

    // A weighed row takes the product's display unit and ignores the row's own unit, which matters
    // only for rows that are not weighed.
    const std::optional<QString> weightUnit = row.isWeightEnabled
        ? displayUnitFor(product)
        : (row.weightUnit ? row.weightUnit : product.unit);
    std::optional<QStringList> allergens;
    if (options.printAllergens && !product.allergens.isEmpty())
        allergens = allergenNames(product.allergens);

    return LabelData { .productName = product.name,
        .price = price,
        .pluCode = pluCode,
        .barcode = barcode,
        .netWeight = row.weight,
        .weightUnit = weightUnit,
        .packagingDate = Clock::instance().now(),
        .expiryDate = row.expiryDate,
        .expiryMonthYearOnly = options.expiryMonthYearOnly,
        .batchNumber = trimmedOrNone(row.batchNumber),
        .fssaiLicense = _branchFssai(),
        .ingredients = ingredients,
        .allergens = allergens,
        .manufacturerName = businessName,
        .manufacturerAddress = trimmedOrNone(options.address),
        .branchName = branchName };
}

QString LabelPrintingService::generateBatchNumber()
{
    const QDateTime now = Clock::instance().now();
    // The number is only as fine as a minute, so two calls within the same minute return the same
    // text.
    return QStringLiteral("BATCH-") + now.toString(QStringLiteral("yyyyMMdd-HHmm"));
}

bool LabelPrintingService::isValidRow(const LabelPrintRow& row)
{
    // No pack quantity is fine, but 0 is not. printLabels relies on the product test here before
    // it dereferences selectedItem.
    return row.selectedItem && row.quantity >= 1 && (!row.packQuantity || *row.packQuantity >= 1)
        && (!row.isWeightEnabled || (row.weight && *row.weight > 0));
}

} // namespace labelprint
