#include "DemoOrders.h"

#include "Clock.h"
#include "DemoDelivery.h"
#include "DemoOffers.h"
#include "DemoOrderPages.h"
#include "DemoOrderPayments.h"
#include "DemoTill.h"
#include "FakeBackOffice.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

namespace {
struct Line {
    int itemId;
    QString name;
    double price;
    double quantity; // a weighed line's is a fraction
};

struct DemoOrder {
    int id;
    QString localNumber; // the number a terminal gave the order it sent
    QString courierName; // set by a dispatch
    QString cancellationReason; // set by a cancellation
    QDateTime placed;
    int type; // 5 delivery, 10 takeaway, 20 dine in
    int source;
    int status;
    int paymentStatus; // 5 paid, 10 unpaid
    QString customer;
    QList<Line> lines;
    // An order the terminal sent: its own total, tax and table.
    std::optional<double> sentTotal;
    std::optional<double> sentTax;
    // Its own discount and the offers that applied, with their discount.
    double sentDiscount = 0;
    double sentOfferDiscount = 0;
    QList<qint64> sentOfferIds;
    QString tableName;
    qint64 tableId = 0;
    // Who took it: the staff member signed in when it came.
    QJsonObject creator;
};

const char* statusName(int status)
{
    switch (status) {
    case 1: return "Pending";
    case 4: return "Accept";
    case 7: return "Processing";
    case 10: return "Out for Delivery";
    case 13: return "Delivered";
    case 16: return "Canceled";
    case 19: return "Rejected";
    case 22: return "Returned";
    case 25: return "Prepared";
    case 28: return "Out of Stock";
    case 31: return "Ready";
    case 34: return "Draft";
    case 37: return "Rider Assigned";
    default: return "Pending";
    }
}

// Status changes and dispatches made while the fake runs, by order id.
struct DemoOrderChange {
    int status = 0;
    QString courierName;
    QString cancellationReason;
};
QHash<int, DemoOrderChange>& demoOrderChanges()
{
    static QHash<int, DemoOrderChange> changes;
    return changes;
}

// Orders the terminal sent while the fake runs, oldest first.
QList<DemoOrder>& receivedOrders()
{
    static QList<DemoOrder> orders;
    return orders;
}
constexpr int kFirstReceivedId = 6001;

// The id the next received order takes. It is kept on disk beside the
// user's data, so a back office started again never hands out an id (nor
// the serial made of it) that an earlier run gave another order.
QString nextIdFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/brelvo-demo-backoffice/next_order_id");
}
int& nextReceivedId()
{
    static int next = kFirstReceivedId;
    return next;
}
void loadNextReceivedId()
{
    QFile file(nextIdFile());
    bool ok = false;
    const int stored = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed().toInt(&ok) : 0;
    nextReceivedId() = ok && stored > kFirstReceivedId ? stored : kFirstReceivedId;
}
int takeReceivedId()
{
    const int id = nextReceivedId()++;
    QDir().mkpath(QFileInfo(nextIdFile()).path());
    QSaveFile file(nextIdFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(nextReceivedId())) < 0 || !file.commit())
        qWarning().noquote() << QStringLiteral("[DemoOrders] could not keep the next order id in ") + nextIdFile();
    return id;
}
// The staff member the back office's session belongs to: the demo manager
// until a PIN login names another.
QJsonObject& signedInStaff()
{
    static QJsonObject staff;
    return staff;
}
QJsonObject demoManager()
{
    return QJsonObject { { QStringLiteral("id"), 101 }, { QStringLiteral("name"), QStringLiteral("Maya Fernandes") },
        { QStringLiteral("phone"), QStringLiteral("5550101") } };
}
// The client key each received order came with, by order id.
QHash<int, QString>& receivedKeys()
{
    static QHash<int, QString> keys;
    return keys;
}

const char* typeText(int type)
{
    return type == 5 ? "Delivery" : type == 20 ? "Dine In" : "Takeaway";
}

