/*
 * Holds the number and text rules behind the report charts. Amounts give a maximum, the maximum
 * gives the axis top and the grid step, and those two give the axis values; the rest formats
 * labels.
 */
#include "ChartRules.h"

#include "ReportFigures.h"

#include <QLocale>

#include <cmath>

namespace ChartRules {

QColor paletteColour(int index)
{
    static const QList<QColor> palette { QColor(0xFF, 0x6F, 0x00), QColor(0xFF, 0x98, 0x00),
        QColor(0x4C, 0xAF, 0x50), QColor(0x9C, 0x27, 0xB0), QColor(0x00, 0x96, 0x88) };
    // Adding 5 before the second remainder keeps a negative index in range: -1 gives 4, the last
    // colour.
    return palette.at(((index % 5) + 5) % 5);
}

QString shareText(double amount, double total)
{
    // 25 of 200 gives "12.5%"; a total of zero or less gives "0.0%" instead of a division by zero.
    const double share = total > 0 ? amount / total * 100 : 0;
    return QString::number(share, 'f', 1) + QLatin1Char('%');
}

QString wholeAmount(double amount)
{
    return QString::number(std::round(amount), 'f', 0);
}

QString ordersText(qint64 count)
{
    return QString::number(count) + QStringLiteral(" orders");
}

double maxValue(const QList<double>& amounts)
{
    // Without data the axis still gets a height.
    if (amounts.isEmpty())
        return 100;
    double maximum = amounts.first();
    for (double a : amounts)
        maximum = std::max(maximum, a);
    return maximum;
}

double barInterval(double maximum)
{
    // A maximum of 1000 gives 300, and the next step up is 500. Past the table the step is a
    // multiple of 10000: 50000 gives 15000, hence 20000.
    const double x = maximum * 1.2 / 4;
    for (double step : { 10.0, 25.0, 50.0, 100.0, 250.0, 500.0, 1000.0, 2500.0, 5000.0, 10000.0 })
        if (step >= x)
            return step;
    return std::ceil(x / 10000) * 10000;
}

double axisTop(double maximum)
{
    return maximum * 1.35;
}

QList<double> axisValues(double maximum)
{
    return axisValues(maximum, barInterval(maximum));
}

QList<double> axisValues(double maximum, double interval)
{
    const double top = axisTop(maximum);
    QList<double> values { 0 };
    // The interval must be above zero or the loop would not end. For 1000 and a step of 500 the
    // values are 0, 500, 1000 and the top, 1350.
    for (double v = interval; v < top; v += interval)
        values << v;
    if (top > 0)
        values << top;
    return values;
}

double categoryInterval(double maximum)
{
    // The limits are inclusive: 50 still gives 10, while 51 gives 20.
    if (maximum <= 50)
        return 10;
    if (maximum <= 100)
        return 20;
    if (maximum <= 500)
        return 100;
    if (maximum <= 1000)
        return 200;
    return 500;
}

QString axisText(double value)
{
    return QString::number(qint64(std::trunc(value)));
}

QString groupedAmount(double amount)
{
    return ReportFigures::amountOf(amount);
}

QString shortName(const QString& name)
{
    // Eight characters stay whole; "Margherita" becomes "Margher..".
    return name.size() > 8 ? name.left(7) + QStringLiteral("..") : name;
}

QString categoryLabel(const QString& name)
{
    return name.size() > 12 ? name.left(10) + QStringLiteral("..") : name;
}

QString plainDecimal(double value)
{
    // Infinity and NaN are returned early so that they do not get a ".0" added.
    if (!std::isfinite(value))
        return QString::number(value);
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // A whole value keeps one decimal: 5 gives "5.0", while 2.5 stays "2.5".
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

}
