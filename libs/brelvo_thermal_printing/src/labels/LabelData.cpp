/*
 * Turns a label's stored values into the strings that layouts print, into JSON and into a short
 * log form, and converts label sizes from millimetres to dots. Optional fields carry the
 * difference between absent and present: absent values give empty text in the formatters, null in
 * the JSON and no change in a copy. The size functions all go through one rounding step, so
 * built-in and custom sizes agree at the same resolution.
 */
#include "LabelData.h"

#include <QJsonArray>

#include <cmath>

namespace {

// Absent values become an explicit null, so the key stays in the object.
template <typename T> QJsonValue jsonOf(const std::optional<T>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// An empty optional means "leave as is", which is why a copy can replace a field but cannot clear
// one.
template <typename T> void take(std::optional<T>& field, const std::optional<T>& given)
{
    if (given)
        field = given;
}

} // namespace

QString LabelData::formattedPrice() const
{
    return price ? QString::number(*price, 'f', 2) : QString();
}

QString LabelData::formattedWeight() const
{
    if (!netWeight)
        return {};
    const QString unit = weightUnit.value_or(QString());
    const QString lower = unit.toLower();
    // The unit is compared in lower case but printed as it was given. Kilograms and litres take
    // two decimals, so 1.5 with "KG" prints as "1.50 KG".
    if (lower == QLatin1String("kg") || lower == QLatin1String("l"))
        return QString::number(*netWeight, 'f', 2) + u' ' + unit;
    const double weight = *netWeight;
    // Whole numbers print without decimals and others with one: 500 gives "500" and 12.36 gives
    // "12.4". The 1e15 bound keeps the cast to qint64 in range, and larger or infinite values take
    // the other branch.
    const QString number = weight == std::trunc(weight) && std::abs(weight) < 1e15
        ? QString::number(qint64(weight))
        : QString::number(weight, 'f', 1);
    return number + u' ' + unit;
}

QString LabelData::dayMonthYear(const QDateTime& date)
{
    const QDate day = date.date();
    return QStringLiteral("%1/%2/%3")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.year());
}

QString LabelData::formattedPackagingDate() const
{
    return dayMonthYear(packagingDate);
}

QString LabelData::formattedExpiryDate() const
{
    if (!expiryDate)
        return {};
    return expiryMonthYearOnly ? monthYear(*expiryDate) : dayMonthYear(*expiryDate);
}

QString LabelData::formattedAllergens() const
{
    return allergens ? allergens->join(QStringLiteral(", ")) : QString();
}

// Presence decides, not content: a PLU code that is set but empty still hides the barcode.
std::optional<QString> LabelData::code() const
{
    return pluCode ? pluCode : barcode;
}

QString LabelData::monthYear(const QDateTime& date)
{
    // The names come from a fixed table, not the locale, so a label reads the same on every
    // machine. Months of a valid date count from 1, hence the index less 1.
    static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug",
        "Sep", "Oct", "Nov", "Dec" };
    const QDate day = date.date();
    return QLatin1String(months[day.month() - 1]) + u' ' + QString::number(day.year());
}

QJsonObject LabelData::toJson() const
{
    // An absent list is written as null and a present but empty one as an empty array, so a reader
    // can tell the two apart.
    QJsonArray allergenList;
    if (allergens) {
        for (const QString& allergen : *allergens)
            allergenList << allergen;
    }
    return {
        { QStringLiteral("productName"), productName },
        { QStringLiteral("price"), jsonOf(price) },
        { QStringLiteral("pluCode"), jsonOf(pluCode) },
        { QStringLiteral("barcode"), jsonOf(barcode) },
        { QStringLiteral("netWeight"), jsonOf(netWeight) },
        { QStringLiteral("weightUnit"), jsonOf(weightUnit) },
        { QStringLiteral("packagingDate"), packagingDate.toString(Qt::ISODateWithMs) },
        { QStringLiteral("expiryDate"),
            expiryDate ? QJsonValue(expiryDate->toString(Qt::ISODateWithMs))
                       : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("expiryMonthYearOnly"), expiryMonthYearOnly },
        { QStringLiteral("batchNumber"), jsonOf(batchNumber) },
        { QStringLiteral("fssaiLicense"), jsonOf(fssaiLicense) },
        { QStringLiteral("ingredients"), jsonOf(ingredients) },
        { QStringLiteral("allergens"),
            allergens ? QJsonValue(allergenList) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("storageInstructions"), jsonOf(storageInstructions) },
        { QStringLiteral("nutritionalInfo"), QJsonValue(QJsonValue::Null) },
        { QStringLiteral("manufacturerName"), jsonOf(manufacturerName) },
        { QStringLiteral("manufacturerAddress"), jsonOf(manufacturerAddress) },
        { QStringLiteral("branchName"), jsonOf(branchName) },
        { QStringLiteral("logoPath"), jsonOf(logoPath) },
        { QStringLiteral("additionalNotes"), jsonOf(additionalNotes) },
    };
}

