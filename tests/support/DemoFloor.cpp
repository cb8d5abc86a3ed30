/*
 * Plays the dine-in part of the back office from one mutable map of section id to table objects.
 * DemoFloor::seed fills the map and registers the routes; closing, merging, unmerging, swapping
 * and splitting rewrite it, and each tables read builds its answer from it anew. Orders sent by
 * the terminal stay in DemoOrders and are joined to their table only while a read is answered, so
 * a handler that moves or frees tables has to think of both places. announceTableChanges stands
 * apart: it watches the incoming requests and turns some of them into a broker event.
 */
#include "DemoFloor.h"

#include "DemoOrders.h"
#include "FakeBackOffice.h"
#include "MqttTestClient.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QTimer>

#include <algorithm>

namespace {

QJsonObject demoFloorSection(int id, const char* name, int order)
{
    const QString created = QStringLiteral("2026-01-05T09:00:00.000");
    return { { "id", id }, { "name", name }, { "description", "" }, { "status", 1 },
        { "order", order }, { "branch_id", 1 }, { "created_at", created }, { "updated_at", created } };
}

// The section passed here must match the key the table is stored under in demoFloorState, because
// reads pick tables by that key and not by dining_section_id.
QJsonObject demoFloorTable(int id, const char* name, int section, int capacity)
{
    return { { "id", id }, { "name", name }, { "capacity", capacity }, { "is_occupied", false },
        { "dining_section_id", section }, { "shape", "rectangle" } };
}

// An occupied table with its open order of `minutesAgo` ago.
QJsonObject demoFloorOccupied(QJsonObject table, int orderId, double total, int minutesAgo,
    bool billPrinted = false)
{
    // Counted back from the moment of seeding, so a table seeded with 25 minutes shows that age
    // whatever day the program runs.
    const QString since = QDateTime::currentDateTime().addSecs(-60 * minutesAgo).toString(Qt::ISODate);
    table.insert("is_occupied", true);
    table.insert("occupied_since", since);
    table.insert("kot_count", 1);
    // The total travels as text with two decimals, 86.4 becoming "86.40", and the number is padded
    // to five digits, so 90102 gives "ORD-90102".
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
    // Replaces the ISO time with a phrase, while current_order keeps its timestamp of 200 minutes
    // ago; a reader of occupied_since meets both forms on this floor.
    longStay.insert("occupied_since", "3 hours ago");
    // Two open bills: opening T4 asks which one.
    longStay.insert("active_orders",
        QJsonArray { longStay.value("current_order"),
            QJsonObject { { "id", 90114 }, { "order_no", "ORD-90114" }, { "total", "450.00" } } });
    // T5 and T6 start out merged, with the group written by hand in the fields demoFloorMerge
    // uses: the primary carries the order, the member names its primary, and each lists the other.
    QJsonObject primary = demoFloorOccupied(demoFloorTable(105, "T5", 1, 4), 90105, 188.00, 40);
    const QJsonArray members { QJsonObject { { "id", 105 }, { "name", "T5" }, { "is_primary", true }, { "capacity", 4 } },
        QJsonObject { { "id", 106 }, { "name", "T6" }, { "is_primary", false }, { "capacity", 2 } } };
    primary.insert("merge_group_id", 9);
    primary.insert("is_merge_primary", true);
    primary.insert("merged_tables", QJsonArray { members.at(1) });
    QJsonObject member = demoFloorTable(106, "T6", 1, 2);
    member.insert("is_occupied", true);
    member.insert("merge_group_id", 9);
    member.insert("primary_table_id", 105);
    member.insert("merged_tables", QJsonArray { members.at(0) });
    return { demoFloorTable(101, "T1", 1, 2),
        demoFloorOccupied(demoFloorTable(102, "T2", 1, 4), 90102, 86.40, 25),
        demoFloorOccupied(demoFloorTable(103, "T3", 1, 4), 90103, 142.50, 70, true), longStay, primary,
        member };
}

QJsonArray demoFloorTerrace()
{
    // A seated reservation without an order: is_occupied stays false here, so this table differs
    // from a free one only by seated_reservation.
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
    // Line ids derive from the order id, so order 90102 gets 901021 to 901023 and no two seeded
    // orders share one. The price is text, but total_convert_price is a number.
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
    // One floor for the whole process, created on first use. Callers get a reference, so a write
    // through it is seen by the next request.
    static QMap<int, QJsonArray> state;
    return state;
}

// The open bills the back office holds for a table, its current one first.
QJsonArray demoFloorHeld(const QJsonObject& table)
{
    // active_orders, when present, already includes the current order, so current_order is read
    // only when that list is empty; adding both would count a bill twice. T4 gives 90104 and
    // 90114, T2 just 90102.
    QJsonArray bills = table.value("active_orders").toArray();
    if (bills.isEmpty() && table.value("current_order").isObject())
        bills.append(table.value("current_order"));
    return bills;
}

// A merge group with several open bills is served by one order of its own
// on the primary, whose total is the group's; each bill stays listed.
constexpr qint64 kDemoGroupOrderBase = 700000;

// Group 41 is served as order 700041, well away from the seeded order ids, which lie around 90000.
qint64 demoFloorGroupOrderId(const QJsonObject& table)
{
    return kDemoGroupOrderBase + table.value("merge_group_id").toInteger();
}

QJsonObject demoFloorGroupOrder(const QJsonObject& table, const QJsonArray& bills)
{
    double total = 0;
    // Going through QVariant reads a total sent as text as well as one sent as a number. Bills of
    // "86.40" and "142.50" make a group total of "228.90".
    for (const QJsonValue& bill : bills)
        total += bill.toObject().value("total").toVariant().toDouble();
    // Starts from a copy of the first bill, so fields such as created_at and creator_name are that
    // bill's. The list must not be empty; demoFloorSeat calls this only with two bills or more.
    QJsonObject order = bills.first().toObject();
    const qint64 id = demoFloorGroupOrderId(table);
    order.insert("id", id);
    order.insert("order_no", QStringLiteral("ORD-%1").arg(id));
    order.insert("total", QString::number(total, 'f', 2));
    order.insert("bill_printed", false);
    return order;
}

// The open orders the terminal sent to a table, oldest first.
QJsonArray demoFloorSent(qint64 tableId, QDateTime* since = nullptr)
{
    QJsonArray bills;
    for (const DemoOrders::Seated& o : DemoOrders::seated()) {
        if (o.tableId != tableId)
            continue;
        bills.append(QJsonObject { { "id", o.id }, { "order_no", o.serial }, { "total", QString::number(o.total, 'f', 2) },
            { "created_at", o.placed.toString(Qt::ISODate) }, { "creator_name", o.creatorName },
            { "bill_printed", false } });
        // Set by the first matching order only: the caller passes an invalid QDateTime, and once
        // it is valid later orders leave it alone.
        if (since && !since->isValid())
            *since = o.placed;
    }
    return bills;
}

// A table shows the orders the terminal sent to it after those it held,
// the first as its current order, as the back office seats what it receives.
QJsonObject demoFloorSeat(QJsonObject table)
{
    // Works on its own copy of the table, so the joined orders reach the answer and not the stored
    // floor.
    QJsonArray bills = demoFloorHeld(table);
    QDateTime since;
    for (const QJsonValue& bill : demoFloorSent(table.value("id").toInteger(), &since))
        bills.append(bill);
    if (bills.isEmpty())
        return table;
    // A table stored as free has its bills from the terminal alone, so it counts as occupied since
    // the first of them. One already occupied keeps its own start.
    if (!table.value("is_occupied").toBool()) {
        table.insert("is_occupied", true);
        table.insert("occupied_since", since.toString(Qt::ISODate));
    }
    // Raises the stored count to the number of bills but never lowers it: a stored 1 with two
    // bills shows 2.
    table.insert("kot_count", std::max(table.value("kot_count").toInt(), int(bills.size())));
    // Only the primary of a merge with several bills gets the combined order. An ordinary table
    // with two bills, like T4, shows its first one as current and lists both.
    const bool groupOrder = table.value("is_merge_primary").toBool() && bills.size() > 1;
    table.insert("current_order", groupOrder ? demoFloorGroupOrder(table, bills) : bills.first());
    if (bills.size() > 1)
        table.insert("active_orders", bills);
    return table;
}

FakeResponse demoFloorTables(int section)
{
    QJsonArray tables;
    // The seated form must not be written back: the terminal's orders would then count as held by
    // the table and be appended a second time on the next read.
    for (const QJsonValue& table : demoFloorState().value(section))
        tables.append(demoFloorSeat(table.toObject()));
    return FakeResponse::json({ { "data", tables } });
}

FakeResponse demoFloorStatusAnswer(qint64 orderId, int status)
{
    return FakeResponse::json({ { "status", true }, { "message", "Order status updated successfully" },
        { "data", QJsonObject { { "id", orderId }, { "status", status } } } });
}

// The keys are removed rather than set to null, since demoFloorSwap tells by their presence
// whether there is something to hand over. The merge fields stay, and demoFloorCloseOrder still
// reads them after this call.
void demoFloorFree(QJsonObject& table)
{
    table.insert("is_occupied", false);
    table.insert("kot_count", 0);
    for (const char* key : { "current_order", "active_orders", "occupied_since" })
        table.remove(key);
}

// Status 13 (delivered) closes the order: it leaves its table, which is
// free once it holds no other open bill.
FakeResponse demoFloorCloseOrder(const RecordedRequest& request, int orderId)
{
    const int status = request.json().value("status").toInt();
    // Any other status is simply confirmed and the floor stays as it is; a body without a status
    // reads as 0 and ends here too.
    if (status != 13)
        return demoFloorStatusAnswer(orderId, status);
    // Zero stands for no group, which is also what a table without merge_group_id reads as.
    qint64 freedGroup = 0;
    for (QJsonArray& tables : demoFloorState()) {
        for (qsizetype i = 0; i < tables.size(); ++i) {
            QJsonObject table = tables.at(i).toObject();
            QJsonArray held = demoFloorHeld(table);
            const auto before = held.size();
            // Runs from the end so that removing a bill does not shift the ones still to be
            // checked.
            for (qsizetype b = held.size() - 1; b >= 0; --b)
                if (held.at(b).toObject().value("id").toInteger() == orderId)
                    held.removeAt(b);
            if (held.size() == before)
                continue;
            // The held bills are only part of the picture: an order the terminal sent to this
            // table keeps it occupied even when the last held bill is gone.
            if (held.isEmpty() && demoFloorSent(table.value("id").toInteger()).isEmpty()) {
                demoFloorFree(table);
                if (table.value("is_merge_primary").toBool())
                    freedGroup = table.value("merge_group_id").toInteger();
            } else {
                // Both fields are rebuilt from what is left. When 90104 closes on T4, 90114
                // becomes current_order and active_orders disappears, as a single bill needs no
                // list.
                table.remove("current_order");
                table.remove("active_orders");
                if (!held.isEmpty())
                    table.insert("current_order", held.first());
                if (held.size() > 1)
                    table.insert("active_orders", held);
            }
            tables.replace(i, table);
        }
    }
    // The group's last bill closed: its tables are free.
    for (QJsonArray& tables : demoFloorState()) {
        // The freedGroup test is essential: with 0 every table outside a group would match the
        // comparison below and be freed. The pass runs after the first loop because members may
        // lie before the primary or in another section.
        for (qsizetype i = 0; freedGroup && i < tables.size(); ++i) {
            QJsonObject table = tables.at(i).toObject();
            if (table.value("merge_group_id").toInteger() != freedGroup)
                continue;
            demoFloorFree(table);
            tables.replace(i, table);
        }
    }
    return demoFloorStatusAnswer(orderId, status);
}

// The table with that id, wherever it is held: section and index.
bool demoFloorLocate(qint64 id, int* section, qsizetype* index)
{
    // Both outputs are written only on a match, so callers must look at the result before using
    // them.
    for (auto it = demoFloorState().begin(); it != demoFloorState().end(); ++it) {
        for (qsizetype i = 0; i < it->size(); ++i) {
            if (it->at(i).toObject().value("id").toInteger() == id) {
                *section = it.key();
                *index = i;
                return true;
            }
        }
    }
    return false;
}

QJsonObject demoFloorGet(qint64 id)
{
    int section = 0;
    qsizetype index = 0;
    // An unknown id gives an empty object, which the merge and swap handlers take as the sign to
    // refuse the request.
    return demoFloorLocate(id, &section, &index) ? demoFloorState()[section].at(index).toObject() : QJsonObject();
}

void demoFloorPut(const QJsonObject& table)
{
    int section = 0;
    qsizetype index = 0;
    // The slot is found by the table's own id, so a changed copy must keep that field. A table
    // that is not on the floor is dropped silently rather than added.
    if (demoFloorLocate(table.value("id").toInteger(), &section, &index))
        demoFloorState()[section].replace(index, table);
}

FakeResponse demoFloorDone(const QString& message, const QJsonValue& data = QJsonValue())
{
    return FakeResponse::json({ { "success", true }, { "message", message }, { "data", data } });
}

// The primary of a merge group, or an empty object.
QJsonObject demoFloorPrimaryOf(qint64 group)
{
    for (const QJsonArray& tables : demoFloorState())
        for (const QJsonValue& table : tables)
            if (table.toObject().value("merge_group_id").toInteger() == group
                && table.toObject().value("is_merge_primary").toBool())
                return table.toObject();
    return {};
}

// The group's order as the order details read returns it: every bill's
// lines under the group's number and total.
FakeResponse demoFloorGroupDetails(qint64 group)
{
    // Seated at the time of the request, so the bills include those the terminal sent after the
    // merge and leave out those closed since.
    const QJsonObject primary = demoFloorSeat(demoFloorPrimaryOf(group));
    const QJsonArray bills = primary.value("active_orders").toArray();
    // With fewer than two bills demoFloorSeat makes no group order, so there is nothing to show
    // under the group's number.
    if (bills.size() < 2)
        return FakeResponse::failure(404, "Order not found");
    const QJsonObject groupOrder = primary.value("current_order").toObject();
    QJsonObject details;
    QJsonArray lines;
    for (const QJsonValue& bill : bills) {
        const int id = bill.toObject().value("id").toInt();
        // An order that DemoOrders knows brings its real lines; an empty answer means a seeded
        // bill, which gets the fixed demo lines.
        QJsonObject one = DemoOrders::details(id);
        if (one.isEmpty())
            one = demoFloorOrder(id, primary.value("name").toString(), primary.value("id").toInt());
        for (const QJsonValue& line : one.value("order_items").toArray())
            lines.append(line);
        // The first bill lends the fields that are not replaced below, such as its order type and
        // status.
        if (details.isEmpty())
            details = one;
    }
    const QString total = groupOrder.value("total").toString();
    // current_order is the group order here, because the table is a merge primary with at least
    // two bills; number and total therefore agree with what the floor shows.
    details.insert("id", groupOrder.value("id"));
    details.insert("order_serial_no", groupOrder.value("order_no"));
    details.insert("order_items", lines);
    details.insert("total_amount_price", total);
    details.insert("total_currency_price", QStringLiteral("$") + total);
    details.insert("table_name", primary.value("name"));
    return FakeResponse::json({ { "data", details } });
}

// The group's order closed (paid from the card) closes every bill it
// served and frees the group's tables.
FakeResponse demoFloorCloseGroup(const RecordedRequest& request, qint64 group)
{
    const int status = request.json().value("status").toInt();
    if (status == 13) {
        for (QJsonArray& tables : demoFloorState()) {
            for (qsizetype i = 0; i < tables.size(); ++i) {
                QJsonObject table = tables.at(i).toObject();
                if (table.value("merge_group_id").toInteger() != group)
                    continue;
                // The terminal's orders must be closed in DemoOrders as well, or the next read
                // would seat them again on the table freed below.
                for (const QJsonValue& bill : demoFloorSent(table.value("id").toInteger()))
                    DemoOrders::close(bill.toObject().value("id").toInt());
                demoFloorFree(table);
                tables.replace(i, table);
            }
        }
    }
    // Answers with the group order's own id, the one the request was sent for, and not with the id
    // of a bill.
    return demoFloorStatusAnswer(kDemoGroupOrderBase + group, status);
}

// The tables of a merge group.
QList<qint64> demoFloorGroup(qint64 group)
{
    QList<qint64> ids;
    for (const QJsonArray& tables : std::as_const(demoFloorState()))
        for (const QJsonValue& table : tables)
            if (table["merge_group_id"].toInteger() == group)
                ids << table["id"].toInteger();
    return ids;
}

// The tables join the primary's group, all under one merge_group_id: each
// lists the other members, and the primary takes the open bills of the
// tables merged into it (a secondary shows only that it is merged); the
// orders the terminal sent go with their tables. A table already merged
// brings its whole group along, so no group is left split.
FakeResponse demoFloorMerge(FakeBackOffice& backOffice, const RecordedRequest& request)
{
    // The first merge gets 41, clear of the seeded group 9. The counter outlives a new seed, so a
    // group number is not handed out twice in one process.
    static qint64 nextGroup = 40;
    const QJsonObject body = request.json();
    const qint64 primaryId = body.value("primary_table_id").toInteger();
    QList<qint64> ids { primaryId };
    // The primary is already in the list, so this check refuses it as a secondary and also refuses
    // a secondary that is named twice.
    for (const QJsonValue& id : body.value("secondary_table_ids").toArray()) {
        if (ids.contains(id.toInteger()))
            return FakeResponse::failure(422, "A table cannot be merged with itself");
        ids << id.toInteger();
    }
    // All ids are checked before anything changes, so a refused merge leaves both the floor and
    // the terminal's orders as they were.
    for (const qint64 id : ids)
        if (demoFloorGet(id).isEmpty())
            return FakeResponse::failure(422, "Unknown table");
    // Loops by index because the list grows inside the loop, which would invalidate iterators.
    // Merging T5 into T2 starts with 102 and 105 and adds 106, T5's partner; visiting 106 then
    // adds nothing new.
    for (qsizetype i = 0; i < ids.size(); ++i)
        if (const qint64 held = demoFloorGet(ids.at(i)).value("merge_group_id").toInteger())
            for (const qint64 member : demoFloorGroup(held))
                if (!ids.contains(member))
                    ids << member;
    const qint64 group = ++nextGroup;
    QJsonArray bills;
    QJsonValue since;
    for (const qint64 id : ids) {
        const QJsonObject held = demoFloorGet(id);
        // Bills are collected in the order of ids, primary first, so a bill the primary already
        // had stays its current one. Only held bills are gathered here.
        for (const QJsonValue& bill : demoFloorHeld(held))
            bills.append(bill);
        const QJsonObject seated = demoFloorSeat(held);
        if (since.isUndefined() && seated.value("is_occupied").toBool() && seated.contains("current_order"))
            since = seated.value("occupied_since");
        // Orders from the terminal are not copied into the bills but change table in DemoOrders,
        // and demoFloorSeat then finds them under the primary.
        if (id != primaryId)
            DemoOrders::moveTable(id, primaryId);
    }
    // A second pass, since it strips the order fields from each table; the bills had to be
    // gathered from all of them first.
    for (const qint64 id : ids) {
        QJsonObject table = demoFloorGet(id);
        QJsonArray others;
        for (const qint64 other : ids) {
            if (other == id)
                continue;
            const QJsonObject member = demoFloorGet(other);
            others.append(QJsonObject { { "id", other }, { "name", member.value("name") }, { "is_primary", other == primaryId },
                { "capacity", member.value("capacity") } });
        }
        table.insert("merge_group_id", group);
        table.insert("is_merge_primary", id == primaryId);
        table.insert("merged_tables", others);
        table.remove("current_order");
        table.remove("active_orders");
        if (id == primaryId) {
            // The new primary may have been a secondary in an earlier group and must not keep
            // pointing at its old primary.
            table.remove("primary_table_id");
            if (!since.isUndefined()) {
                table.insert("is_occupied", true);
                table.insert("occupied_since", since);
            }
            // Counts the held bills only; demoFloorSeat raises the number when the terminal's
            // orders join them.
            table.insert("kot_count", int(bills.size()));
            if (!bills.isEmpty())
                table.insert("current_order", bills.first());
            if (bills.size() > 1)
                table.insert("active_orders", bills);
        } else {
            // A secondary has lost its own order fields above, so the link to the primary is the
            // way to its bills.
            table.insert("primary_table_id", primaryId);
            table.insert("is_occupied", true); // seated with the group
            table.insert("kot_count", 0);
        }
        demoFloorPut(table);
    }
    const qint64 groupOrder = kDemoGroupOrderBase + group;
    // The group's number exists only from this moment, so its two routes are added here and not in
    // seed. The handlers keep just the number and look the tables up on each call.
    backOffice.on("GET", QStringLiteral("/admin/pos-order/show/%1").arg(groupOrder),
        [group](const RecordedRequest&) { return demoFloorGroupDetails(group); });
    backOffice.on("POST", QStringLiteral("/admin/pos-order/change-status/%1").arg(groupOrder),
        [group](const RecordedRequest& r) { return demoFloorCloseGroup(r, group); });
    return demoFloorDone("Tables merged", QJsonObject { { "merge_group_id", group } });
}

FakeResponse demoFloorUnmerge(const RecordedRequest& request)
{
    const qint64 group = request.pathParams.value("id").toLongLong();
    for (QJsonArray& tables : demoFloorState()) {
        for (qsizetype i = 0; i < tables.size(); ++i) {
            QJsonObject table = tables.at(i).toObject();
            if (table.value("merge_group_id").toInteger() != group)
                continue;
            // Only the merge fields go. Occupancy and bills remain as stored, so the bills
            // gathered by the merge stay with the former primary.
            for (const char* key : { "merge_group_id", "is_merge_primary", "merged_tables", "primary_table_id" })
                table.remove(key);
            tables.replace(i, table);
        }
    }
    return demoFloorDone("Tables unmerged");
}

// An exchange of whatever the two tables hold, so sending it again undoes it.
FakeResponse demoFloorSwap(const RecordedRequest& request)
{
    const QJsonObject body = request.json();
    QJsonObject a = demoFloorGet(body.value("table_a_id").toInteger());
    QJsonObject b = demoFloorGet(body.value("table_b_id").toInteger());
    if (a.isEmpty() || b.isEmpty())
        return FakeResponse::failure(422, "Unknown table");
    // Just the fields that describe the guests change places; name, capacity, merge fields and a
    // reservation belong to the table and stay.
    for (const char* key : { "is_occupied", "occupied_since", "kot_count", "current_order", "active_orders" }) {
        // Taken before the first table is overwritten. An undefined value means the key was
        // missing, and that absence is handed over too: swapping T1 with T2 gives T1 order 90102
        // and leaves T2 without a current_order.
        const QJsonValue held = a.value(key);
        if (b.contains(key))
            a.insert(key, b.value(key));
        else
            a.remove(key);
        if (held.isUndefined())
            b.remove(key);
        else
            b.insert(key, held);
    }
    demoFloorPut(a);
    demoFloorPut(b);
    // The terminal's orders live outside the floor map, so they have to be exchanged separately to
    // follow their guests.
    DemoOrders::exchangeTables(a.value("id").toInteger(), b.value("id").toInteger());
    return demoFloorDone("Tables swapped");
}

// The chosen lines go to a new order on the same table: two open bills.
FakeResponse demoFloorSplit(const RecordedRequest& request)
{
    const qint64 orderId = request.pathParams.value("id").toLongLong();
    for (QJsonArray& tables : demoFloorState()) {
        for (qsizetype i = 0; i < tables.size(); ++i) {
            QJsonObject table = tables.at(i).toObject();
            const QJsonObject order = table.value("current_order").toObject();
            if (order.value("id").toInteger() != orderId)
                continue;
            // The new bill's id is derived from the old one: splitting 90102 gives 90602.
            const qint64 newId = orderId + 500;
            // A table with one bill has no list yet, so its current order opens it. current_order
            // itself is untouched, and the original bill stays the current one.
            QJsonArray bills = table.value("active_orders").toArray();
            if (bills.isEmpty())
                bills.append(order);
            bills.append(QJsonObject { { "id", newId }, { "order_no", QStringLiteral("ORD-%1").arg(newId) },
                { "total", "0.00" } });
            table.insert("active_orders", bills);
            tables.replace(i, table);
            return FakeResponse::json({ { "success", true }, { "message", "Order split into two bills" },
                { "data", QJsonObject { { "new_order_id", newId } } } });
        }
    }
    return FakeResponse::failure(404, "Order not found");
}

} // namespace

