#include "DemoOutletRelay.h"

#include "FakeBackOffice.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace {
const QString kDemoRelayToken = QStringLiteral("demo-relay-device-token");

QString demoRelayPlacedAt(int minutesAgo)
{
    return QDateTime::currentDateTime().addSecs(-60LL * minutesAgo).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QJsonObject demoRelayItem(const char* name, int quantity, const char* price, const char* kitchen)
{
    const QString total = QString::number(QString::fromLatin1(price).toDouble() * quantity, 'f', 2);
    return { { "name", name }, { "display_name", name }, { "quantity", quantity }, { "price", price },
        { "total_currency_price", QStringLiteral("₹") + total }, { "kitchen_name", kitchen } };
}

QJsonObject demoRelayOrder(int id, int status, bool manual, int minutesAgo, const char* total, const QJsonArray& items)
{
    return { { "id", id }, { "order_serial_no", QStringLiteral("TT-%1").arg(id) },
        { "collection_code", QString::number(4000 + id) }, { "branch_id", DemoOutletRelay::kOtherBrand },
        { "branch_name", "Tandoor Tales" }, { "source_text", "Website" }, { "status", status },
        { "total", total }, { "total_formatted", QStringLiteral("₹") + QLatin1String(total) },
        { "requires_manual_accept", manual }, { "placed_at", demoRelayPlacedAt(minutesAgo) },
        { "order_type", 5 }, { "items_count", items.size() }, { "items", items },
        { "customer_name", "Anita Rao" }, { "customer_phone", "9800012345" },
        { "order_address", QJsonObject { { "address", "4 Park Street" }, { "city", "Kolkata" }, { "post_code", "700016" } } },
        { "pos_payment_method", "Online" }, { "subtotal_currency_price", QStringLiteral("₹") + QLatin1String(total) },
        { "total_currency_price", QStringLiteral("₹") + QLatin1String(total) }, { "gst_number", "19AABCT1234F1Z5" },
        { "tax_breakdown", QJsonArray { QJsonObject { { "name", "GST" }, { "formatted_rate", "5%" }, { "tax_amount", 0 } } } } };
}

// The courier rates of a delivery order: air and surface in the standard
// group, the customer having paid for surface; no hyperlocal rider.
QJsonObject demoRelayRates()
{
    const QJsonObject surface { { "courier_id", 14 }, { "courier_name", "Swift Couriers" }, { "rate", 40 },
        { "estimated_days", 3 }, { "customer_fee", 40 } };
    const QJsonObject air { { "courier_id", 22 }, { "courier_name", "SkyShip Air" }, { "rate", 55 },
        { "estimated_days", 1 }, { "customer_fee", 55 } };
    return { { "status", true }, { "currency_symbol", "₹" },
        { "data", QJsonObject { { "customer_speed", "surface" }, { "paid_delivery_charge", 40 },
            { "normal", QJsonObject { { "couriers", QJsonArray { surface, air } },
                { "modes", QJsonObject { { "air", air }, { "surface", surface } } } } },
            { "hyperlocal", QJsonObject { { "couriers", QJsonArray() }, { "reason", "No rider within 5 km of the customer" } } } } } };
}

QJsonObject demoRelayBookable(QJsonObject order)
{
    order.insert("can_book_delivery", true);
    QJsonObject address = order.value("order_address").toObject();
    address.insert("recipient_name", "Rahul Rao");
    address.insert("phone", "+91 98111 22334");
    order.insert("order_address", address);
    return order;
}

struct DemoRelayState {
    QJsonArray orders;
};

// The last seeded relay, which the announcement adds its order to.
std::shared_ptr<DemoRelayState>& demoRelayCurrent()
{
    static std::shared_ptr<DemoRelayState> current;
    return current;
}

bool demoRelayAuthorised(const RecordedRequest& r)
{
    return r.header("Authorization") == "Bearer " + kDemoRelayToken.toUtf8();
}

FakeResponse demoRelayRefused()
{
    return FakeResponse::json({ { "status", false }, { "message", "Unauthenticated." } }, 401);
}

// The order with its new status, or an empty object when not listed.
QJsonObject demoRelaySetStatus(DemoRelayState& state, qint64 id, int status)
{
    for (qsizetype i = 0; i < state.orders.size(); ++i) {
        QJsonObject o = state.orders.at(i).toObject();
        if (o.value("id").toInteger() != id)
            continue;
        o.insert("status", status);
        state.orders.replace(i, o);
        return o;
    }
    return {};
}

FakeResponse demoRelayOrderAnswer(const QJsonObject& order, const char* message)
{
    if (order.isEmpty())
        return FakeResponse::json({ { "status", false }, { "message", "Order not found" } }, 404);
    return FakeResponse::json({ { "status", true }, { "message", message }, { "data", order } });
}
}

