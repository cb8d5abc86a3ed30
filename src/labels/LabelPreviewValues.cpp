/*
 * Converts label contents and roll formats to QML maps and back. The helpers read one key each and
 * return no value for a missing one; the callers then keep it as absent or put in a fallback.
 * Nothing here checks ranges.
 */
#include "LabelPreviewValues.h"

#include <QDateTime>

namespace {

// An empty string counts as present and is kept; only a missing or null entry gives no value.
std::optional<QString> textOf(const QVariantMap& map, const char* key)
{
    const QVariant value = map.value(QLatin1String(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

std::optional<double> numberOf(const QVariantMap& map, const char* key)
{
    const QVariant value = map.value(QLatin1String(key));
    bool ok = false;
    // Text holding a number is accepted too: "12.5" gives 12.5, while "abc" gives no value.
    const double number = value.toDouble(&ok);
    return value.isValid() && !value.isNull() && ok ? std::optional<double>(number) : std::nullopt;
}

std::optional<QDateTime> dateOf(const QVariantMap& map, const char* key)
{
    const QVariant value = map.value(QLatin1String(key));
    // A date-time passes through as it is; other values are read as ISO text, so a missing key
    // becomes an empty text, fails to parse and gives no date.
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    const QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return parsed.isValid() ? std::optional<QDateTime>(parsed) : std::nullopt;
}

} // namespace

namespace labelprint::LabelPreviewValues {

QVariantMap mapOf(const LabelData& data)
{
    return data.toJson().toVariantMap();
}

LabelData labelDataOf(const QVariantMap& map)
{
    std::optional<QStringList> allergens;
    const QVariant list = map.value(QStringLiteral("allergens"));
    // An empty list stays a present, empty list; a missing or null one stays absent.
    if (list.isValid() && !list.isNull())
        allergens = list.toStringList();
    // The name and packaging date are not optional: missing keys give an empty name and an invalid
    // QDateTime, and expiryMonthYearOnly reads as false.
    return LabelData { .productName = map.value(QStringLiteral("productName")).toString(),
        .price = numberOf(map, "price"),
        .pluCode = textOf(map, "pluCode"),
        .barcode = textOf(map, "barcode"),
        .netWeight = numberOf(map, "netWeight"),
        .weightUnit = textOf(map, "weightUnit"),
        .packagingDate = dateOf(map, "packagingDate").value_or(QDateTime()),
        .expiryDate = dateOf(map, "expiryDate"),
        .expiryMonthYearOnly = map.value(QStringLiteral("expiryMonthYearOnly")).toBool(),
        .batchNumber = textOf(map, "batchNumber"),
        .fssaiLicense = textOf(map, "fssaiLicense"),
        .ingredients = textOf(map, "ingredients"),
        .allergens = allergens,
        .storageInstructions = textOf(map, "storageInstructions"),
        .manufacturerName = textOf(map, "manufacturerName"),
        .manufacturerAddress = textOf(map, "manufacturerAddress"),
        .branchName = textOf(map, "branchName"),
        .logoPath = textOf(map, "logoPath"),
        .additionalNotes = textOf(map, "additionalNotes") };
}

QVariantMap mapOf(const RollFormat& f)
{
    return { { QStringLiteral("labelWidthMm"), f.labelWidthMm },
        { QStringLiteral("labelHeightMm"), f.labelHeightMm },
        { QStringLiteral("columns"), f.columns }, { QStringLiteral("gapMm"), f.gapMm },
        { QStringLiteral("rowGapMm"), f.rowGapMm }, { QStringLiteral("shiftXMm"), f.shiftXMm } };
}

// Each field falls back on its own: a map with just columns 3 keeps the default width, height,
// gaps and shift. A fractional column count is cut, so 2.9 becomes 2.
RollFormat rollFormatOf(const QVariantMap& map)
{
    const RollFormat d = RollFormat::defaultFormat();
    const auto columns = numberOf(map, "columns");
    return RollFormat { .labelWidthMm = numberOf(map, "labelWidthMm").value_or(d.labelWidthMm),
        .labelHeightMm = numberOf(map, "labelHeightMm").value_or(d.labelHeightMm),
        .columns = columns ? int(*columns) : d.columns,
        .gapMm = numberOf(map, "gapMm").value_or(d.gapMm),
        .rowGapMm = numberOf(map, "rowGapMm").value_or(d.rowGapMm),
        .shiftXMm = numberOf(map, "shiftXMm").value_or(d.shiftXMm) };
}

} // namespace labelprint::LabelPreviewValues
