// Creating a pre-order from the cart, offline first: the form, the local
// save under the cart's key, the bill snapshot and the sync start.
#include "PreOrderController.h"

#include "AppSnackbar.h"
#include "Clock.h"
#include "JsonRead.h"
#include "LocalOrderService.h"
#include "LocalOrderStore.h"
#include "MoneyRounding.h"
#include "OfflineSaveQueue.h"
#include "PreOrderKeyStore.h"
#include "PreOrderRows.h"
#include "Preferences.h"
#include "ServiceRegistry.h"
#include "SyncService.h"

#include <QDebug>
#include <QJsonDocument>

#include <algorithm>

namespace {
const QString kCreateTag = QStringLiteral("[PreOrderController] ");

QString compactJsonOfPreOrder(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
// The cart's lines as the base payload carries them (JSON text or a list).
QString cartLinesOfPreOrderBase(const QJsonObject& base)
{
    const QJsonValue items = base.value(QLatin1String("items"));
    return items.isString() ? items.toString() : compactJsonOfPreOrder(QJsonObject { { QStringLiteral("items"), items } });
}
// The form's entries differ from those the stored pre-order was made with.
bool enteredOtherwise(const QJsonObject& entered, const QJsonObject& stored)
{
    for (const char* key :
        { "scheduled_at", "advance_payment_method", "advance_transaction_no", "preorder_notes" }) {
        if (entered.value(QLatin1String(key)) != stored.value(QLatin1String(key)))
            return true;
    }
    return MoneyRounding::round(JsonRead::toReal(entered.value(QLatin1String("advance_amount"))))
        != MoneyRounding::round(JsonRead::toReal(stored.value(QLatin1String("advance_amount"))));
}
} // namespace

// ------------------------------------------------------------ the form

void PreOrderController::showCreateRefusal(const QString& message)
{
    AppSnackbar::instance().showTitled(QStringLiteral("error"), QStringLiteral("Error"), message, kNoticeMs);
}

bool PreOrderController::setScheduledAt(const QDateTime& at)
{
    if (!at.isValid() || at <= Clock::instance().now())
        return false;
    m_scheduledAt = at;
    emit formChanged();
    return true;
}

void PreOrderController::setAdvanceAmount(double amount)
{
    if (m_advanceAmount == amount)
        return;
    m_advanceAmount = amount;
    emit formChanged();
}

void PreOrderController::setAdvancePaymentMethod(int method)
{
    if (m_advancePaymentMethod == method)
        return;
    m_advancePaymentMethod = method;
    emit formChanged();
}

void PreOrderController::setAdvanceTransactionNo(const QString& reference)
{
    if (m_advanceTransactionNo == reference)
        return;
    m_advanceTransactionNo = reference;
    emit formChanged();
}

void PreOrderController::setNotes(const QString& notes)
{
    if (m_notes == notes)
        return;
    m_notes = notes;
    emit formChanged();
}

void PreOrderController::resetForm()
{
    m_scheduledAt = QDateTime();
    m_advanceAmount = 0;
    m_advancePaymentMethod = 0;
    m_advanceTransactionNo.clear();
    m_notes.clear();
    emit formChanged();
}

void PreOrderController::forgetCartKey()
{
    // A create under way keeps its key until it knows how the save went.
    if (!m_isSaving)
        PreOrderKeyStore(Preferences::instance()).clear();
}

// ------------------------------------------------------------ the create

QJsonObject PreOrderController::preOrderPayload(const QJsonObject& base, const QString& key) const
{
    QJsonObject payload = base;
    payload.insert(QStringLiteral("scheduled_at"),
        m_scheduledAt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    payload.insert(QStringLiteral("advance_amount"), m_advanceAmount);
    if (m_advancePaymentMethod > 0)
        payload.insert(QStringLiteral("advance_payment_method"), m_advancePaymentMethod);
    else
        payload.remove(QStringLiteral("advance_payment_method"));
    if (!m_advanceTransactionNo.isEmpty())
        payload.insert(QStringLiteral("advance_transaction_no"), m_advanceTransactionNo);
    if (!m_notes.isEmpty())
        payload.insert(QStringLiteral("preorder_notes"), m_notes);
    payload.insert(QStringLiteral("is_pre_order"), true);
    payload.insert(QStringLiteral("client_order_key"), key);
    return payload;
}

OfflineSaveQueue* PreOrderController::saveQueue(LocalOrderService* service)
{
    if (m_saveQueue && m_saveService == service)
        return m_saveQueue;
    // A queue whose store went keeps running its saves to their end.
    if (m_saveQueue)
        m_saveQueue->deleteLater();
    m_saveService = service;
    m_saveStore.reset(
        m_services.openLocalStore ? m_services.openLocalStore(service) : new LocalOrderStore(service));
    m_saveQueue = new OfflineSaveQueue(m_saveStore.get(), this);
    return m_saveQueue;
}

QCoro::Task<PreOrderCreated> PreOrderController::createPreOrder(QJsonObject basePayload)
{
    if (m_isSaving)
        co_return PreOrderCreated {};
    PreOrderCreated refused;
    if (!m_scheduledAt.isValid())
        refused.refusal = QStringLiteral("Please select a scheduled date and time");
    else if (m_scheduledAt < Clock::instance().now())
        refused.refusal = QStringLiteral("Scheduled time must be in the future");
    if (!refused.refusal.isEmpty()) {
        showCreateRefusal(refused.refusal);
        co_return refused;
    }
    QPointer<PreOrderController> self(this);
    setSaving(true);
    auto storing = storePreOrder(std::move(basePayload));
    PreOrderCreated created = co_await std::move(storing);
    if (!self)
        co_return created;
    if (!created.saved)
        qWarning().noquote() << kCreateTag + QStringLiteral("createPreOrder error: ") + created.error;
    setSaving(false);
    co_return created;
}

QCoro::Task<PreOrderCreated> PreOrderController::storePreOrder(QJsonObject basePayload)
{
    PreOrderCreated created;
    QPointer<PreOrderController> self(this);
    QPointer<LocalOrderService> service = ServiceRegistry::instance().find<LocalOrderService>();
    if (!service) {
        created.error = QStringLiteral("Offline order service not available");
        co_return created;
    }
    PreOrderKeyStore keys(Preferences::instance());
    const QString cartLines = cartLinesOfPreOrderBase(basePayload);
    OfflineSaveQueue* queue = saveQueue(service);
    QString key = keys.keyForCart(cartLines);
    // A pre-order stored under the cart's key is this cart's (a create cut
    // short, or the cart restored after a crash): it stands as it was
    // stored, never written over with this payload. A key whose pre-order
    // was made and is no longer here makes no other.
    std::optional<OfflineOrder> existing;
    if (const auto found = m_saveStore->findByClientOrderKey(key); found && found->has_value())
        existing = **found;
    else if (keys.isSpent())
        key = keys.freshKeyForCart(cartLines);
    QJsonObject payload = preOrderPayload(basePayload, key);
    bool otherEntries = false;
    if (existing) {
        qInfo().noquote() << kCreateTag
                + QStringLiteral("Pre-order %1 already holds this cart's key - kept as stored")
                      .arg(existing->localOrderNumber);
        const QJsonObject stored = QJsonDocument::fromJson(existing->orderPayload.toUtf8()).object();
        otherEntries = enteredOtherwise(payload, stored);
        payload = stored;
    }
    const double total = JsonRead::toReal(payload.value(QLatin1String("total")));
    const double advance = existing ? JsonRead::toReal(payload.value(QLatin1String("advance_amount")))
                                    : m_advanceAmount;
    const QString notes = existing ? payload.value(QLatin1String("preorder_notes")).toString() : m_notes;

    QString number;
    if (existing) {
        number = existing->localOrderNumber;
        // A late save that landed after its create gave up has its number
        // stamped in; nothing else of it changes.
        if (!payload.contains(QLatin1String("local_order_number")) && m_saveStore) {
            QJsonObject stamped = payload;
            stamped.insert(QStringLiteral("local_order_number"), number);
            const BoxStatus updated = m_saveStore->updateOrderPayload(number, compactJsonOfPreOrder(stamped));
            if (!updated) {
                created.error = updated.error;
                co_return created;
            }
        }
    } else {
        OfflineSaveQueue::Request request { compactJsonOfPreOrder(payload), QStringLiteral("pre_order"),
            total, std::nullopt, std::nullopt };
        auto saving = queue->save(std::move(request));
        const BoxResult<OfflineOrder> saved = co_await std::move(saving);
        if (!self)
            co_return created;
        if (!saved) {
            created.error = saved.error;
            co_return created;
        }
        number = saved->localOrderNumber;
        emit storeStep(QStringLiteral("after-save"));

        QJsonObject stamped = payload;
        stamped.insert(QStringLiteral("local_order_number"), number);
        if (m_saveStore) {
            const BoxStatus updated = m_saveStore->updateOrderPayload(number, compactJsonOfPreOrder(stamped));
            if (!updated) {
                created.error = updated.error;
                co_return created;
            }
        }
    }
    // The key stays with the cart until the cart is cleared (in the same
    // write): a crash before that must find this pre-order when the
    // restored cart is confirmed again.
    keys.markSpent();
    emit storeStep(QStringLiteral("after-update"));

    QJsonObject receipt;
    if (m_services.cartReceiptSnapshot) {
        if (const std::optional<QJsonObject> snapshot = m_services.cartReceiptSnapshot())
            receipt = *snapshot;
    }
    for (const char* key : { "order_serial_no", "order_number", "local_order_number" })
        receipt.insert(QLatin1String(key), number);
    receipt.insert(QStringLiteral("order_type"), QStringLiteral("Pre-Order"));
    receipt.insert(QStringLiteral("scheduled_at"), payload.value(QLatin1String("scheduled_at")));
    receipt.insert(QStringLiteral("advance_amount"), PreOrderRows::moneyText(advance));
    receipt.insert(QStringLiteral("balance_due"), PreOrderRows::moneyText(std::max(total - advance, 0.0)));
    receipt.insert(QStringLiteral("preorder_notes"), notes);
    m_lastPreOrderReceipt = receipt;
    m_lastPreOrderNumber = number;
    emit lastPreOrderChanged();

    qInfo().noquote() << QStringLiteral("✅ Pre-order saved locally: ") + number
            + QStringLiteral(" — syncing in background");
    // Nothing changes a stored pre-order's advance, time or notes: the
    // cashier who entered others is told the first ones stand.
    if (otherEntries)
        AppSnackbar::instance().showTitled(QStringLiteral("warning"), QStringLiteral("Already Saved"),
            QStringLiteral("This cart was saved before as pre-order %1 with an advance of %2. "
                           "It stands as first saved; the new entries were not applied.")
                .arg(number, PreOrderRows::moneyText(advance)),
            kLongNoticeMs);
    resetForm();
    if (auto* sync = ServiceRegistry::instance().find<SyncService>())
        sync->syncOfflineOrders(); // not waited for
    created.saved = true;
    created.localOrderNumber = number;
    created.receipt = receipt;
    co_return created;
}
