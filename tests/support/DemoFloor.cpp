#include "DemoFloor.h"

#include "FakeBackOffice.h"

#include <QDateTime>
#include <QJsonArray>
#include <QMap>

namespace {

QJsonObject demoFloorSection(int id, const char* name, int order)
{
    const QString created = QStringLiteral("2026-01-05T09:00:00.000");
    return { { "id", id }, { "name", name }, { "description", "" }, { "status", 1 },
        { "order", order }, { "branch_id", 1 }, { "created_at", created }, { "updated_at", created } };
}

QJsonObject demoFloorTable(int id, const char* name, int section, int capacity)
{
    return { { "id", id }, { "name", name }, { "capacity", capacity }, { "is_occupied", false },
        { "dining_section_id", section }, { "shape", "rectangle" } };
}

// An occupied table with its open order of `minutesAgo` ago.
QJsonObject demoFloorOccupied(QJsonObject table, int orderId, double total, int minutesAgo,
    bool billPrinted = false)
{
    const QString since = QDateTime::currentDateTime().addSecs(-60 * minutesAgo).toString(Qt::ISODate);
    table.insert("is_occupied", true);
    table.insert("occupied_since", since);
    table.insert("kot_count", 1);
    table.insert("current_order",
        QJsonObject { { "id", orderId }, { "order_no", QStringLiteral("ORD-%1").arg(orderId, 5, 10, QLatin1Char('0')) },
            { "total", QString::number(total, 'f', 2) }, { "created_at", since },
            { "creator_name", "Maya Fernandes" }, { "served_by_name", "Ravi Menon" },
            { "bill_printed", billPrinted } });
    return table;
}

QJsonArray demoFloorGround()
{
    QJsonObject longStay = demoFloorOccupied(demoFloorTable(104, "T4", 1, 6), 90104, 412.75, 200);
    longStay.insert("occupied_since", "3 hours ago");
    // Two open bills: opening T4 asks which one.
    longStay.insert("active_orders",
        QJsonArray { longStay.value("current_order"),
            QJsonObject { { "id", 90114 }, { "order_no", "ORD-90114" }, { "total", "450.00" } } });
    QJsonObject primary = demoFloorOccupied(demoFloorTable(105, "T5", 1, 4), 90105, 188.00, 40);
    const QJsonArray members { QJsonObject { { "id", 105 }, { "name", "T5" }, { "is_primary", true }, { "capacity", 4 } },
        QJsonObject { { "id", 106 }, { "name", "T6" }, { "is_primary", false }, { "capacity", 2 } } };
    primary.insert("merge_group_id", 9);
    primary.insert("is_merge_primary", true);
    primary.insert("merged_tables", members);
    QJsonObject member = demoFloorTable(106, "T6", 1, 2);
    member.insert("is_occupied", true);
    member.insert("merge_group_id", 9);
    member.insert("primary_table_id", 105);
    member.insert("merged_tables", members);
    return { demoFloorTable(101, "T1", 1, 2),
        demoFloorOccupied(demoFloorTable(102, "T2", 1, 4), 90102, 86.40, 25),
        demoFloorOccupied(demoFloorTable(103, "T3", 1, 4), 90103, 142.50, 70, true), longStay, primary,
        member };
}

QJsonArray demoFloorTerrace()
{
    QJsonObject guest = demoFloorTable(203, "Terrace 3", 2, 4);
    guest.insert("seated_reservation",
        QJsonObject { { "id", 31 }, { "customer_name", "Asha Rao" }, { "customer_phone", "9000000031" },
            { "guest_count", 4 } });
    return { demoFloorTable(201, "Terrace 1", 2, 2),
        demoFloorOccupied(demoFloorTable(202, "Terrace 2", 2, 4), 90202, 64.00, 10), guest,
        demoFloorTable(204, "Terrace 4", 2, 8) };
}

// The order of an occupied table, as the order details read returns it.
QJsonObject demoFloorOrder(int id, const QString& table, int tableId)
{
    const auto line = [](int lineId, const char* name, int quantity, double price) {
        return QJsonObject { { "id", lineId }, { "item_id", lineId }, { "item_name", name },
            { "quantity", quantity }, { "price", QString::number(price, 'f', 2) },
            { "total_convert_price", quantity * price }, { "kitchen_status", 1 } };
    };
    return { { "id", id }, { "order_serial_no", QStringLiteral("ORD-%1").arg(id, 5, 10, QLatin1Char('0')) },
        { "order_type", 20 }, { "status", 4 }, { "status_name", "Accept" }, { "payment_status", 10 },
        { "dining_table", QJsonObject { { "id", tableId }, { "name", table } } },
        { "order_items", QJsonArray { line(id * 10 + 1, "Paneer Tikka", 2, 18.20),
                             line(id * 10 + 2, "Garlic Naan", 2, 4.00), line(id * 10 + 3, "Mango Lassi", 1, 5.00) } } };
}



// The floor as paid tables leave it: a closed order frees its table.
QMap<int, QJsonArray>& demoFloorState()
{
    static QMap<int, QJsonArray> state;
    return state;
}

FakeResponse demoFloorTables(int section)
{
    return FakeResponse::json({ { "data", demoFloorState().value(section) } });
}

// Status 13 (delivered) closes the order and frees its table.
FakeResponse demoFloorCloseOrder(const RecordedRequest& request, int orderId)
{
    const int status = request.json().value("status").toInt();
    if (status == 13) {
        for (QJsonArray& tables : demoFloorState()) {
            for (qsizetype i = 0; i < tables.size(); ++i) {
                QJsonObject table = tables.at(i).toObject();
                const QJsonObject order = table.value("current_order").toObject();
                if (order.value("id").toInt() != orderId)
                    continue;
                table.insert("is_occupied", false);
                table.insert("kot_count", 0);
                table.remove("current_order");
                table.remove("active_orders");
                table.remove("occupied_since");
                tables.replace(i, table);
            }
        }
    }
    return FakeResponse::json({ { "status", true }, { "message", "Order status updated successfully" },
        { "data", QJsonObject { { "id", orderId }, { "status", status } } } });
}

} // namespace

