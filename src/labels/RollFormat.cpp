/*
 * Checks, measures, describes and copies a roll format held as plain values. No method here
 * changes the object, and copyWith does not check what it builds, so isValid has to be asked
 * separately.
 */
#include "RollFormat.h"

#include <cmath>

namespace {

// Comparisons written so that NaN is never inside a range.
bool rollWithin(double value, double low, double high)
{
    return value >= low && value <= high;
}

QString rollDimensionText(double millimetres)
{
    // The size bound keeps the cast to qint64 in range. NaN equals nothing, so it takes the
    // one-decimal branch, as 50.5 does.
    return millimetres == std::trunc(millimetres) && std::abs(millimetres) < 1e9
        ? QString::number(qint64(millimetres))
        : QString::number(millimetres, 'f', 1);
}

} // namespace

namespace labelprint {

bool RollFormat::isValid() const
{
    return rollWithin(labelWidthMm, 10, 300) && rollWithin(labelHeightMm, 10, 400) && columns >= 1
        && columns <= 6 && gapMm >= 0 && rollWithin(rowGapMm, 0, 30)
        && rollWithin(shiftXMm, -20, 20);
}

double RollFormat::rollWidthMm() const
{
    // Three labels of 50.5 mm with 3 mm gaps take 151.5 + 6 = 157.5 mm.
    return columns >= 2 ? labelWidthMm * columns + gapMm * (columns - 1) : labelWidthMm * columns;
}

QString RollFormat::summary() const
{
    return rollDimensionText(labelWidthMm) + QStringLiteral(" \u00D7 ")
        + rollDimensionText(labelHeightMm) + QStringLiteral(" mm \u00B7 ")
        + QString::number(columns) + QStringLiteral(" across");
}

RollFormat RollFormat::copyWith(const Changes& changes) const
{
    // An empty optional keeps the current value; a set one replaces it, even when it holds 0.
    return RollFormat { .labelWidthMm = changes.labelWidthMm.value_or(labelWidthMm),
        .labelHeightMm = changes.labelHeightMm.value_or(labelHeightMm),
        .columns = changes.columns.value_or(columns),
        .gapMm = changes.gapMm.value_or(gapMm),
        .rowGapMm = changes.rowGapMm.value_or(rowGapMm),
        .shiftXMm = changes.shiftXMm.value_or(shiftXMm) };
}

} // namespace labelprint
