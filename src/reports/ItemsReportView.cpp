/*
 * Turns a parsed items report into the maps and lists the screen binds to. Cards and top items get
 * ready texts, while the charts get plain numbers to draw from. It keeps no state, so the same
 * report gives the same result.
 */
#include "ItemsReportView.h"

#include "ChartRules.h"

namespace {
// Label and accent are read as Latin-1 and must stay within it; the glyph is a QString because
// signs such as ∑ lie outside.
QVariantMap itemsViewCard(const char* label, const QString& value, const QString& glyph, const char* accent)
{
    return { { QStringLiteral("label"), QLatin1String(label) }, { QStringLiteral("value"), value },
        { QStringLiteral("glyph"), glyph }, { QStringLiteral("accent"), QLatin1String(accent) } };
}

QString itemsViewCountAndQuantity(qint64 count, double quantity)
{
    // A count of 12 with quantity 30 reads "12 (30.0 qty)".
    return QString::number(count) + QStringLiteral(" (") + ChartRules::plainDecimal(quantity) + QStringLiteral(" qty)");
}
}

namespace ItemsReportView {

QVariantMap of(const ItemsReportData& report)
{
    const ItemsReportSummary& s = report.summary;
    const QVariantList cards {
        itemsViewCard("Total Items", QString::number(s.totalItems), QStringLiteral("▤"), "blue"),
        itemsViewCard("Total Quantity", ChartRules::plainDecimal(s.totalQuantity), QStringLiteral("∑"), "green"),
        itemsViewCard("Veg Items", itemsViewCountAndQuantity(s.vegItems, s.vegQuantity), QStringLiteral("❦"), "green"),
        itemsViewCard("Non-Veg Items", itemsViewCountAndQuantity(s.nonVegItems, s.nonVegQuantity),
            QStringLiteral("◉"), "red"),
    };
    QVariantList categories;
    for (const CategoryBreakdown& c : report.categoryBreakdown)
        categories << QVariantMap { { QStringLiteral("name"), c.category }, { QStringLiteral("quantity"), c.quantity } };
    // The ring's figures come from the type breakdown and the veg cards' from the summary, so the
    // two agree only if the answer's sections do.
    const TypeBreakdown& t = report.typeBreakdown;
    const QVariantMap types { { QStringLiteral("vegQuantity"), t.veg.quantity },
        { QStringLiteral("vegItems"), t.veg.itemCount }, { QStringLiteral("nonVegQuantity"), t.nonVeg.quantity },
        { QStringLiteral("nonVegItems"), t.nonVeg.itemCount } };
    QVariantList topItems;
    // Rank is the place in the given order, from 1; nothing is sorted here, and equal quantities
    // get different ranks.
    int rank = 0;
    for (const TopItem& item : report.topItems)
        topItems << QVariantMap { { QStringLiteral("rank"), ++rank }, { QStringLiteral("name"), item.name },
            { QStringLiteral("category"), item.category }, { QStringLiteral("type"), item.type },
            { QStringLiteral("quantityText"), QStringLiteral("Qty: ") + ChartRules::plainDecimal(item.quantity) } };
    return { { QStringLiteral("cards"), cards }, { QStringLiteral("categories"), categories },
        { QStringLiteral("types"), types }, { QStringLiteral("topItems"), topItems } };
}

}
