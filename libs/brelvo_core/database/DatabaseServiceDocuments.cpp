/*
 * Caches documents for reading back later: the order list, single order details, aggregator
 * messages, branch settings and sync marks. Each operation gets its box through box(), which opens
 * the database when needed, and passes a failure on. The order list is one snapshot under a fixed
 * key, while details, messages and settings have a key per id. A document that is not there reads
 * as empty, not as a failure.
 */
#include "DatabaseService.h"
#include "DatabaseServicePrivate.h"

#include "Clock.h"

using namespace DatabaseDetail;

// ------------------------------------------------------- cached documents

BoxStatus DatabaseService::saveCachedOrders(const QVariantList& orders)
{
    const BoxResult<Box*> b = box(kCachedOrders);
    if (!b)
        return b.status();
    // The whole list sits under one key, so a save replaces the earlier list, also when the new
    // one is empty.
    return (*b)->put(QStringLiteral("snapshot"),
        QVariantMap { { QStringLiteral("orders"), orders },
            { QStringLiteral("cached_at"), isoLocal(Clock::instance().now()) } });
}

BoxResult<QVariantList> DatabaseService::getCachedOrders()
{
    const BoxResult<Box*> b = box(kCachedOrders);
    if (!b)
        return BoxResult<QVariantList>::failure(b.error);
    QVariantList out;
    const auto snapshot = asMap((*b)->get(QStringLiteral("snapshot")));
    if (!snapshot)
        return out;
    const auto orders = asList(snapshot->value(QStringLiteral("orders")));
    if (!orders)
        return out;
    // Elements that are not maps are dropped without a log line; the rest get text keys at every
    // depth.
    for (const QVariant& o : *orders) {
        if (const auto map = asMap(o))
            out.append(deepConvertToStringKeyedMap(*map));
    }
    return out;
}

BoxStatus DatabaseService::saveCachedOrderDetails(qint64 orderId, const QVariantMap& details)
{
    const BoxResult<Box*> b = box(kCachedOrderDetails);
    if (!b)
        return b.status();
    return (*b)->put(QString::number(orderId), details);
}

BoxResult<std::optional<QVariantMap>> DatabaseService::getCachedOrderDetails(qint64 orderId)
{
    using R = BoxResult<std::optional<QVariantMap>>;
    const BoxResult<Box*> b = box(kCachedOrderDetails);
    if (!b)
        return R::failure(b.error);
    // No value means the details were never cached or are not a map; a failure means the box could
    // not be had.
    const auto map = asMap((*b)->get(QString::number(orderId)));
    if (!map)
        return R(std::nullopt);
    return R(deepConvertToStringKeyedMap(*map));
}

BoxStatus DatabaseService::saveAggregatorOrder(const QVariantMap& message)
{
    const BoxResult<Box*> b = box(kAggregatorOrders);
    if (!b)
        return b.status();
    // A message without an order map, or whose order has no id, has no key to be stored under. It
    // counts as success and nothing is written.
    const auto order = asMap(message.value(QStringLiteral("order")));
    if (!order)
        return BoxStatus::success();
    const QVariant id = order->value(QStringLiteral("id"));
    if (isAbsent(id))
        return BoxStatus::success();
    // The key comes from the inner order, but the value is the whole message, so
    // getAggregatorOrders gives back messages and a later one for the same order takes the place
    // of the first.
    const QString key = idText(id);
    if (const BoxStatus st = (*b)->put(key, message); !st)
        return st;
    info(QStringLiteral("DatabaseService: Saved aggregator order %1").arg(key));
    return BoxStatus::success();
}

BoxResult<QVariantList> DatabaseService::getAggregatorOrders()
{
    const BoxResult<Box*> b = box(kAggregatorOrders);
    if (!b)
        return BoxResult<QVariantList>::failure(b.error);
    QVariantList out;
    for (const auto& [key, value] : (*b)->entries()) {
        if (const auto map = asMap(value))
            out.append(*map);
        else
            skipped(kAggregatorOrders, key, QStringLiteral("not a map"));
    }
    return out;
}

BoxStatus DatabaseService::deleteAggregatorOrder(const QString& orderId)
{
    const BoxResult<Box*> b = box(kAggregatorOrders);
    if (!b)
        return b.status();
    // The text must equal the key made from the order's id when the message was saved.
    if (const BoxStatus st = (*b)->remove(orderId); !st)
        return st;
    info(QStringLiteral("DatabaseService: Deleted aggregator order %1").arg(orderId));
    return BoxStatus::success();
}

BoxStatus DatabaseService::saveBranchSettings(
    qint64 branchId, const QVariantMap& settings, GatheredWrites* gather)
{
    const BoxResult<Box*> b = box(kBranchSettings);
    if (!b)
        return b.status();
    // Nothing is cleared or removed, so other branches keep their settings. With a gather list,
    // success only means the write was added: getBranchSettings shows the new settings once it is
    // settled.
    return writeBox(*b, false, {}, { { QString::number(branchId), settings } }, gather);
}

BoxResult<std::optional<QVariantMap>> DatabaseService::getBranchSettings(qint64 branchId)
{
    using R = BoxResult<std::optional<QVariantMap>>;
    const BoxResult<Box*> b = box(kBranchSettings);
    if (!b)
        return R::failure(b.error);
    return R(asMap((*b)->get(QString::number(branchId))));
}

// --------------------------------------------------------------- metadata

BoxStatus DatabaseService::setSyncMetadata(
    const QString& key, const QString& value, GatheredWrites* gather)
{
    const BoxResult<Box*> b = box(kSyncMetadata);
    if (!b)
        return b.status();
    return writeBox(*b, false, {}, { { key, value } }, gather);
}

BoxStatus DatabaseService::updateLastSyncTime(const QString& entity, GatheredWrites* gather)
{
    // An entity "customers" is stamped under "customers_last_sync". The time is that of this call,
    // even when the write is gathered and made later.
    return setSyncMetadata(
        entity + QStringLiteral("_last_sync"), isoLocal(Clock::instance().now()), gather);
}