const char* sourceText(int source)
{
    switch (source) {
    case 5: return "Web";
    case 10: return "App";
    case 15: return "POS";
    case 20: return "Kiosk";
    case 25: return "Waiter";
    case 30: return "QR Menu";
    case 35: return "Aggregator";
    case 40: return "AI Agent";
    case 45: return "Aggregator";
    case 46: return "HubRise";
    default: return "Manual Entry";
    }
}

QString money(double amount)
{
    return QStringLiteral("$") + QString::number(amount, 'f', 2);
}

double total(const DemoOrder& o)
{
    if (o.sentTotal)
        return *o.sentTotal;
    double sum = 0;
    for (const Line& l : o.lines)
        sum += l.price * l.quantity;
    return sum + (o.type == 5 ? 2.5 : 0);
}

// Thirty orders over yesterday and today, newest last: every source and
// type, pending and accepted ones, one cancelled, a draft, an unpaid dine-in
// order and deliveries.
QList<DemoOrder> demoOrders()
{
    const QDate today = Clock::instance().now().date();
    const QList<Line> menu { { 201, "Espresso", 2.50, 2 }, { 202, "Cappuccino", 3.40, 1 },
        { 211, "Butter Croissant", 2.20, 2 }, { 221, "Chicken Club", 6.90, 1 },
        { 222, "Caprese Panini", 6.20, 1 }, { 213, "Cinnamon Roll", 3.10, 3 } };
    const int sources[] = { 15, 5, 10, 20, 25, 30, 35, 40, 45, 46, 50 };
    const int types[] = { 10, 20, 5 };
    const int statuses[] = { 4, 1, 13, 7, 31 };
    const QString customers[] = { QStringLiteral("Walk-in"), QStringLiteral("Priya Shah"), QStringLiteral("Tom Baker"),
        QStringLiteral("Lena Ortiz"), QStringLiteral("Sam Okafor") };
    QList<DemoOrder> out;
    for (int i = 0; i < 30; ++i) {
        DemoOrder o;
        o.id = 5001 + i;
        const QDate day = i < 12 ? today.addDays(-1) : today;
        o.placed = QDateTime(day, QTime(8, 0).addSecs((i % 12) * 55 * 60));
        o.type = types[i % 3];
        o.source = sources[i % 11];
        o.status = statuses[i % 5];
        o.paymentStatus = o.status == 1 ? 10 : 5;
        o.customer = customers[i % 5];
        o.lines = { menu[i % 6], menu[(i + 2) % 6] };
        out.append(o);
    }
    out[7].status = 16; // cancelled
    out[20].status = 34; // a held draft
    out[20].paymentStatus = 10;
    out[25].type = 20; // an open dine-in order not paid yet
    out[25].status = 4;
    out[25].paymentStatus = 10;
    for (DemoOrder& o : out)
        DemoOrderPages::shape(o.id, o.type, o.status, o.paymentStatus);
    out.append(receivedOrders());
    for (DemoOrder& o : out) {
        const auto it = demoOrderChanges().constFind(o.id);
        if (it == demoOrderChanges().constEnd())
            continue;
        o.status = it->status;
        o.courierName = it->courierName;
        o.cancellationReason = it->cancellationReason;
    }
    for (DemoOrder& o : out)
        DemoOrderPayments::shape(o.id, o.paymentStatus);
    return out;
}

QJsonObject customerOf(const DemoOrder& o)
{
    return QJsonObject { { QStringLiteral("id"), 300 + o.id % 5 },
        { QStringLiteral("name"), o.customer },
        { QStringLiteral("phone"), QStringLiteral("55501%1").arg(o.id % 100, 2, 10, QLatin1Char('0')) },
        { QStringLiteral("email"), QStringLiteral("guest%1@demo.brelvo.app").arg(o.id % 5) } };
}

QString tableOf(const DemoOrder& o)
{
    return o.tableName.isEmpty() ? QStringLiteral("T%1").arg(1 + o.id % 6) : o.tableName;
}