namespace DemoOutletRelay {

QPair<QString, QByteArray> announceNewOrder()
{
    const QJsonObject order = demoRelayOrder(904, 1, true, 0, "540.00",
        { demoRelayItem("Paneer Tikka", 1, "320.00", "Tandoor"), demoRelayItem("Masala Chai", 2, "110.00", "Bar") });
    if (const auto& state = demoRelayCurrent(); state && demoRelaySetStatus(*state, 904, 1).isEmpty())
        state->orders.prepend(order);
    QJsonObject announced = order;
    announced.remove("branch_id"); // the topic names the brand
    announced.remove("branch_name");
    const QJsonObject message { { "message_type", "new_order" }, { "order", announced } };
    return { QStringLiteral("kavrin/%1/orders").arg(kOtherBrand), QJsonDocument(message).toJson(QJsonDocument::Compact) };
}

void seed(FakeBackOffice& backOffice)
{
    auto state = std::make_shared<DemoRelayState>();
    state->orders = {
        demoRelayOrder(901, 1, true, 6, "480.00",
            { demoRelayItem("Chicken Tikka", 1, "360.00", "Tandoor"), demoRelayItem("Butter Naan", 2, "60.00", "Tandoor") }),
        demoRelayBookable(demoRelayOrder(902, 4, true, 35, "250.00", { demoRelayItem("Dal Makhani", 1, "250.00", "Tandoor") })),
        demoRelayOrder(903, 16, false, 80, "180.00", { demoRelayItem("Mango Lassi", 2, "90.00", "Bar") }),
    };
    backOffice.on("POST", QStringLiteral("/order-relay/pair"), [](const RecordedRequest& r) {
        if (r.json().value("code").toString().trimmed() != QLatin1String(kPairingCode))
            return FakeResponse::json({ { "status", false }, { "message", "Invalid or expired pairing code" } }, 404);
        const QJsonArray branches { QJsonObject { { "id", 1 }, { "name", "Brelvo Demo Kitchen" }, { "branch_code", "BR-1" } },
            QJsonObject { { "id", kOtherBrand }, { "name", "Tandoor Tales" }, { "branch_code", "TT-2" } } };
        return FakeResponse::json({ { "status", true }, { "message", "Paired" },
            { "data", QJsonObject { { "token", kDemoRelayToken }, { "device_id", 31 }, { "branches", branches } } } });
    });
    backOffice.on("GET", QStringLiteral("/order-relay/orders"), [state](const RecordedRequest& r) {
        if (!demoRelayAuthorised(r))
            return demoRelayRefused();
        return FakeResponse::json({ { "status", true }, { "data", state->orders } });
    });
    backOffice.on("GET", QStringLiteral("/order-relay/orders/{id}"), [state](const RecordedRequest& r) {
        if (!demoRelayAuthorised(r))
            return demoRelayRefused();
        const qint64 id = r.pathParams.value("id").toLongLong();
        for (const QJsonValue& o : std::as_const(state->orders)) {
            if (o.toObject().value("id").toInteger() == id)
                return demoRelayOrderAnswer(o.toObject(), "OK");
        }
        return demoRelayOrderAnswer({}, "");
    });
    const auto decide = [state](int status, const char* message) {
        return [state, status, message](const RecordedRequest& r) {
            if (!demoRelayAuthorised(r))
                return demoRelayRefused();
            return demoRelayOrderAnswer(
                demoRelaySetStatus(*state, r.pathParams.value("id").toLongLong(), status), message);
        };
    };
    backOffice.on("POST", QStringLiteral("/order-relay/orders/{id}/accept"), decide(4, "Order accepted"));
    backOffice.on("POST", QStringLiteral("/order-relay/orders/{id}/reject"), decide(19, "Order rejected"));
    backOffice.on("GET", QStringLiteral("/order-relay/orders/{id}/delivery/rates"), [](const RecordedRequest& r) {
        return demoRelayAuthorised(r) ? FakeResponse::json(demoRelayRates()) : demoRelayRefused();
    });
    // A booking gives the order its shipment; the relay then offers no booking.
    backOffice.on("POST", QStringLiteral("/order-relay/orders/{id}/delivery/book"), [state](const RecordedRequest& r) {
        if (!demoRelayAuthorised(r))
            return demoRelayRefused();
        const qint64 id = r.pathParams.value("id").toLongLong();
        const bool air = r.json().value("courier_id").toInteger() == 22;
        for (qsizetype i = 0; i < state->orders.size(); ++i) {
            QJsonObject o = state->orders.at(i).toObject();
            if (o.value("id").toInteger() != id)
                continue;
            o.insert("can_book_delivery", false);
            o.insert("shipment", QJsonObject { { "status", "pickup_scheduled" },
                { "courier_name", air ? "SkyShip Air" : "Swift Couriers" }, { "awb_code", air ? "AWB-5521" : "7781" },
                { "delivery_type", r.json().value("delivery_type").toString() } });
            state->orders.replace(i, o);
            return FakeResponse::json({ { "status", true }, { "message", "Delivery booked" } });
        }
        return FakeResponse::json({ { "status", false }, { "message", "Order not found" } }, 404);
    });
    backOffice.on("GET", QStringLiteral("/order-relay/orders/{id}/shipping-label"), [](const RecordedRequest& r) {
        if (!demoRelayAuthorised(r))
            return demoRelayRefused();
        return FakeResponse::json({ { "status", true },
            { "label_url", QStringLiteral("https://labels.brelvo.example/relay/%1.pdf").arg(r.pathParams.value("id")) } });
    });
    demoRelayCurrent() = state;
}
}
