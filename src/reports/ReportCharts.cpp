/*
 * Prepares chart data from plain row maps, so that the drawing side gets finished texts, colours
 * and scales. Each chart method reads its rows or figures, works out the one value that everything
 * is scaled against (a total for shares, a maximum for bars), and passes it to ChartRules for the
 * scale and the texts. Apart from create, the methods depend on their arguments alone, keep no
 * state and can be called in any order. A missing or unreadable amount or quantity in a row counts
 * as 0.
 */
#include "ReportCharts.h"

#include "ChartRules.h"
#include "ItemsReportData.h"

#include <QQmlEngine>

#include <cmath>

// The QML engine calls this to get its singleton. The object has no parent, and JavaScript
// ownership leaves its deletion to the engine, so C++ code must not delete it.
ReportCharts* ReportCharts::create(QQmlEngine*, QJSEngine*)
{
    auto* charts = new ReportCharts;
    QQmlEngine::setObjectOwnership(charts, QQmlEngine::JavaScriptOwnership);
    return charts;
}

QVariantList ReportCharts::pieSlices(const QVariantList& rows)
{
    double total = 0;
    // The total has to be complete before the first slice is built, because each share is measured
    // against it: amounts of 30 and 90 are both set against 120.
    for (const QVariant& row : rows)
        total += row.toMap().value(QStringLiteral("amount")).toDouble();
    QVariantList slices;
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantMap row = rows.at(i).toMap();
        const double amount = row.value(QStringLiteral("amount")).toDouble();
        slices << QVariantMap { { QStringLiteral("name"), row.value(QStringLiteral("name")) },
            { QStringLiteral("amount"), amount },
            { QStringLiteral("share"), ChartRules::shareText(amount, total) },
            { QStringLiteral("colour"), ChartRules::paletteColour(i) },
            { QStringLiteral("countText"),
                ChartRules::ordersText(row.value(QStringLiteral("count")).toLongLong()) },
            { QStringLiteral("amountText"), ChartRules::wholeAmount(amount) } };
    }
    return slices;
}

QVariantMap ReportCharts::barChart(const QVariantList& rows, const QString& symbol)
{
    QList<double> amounts;
    QVariantList bars;
    for (const QVariant& r : rows) {
        const QVariantMap row = r.toMap();
        const double amount = row.value(QStringLiteral("amount")).toDouble();
        amounts << amount;
        bars << QVariantMap { { QStringLiteral("name"), row.value(QStringLiteral("name")) },
            { QStringLiteral("label"), ChartRules::shortName(row.value(QStringLiteral("name")).toString()) },
            { QStringLiteral("amount"), amount },
            { QStringLiteral("amountText"), symbol + ChartRules::groupedAmount(amount) } };
    }
    // The top, the interval and the axis values all derive from this one maximum. Taking any of
    // them from another figure would put the grid lines and the bars on different scales.
    const double maximum = ChartRules::maxValue(amounts);
    QVariantList axis;
    for (double v : ChartRules::axisValues(maximum))
        axis << QVariantMap { { QStringLiteral("value"), v },
            { QStringLiteral("text"), symbol + ChartRules::axisText(v) } };
    return { { QStringLiteral("top"), ChartRules::axisTop(maximum) },
        { QStringLiteral("interval"), ChartRules::barInterval(maximum) },
        { QStringLiteral("axis"), axis }, { QStringLiteral("bars"), bars } };
}

QVariantMap ReportCharts::categoryChart(const QVariantList& rows)
{
    QList<double> quantities;
    QVariantList bars;
    for (const QVariant& r : rows) {
        const QVariantMap row = r.toMap();
        const QString name = row.value(QStringLiteral("name")).toString();
        const double quantity = row.value(QStringLiteral("quantity")).toDouble();
        quantities << quantity;
        bars << QVariantMap { { QStringLiteral("name"), name },
            { QStringLiteral("label"), ChartRules::categoryLabel(name) }, { QStringLiteral("quantity"), quantity },
            { QStringLiteral("valueText"), ChartRules::axisText(quantity) } };
    }
    const double maximum = ChartRules::maxValue(quantities);
    // The same interval goes to axisValues, to the label filter and to the result, which keeps the
    // labels on the grid lines.
    const double interval = ChartRules::categoryInterval(maximum);
    // With an interval of 5, a value of 10 keeps its label because fmod gives 0, while a top of 12
    // leaves 2 and gets none. The interval must not be 0: fmod would then give NaN and no label
    // would pass.
    QVariantList axis;
    // Labels stand at the grid lines only, not at the top of the scale.
    for (double v : ChartRules::axisValues(maximum, interval))
        if (std::fmod(v, interval) == 0)
            axis << QVariantMap { { QStringLiteral("value"), v }, { QStringLiteral("text"), ChartRules::axisText(v) } };
    return { { QStringLiteral("top"), ChartRules::axisTop(maximum) }, { QStringLiteral("interval"), interval },
        { QStringLiteral("axis"), axis }, { QStringLiteral("bars"), bars } };
}

QVariantMap ReportCharts::vegNonVegChart(
    double vegQuantity, qint64 vegItems, double nonVegQuantity, qint64 nonVegItems)
{
    // Shares are measured on quantities. The item counts appear only in their own text, so 6
    // vegetarian and 2 non-vegetarian give shares of 8 however many items they are spread over.
    const double total = vegQuantity + nonVegQuantity;
    const auto slice = [total](const char* name, double quantity, qint64 items, const char* colour) {
        return QVariantMap { { QStringLiteral("name"), QLatin1String(name) }, { QStringLiteral("quantity"), quantity },
            { QStringLiteral("share"), ChartRules::shareText(quantity, total) },
            { QStringLiteral("colour"), QColor(QLatin1String(colour)) },
            { QStringLiteral("quantityText"), QStringLiteral("Qty: ") + ChartRules::plainDecimal(quantity) },
            { QStringLiteral("itemsText"), QStringLiteral("Items: ") + QString::number(items) } };
    };
    // Both slices are returned even when the total is 0, so a reader should check "empty" before
    // drawing the ring.
    return { { QStringLiteral("empty"), total == 0 },
        { QStringLiteral("totalText"), QStringLiteral("Total: ") + ChartRules::plainDecimal(total) + QStringLiteral(" items") },
        { QStringLiteral("slices"),
            QVariantList { slice("Vegetarian", vegQuantity, vegItems, "#4CAF50"),
                slice("Non-Vegetarian", nonVegQuantity, nonVegItems, "#F44336") } } };
}

QColor ReportCharts::rankColour(int index, bool dark)
{
    // Ranks count from 0. The theme changes only the second place, and an index outside 0 to 2,
    // negative ones included, gets the accent.
    switch (index) {
    case 0:
        return QColor(0xFF, 0xA0, 0x00);
    case 1:
        return dark ? QColor(0x9E, 0x9E, 0x9E) : QColor(0x61, 0x61, 0x61);
    case 2:
        return QColor(0x8D, 0x6E, 0x63);
    default:
        return QColor(0xFF, 0x6F, 0x00);
    }
}

// The green and red here are the same values as the two slices of vegNonVegChart, so change them
// together to keep the marks and the ring matching.
QColor ReportCharts::typeMarkColour(qint64 itemType)
{
    if (itemType == ItemTypes::veg)
        return QColor(0x4C, 0xAF, 0x50);
    if (itemType == ItemTypes::nonVeg)
        return QColor(0xF4, 0x43, 0x36);
    return QColor(0x9E, 0x9E, 0x9E);
}
