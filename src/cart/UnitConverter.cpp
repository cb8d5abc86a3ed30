/*
 * Sorts an item into kilogram, litre or neither from two optional texts, its unit type name and
 * its unit. The factor of 1000 and the unit names both follow from that sorting, so a shown number
 * and its label agree. Kilogram is tested before litre throughout, and an item that is neither
 * keeps its quantity and its own unit. The image helper at the end is independent of the rest.
 */
#include "UnitConverter.h"

#include <QHash>

bool UnitConverter::isKilogramUnit(const Text& unitTypeName, const Text& unit)
{
    // The unit must equal "kg" in either case, while the type name only has to contain it, so
    // "Kgs" counts as well.
    return (unit && unit->toLower() == QLatin1String("kg"))
        || (unitTypeName && unitTypeName->toLower().contains(QLatin1String("kg")));
}

bool UnitConverter::isLiterUnit(const Text& unitTypeName, const Text& unit)
{
    // An item that matches both kinds counts as weight, so it never gets millilitres.
    if (isKilogramUnit(unitTypeName, unit))
        return false;
    if (unit && unit->toLower() == QLatin1String("l"))
        return true;
    // A missing type name becomes an empty text, which contains neither pattern.
    const QString name = unitTypeName.value_or(QString()).toLower();
    return name.contains(QLatin1String("lt")) || name.contains(QLatin1String("liter"));
}

double UnitConverter::convertDisplayToStorage(
    const Text& unitTypeName, const Text& unit, double quantity)
{
    // 250 typed for a kilogram item is stored as 0.25; a quantity of 3 pieces stays 3.
    return isKilogramUnit(unitTypeName, unit) || isLiterUnit(unitTypeName, unit) ? quantity / 1000
                                                                                 : quantity;
}

double UnitConverter::convertStorageToDisplay(
    const Text& unitTypeName, const Text& unit, double quantity)
{
    return isKilogramUnit(unitTypeName, unit) || isLiterUnit(unitTypeName, unit) ? quantity * 1000
                                                                                 : quantity;
}

QString UnitConverter::fullUnitName(const QString& unit)
{
    static const QHash<QString, QString> names {
        { "g", "grams" }, { "kg", "kilograms" }, { "mg", "milligrams" }, { "lb", "pounds" },
        { "oz", "ounces" }, { "ml", "milliliters" }, { "l", "liters" }, { "gal", "gallons" },
        { "m", "meters" }, { "cm", "centimeters" }, { "in", "inches" }, { "ft", "feet" },
        { "pc", "pieces" },
    };
    // A unit that is not in the table comes back as it was given, with its letter case kept.
    return names.value(unit.toLower(), unit);
}

QString UnitConverter::getStorageUnit(const Text& unitTypeName, const Text& unit)
{
    if (isKilogramUnit(unitTypeName, unit))
        return fullUnitName(QStringLiteral("kg"));
    if (isLiterUnit(unitTypeName, unit))
        return fullUnitName(QStringLiteral("l"));
    // "pc" gives "pieces"; an absent or empty unit gives "unit", which the table does not hold and
    // so leaves alone.
    return fullUnitName(unit && !unit->isEmpty() ? *unit : QStringLiteral("unit"));
}

QString UnitConverter::getDisplayUnit(const Text& unitTypeName, const Text& unit, bool shortForm)
{
    QString shown = QStringLiteral("unit");
    if (isKilogramUnit(unitTypeName, unit))
        shown = QStringLiteral("g");
    else if (isLiterUnit(unitTypeName, unit))
        shown = QStringLiteral("ml");
    else if (unit && !unit->isEmpty())
        shown = *unit;
    return shortForm ? shown : fullUnitName(shown);
}

QString ItemImageUrl::thumbnailOf(const QString& url)
{
    const QString cover = QStringLiteral("-cover.");
    const qsizetype at = url.lastIndexOf(cover);
    // Without a match the position is -1, which must not reach the replacement below.
    if (!url.contains(QLatin1String("/conversions/")) || at < 0)
        return url;
    QString thumb = url;
    thumb.replace(at, cover.size(), QStringLiteral("-thumb."));
    return thumb;
}
