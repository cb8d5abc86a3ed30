#include "OrderSource.h"

#include <QMetaEnum>

const QList<OrderSourceInfo>& OrderSources::all()
{
    static const QList<OrderSourceInfo> table {
        { OrderSource::all, 0, QStringLiteral("ALL"), QStringLiteral("All") },
        { OrderSource::web, 5, QStringLiteral("WEB"), QStringLiteral("Web") },
        { OrderSource::app, 10, QStringLiteral("APP"), QStringLiteral("App") },
        { OrderSource::pos, 15, QStringLiteral("POS"), QStringLiteral("POS") },
        { OrderSource::kiosk, 20, QStringLiteral("KIOSK"), QStringLiteral("Kiosk") },
        { OrderSource::waiter, 25, QStringLiteral("WAITER"), QStringLiteral("Waiter") },
        { OrderSource::qrmenu, 30, QStringLiteral("QRMENU"), QStringLiteral("QR Menu") },
        { OrderSource::aggregator, 35, QStringLiteral("AGGREGATOR"), QStringLiteral("Aggregator") },
        { OrderSource::aiAgent, 40, QStringLiteral("AIAGENT"), QStringLiteral("AI Agent") },
        { OrderSource::manualEntry, 50, QStringLiteral("MANUAL_ENTRY"),
            QStringLiteral("Manual Entry") },
    };
    return table;
}

const OrderSourceInfo& OrderSources::info(OrderSource source)
{
    return all().at(int(source));
}

QString OrderSources::toText(OrderSource source)
{
    return QStringLiteral("OrderSource.")
        + QString::fromLatin1(QMetaEnum::fromType<OrderSource>().valueToKey(int(source)));
}