QJsonObject listRow(const DemoOrder& o)
{
    QJsonObject row { { QStringLiteral("id"), o.id },
        { QStringLiteral("order_serial_no"), QString::number(1000000 + o.id) },
        { QStringLiteral("order_items"), int(o.lines.size()) },
        { QStringLiteral("total_currency_price"), money(total(o)) },
        { QStringLiteral("total_tax_currency_price"), money(o.sentTax.value_or(total(o) * 5 / 105)) },
        { QStringLiteral("total_amount_price"), QString::number(total(o), 'f', 2) },
        { QStringLiteral("payment_method"), o.paymentStatus == 5 ? 1 : 0 },
        { QStringLiteral("payment_status"), o.paymentStatus }, { QStringLiteral("order_type"), o.type },
        { QStringLiteral("order_type_text"), QLatin1String(typeText(o.type)) },
        { QStringLiteral("order_datetime"), o.placed.toString(Qt::ISODate) },
        { QStringLiteral("business_date"), o.placed.date().toString(Qt::ISODate) },
        { QStringLiteral("status"), o.status }, { QStringLiteral("status_name"), QLatin1String(statusName(o.status)) },
        { QStringLiteral("source"), o.source }, { QStringLiteral("source_text"), QLatin1String(sourceText(o.source)) },
        { QStringLiteral("customer"), customerOf(o) } };
    if (!o.localNumber.isEmpty())
        row.insert(QStringLiteral("local_order_number"), o.localNumber);
    if (!o.courierName.isEmpty())
        row.insert(QStringLiteral("courier_name"), o.courierName);
    if (o.type == 20)
        row.insert(QStringLiteral("dining_table"),
            QJsonObject { { QStringLiteral("id"), o.tableId ? o.tableId : 10 + o.id % 6 },
                { QStringLiteral("name"), tableOf(o) } });
    if (o.type == 5) {
        row.insert(QStringLiteral("delivery_charge_currency_price"), money(2.5));
        row.insert(QStringLiteral("delivery_address"),
            QJsonObject { { QStringLiteral("address"), QStringLiteral("%1 Market Street").arg(o.id % 90) },
                { QStringLiteral("city"), QStringLiteral("Portsmouth") }, { QStringLiteral("post_code"), QStringLiteral("03801") } });
        row.insert(QStringLiteral("delivery"),
            QJsonObject { { QStringLiteral("provider"), QStringLiteral("self") },
                { QStringLiteral("status"), o.status == 13 ? QStringLiteral("delivered") : QStringLiteral("pending") } });
    }
    DemoOrderPages::dress(o.id, row, true);
    return row;
}

// A sent order's discount and offers, as the back office keeps them. The
// terminal sends the offers' total only: the first offer carries it.
void dressDiscounts(const DemoOrder& o, QJsonObject& order)
{
    order.insert(QStringLiteral("discount_currency_price"), money(o.sentDiscount));
    if (o.sentOfferIds.isEmpty() || !(o.sentOfferDiscount > 0))
        return;
    QJsonArray offers;
    for (const qint64 id : o.sentOfferIds) {
        const double discount = offers.isEmpty() ? o.sentOfferDiscount : 0;
        offers.append(QJsonObject { { QStringLiteral("offer_id"), id },
            { QStringLiteral("offer_name"), DemoOffers::nameOf(id) }, { QStringLiteral("discount_amount"), discount } });
    }
    order.insert(QStringLiteral("applied_offers"), offers);
    order.insert(QStringLiteral("offer_summary"),
        QJsonObject { { QStringLiteral("has_offers"), true }, { QStringLiteral("total_offer_discount"), o.sentOfferDiscount },
            { QStringLiteral("offers_count"), int(offers.size()) } });
}

