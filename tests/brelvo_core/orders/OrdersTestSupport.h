#pragma once

#include "Clock.h"
#include "DatabaseTestSupport.h"
#include "LocalOrderResponseService.h"
#include "LocalOrderService.h"
#include "OfflineOrderStore.h"
#include "OrderRandom.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

// 15 March 2026, 10:00 local time: "260315" / "20260315".
inline QDateTime testStart()
{
    return QDateTime(QDate(2026, 3, 15), QTime(10, 0));
}

// A test's own database and clock; numbering state starts fresh.
struct OrdersFixture : DbFixture {
    ManualClock clock { testStart() };
    OfflineOrderStore store { &db };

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
    OfflineOrder put(const QString& number, const QString& status = OfflineOrder::Pending,
        const QDateTime& createdAt = {})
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
    QVariantMap stored(const QString& number)
    {
        return box(OfflineOrderStore::OrdersBox)->get(number).toMap();
    }
    bool putRaw(const QString& number, const QVariantMap& map)
    {
        return box(OfflineOrderStore::OrdersBox)->put(number, map).ok();
    }
    // Sets (or, for an invalid value, removes) one stored field of a record.
    bool setStoredField(const QString& number, const QString& key, const QVariant& value)
    {
        QVariantMap map = stored(number);
        if (value.isValid())
            map.insert(key, value);
        else
            map.remove(key);
        return putRaw(number, map);
    }
};

// Closes an on-demand box and overwrites its file with garbage, so the next
// opening fails; gives the healthy bytes to put back with restoreBox().
inline QByteArray corruptBox(const QString& name)
{
    // Every box kept in that file lets go of it.
    BoxStore& store = BoxStore::instance();
    for (const QString& open : store.openBoxNames()) {
        if (store.fileOwner(open) == store.fileOwner(name))
            store.closeBox(open);
    }
    const QString path = BoxStore::instance().boxFilePath(name);
    QFile file(path);
    QByteArray healthy;
    if (file.open(QIODevice::ReadOnly))
        healthy = file.readAll();
    file.close();
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QByteArray(4096, 'x'));
    return healthy;
}

inline bool restoreBox(const QString& name, const QByteArray& healthy)
{
    QFile file(BoxStore::instance().boxFilePath(name));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(healthy) == healthy.size();
}

inline QString json(const QVariantMap& map)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}
