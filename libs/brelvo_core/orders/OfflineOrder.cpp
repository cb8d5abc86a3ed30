/*
 * Converts offline orders, and the pending payment nested in them, between their structs and the
 * maps kept in the box. Writing gives most unset fields an explicit null and leaves a few keys
 * out. Reading is strict about the fields an order cannot do without and lenient about the rest,
 * which fall back to a default or to unset. Each key and value form written by toDatabase has to
 * match what fromDatabase accepts, so change the two together.
 */
#include "OfflineOrder.h"

#include "OrderClock.h"
#include "StoredTime.h"
#include "VariantRead.h"

namespace {
using VariantRead::Null;

// Only an unset optional becomes null; a set but empty text is stored as text.
QVariant textOrNull(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : Null;
}

QVariant timeOrNull(const QDateTime& time)
{
    return time.isValid() ? QVariant(OrderClock::iso(time)) : Null;
}

// A value of another type is converted rather than refused, so a stored number 7 reads as "7".
std::optional<QString> optionalText(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (!VariantRead::present(value))
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> optionalInteger(const QVariantMap& map, const QString& key)
{
    return VariantRead::integer(map.value(key));
}

// For "total_amount" the text reads: type error: offline order "total_amount" is not a number.
QString wrongKind(const QString& key, const QString& what)
{
    return QStringLiteral("type error: offline order \"%1\" is not %2").arg(key, what);
}

// Counterpart of the 1 or 0 that toDatabase writes. Only a number equal to 1 is true; a missing
// key, 0 or 2 gives false.
bool storedFlag(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    return VariantRead::isNumber(value) && value.toDouble() == 1;
}

// toMap and fromMap share these keys. Renaming one makes payments already stored under the old
// name unreadable, or loses their server order id.
const QString PaymentLocalOrderNumber = QStringLiteral("local_order_number");
const QString PaymentTransactionNo = QStringLiteral("transaction_no");
const QString PaymentAmount = QStringLiteral("amount");
const QString PaymentMethod = QStringLiteral("payment_method");
const QString PaymentServerOrderId = QStringLiteral("server_order_id");

}

QVariantMap PendingPayment::toMap() const
{
    return { { PaymentLocalOrderNumber, localOrderNumber }, { PaymentTransactionNo, transactionNo },
        { PaymentAmount, amount }, { PaymentMethod, paymentMethod },
        { PaymentServerOrderId, serverOrderId ? QVariant(*serverOrderId) : Null } };
}

// All four texts must be stored as text: an amount kept as the number 12.5 makes the whole payment
// unreadable, not just that field. The server order id may be missing or null.
std::optional<PendingPayment> PendingPayment::fromMap(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap && value.typeId() != QMetaType::QVariantHash)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    for (const QString& key :
        { PaymentLocalOrderNumber, PaymentTransactionNo, PaymentAmount, PaymentMethod }) {
        if (map.value(key).typeId() != QMetaType::QString)
            return std::nullopt;
    }
    return PendingPayment { map.value(PaymentLocalOrderNumber).toString(),
        map.value(PaymentTransactionNo).toString(), map.value(PaymentAmount).toString(),
        map.value(PaymentMethod).toString(), optionalInteger(map, PaymentServerOrderId) };
}

// Unset id, sync error status, tenant and pending payment leave their keys out of the map, while
// other unset fields are written as null. Code that merges this map over a stored one would
// therefore keep old values for the omitted keys.
QVariantMap OfflineOrder::toDatabase() const
{
    QVariantMap map;
    if (id)
        map.insert(QStringLiteral("id"), *id);
    map.insert(KeyLocalOrderNumber, localOrderNumber);
    map.insert(KeyOrderPayload, orderPayload);
    map.insert(QStringLiteral("order_type"), orderType);
    map.insert(QStringLiteral("total_amount"), totalAmount);
    map.insert(KeySyncStatus, syncStatus);
    map.insert(KeySyncAttempts, syncAttempts);
    map.insert(KeyLastSyncAttemptAt, timeOrNull(lastSyncAttemptAt));
    map.insert(KeySyncError, textOrNull(syncError));
    if (syncErrorStatus)
        map.insert(KeySyncErrorStatus, *syncErrorStatus);
    map.insert(KeyServerOrderId, serverOrderId ? QVariant(*serverOrderId) : Null);
    map.insert(KeyServerOrderSerialNo, textOrNull(serverOrderSerialNo));
    // Has no null form, unlike the other times, because fromDatabase refuses an order without a
    // readable creation time.
    map.insert(QStringLiteral("created_at"), OrderClock::iso(createdAt));
    map.insert(KeySyncedAt, timeOrNull(syncedAt));
    map.insert(KeyKotNumbers, textOrNull(kotNumbers));
    map.insert(KeyItemKotMapping, textOrNull(itemKotMapping));
    map.insert(KeyKotFired, kotFired ? 1 : 0);
    map.insert(KeyKotFiredAt, timeOrNull(kotFiredAt));
    map.insert(KeyTokenNumber, textOrNull(tokenNumber));
    map.insert(QStringLiteral("discount_type"), textOrNull(discountType));
    map.insert(QStringLiteral("discount_value"), discountValue ? QVariant(*discountValue) : Null);
    map.insert(QStringLiteral("is_bulk_order"), isBulkOrder ? 1 : 0);
    map.insert(QStringLiteral("fulfillment_mode"), textOrNull(fulfillmentMode));
    if (tenantId)
        map.insert(KeyTenantId, *tenantId);
    if (pendingPayment)
        map.insert(KeyPendingPayment, pendingPayment->toMap());
    return map;
}

