#include "OrderSource.h"

#include "OrderStates.h"

#include <QMetaEnum>

const QList<OrderSourceInfo>& OrderSources::all()
{
    static const QList<OrderSourceInfo> table {
        { OrderSource::all, 0, QStringLiteral("ALL"), QStringLiteral("All") },
        { OrderSource::web, wire(OrderSourceCode::Website), QStringLiteral("WEB"),
            QStringLiteral("Web") },
        { OrderSource::app, wire(OrderSourceCode::MobileApp), QStringLiteral("APP"),
            QStringLiteral("App") },
        { OrderSource::pos, wire(OrderSourceCode::Terminal), QStringLiteral("POS"),
            QStringLiteral("POS") },
        { OrderSource::kiosk, wire(OrderSourceCode::Kiosk), QStringLiteral("KIOSK"),
            QStringLiteral("Kiosk") },
        { OrderSource::waiter, wire(OrderSourceCode::CaptainApp), QStringLiteral("WAITER"),
            QStringLiteral("Waiter") },
        { OrderSource::qrmenu, wire(OrderSourceCode::QrMenu), QStringLiteral("QRMENU"),
            QStringLiteral("QR Menu") },
        { OrderSource::aggregator, wire(OrderSourceCode::DeliveryPlatform),
            QStringLiteral("AGGREGATOR"), QStringLiteral("Aggregator") },
        { OrderSource::aiAgent, wire(OrderSourceCode::AiAgent), QStringLiteral("AIAGENT"),
            QStringLiteral("AI Agent") },
        { OrderSource::manualEntry, wire(OrderSourceCode::ManualEntry),
            QStringLiteral("MANUAL_ENTRY"), QStringLiteral("Manual Entry") },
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
