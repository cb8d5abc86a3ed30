/*
 * Answers the items report with sales figures calculated from the demo menu. The handler that seed
 * registers keeps its own copy of the categories and items, takes the name filter from the query
 * and lets report build the data: demoItemSale invents the figures for one item, and report
 * filters, sums, groups and ranks them. Nothing is kept between requests, so the same search gives
 * the same answer. The PDF and the workbook are made once while seeding and do not follow the
 * filter.
 */
#include "DemoItemsReport.h"

#include "DemoSalesReport.h"
#include "FakeBackOffice.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <cmath>

namespace {
struct DemoItemSale {
    QString name;
    QString category;
    // Either 10, which report counts as non-veg, or 5, counted as veg; demoItemSale turns any
    // other value into 5.
    int type = 5;
    double quantity = 0;
    double orders = 0;
};

// Sales that differ from item to item but stay the same on every run; items
// sold by weight sell fractions of a kilogram.
DemoItemSale demoItemSale(const QJsonObject& row, const QHash<QString, QString>& categoryNames)
{
    const int id = row.value(QStringLiteral("id")).toInt();
    DemoItemSale sale;
    sale.name = row.value(QStringLiteral("name")).toString();
    // Ids are compared as text, so a category id given as a number matches one given as a string.
    // An unknown category falls back to a name of its own, which keeps the item in the breakdown.
    sale.category = categoryNames.value(row.value(QStringLiteral("item_category_id")).toVariant().toString(),
        QStringLiteral("Uncategorized"));
    sale.type = row.value(QStringLiteral("item_type")).toVariant().toInt() == 10 ? 10 : 5;
    const bool weighed = row.value(QStringLiteral("unit_type")).toInt() == 2;
    // For id 7, a weighed item sells 2.5 + 2 * 0.75 = 4 and a counted one 6 + 259 % 58 = 33.
    // Weighed items stay between 2.5 and 5.5, counted ones between 6 and 63.
    sale.quantity = weighed ? 2.5 + (id % 5) * 0.75 : double(6 + (id * 37) % 58);
    // Fewer orders than pieces, as one order may hold several: 33 pieces give 26 orders.
    sale.orders = weighed ? double(3 + id % 4) : std::max(1.0, std::floor(sale.quantity * 0.8));
    return sale;
}
}

namespace DemoItemsReport {

QJsonObject report(const QJsonArray& categories, const QJsonArray& items, const QString& search)
{
    QHash<QString, QString> categoryNames;
    for (const QJsonValue& c : categories)
        categoryNames.insert(c.toObject().value(QStringLiteral("id")).toVariant().toString(),
            c.toObject().value(QStringLiteral("name")).toString());
    QList<DemoItemSale> sales;
    for (const QJsonValue& row : items) {
        const DemoItemSale sale = demoItemSale(row.toObject(), categoryNames);
        // An empty search is contained in every name and keeps the full menu. Filtering comes
        // before the sums, so totals and rankings cover the matches only.
        if (sale.name.contains(search, Qt::CaseInsensitive))
            sales << sale;
    }

    double total = 0, vegQuantity = 0, nonVegQuantity = 0;
    int vegItems = 0, nonVegItems = 0;
    QStringList categoryOrder;
    QHash<QString, QPair<double, int>> perCategory;
    QJsonArray itemRows;
    // Rows are numbered from 1 within the result; this is not the menu item's id and changes with
    // the filter.
    int id = 1;
    for (const DemoItemSale& s : sales) {
        total += s.quantity;
        (s.type == 10 ? nonVegQuantity : vegQuantity) += s.quantity;
        ++(s.type == 10 ? nonVegItems : vegItems);
        // Must come before the lines below, which create the entry. The list keeps categories in
        // order of first appearance, which the hash would lose.
        if (!perCategory.contains(s.category))
            categoryOrder << s.category;
        perCategory[s.category].first += s.quantity;
        ++perCategory[s.category].second;
        itemRows.append(QJsonObject { { QStringLiteral("id"), id++ }, { QStringLiteral("name"), s.name },
            { QStringLiteral("category"), QJsonObject { { QStringLiteral("name"), s.category } } },
            { QStringLiteral("item_type"), s.type }, { QStringLiteral("orders_count"), s.orders } });
    }
    QJsonArray categoryRows;
    for (const QString& name : categoryOrder)
        categoryRows.append(QJsonObject { { QStringLiteral("category"), name },
            { QStringLiteral("quantity"), perCategory.value(name).first },
            { QStringLiteral("item_count"), perCategory.value(name).second } });
    QList<DemoItemSale> best = sales;
    // Sorts a copy, so the item rows keep menu order, and the stable sort leaves equal quantities
    // in that order too.
    std::stable_sort(best.begin(), best.end(),
        [](const DemoItemSale& a, const DemoItemSale& b) { return a.quantity > b.quantity; });
    QJsonArray topItems;
    for (qsizetype i = 0; i < std::min<qsizetype>(12, best.size()); ++i)
        topItems.append(QJsonObject { { QStringLiteral("name"), best.at(i).name },
            { QStringLiteral("category"), best.at(i).category }, { QStringLiteral("type"), best.at(i).type },
            { QStringLiteral("quantity"), best.at(i).quantity } });
    return QJsonObject {
        { QStringLiteral("summary"),
            QJsonObject { { QStringLiteral("total_items"), int(sales.size()) }, { QStringLiteral("total_quantity"), total },
                { QStringLiteral("veg_items"), vegItems }, { QStringLiteral("veg_quantity"), vegQuantity },
                { QStringLiteral("non_veg_items"), nonVegItems }, { QStringLiteral("non_veg_quantity"), nonVegQuantity } } },
        { QStringLiteral("category_breakdown"), categoryRows },
        { QStringLiteral("type_breakdown"),
            QJsonObject { { QStringLiteral("veg"),
                              QJsonObject { { QStringLiteral("quantity"), vegQuantity }, { QStringLiteral("item_count"), vegItems } } },
                { QStringLiteral("non_veg"),
                    QJsonObject { { QStringLiteral("quantity"), nonVegQuantity },
                        { QStringLiteral("item_count"), nonVegItems } } } } },
        { QStringLiteral("top_items"), topItems },
        { QStringLiteral("items"), itemRows },
        { QStringLiteral("filters"), QJsonObject { { QStringLiteral("name"), search } } },
    };
}

QByteArray pdf()
{
    return DemoSalesReport::pdfTitled("Items Report - Brelvo Demo Kitchen");
}

QByteArray xlsx()
{
    // Both figures are fixed text and are not worked out from the items passed to seed.
    return DemoSalesReport::workbook("Items Report", { { "Menu Items", "17" }, { "Best Seller", "Cappuccino" } });
}

void seed(FakeBackOffice& backOffice, const QJsonArray& categories, const QJsonArray& items)
{
    backOffice.on("GET", QStringLiteral("/admin/items-report"), [categories, items](const RecordedRequest& request) {
        // Decodes the name fully, so "%20" is matched as a space; without the parameter the search
        // is empty.
        const QString search = request.query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
        return FakeResponse::json(QJsonObject { { QStringLiteral("status"), true },
            { QStringLiteral("message"), QStringLiteral("Items report") },
            { QStringLiteral("data"), report(categories, items, search) } });
    });
    FakeResponse file;
    file.body = pdf();
    file.contentType = "application/pdf";
    backOffice.on("GET", QStringLiteral("/admin/items-report/pdf"), file);
    file.body = xlsx();
    file.contentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    backOffice.on("GET", QStringLiteral("/admin/items-report/export"), file);
}

}