QJsonObject fullOrder(const DemoOrder& o)
{
    QJsonObject order = listRow(o);
    QJsonArray items;
    double subtotal = 0;
    for (int i = 0; i < o.lines.size(); ++i) {
        const Line& l = o.lines[i];
        subtotal += l.price * l.quantity;
        items.append(QJsonObject { { QStringLiteral("id"), o.id * 10 + i }, { QStringLiteral("item_id"), l.itemId },
            { QStringLiteral("item_name"), l.name }, { QStringLiteral("quantity"), l.quantity },
            { QStringLiteral("kot_no"), QStringLiteral("K%1").arg(o.id) },
            { QStringLiteral("price"), money(l.price) },
            { QStringLiteral("total_currency_price"), money(l.price * l.quantity) } });
    }
    order.insert(QStringLiteral("order_items"), items);
    order.insert(QStringLiteral("subtotal_currency_price"), money(subtotal));
    order.insert(QStringLiteral("user"), customerOf(o));
    // When, where and by whom, as the back office keeps every order.
    order.insert(QStringLiteral("order_date"), o.placed.date().toString(Qt::ISODate));
    order.insert(QStringLiteral("order_time"), o.placed.time().toString(QStringLiteral("HH:mm:ss")));
    order.insert(QStringLiteral("branch"),
        QJsonObject { { QStringLiteral("id"), 1 }, { QStringLiteral("name"), QStringLiteral("Brelvo Demo Kitchen - Harbour St") },
            { QStringLiteral("address"), QStringLiteral("12 Harbour Street") },
            { QStringLiteral("phone"), QStringLiteral("5550100") } });
    order.insert(QStringLiteral("creator"), o.creator.isEmpty() ? demoManager() : o.creator);
    order.remove(QStringLiteral("customer"));
    order.remove(QStringLiteral("delivery"));
    order.remove(QStringLiteral("delivery_address"));
    order.remove(QStringLiteral("dining_table"));
    order.remove(QStringLiteral("total_amount_price"));
    order.remove(QStringLiteral("source"));
    if (o.type == 20)
        order.insert(QStringLiteral("table_name"), tableOf(o));
    if (o.sentTotal)
        dressDiscounts(o, order);
    DemoOrderPages::dress(o.id, order, false);
    if (!o.cancellationReason.isEmpty())
        order.insert(QStringLiteral("cancellation_reason"), o.cancellationReason);
    DemoOrderPayments::dress(o.id, order);
    DemoDelivery::dress(o.id, order);
    return order;
}

bool passes(const DemoOrder& o, const QUrlQuery& q)
{
    const QDate from = QDate::fromString(q.queryItemValue(QStringLiteral("from_date")), Qt::ISODate);
    const QDate to = QDate::fromString(q.queryItemValue(QStringLiteral("to_date")), Qt::ISODate);
    if ((from.isValid() && o.placed.date() < from) || (to.isValid() && o.placed.date() > to))
        return false;
    const auto number = [&q](const char* key) {
        bool ok = false;
        const int n = q.queryItemValue(QLatin1String(key)).toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    };
    if (const auto status = number("status"); status && o.status != *status)
        return false;
    if (const auto type = number("order_type"); type && o.type != *type)
        return false;
    if (const auto source = number("source"); source && o.source != *source)
        return false;
    // The terminal's own number finds its order as the serial does.
    const QString serial = q.queryItemValue(QStringLiteral("order_serial_no")).trimmed();
    return serial.isEmpty() || QString::number(1000000 + o.id).contains(serial)
        || o.localNumber.contains(serial, Qt::CaseInsensitive);
}

FakeResponse listing(const RecordedRequest& request)
{
    QList<DemoOrder> found;
    for (const DemoOrder& o : demoOrders()) {
        if (passes(o, request.query))
            found.prepend(o); // newest first
    }
    const int perPage = qMax(1, request.query.queryItemValue(QStringLiteral("per_page")).toInt());
    const int page = qMax(1, request.query.queryItemValue(QStringLiteral("page")).toInt());
    const int lastPage = qMax(1, int((found.size() + perPage - 1) / perPage));
    QJsonArray rows;
    for (const DemoOrder& o : found.mid((page - 1) * perPage, perPage))
        rows.append(listRow(o));
    return FakeResponse::json({ { QStringLiteral("data"), rows },
        { QStringLiteral("meta"),
            QJsonObject { { QStringLiteral("current_page"), page }, { QStringLiteral("last_page"), lastPage },
                { QStringLiteral("per_page"), perPage }, { QStringLiteral("total"), int(found.size()) } } } });
}

