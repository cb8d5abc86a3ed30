/*
 * Builds the broker messages announcing two new orders and the HTTP answers for working on them.
 * Both halves describe the same orders, so ids, serial numbers, sources and totals in messages
 * have to agree with those in seed; the item lines agree because both take them from websiteLines
 * and platformLines. The HTTP answers are fixed at seeding, so accepting or rejecting an order
 * does not change the one its GET route was given.
 */
#include "DemoOrderFeed.h"

#include "FakeBackOffice.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
QByteArray demoFeedJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject demoFeedLine(const char* name, int quantity, double price, const char* kitchen)
{
    return QJsonObject { { "item_name", QLatin1String(name) }, { "quantity", quantity }, { "price", price },
        { "kitchen_name", QLatin1String(kitchen) } };
}

// The lines of the two orders, as their KOTs and the full orders carry them.
QJsonArray websiteLines()
{
    // The price is per unit: 2 x 9.75 gives the subtotal of 19.5 in seed.
    return QJsonArray { demoFeedLine("Margherita Pizza", 2, 9.75, "Pizza") };
}

QJsonArray platformLines()
{
    // 11.5 + 3.0 gives the subtotal of 14.5 in seed; the total of 18.2 there is 3.7 higher.
    return QJsonArray { demoFeedLine("Chicken Burger", 1, 11.5, "Grill"), demoFeedLine("Lemonade", 1, 3.0, "Bar") };
}
}

QList<QPair<QString, QByteArray>> DemoOrderFeed::messages()
{
    // The message carries the lines beside its order, where the incoming
    // card counts them.
    const QJsonObject website { { "message_type", "new_order" }, { "device_id", 900 },
        { "order",
            QJsonObject { { "id", 880101 }, { "order_serial_no", "W-1042" }, { "source", 5 },
                { "customer_name", "Priya Nair" }, { "total", 24.5 }, { "order_type", 3 } } },
        { "order_items", websiteLines() } };
    // Of the two orders only this one carries requires_acceptance. Its platform is a nested object
    // here, whereas the full order in seed has a flat aggregator_name.
    const QJsonObject platform { { "message_type", "new_order" }, { "requires_acceptance", true },
        { "order",
            QJsonObject { { "id", 880102 }, { "order_serial_no", "DLV-77" }, { "source", 35 },
                { "customer_name", "Tom Hale" }, { "total", 18.2 }, { "order_type", 3 },
                { "aggregator_platform",
                    QJsonObject { { "platform_name", "Deliveroo" }, { "platform_key", "deliveroo" } } } } },
        { "order_items", platformLines() } };
    // Both orders come before the table event and the reservation. The reservation takes the
    // system's current date at the moment messages runs, so it falls on the same day without the
    // demo data being updated.
    return {
        { QStringLiteral("kavrin/1/orders"), demoFeedJson(website) },
        { QStringLiteral("kavrin/1/orders"), demoFeedJson(platform) },
        { QStringLiteral("kavrin/1/tables"), demoFeedJson(QJsonObject { { "event", "tables_changed" } }) },
        { QStringLiteral("kavrin/1/reservations"),
            demoFeedJson(QJsonObject { { "event", "new_reservation" },
                { "data",
                    QJsonObject { { "reservation_id", 9001 }, { "customer_name", "Asha Rao" },
                        { "type", "dine_in" }, { "guest_count", 4 },
                        { "reserved_date", QDate::currentDate().toString(Qt::ISODate) },
                        { "reserved_time", "20:00" } } } }) },
    };
}

void DemoOrderFeed::seed(FakeBackOffice& backOffice)
{
    // The back office's own orders carry its order-type codes (5 delivery).
    const QJsonObject website { { "id", 880101 }, { "order_serial_no", "W-1042" }, { "source", 5 },
        { "order_type", 5 }, { "customer_name", "Priya Nair" }, { "customer_phone", "+1 555 0142" },
        { "subtotal", 19.5 }, { "total", 24.5 }, { "status", 1 }, { "payment_status", 1 },
        { "order_items", websiteLines() } };
    const QJsonObject platform { { "id", 880102 }, { "order_serial_no", "DLV-77" }, { "source", 35 },
        { "order_type", 5 }, { "customer_name", "Tom Hale" }, { "aggregator_name", "Deliveroo" },
        { "subtotal", 14.5 }, { "total", 18.2 }, { "status", 1 }, { "payment_status", 1 },
        { "order_items", platformLines() } };
    // Both orders get the same five routes, told apart by the id in the path, for example
    // /pos/orders/880101/accept.
    for (const QJsonObject& order : { website, platform }) {
        const QString path = QStringLiteral("/pos/orders/%1").arg(order.value("id").toInt());
        backOffice.on("GET", path, FakeResponse::envelope(order));
        // The accepted order sits one level down, under data.order, while the other decisions
        // return only a message or a flag.
        backOffice.on("POST", path + QStringLiteral("/accept"),
            FakeResponse::json(QJsonObject { { "message", "Order accepted" },
                { "data", QJsonObject { { "order", order } } } }));
        backOffice.on("POST", path + QStringLiteral("/acknowledge"),
            FakeResponse::json(QJsonObject { { "message", "Order acknowledged" } }));
        backOffice.on("POST", path + QStringLiteral("/reject"),
            FakeResponse::json(QJsonObject { { "message", "Order rejected" },
                { "data", QJsonObject { { "requires_manual_cancellation", false } } } }));
        backOffice.on("POST", path + QStringLiteral("/reject-online"),
            FakeResponse::json(QJsonObject { { "message", "Order cancelled" } }));
    }
}
