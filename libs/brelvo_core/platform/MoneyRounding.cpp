#include "MoneyRounding.h"

#include <QString>

#include <cmath>

double MoneyRounding::round(double value)
{
    // Beyond 1e21 a double has no fraction left to round (and JavaScript-like
    // formatting would switch to exponent form); non-finite values stay as
    // they are.
    if (!std::isfinite(value) || std::fabs(value) >= 1e21)
        return value;
    // Away from a half the product by 100 rounds the same way as the exact
    // decimal expansion, and n / 100 is the double the two-decimal text
    // reads back as; only near a half does the text decide.
    if (std::fabs(value) < 1e9) {
        const double scaled = value * 100;
        const double fraction = std::fabs(scaled - std::trunc(scaled));
        if (std::fabs(fraction - 0.5) > 1e-6)
            return std::round(scaled) / 100;
    }
    return QString::number(value, 'f', 2).toDouble();
}

namespace {
template <class Whole> double toMultiple(double value, double unit, Whole whole)
{
    if (!(unit > 0))
        return MoneyRounding::round(value);
    return MoneyRounding::round(whole(value / unit) * unit);
}
}

double MoneyRounding::roundToNearest(double value, double unit)
{
    // std::round takes halves away from zero.
    return toMultiple(value, unit, [](double q) { return std::round(q); });
}

double MoneyRounding::roundUpToNearest(double value, double unit)
{
    return toMultiple(value, unit, [](double q) { return std::ceil(q); });
}

double MoneyRounding::roundDownToNearest(double value, double unit)
{
    return toMultiple(value, unit, [](double q) { return std::floor(q); });
}

QString MoneyRounding::shortText(double value)
{
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}
