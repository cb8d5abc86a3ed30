#include "ReportCharts.h"

#include "ChartRules.h"

#include <QQmlEngine>

ReportCharts* ReportCharts::create(QQmlEngine*, QJSEngine*)
{
    auto* charts = new ReportCharts;
    QQmlEngine::setObjectOwnership(charts, QQmlEngine::JavaScriptOwnership);
    return charts;
}

QVariantList ReportCharts::pieSlices(const QVariantList& rows)
{
    double total = 0;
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
    const double maximum = ChartRules::maxValue(amounts);
    QVariantList axis;
    for (double v : ChartRules::axisValues(maximum))
        axis << QVariantMap { { QStringLiteral("value"), v },
            { QStringLiteral("text"), symbol + ChartRules::axisText(v) } };
    return { { QStringLiteral("top"), ChartRules::axisTop(maximum) },
        { QStringLiteral("interval"), ChartRules::barInterval(maximum) },
        { QStringLiteral("axis"), axis }, { QStringLiteral("bars"), bars } };
}
