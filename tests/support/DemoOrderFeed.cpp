#include "DemoOrderFeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
QByteArray demoFeedJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonArray demoFeedItems(const char* name, int quantity, double price)
{
    return QJsonArray { QJsonObject { { "item_name", QLatin1String(name) }, { "quantity", quantity },
        { "price", price } } };
}
}

QList<QPair<QString, QByteArray>> DemoOrderFeed::messages()
{
    const QJsonObject website { { "message_type", "new_order" }, { "device_id", 900 },
        { "order",
            QJsonObject { { "id", 880101 }, { "order_serial_no", "W-1042" }, { "source", 5 },
                { "customer_name", "Priya Nair" }, { "total", 24.5 }, { "order_type", 3 },
                { "order_items", demoFeedItems("Margherita Pizza", 2, 9.75) } } } };
    const QJsonObject platform { { "message_type", "new_order" }, { "requires_acceptance", true },
        { "order",
            QJsonObject { { "id", 880102 }, { "order_serial_no", "DLV-77" }, { "source", 35 },
                { "customer_name", "Tom Hale" }, { "total", 18.2 }, { "order_type", 3 },
                { "aggregator_platform",
                    QJsonObject { { "platform_name", "Deliveroo" }, { "platform_key", "deliveroo" } } },
                { "order_items", demoFeedItems("Chicken Burger", 1, 11.5) } } } };
    return {
        { QStringLiteral("kavrin/1/orders"), demoFeedJson(website) },
        { QStringLiteral("kavrin/1/orders"), demoFeedJson(platform) },
        { QStringLiteral("kavrin/1/tables"), demoFeedJson(QJsonObject { { "event", "tables_changed" } }) },
    };
}