// Fails at the first required field of the wrong kind: number, payload and type must be text, the
// total a number and the creation time parseable. No partly filled order is returned.
BoxResult<OfflineOrder> OfflineOrder::fromDatabase(const QVariantMap& map)
{
    using Result = BoxResult<OfflineOrder>;
    OfflineOrder order;
    // The type is checked before toString is used, since toString would turn a missing value into
    // an empty text and hide the damage.
    for (const QString& key :
        { KeyLocalOrderNumber, KeyOrderPayload, QStringLiteral("order_type") }) {
        if (map.value(key).typeId() != QMetaType::QString)
            return Result::failure(wrongKind(key, QStringLiteral("text")));
    }
    order.localOrderNumber = map.value(KeyLocalOrderNumber).toString();
    order.orderPayload = map.value(KeyOrderPayload).toString();
    order.orderType = map.value(QStringLiteral("order_type")).toString();
    const QVariant total = map.value(QStringLiteral("total_amount"));
    if (!VariantRead::isNumber(total))
        return Result::failure(
            wrongKind(QStringLiteral("total_amount"), QStringLiteral("a number")));
    order.totalAmount = total.toDouble();
    order.createdAt = StoredTime::parse(map.value(QStringLiteral("created_at")));
    if (!order.createdAt.isValid())
        return Result::failure(wrongKind(QStringLiteral("created_at"), QStringLiteral("a time")));

    order.id = optionalInteger(map, QStringLiteral("id"));
    // From here on nothing fails the read. An order without a stored status counts as pending, and
    // one without an attempt count starts at 0.
    order.syncStatus = optionalText(map, KeySyncStatus).value_or(Pending);
    order.syncAttempts = int(optionalInteger(map, KeySyncAttempts).value_or(0));
    order.lastSyncAttemptAt = StoredTime::parse(map.value(KeyLastSyncAttemptAt));
    order.syncError = optionalText(map, KeySyncError);
    if (const auto status = optionalInteger(map, KeySyncErrorStatus))
        order.syncErrorStatus = int(*status);
    order.serverOrderId = optionalInteger(map, KeyServerOrderId);
    order.serverOrderSerialNo = optionalText(map, KeyServerOrderSerialNo);
    order.syncedAt = StoredTime::parse(map.value(KeySyncedAt));
    order.kotNumbers = optionalText(map, KeyKotNumbers);
    order.itemKotMapping = optionalText(map, KeyItemKotMapping);
    order.kotFired = storedFlag(map, KeyKotFired);
    order.kotFiredAt = StoredTime::parse(map.value(KeyKotFiredAt));
    order.tokenNumber = optionalText(map, KeyTokenNumber);
    order.discountType = optionalText(map, QStringLiteral("discount_type"));
    const QVariant discount = map.value(QStringLiteral("discount_value"));
    // A discount value that is not a number leaves the field unset, which differs from a stored
    // discount of 0.
    if (VariantRead::isNumber(discount))
        order.discountValue = discount.toDouble();
    order.isBulkOrder = storedFlag(map, QStringLiteral("is_bulk_order"));
    order.fulfillmentMode = optionalText(map, QStringLiteral("fulfillment_mode"));
    order.tenantId = optionalInteger(map, KeyTenantId);
    // A missing or malformed payment just leaves the field empty; the order itself is still
    // returned.
    order.pendingPayment = PendingPayment::fromMap(map.value(KeyPendingPayment));
    return order;
}

// Leaves this order untouched. Fields without a take line below, such as the id, order number,
// total, creation time, tenant and pending payment, are carried over as they are.
OfflineOrder OfflineOrder::copyWith(const Changes& changes) const
{
    OfflineOrder copy = *this;
    // Tests whether a change is set, not what it holds, so 0 attempts or an empty text is still
    // applied. With only syncAttempts set to 3, an order at 2 attempts gets 3 and keeps its
    // status.
    auto take = [](auto& field, const auto& change) {
        if (change)
            field = *change;
    };
    take(copy.orderPayload, changes.orderPayload);
    take(copy.syncStatus, changes.syncStatus);
    take(copy.syncAttempts, changes.syncAttempts);
    take(copy.lastSyncAttemptAt, changes.lastSyncAttemptAt);
    take(copy.syncError, changes.syncError);
    take(copy.syncErrorStatus, changes.syncErrorStatus);
    take(copy.serverOrderId, changes.serverOrderId);
    take(copy.serverOrderSerialNo, changes.serverOrderSerialNo);
    take(copy.syncedAt, changes.syncedAt);
    take(copy.kotNumbers, changes.kotNumbers);
    take(copy.itemKotMapping, changes.itemKotMapping);
    take(copy.kotFired, changes.kotFired);
    take(copy.kotFiredAt, changes.kotFiredAt);
    take(copy.tokenNumber, changes.tokenNumber);
    return copy;
}
