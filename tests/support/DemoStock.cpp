/*
 * Answers GET /inventory/items with a paginated list of ten demo stock items. seed() keeps a small
 * table and, on each request, turns its lines into full records through item() and wraps them with
 * page(), which works out the paging fields from the counts. Items come back only for branch 1 and
 * page 1. An item can hold several stock rows for the same branch, so its stock is the sum of
 * them.
 */
#include "DemoStock.h"

#include "FakeBackOffice.h"

namespace {
// The text members are bare pointers that the handler's copy of the table goes on using after
// seed() returns, so they must point to string literals or other storage that lives as long. Each
// entry in rows becomes one inventory row.
struct DemoStockLine {
    const char* name;
    const char* category;
    const char* minimum;
    QJsonArray rows;
};
} // namespace

QJsonObject DemoStock::item(int id, const QString& name, const QString& minimum,
    const QJsonArray& rows, const QString& category)
{
    QJsonArray inventory;
    // Row ids start just above ten times the item id: item 1 with two rows gets 11 and 12. They
    // stay unique across items up to ten rows each; an eleventh row of item 1 would take 21, the
    // first row of item 2.
    int rowId = id * 10;
    for (const QJsonValue& stock : rows)
        inventory.append(QJsonObject { { QStringLiteral("id"), ++rowId },
            { QStringLiteral("tenant_id"), 1 }, { QStringLiteral("production_item_id"), id },
            { QStringLiteral("branch_id"), 1 }, { QStringLiteral("current_stock"), stock },
            { QStringLiteral("reserved_stock"), QStringLiteral("0.00") },
            { QStringLiteral("last_checked_at"), QStringLiteral("2026-12-17 21:00:00") },
            { QStringLiteral("last_restock_at"), QJsonValue() }, { QStringLiteral("notes"), QJsonValue() },
            { QStringLiteral("created_at"), QStringLiteral("2026-11-02T09:00:00.000000Z") },
            { QStringLiteral("updated_at"), QStringLiteral("2026-12-17T21:00:00.000000Z") },
            { QStringLiteral("deleted_at"), QJsonValue() } });
    QJsonObject json { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
        { QStringLiteral("short_code"), QStringLiteral("INV%1").arg(id) },
        { QStringLiteral("description"), QString() }, { QStringLiteral("notes"), QJsonValue() },
        { QStringLiteral("item_category_id"), category.isEmpty() ? 0 : 7 },
        { QStringLiteral("linked_recipe_id"), QJsonValue() }, { QStringLiteral("item_id"), QJsonValue() },
        { QStringLiteral("unit_type"), 1 }, { QStringLiteral("yield_unit_type"), 1 },
        { QStringLiteral("expected_yield"), QStringLiteral("0.00") },
        { QStringLiteral("batch_size"), QStringLiteral("0.00") }, { QStringLiteral("production_time"), 0 },
        { QStringLiteral("track_inventory"), true }, { QStringLiteral("barcode"), QString() },
        { QStringLiteral("min_stock_level"), minimum }, { QStringLiteral("shelf_life"), 0 },
        { QStringLiteral("stock_cost"), QStringLiteral("0.00") },
        { QStringLiteral("can_be_produced"), QStringLiteral("0") },
        { QStringLiteral("is_shelf_product"), false }, { QStringLiteral("supplier_id"), QJsonValue() },
        { QStringLiteral("weight_options"), QJsonValue() }, { QStringLiteral("purchase_unit"), QJsonValue() },
        { QStringLiteral("purchase_price"), QJsonValue() }, { QStringLiteral("status"), 1 },
        { QStringLiteral("order"), id }, { QStringLiteral("created_at"), QStringLiteral("2026-11-02T09:00:00.000000Z") },
        { QStringLiteral("updated_at"), QStringLiteral("2026-12-17T21:00:00.000000Z") },
        { QStringLiteral("deleted_at"), QJsonValue() }, { QStringLiteral("tenant_id"), 1 },
        { QStringLiteral("inventory"), inventory } };
    // An empty category gives null here and an item_category_id of 0 above. Every named category
    // shares id 7, so "Dairy" and "Meat" differ only by name and slug.
    json.insert(QStringLiteral("category"),
        category.isEmpty() ? QJsonValue()
                           : QJsonValue(QJsonObject { { QStringLiteral("id"), 7 },
                               { QStringLiteral("name"), category },
                               { QStringLiteral("slug"), category.toLower() },
                               { QStringLiteral("description"), QString() },
                               { QStringLiteral("status"), 1 }, { QStringLiteral("sort"), 0 },
                               { QStringLiteral("creator_type"), QJsonValue() },
                               { QStringLiteral("creator_id"), QJsonValue() },
                               { QStringLiteral("tenant_id"), 1 } }));
    return json;
}