QString LabelData::toString() const
{
    return QStringLiteral("LabelData(product: ") + productName + QStringLiteral(", price: ")
        + formattedPrice() + QStringLiteral(", weight: ") + formattedWeight()
        + QStringLiteral(", batch: ") + batchNumber.value_or(QStringLiteral("null")) + u')';
}

LabelData LabelData::copyWith(const Changes& changes) const
{
    LabelData out = *this;
    // The name, the packaging date and the month-and-year flag are plain members of the label, so
    // they are unwrapped here instead of going through take.
    if (changes.productName)
        out.productName = *changes.productName;
    take(out.price, changes.price);
    take(out.pluCode, changes.pluCode);
    take(out.barcode, changes.barcode);
    take(out.netWeight, changes.netWeight);
    take(out.weightUnit, changes.weightUnit);
    if (changes.packagingDate)
        out.packagingDate = *changes.packagingDate;
    take(out.expiryDate, changes.expiryDate);
    if (changes.expiryMonthYearOnly)
        out.expiryMonthYearOnly = *changes.expiryMonthYearOnly;
    take(out.batchNumber, changes.batchNumber);
    take(out.fssaiLicense, changes.fssaiLicense);
    take(out.ingredients, changes.ingredients);
    take(out.allergens, changes.allergens);
    take(out.storageInstructions, changes.storageInstructions);
    take(out.nutritionalInfo, changes.nutritionalInfo);
    take(out.manufacturerName, changes.manufacturerName);
    take(out.manufacturerAddress, changes.manufacturerAddress);
    take(out.branchName, changes.branchName);
    take(out.logoPath, changes.logoPath);
    take(out.additionalNotes, changes.additionalNotes);
    return out;
}

int LabelMath::dots(double millimetres, double dpi)
{
    // There are 25.4 mm to the inch: 51 mm at 203 dpi is 407.6, which rounds to 408 dots, and 25
    // mm is 199.8, which rounds to 200.
    return int(std::round(millimetres * dpi / 25.4));
}

double LabelSizeExtension::widthMm(LabelSize size)
{
    switch (size) {
    case LabelSize::size2x1:
        return 51;
    case LabelSize::size3x2:
        return 76;
    case LabelSize::size4x6:
        return 102;
    // A custom size has no built-in measure and yields 0, here and for the height; its real
    // measures are carried by LabelDimensions.
    case LabelSize::custom:
        break;
    }
    return 0;
}

double LabelSizeExtension::heightMm(LabelSize size)
{
    switch (size) {
    case LabelSize::size2x1:
        return 25;
    case LabelSize::size3x2:
        return 51;
    case LabelSize::size4x6:
        return 152;
    case LabelSize::custom:
        break;
    }
    return 0;
}

int LabelSizeExtension::getWidthDots(LabelSize size)
{
    // Built-in sizes are fixed at 203 dpi; a label for another resolution has to come with
    // LabelDimensions.
    return LabelMath::dots(widthMm(size), 203);
}

int LabelSizeExtension::getHeightDots(LabelSize size)
{
    return LabelMath::dots(heightMm(size), 203);
}

int LabelDimensions::widthDots() const
{
    return LabelMath::dots(widthMm, dpi);
}

int LabelDimensions::heightDots() const
{
    return LabelMath::dots(heightMm, dpi);
}

QString toString(LabelSize size)
{
    // The enumerator's value is the index, so the table must keep the order of the enum and grow
    // with it. The same holds for the template names below.
    static const char* const names[] = { "size2x1", "size3x2", "size4x6", "custom" };
    return QStringLiteral("LabelSize.") + QLatin1String(names[int(size)]);
}

QString toString(LabelTemplateType type)
{
    static const char* const names[] = { "simple", "complianceBasic", "fullCompliance", "retail",
        "minimal" };
    return QStringLiteral("LabelTemplateType.") + QLatin1String(names[int(type)]);
}
