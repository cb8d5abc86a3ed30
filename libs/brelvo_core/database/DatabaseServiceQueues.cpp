#include "DatabaseService.h"
#include "DatabaseServicePrivate.h"

#include "Clock.h"

#include <QCborMap>

using namespace DatabaseDetail;

// ----------------------------------------------------------------- queues

namespace {

// A pending-update queue: its box, the prefix of its keys and what the log
// calls an entry.
struct PendingQueue {
    QString boxName;
    QString keyPrefix;
    QString entryName;

    BoxResult<QString> add(
        DatabaseService& db, const QVariantMap& entry, const QString& logSuffix = {}) const
    {
        QVariantMap stored = entry;
        if (!stored.contains(DatabaseService::kTenantField))
            stored.insert(DatabaseService::kTenantField, DatabaseService::currentTenantId());
        return put(db, stored, logSuffix);
    }

    // A map keeps its keys sorted; a CBOR map keeps the order it was given.
    BoxResult<QString> add(DatabaseService& db, const QCborMap& entry) const
    {
        QCborMap stored = entry;
        if (!stored.contains(DatabaseService::kTenantField))
            stored.insert(DatabaseService::kTenantField,
                QCborValue(DatabaseService::currentTenantId()));
        return put(db, QVariant::fromValue(stored), {});
    }

    BoxResult<QString> put(DatabaseService& db, const QVariant& stored, const QString& logSuffix) const
    {
        const BoxResult<Box*> b = db.box(boxName);
        if (!b)
            return BoxResult<QString>::failure(b.error);
        // Milliseconds, with a counter when that millisecond is taken already.
        const QString base = keyPrefix + QString::number(Clock::instance().epochMs());
        QString key = base;
        for (int n = 1; (*b)->contains(key); ++n)
            key = base + QLatin1Char('_') + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
        if (const BoxStatus st = (*b)->put(key, stored); !st)
            return BoxResult<QString>::failure(st);
        info(QStringLiteral("DatabaseService: Queued ") + entryName + QLatin1Char(' ') + key
            + logSuffix);
        return key;
    }

    BoxResult<QVariantList> entries(DatabaseService& db) const
    {
        const BoxResult<Box*> b = db.box(boxName);
        if (!b)
            return BoxResult<QVariantList>::failure(b.error);
        QVariantList out;
        for (const auto& [key, value] : (*b)->entries()) {
            auto map = asMap(value);
            if (!map) {
                skipped(boxName, key, QStringLiteral("not a map"));
                continue;
            }
            map->insert(QStringLiteral("_key"), key.toString());
            out.append(*map);
        }
        return out;
    }

    BoxStatus remove(DatabaseService& db, const QString& key) const
    {
        const BoxResult<Box*> b = db.box(boxName);
        if (!b)
            return b.status();
        if (const BoxStatus st = (*b)->remove(key); !st)
            return st;
        info(QStringLiteral("DatabaseService: Removed ") + entryName + QLatin1Char(' ') + key);
        return BoxStatus::success();
    }
};

const PendingQueue kCustomerQueue { kPendingCustomers, QStringLiteral("cust_"),
    QStringLiteral("pending customer") };
const PendingQueue kPaymentQueue { kPendingPayments, QStringLiteral("ppu_"),
    QStringLiteral("pending payment update") };
const PendingQueue kServedByQueue { kPendingServedBy, QStringLiteral("psb_"),
    QStringLiteral("pending served-by update") };

} // namespace

BoxResult<QString> DatabaseService::savePendingCustomer(const QVariantMap& customer)
{
    return kCustomerQueue.add(*this, customer,
        QStringLiteral(" (") + customer.value(QStringLiteral("name")).toString()
            + QLatin1Char(')'));
}

BoxResult<QVariantList> DatabaseService::getPendingCustomers()
{
    return kCustomerQueue.entries(*this);
}

BoxStatus DatabaseService::deletePendingCustomer(const QString& key)
{
    return kCustomerQueue.remove(*this, key);
}

BoxResult<QString> DatabaseService::savePendingPaymentUpdate(const QVariantMap& update)
{
    return kPaymentQueue.add(*this, update);
}

BoxResult<QString> DatabaseService::savePendingPaymentRecord(const QCborMap& record)
{
    return kPaymentQueue.add(*this, record);
}

BoxResult<QVariantList> DatabaseService::getPendingPaymentUpdates()
{
    return kPaymentQueue.entries(*this);
}

BoxStatus DatabaseService::deletePendingPaymentUpdate(const QString& key)
{
    return kPaymentQueue.remove(*this, key);
}

BoxResult<QString> DatabaseService::savePendingServedByUpdate(const QVariantMap& update)
{
    return kServedByQueue.add(*this, update);
}

BoxResult<QVariantList> DatabaseService::getPendingServedByUpdates()
{
    return kServedByQueue.entries(*this);
}

BoxStatus DatabaseService::deletePendingServedByUpdate(const QString& key)
{
    return kServedByQueue.remove(*this, key);
}