void DemoFloor::seed(FakeBackOffice& backOffice)
{
    // Replaces the whole floor, so seeding again discards every merge, swap and closed order of an
    // earlier run.
    demoFloorState() = { { 1, demoFloorGround() }, { 2, demoFloorTerrace() } };
    backOffice.on("GET", QStringLiteral("/waiter/dining-sections"),
        FakeResponse::json({ { "data", QJsonArray { demoFloorSection(1, "Ground Floor", 1),
                                           demoFloorSection(2, "Terrace", 2) } } }));
    // The tables are answered by a function because they change, whereas the sections above are a
    // fixed response.
    backOffice.on("GET", QStringLiteral("/waiter/tables-by-section/1"),
        [](const RecordedRequest&) { return demoFloorTables(1); });
    backOffice.on("GET", QStringLiteral("/waiter/tables-by-section/2"),
        [](const RecordedRequest&) { return demoFloorTables(2); });
    // These ids and tables must match the orders placed in demoFloorGround and demoFloorTerrace;
    // an order missing from this list would appear on the floor but have no details and no way to
    // close. T4 is listed twice for its two bills.
    const QList<std::pair<int, QPair<QString, int>>> orders { { 90102, { "T2", 102 } },
        { 90103, { "T3", 103 } }, { 90104, { "T4", 104 } }, { 90114, { "T4", 104 } },
        { 90105, { "T5", 105 } }, { 90202, { "Terrace 2", 202 } } };
    for (const auto& [id, table] : orders) {
        backOffice.on("GET", QStringLiteral("/admin/pos-order/show/%1").arg(id),
            FakeResponse::json({ { "data", demoFloorOrder(id, table.first, table.second) } }));
        // Closing searches the floor for the id, so the route still works after a swap or merge
        // has taken the order to another table.
        backOffice.on("POST", QStringLiteral("/admin/pos-order/change-status/%1").arg(id),
            [id = id](const RecordedRequest& r) { return demoFloorCloseOrder(r, id); });
    }
    // Merging needs the back office itself to add routes, so it is captured by reference and must
    // be alive whenever this handler runs.
    backOffice.on("POST", QStringLiteral("/waiter/tables/merge"),
        [&backOffice](const RecordedRequest& r) { return demoFloorMerge(backOffice, r); });
    backOffice.on("POST", QStringLiteral("/waiter/tables/unmerge/{id}"), demoFloorUnmerge);
    backOffice.on("POST", QStringLiteral("/waiter/tables/swap"), demoFloorSwap);
    backOffice.on("POST", QStringLiteral("/waiter/orders/{id}/split"), demoFloorSplit);
    // A table's payment from its card is recorded by the outlet's order
    // payments, like any other order's.
}