FakeResponse show(const RecordedRequest& request)
{
    const int id = request.pathParams.value(QStringLiteral("id")).toInt();
    for (const DemoOrder& o : demoOrders()) {
        if (o.id == id)
            return FakeResponse::json({ { QStringLiteral("data"), fullOrder(o) } });
    }
    return FakeResponse::failure(404, QStringLiteral("Order not found"));
}
// A change of status, or a dispatch (Out for Delivery with its courier):
// the order keeps it and comes back whole with its lines.
FakeResponse changeDemoOrder(const RecordedRequest& request, bool dispatch)
{
    const int id = request.pathParams.value(QStringLiteral("id")).toInt();
    const QJsonObject body = request.json();
    for (DemoOrder o : demoOrders()) {
        if (o.id != id)
            continue;
        if (dispatch) {
            const QString courier = body.value(QStringLiteral("courier_name")).toString().trimmed();
            if (courier.isEmpty())
                return FakeResponse::failure(422, QStringLiteral("The courier name is required."));
            o.status = 10;
            o.courierName = courier;
        } else {
            o.status = body.value(QStringLiteral("status")).toInt();
        }
        // Kept for later listings; this answer is the order as changed.
        demoOrderChanges().insert(id, DemoOrderChange { o.status, o.courierName });
        return FakeResponse::json({ { QStringLiteral("status"), true },
            { QStringLiteral("message"),
                dispatch ? QStringLiteral("Order dispatched") : QStringLiteral("Order status updated successfully") },
            { QStringLiteral("data"), fullOrder(o) } });
    }
    return FakeResponse::failure(404, QStringLiteral("Order not found"));
}
// Cancelled by the terminal: the order keeps status 16 and the reason.
FakeResponse cancelDemoOrder(const RecordedRequest& request)
{
    const int id = request.pathParams.value(QStringLiteral("id")).toInt();
    for (const DemoOrder& o : demoOrders()) {
        if (o.id != id)
            continue;
        if (o.status == 16)
            return FakeResponse::failure(422, QStringLiteral("Order is already cancelled"));
        demoOrderChanges().insert(id,
            DemoOrderChange { 16, o.courierName, request.json().value(QStringLiteral("reason")).toString() });
        return FakeResponse::json({ { QStringLiteral("status"), true },
            { QStringLiteral("message"), QStringLiteral("Order cancelled successfully") } });
    }
    return FakeResponse::failure(404, QStringLiteral("Order not found"));
}

QJsonArray itemsOf(const QJsonObject& body)
{
    const QJsonValue items = body.value(QStringLiteral("items"));
    if (items.isString())
        return QJsonDocument::fromJson(items.toString().toUtf8()).array();
    return items.toArray();
}

double numberOf(const QJsonValue& value)
{
    return value.isString() ? value.toString().toDouble() : value.toDouble();
}

// What an order body the terminal sent says of its order.
void takeOrderBody(DemoOrder& o, const QJsonObject& body)
{
    o.type = body.value(QStringLiteral("order_type")).toInt(10);
    o.source = body.value(QStringLiteral("source")).toInt(15);
    const QJsonValue status = body.value(QStringLiteral("order_status"));
    o.status = status.isDouble() ? status.toInt() : 4;
    o.paymentStatus = body.value(QStringLiteral("payment_status")).toInt(5);
    const QString customer = body.value(QStringLiteral("customer_name")).toString().trimmed();
    o.customer = customer.isEmpty() ? QStringLiteral("Walk-in") : customer;
    o.lines.clear();
    for (const QJsonValue& v : itemsOf(body)) {
        const QJsonObject item = v.toObject();
        o.lines.append(Line { item.value(QStringLiteral("item_id")).toInt(),
            item.value(QStringLiteral("item_name")).toString(), numberOf(item.value(QStringLiteral("item_price"))),
            numberOf(item.value(QStringLiteral("quantity"))) });
    }
    o.sentTotal = numberOf(body.value(QStringLiteral("total")));
    o.sentTax = numberOf(body.value(QStringLiteral("total_tax")));
    o.sentDiscount = numberOf(body.value(QStringLiteral("discount")));
    o.sentOfferDiscount = numberOf(body.value(QStringLiteral("total_offer_discount")));
    o.sentOfferIds.clear();
    for (const QJsonValue& id : body.value(QStringLiteral("offer_ids")).toArray())
        o.sentOfferIds << id.toInteger();
    o.tableName = body.value(QStringLiteral("table_name")).toString();
    o.tableId = body.value(QStringLiteral("dining_table_id")).toInteger();
}