QJsonObject DemoStock::page(const QJsonArray& items, int total, int page, int perPage)
{
    // Rounds up: 41 items at 20 per page give (41 + 19) / 20 = 3. An empty list still has one
    // page. perPage is the divisor, so it must not be 0 when total isn't.
    const int lastPage = total == 0 ? 1 : (total + perPage - 1) / perPage;
    const QString path = QStringLiteral("https://demo.brelvo.app/api/inventory/items");
    // Pages count from 1. Page 2 at 20 per page with 5 items runs from 21 to 25, and an empty
    // first page gives 0 for both ends. next_page_url is null on the last page.
    return { { QStringLiteral("current_page"), page }, { QStringLiteral("data"), items },
        { QStringLiteral("first_page_url"), path + QStringLiteral("?page=1") },
        { QStringLiteral("from"), items.isEmpty() ? 0 : (page - 1) * perPage + 1 },
        { QStringLiteral("last_page"), lastPage },
        { QStringLiteral("last_page_url"), path + QStringLiteral("?page=%1").arg(lastPage) },
        { QStringLiteral("links"),
            QJsonArray { QJsonObject { { QStringLiteral("url"), QJsonValue() },
                { QStringLiteral("label"), QStringLiteral("&laquo; Previous") },
                { QStringLiteral("active"), false } } } },
        { QStringLiteral("next_page_url"),
            page < lastPage ? QJsonValue(path + QStringLiteral("?page=%1").arg(page + 1)) : QJsonValue() },
        { QStringLiteral("path"), path }, { QStringLiteral("per_page"), perPage },
        { QStringLiteral("prev_page_url"), QJsonValue() },
        { QStringLiteral("to"), (page - 1) * perPage + int(items.size()) },
        { QStringLiteral("total"), total } };
}

void DemoStock::seed(FakeBackOffice& backOffice)
{
    // Three items hold less than their minimum: Paneer (2.00 + 1.50 against 5.00), Tomato Puree
    // and Butter. Ids follow the position in the list, so a line inserted in the middle renumbers
    // the items after it, with their short codes and row ids.
    const QList<DemoStockLine> lines {
        { "Basmati Rice", "Dry Store", "25.00", { "40.00", "12.50" } },
        { "Paneer", "Dairy", "5.00", { "2.00", "1.50" } },
        { "Fresh Cream", "Dairy", "4.00", { "6.00" } },
        { "Chicken Thigh", "Meat", "10.00", { "18.00" } },
        { "Tomato Puree", "Sauces", "8.00", { "3.25" } },
        { "Garam Masala", "Spices", "1.00", { "1.20" } },
        { "Onions", "Produce", "15.00", { "22.00" } },
        { "Mango Pulp", "Dry Store", "6.00", { "9.00" } },
        { "Butter", "Dairy", "3.00", { "1.00" } },
        { "Coriander", "Produce", "0.50", { "0.80" } },
    };
    // The table is captured by value because the local one is gone by the time requests arrive.
    backOffice.on("GET", QStringLiteral("/inventory/items"), [lines](const RecordedRequest& r) {
        QJsonArray items;
        // A missing parameter reads as an empty string and fails the match, so a request must name
        // both branch and page to get items.
        const bool branch = r.query.queryItemValue(QStringLiteral("branch_id")) == QLatin1String("1");
        const bool first = r.query.queryItemValue(QStringLiteral("page")) == QLatin1String("1");
        if (branch && first)
            for (int i = 0; i < lines.size(); ++i)
                items.append(item(i + 1, QLatin1String(lines[i].name), QLatin1String(lines[i].minimum),
                    lines[i].rows, QLatin1String(lines[i].category)));
        // Another branch gets a total of 0, while branch 1 beyond its first page gets no items but
        // still a total of 10.
        return FakeResponse::json(page(items, branch ? int(lines.size()) : 0));
    });
}