void DemoFloor::announceTableChanges(FakeBackOffice& backOffice, quint16 brokerPort, QObject* context)
{
    QObject::connect(&backOffice, &FakeBackOffice::requestReceived, context, [brokerPort, context](const RecordedRequest& r) {
        // An order counts only when it names a table: a missing dining_table_id reads as 0 and
        // raises no event.
        const bool seated = r.method == "POST"
            && (r.path == QLatin1String("/pos/orders") || r.path == QLatin1String("/admin/pos"))
            && r.json().value("dining_table_id").toInteger() > 0;
        // Matches every status, including those that leave the floor unchanged. Merges, swaps and
        // splits have other paths and are not announced here.
        const bool changed = r.method == "POST" && r.path.startsWith(QLatin1String("/admin/pos-order/change-status/"));
        if (!seated && !changed)
            return;
        // Once the request is answered, so the floor read after it has the change.
        QTimer::singleShot(0, context, [brokerPort] {
            // A client is made for each event and goes away with this block. If the broker cannot
            // be reached, the event is dropped without a retry.
            MqttTestClient publisher;
            if (publisher.connectTo(brokerPort))
                publisher.publish(QStringLiteral("kavrin/1/tables"),
                    QJsonDocument(QJsonObject { { "event", "table_status_update" } }).toJson(QJsonDocument::Compact));
        });
    });
}