// The cash a paid order body brings: its cash parts when split, else its
// total when paid in cash.
double cashPaid(const QJsonObject& body)
{
    if (body.value(QStringLiteral("payment_status")).toInt() != 5)
        return 0;
    const QJsonArray parts = body.value(QStringLiteral("payments")).toArray();
    if (!parts.isEmpty()) {
        double cash = 0;
        for (const QJsonValue& part : parts)
            if (part.toObject().value(QStringLiteral("method")).toInt() == 1)
                cash += numberOf(part.toObject().value(QStringLiteral("amount")));
        return cash;
    }
    return body.value(QStringLiteral("pos_payment_method")).toInt() == 1
        ? numberOf(body.value(QStringLiteral("total")))
        : 0;
}

// An order the terminal placed: kept, listed and shown with the canned
// ones from now on. A retry with the same client key gets the same order.
FakeResponse receiveOrder(const RecordedRequest& request)
{
    const QJsonObject body = request.json();
    const QString key = body.value(QStringLiteral("client_order_key")).toString();
    const auto answer = [](const DemoOrder& o) {
        return FakeResponse::json({ { QStringLiteral("status"), true },
            { QStringLiteral("message"), QStringLiteral("Order placed successfully") },
            { QStringLiteral("data"),
                QJsonObject { { QStringLiteral("id"), o.id }, { QStringLiteral("order_id"), o.id },
                    { QStringLiteral("order_serial_no"), QString::number(1000000 + o.id) } } } },
            201);
    };
    for (const DemoOrder& o : receivedOrders()) {
        if (!key.isEmpty() && receivedKeys().value(o.id) == key)
            return answer(o);
    }
    DemoOrder o;
    o.id = takeReceivedId();
    o.placed = Clock::instance().now();
    o.localNumber = body.value(QStringLiteral("local_order_number")).toString().trimmed();
    takeOrderBody(o, body);
    o.creator = signedInStaff();
    receivedKeys().insert(o.id, key);
    receivedOrders().append(o);
    DemoTill::takeCash(cashPaid(body), o.id);
    return answer(o);
}

// A held order the terminal sends again, paid or with other lines: the
// same order from now on.
FakeResponse updateDraft(const RecordedRequest& request)
{
    const int id = request.pathParams.value(QStringLiteral("id")).toInt();
    for (DemoOrder& o : receivedOrders()) {
        if (o.id != id)
            continue;
        if (o.status != 34)
            return FakeResponse::failure(422, QStringLiteral("The order is no draft"));
        takeOrderBody(o, request.json());
        DemoTill::takeCash(cashPaid(request.json()), o.id);
        return FakeResponse::json({ { QStringLiteral("status"), true },
            { QStringLiteral("message"), QStringLiteral("Draft order updated") },
            { QStringLiteral("data"),
                QJsonObject { { QStringLiteral("id"), o.id },
                    { QStringLiteral("order_serial_no"), QString::number(1000000 + o.id) } } } });
    }
    return FakeResponse::failure(404, QStringLiteral("Order not found"));
}

// Print records the terminal uploaded, counted for the KOT reprints' copy numbers.
QList<QJsonObject>& demoPrintRecords()
{
    static QList<QJsonObject> records;
    return records;
}

FakeResponse countDemoPrints(const RecordedRequest& request)
{
    const QString serial = request.query.queryItemValue(QStringLiteral("order_serial_no"));
    const QString kot = request.query.queryItemValue(QStringLiteral("kot_number"));
    int count = 0;
    for (const QJsonObject& r : demoPrintRecords())
        count += r.value(QStringLiteral("order_serial_no")).toString() == serial
            && r.value(QStringLiteral("kot_number")).toString() == kot;
    return FakeResponse::json({ { QStringLiteral("data"), QJsonObject { { QStringLiteral("count"), count } } } });
}
} // namespace

