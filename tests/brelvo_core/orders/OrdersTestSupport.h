#pragma once

#include "Clock.h"
#include "DatabaseTestSupport.h"
#include "LocalOrderResponseService.h"
#include "LocalOrderService.h"
#include "OfflineOrderStore.h"
#include "OrderRandom.h"

#include <QJsonDocument>
#include <QJsonObject>

// 15 March 2026, 10:00 local time: "260315" / "20260315".
inline QDateTime testStart()
{
    return QDateTime(QDate(2026, 3, 15), QTime(10, 0));
}

// A test's own database and clock; numbering state starts fresh.
struct OrdersFixture : DbFixture
{
    ManualClock clock{testStart()};
    OfflineOrderStore store{&db};

    OrdersFixture()
    {
        Clock::setInstance(&clock);
        LocalOrderService::resetNumbering();
        LocalOrderResponseService::resetState();
        LocalOrderResponseService::setDatabase(&db);
    }
    ~OrdersFixture()
    {
        LocalOrderResponseService::setDatabase(nullptr);
        LocalOrderResponseService::resetState();
        LocalOrderService::resetNumbering();
        OrderRandom::setGenerator(nullptr);
        Clock::setInstance(nullptr);
    }

    // A stored record made directly, as an earlier run would have left it.
    OfflineOrder put(const QString &number, const QString &status = OfflineOrder::Pending,
                     const QDateTime &createdAt = {})
    {
        OfflineOrder order;
        order.localOrderNumber = number;
        order.orderPayload = QStringLiteral("{}");
        order.orderType = QStringLiteral("counter");
        order.totalAmount = 10;
        order.syncStatus = status;
        order.createdAt = createdAt.isValid() ? createdAt : clock.now();
        const BoxStatus saved = store.saveOfflineOrder(order);
        if (!saved)
            qWarning() << saved.error;
        return order;
    }
    QVariantMap stored(const QString &number)
    {
        return box(OfflineOrderStore::OrdersBox)->get(number).toMap();
    }
    bool putRaw(const QString &number, const QVariantMap &map)
    {
        return box(OfflineOrderStore::OrdersBox)->put(number, map).ok();
    }
};

inline QString json(const QVariantMap &map)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}