void DemoFloor::seed(FakeBackOffice& backOffice)
{
    demoFloorState() = { { 1, demoFloorGround() }, { 2, demoFloorTerrace() } };
    backOffice.on("GET", QStringLiteral("/waiter/dining-sections"),
        FakeResponse::json({ { "data", QJsonArray { demoFloorSection(1, "Ground Floor", 1),
                                           demoFloorSection(2, "Terrace", 2) } } }));
    backOffice.on("GET", QStringLiteral("/waiter/tables-by-section/1"),
        [](const RecordedRequest&) { return demoFloorTables(1); });
    backOffice.on("GET", QStringLiteral("/waiter/tables-by-section/2"),
        [](const RecordedRequest&) { return demoFloorTables(2); });
    const QList<std::pair<int, QPair<QString, int>>> orders { { 90102, { "T2", 102 } },
        { 90103, { "T3", 103 } }, { 90104, { "T4", 104 } }, { 90114, { "T4", 104 } },
        { 90105, { "T5", 105 } }, { 90202, { "Terrace 2", 202 } } };
    for (const auto& [id, table] : orders) {
        backOffice.on("GET", QStringLiteral("/admin/pos-order/show/%1").arg(id),
            FakeResponse::json({ { "data", demoFloorOrder(id, table.first, table.second) } }));
        backOffice.on("POST", QStringLiteral("/admin/pos-order/change-status/%1").arg(id),
            [id = id](const RecordedRequest& r) { return demoFloorCloseOrder(r, id); });
    }
    // A table's payment from its card is recorded by the outlet's order
    // payments, like any other order's.
}