QList<DemoOrders::Seated> DemoOrders::seated()
{
    QList<Seated> out;
    for (const DemoOrder& o : demoOrders()) {
        if (!o.tableId || o.status == 13 || o.status == 16 || o.status == 19 || o.status == 22)
            continue;
        out.append(Seated { o.tableId, o.id, QString::number(1000000 + o.id), total(o), o.placed,
            (o.creator.isEmpty() ? demoManager() : o.creator).value(QStringLiteral("name")).toString() });
    }
    return out;
}

QJsonObject DemoOrders::staff()
{
    return signedInStaff().isEmpty() ? demoManager() : signedInStaff();
}

void DemoOrders::exchangeTables(qint64 a, qint64 b)
{
    for (DemoOrder& o : receivedOrders()) {
        if (o.tableId == a)
            o.tableId = b;
        else if (o.tableId == b)
            o.tableId = a;
    }
}

void DemoOrders::moveTable(qint64 from, qint64 to)
{
    for (DemoOrder& o : receivedOrders())
        if (o.tableId == from)
            o.tableId = to;
}

QJsonObject DemoOrders::details(int id)
{
    for (const DemoOrder& o : demoOrders())
        if (o.id == id)
            return fullOrder(o);
    return {};
}

void DemoOrders::close(int id)
{
    DemoOrderChange& change = demoOrderChanges()[id];
    change.status = 13;
}

void DemoOrders::signedIn(const QJsonObject& staff)
{
    signedInStaff() = QJsonObject { { QStringLiteral("id"), staff.value(QStringLiteral("id")) },
        { QStringLiteral("name"), staff.value(QStringLiteral("name")) },
        { QStringLiteral("phone"), staff.value(QStringLiteral("phone")) } };
}

void DemoOrders::seed(FakeBackOffice& backOffice)
{
    signedInStaff() = QJsonObject();
    demoOrderChanges().clear();
    demoPrintRecords().clear();
    receivedOrders().clear();
    receivedKeys().clear();
    loadNextReceivedId();
    // Dine-in orders, and takeaway and delivery ones.
    backOffice.on("POST", QStringLiteral("/pos/orders"), &receiveOrder);
    backOffice.on("POST", QStringLiteral("/admin/pos"), &receiveOrder);
    backOffice.on("POST", QStringLiteral("/pos/orders/{id}/cancel"), &cancelDemoOrder);
    backOffice.on("PUT", QStringLiteral("/pos/orders/{id}/update-draft"), &updateDraft);
    backOffice.on("GET", QStringLiteral("/api/print-records/count"), &countDemoPrints);
    backOffice.on("POST", QStringLiteral("/api/print-records"), [](const RecordedRequest& r) {
        demoPrintRecords().append(r.json());
        return FakeResponse::json(
            { { QStringLiteral("data"), QJsonObject { { QStringLiteral("id"), int(demoPrintRecords().size()) } } } }, 201);
    });
    backOffice.on("GET", QStringLiteral("/admin/setting/branding"),
        FakeResponse::json({ { QStringLiteral("data"),
            QJsonObject { { QStringLiteral("brand_assets"), QJsonObject { { QStringLiteral("primary_logo"), QJsonValue() } } } } } }));
    DemoOrderPayments::seed(backOffice, &DemoOrders::details);
    backOffice.on("POST", QStringLiteral("/admin/pos-order/change-status/{id}"),
        [](const RecordedRequest& r) { return changeDemoOrder(r, false); });
    backOffice.on("POST", QStringLiteral("/admin/pos-order/dispatch/{id}"),
        [](const RecordedRequest& r) { return changeDemoOrder(r, true); });
    backOffice.on("GET", QStringLiteral("/pos/orders"), &listing);
    backOffice.on("GET", QStringLiteral("/admin/pos-order/show/{id}"), &show);
}
