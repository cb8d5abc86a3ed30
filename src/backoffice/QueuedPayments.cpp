#include "QueuedPayments.h"

#include "DatabaseService.h"
#include "JsonRead.h"
#include "MoneyRounding.h"
#include "VariantRead.h"

#include <QDebug>
#include <QJsonValue>

namespace {
const QString kQueueTag = QStringLiteral("[QueuedPayments] ");

QVariantList waiting(DatabaseService* store)
{
    if (!store)
        return {};
    const BoxResult<QVariantList> entries = store->getPendingPaymentUpdates();
    if (!entries) {
        qWarning().noquote() << kQueueTag + QStringLiteral("The queue could not be read: ") + entries.error;
        return {};
    }
    return *entries;
}

std::optional<double> amountOf(const QVariant& value)
{
    return JsonRead::real(QJsonValue::fromVariant(value));
}
} // namespace

QVariantList QueuedPayments::forOrder(DatabaseService* store, qint64 orderId)
{
    QVariantList out;
    for (const QVariant& entry : waiting(store)) {
        const QVariantMap update = entry.toMap();
        for (const QVariant& id : update.value(QStringLiteral("order_ids")).toList()) {
            if (VariantRead::looseInteger(id) == orderId) {
                out.append(update);
                break;
            }
        }
    }
    return out;
}

std::optional<QVariantMap> QueuedPayments::find(DatabaseService* store, qint64 orderId, const QString& amountText)
{
    const std::optional<double> amount = amountOf(amountText);
    if (!amount)
        return std::nullopt;
    for (const QVariant& entry : forOrder(store, orderId)) {
        const QVariantMap update = entry.toMap();
        const std::optional<double> queued = amountOf(update.value(QStringLiteral("amount")));
        if (queued && MoneyRounding::round(*queued) == MoneyRounding::round(*amount)
            && !update.value(QStringLiteral("transaction_no")).toString().isEmpty())
            return update;
    }
    return std::nullopt;
}

int QueuedPayments::drop(DatabaseService* store, const QString& transactionNo)
{
    int dropped = 0;
    if (transactionNo.isEmpty())
        return dropped;
    for (const QVariant& entry : waiting(store)) {
        const QVariantMap update = entry.toMap();
        if (update.value(QStringLiteral("transaction_no")).toString() != transactionNo)
            continue;
        const BoxStatus removed = store->deletePendingPaymentUpdate(update.value(QStringLiteral("_key")).toString());
        if (removed)
            ++dropped;
        else
            qWarning().noquote() << kQueueTag + QStringLiteral("The queued copy of %1 could not be dropped: %2")
                                               .arg(transactionNo, removed.error);
    }
    return dropped;
}
