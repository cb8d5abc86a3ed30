// Due bills and mark-as-paid of PaymentController. An offline due raises
// the customer's cached due once per order: the order number is kept in the
// customer row with the amount, in the same write, and a due cut short by a
// restart is finished from its journal before the cart is recovered.
#include "PaymentController.h"
#include "OrderStates.h"
#include "PaymentLog.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "CheckoutCart.h"
#include "CheckoutContext.h"
#include "CheckoutKeyStore.h"
#include "ClientOrderKey.h"
#include "DatabaseService.h"
#include "KitchenOps.h"
#include "LocalOrderStore.h"
#include "Preferences.h"

#include <QDebug>
#include <QJsonDocument>

namespace {
// Names the preference holding the due in progress: the order's client key, the customer id and
// the amount. handleDueBill writes and removes it under the same text spelled out, so a new name
// must be given there as well.
const QString DueJournalKey = QStringLiteral("offline_due_journal");
// The field of a cached customer row that lists the order numbers already added to its due.
const QString DueOrdersField = QStringLiteral("offline_due_orders");

using PaymentLog::warn;

// "CASH", "CARD", "UPI" for "online", "CASH" for anything else.
QString markPaidPrefix(const QString& method)
{
    if (method == QLatin1String("card"))
        return QStringLiteral("CARD");
    if (method == QLatin1String("online"))
        return QStringLiteral("UPI");
    return QStringLiteral("CASH");
}
}

// Raises total_due and due_order_count in the customer's cached row. A walk-in, a customer without
// an id, an amount of zero or less, or a missing database leaves everything as it is. Standard
// exceptions end in a warning and do not reach the caller, because the order itself is already
// saved by then.
void KitchenOps::recordOfflineDueForCustomer(PaymentController& c, double amount,
    const SelectedCustomer& customer, const QString& orderNumber)
{
    DatabaseService* database = c.m_kitchen.database;
    if (amount <= 0 || customer.isWalkIn || customer.id == 0 || !database)
        return;
    try {
        const BoxResult<QVariantList> rows = database->getCachedCustomers();
        if (!rows)
            throw std::runtime_error(rows.error.toStdString());
        QVariantList customers = *rows;
        for (QVariant& value : customers) {
            QVariantMap row = value.toMap();
            if (row.value(QStringLiteral("id")).toLongLong() != customer.id)
                continue;
            QStringList counted = row.value(DueOrdersField).toStringList();
            // Makes a repeated call harmless. With 50 due, an order of 20 gives 70; a second call
            // with the same order number finds it listed and leaves 70.
            if (counted.contains(orderNumber))
                return;
            counted << orderNumber;
            row.insert(QStringLiteral("total_due"), row.value(QStringLiteral("total_due")).toDouble() + amount);
            row.insert(QStringLiteral("due_order_count"),
                row.value(QStringLiteral("due_order_count")).toInt() + 1);
            row.insert(DueOrdersField, counted);
            // The row is a copy taken out of the list, so it has to be put back before the whole
            // list is saved.
            value = row;
            const BoxStatus saved = database->saveCustomers(customers);
            if (!saved)
                throw std::runtime_error(saved.error.toStdString());
            return;
        }
    } catch (const std::exception& e) {
        warn(QStringLiteral("Could not record the offline due for the customer: ")
            + QString::fromUtf8(e.what()));
    }
}

// Replays the journal of a due whose recording may not have been reached. A stored order under the
// journal's key shows that the save went through, and the due is recorded under its local number;
// if that had already happened, the counted numbers stop a second addition. If no order is found
// under the key, there is no due to add.
void KitchenOps::finishInterruptedDue(PaymentController& c)
{
    Preferences* prefs = c.m_services.preferences;
    if (!prefs)
        return;
    const QJsonObject journal = prefs->getObject(DueJournalKey);
    if (journal.isEmpty())
        return;
    if (c.m_ownedStore && c.m_ownedStore->available()) {
        const auto stored = c.m_ownedStore->findByClientOrderKey(journal.value(QStringLiteral("key")).toString());
        // The first test is whether the lookup worked, the second whether it found an order.
        if (stored && stored->has_value()) {
            SelectedCustomer customer;
            customer.id = journal.value(QStringLiteral("customer_id")).toInteger();
            // The default is a walk-in, for whom recordOfflineDueForCustomer returns without
            // recording anything.
            customer.isWalkIn = false;
            recordOfflineDueForCustomer(c, journal.value(QStringLiteral("amount")).toDouble(), customer,
                (*stored)->localOrderNumber);
        }
    }
    prefs->remove(DueJournalKey);
}

// Sends what the bound order does not have yet. True means the order is up to date, also when
// there was nothing to send. On a failure the cashier is told here, provided the controller still
// exists, so a caller can simply stop on false.
QCoro::Task<bool> KitchenOps::syncBoundOrderItems(PaymentController& c, qint64 orderId, bool paid)
{
    // New lines go to the order on every service; a discount only to an
    // accepted dine-in order, as before.
    const TableBinding table = c.m_services.context->tableBinding();
    const bool hasNewLines = newLinesOfBoundOrder(c);
    const bool dineInDiscount = c.m_services.context->selectedService() == QLatin1String("DINEIN")
        && table.statusCode == OrderStatus::Accept
        && c.m_services.cart->figures().discountAmount > 0;
    if ((!hasNewLines && !dineInDiscount))
        co_return true;
    // The controller may be destroyed while the coroutine waits; c must not be used after a wait
    // until this pointer has been checked.
    QPointer<PaymentController> self(&c);
    QString error;
    try {
        if (!c.m_services.api)
            throw std::runtime_error("The back-office client is not available");
        CheckoutPayload payload = c.createOrderPayload({ paid, PaymentMethod::Other, false });
        // Replaces the payload's item list with one asked for without includeAllItems, passed as
        // JSON text inside a string and not as an array.
        payload.insert(QStringLiteral("items"), QString::fromUtf8(c.m_services.cart->orderPayloadItemsJson(false)));
        auto adding = c.m_services.api->addItemToDiningOrder(orderId, payload.object().toVariantMap());
        const ApiOutcome<OrderResponse> added = co_await std::move(adding);
        if (!self)
            co_return false;
        if (added) {
            // With the sent lines entered among the originals, newLinesOfBoundOrder no longer
            // finds them new. Without this, a retry after a later step failed would send them
            // again.
            enterCartLinesAsOriginal(c, lines(c), false);
            co_return true;
        }
        error = added.message;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    warn(QStringLiteral("Adding the new lines to order %1 failed: %2").arg(orderId).arg(error));
    if (self)
        AppSnackbar::instance().error(
            QStringLiteral("Failed to sync items: ") + PaymentController::friendlyApiError(error));
    co_return false;
}

// Closes the cart on an order the back office already holds. The table binding is taken by value,
// so the coroutine has its own copy during the wait. False means only that the controller went
// away meanwhile.
QCoro::Task<bool> KitchenOps::finishOnBoundOrder(PaymentController& c, TableBinding table, qint64 orderId)
{
    QPointer<PaymentController> self(&c);
    c.setOrderSerialNo(table.orderNumber);
    c.addOrderId(orderId);
    auto reading = c.getOrderDataForPrint(orderId);
    const std::optional<QJsonObject> data = co_await std::move(reading);
    if (!self)
        co_return false;
    // Order data that could not be read costs only the token update; the cart is finished all the
    // same.
    if (data)
        c.syncTokenFromOrderData(*data);
    c.finishPaidCart();
    co_return true;
}

// A line is new when its key is not among the loaded order's lines. Only keys are compared, so a
// different quantity under a known key does not count as new. Without a kitchen cart there is
// nothing to compare with and the answer is false.
bool KitchenOps::newLinesOfBoundOrder(const PaymentController& c)
{
    if (!c.m_kitchen.cart)
        return false;
    const QHash<QString, QJsonObject> originals = c.m_kitchen.cart->originalItems();
    for (const KitchenCartLine& k : lines(c)) {
        if (!originals.contains(k.itemKey))
            return true;
    }
    return false;
}

// Takes one of three ways. A bound order past draft gets its new lines and is finished; an order
// made offline, or by SaveFirst without a bound order, is saved locally; anything else goes to the
// back office at once. Refused means a check turned the bill away, Failed that a step broke off.
QCoro::Task<PaymentController::Outcome> PaymentController::handleDueBill(DueRoute route)
{
    // Held in the coroutine until it ends, across every wait; a null result means this payment may
    // not start.
    const std::shared_ptr<void> running = startPayment(QStringLiteral("due bill"));
    if (!running)
        co_return Outcome::Refused;
    QPointer<PaymentController> self(this);
    const TableBinding table = m_services.context->tableBinding();
    try {
        if (table.hasServerOrder() && table.paymentStatus == PaymentStatus::Paid) {
            AppSnackbar::instance().warning(QStringLiteral("This order has already been paid."));
            co_return Outcome::Refused;
        }
        if (!cartHasLines(EmptyCartPaymentWarning))
            co_return Outcome::Refused;
        clearOrderIds();
        setSelectedPaymentMethod(QStringLiteral("due"));
        // A bound draft does not go this way: it is updated with the full payload further down, or
        // saved locally when offline.
        if (table.hasServerOrder() && table.statusCode != OrderStatus::Draft) {
            bool numeric = false;
            const qint64 orderId = table.orderId.trimmed().toLongLong(&numeric);
            // Text such as "12a" does not parse; the throw leads to the handler below, which logs
            // it and tells the cashier.
            if (!numeric)
                throw std::runtime_error("bound order id is not a whole number");
            auto syncing = KitchenOps::syncBoundOrderItems(*this, orderId, false);
            const bool synced = co_await std::move(syncing);
            // No message is needed here, since syncBoundOrderItems has already shown its own.
            if (!self || !synced)
                co_return Outcome::Failed;
            // Already unpaid at the back office: nothing is sent to make it a due.
            auto finishing = KitchenOps::finishOnBoundOrder(*this, table, orderId);
            if (!co_await std::move(finishing))
                co_return Outcome::Failed;
            setSuppressSuccessNavigation(false);
            setPrintingHandledByCaller(false);
            co_return Outcome::Placed;
        }
        // Only an order not yet at the back office is validated; a bound draft skips this step.
        if (m_services.validateCheckout && !table.hasServerOrder()) {
            auto validating = m_services.validateCheckout();
            const bool valid = co_await std::move(validating);
            if (!self)
                co_return Outcome::Failed;
            if (!valid)
                co_return Outcome::Refused;
        }
        CheckoutPayload payload = createOrderPayload({ false, PaymentMethod::Other, false });
        // The same key goes into the journal below, and finishInterruptedDue looks the saved order
        // up by it.
        if (m_checkoutKeys)
            payload.insert(QStringLiteral("client_order_key"), m_checkoutKeys->keyForCheckout());
        const bool offline = m_services.isOffline && m_services.isOffline();
        // SaveFirst applies only without a bound order, while being offline sends a bound draft
        // this way too.
        if (offline || (route == DueRoute::SaveFirst && !table.hasServerOrder())) {
            if (!m_ownedStore || !m_ownedStore->available()) {
                AppSnackbar::instance().error(QStringLiteral("Offline order service not available"));
                co_return Outcome::Failed;
            }
            const double total = OrderPayloadBuilder::parseTotalAmount(payload.value(QStringLiteral("total")));
            const SelectedCustomer customer = m_services.context->customer();
            // Written before the save, so a stop between saving the order and recording the due
            // leaves enough to finish it. The customer conditions match those of
            // recordOfflineDueForCustomer: a walk-in has no due to journal.
            if (m_services.preferences && !customer.isWalkIn && customer.id != 0)
                m_services.preferences->setValue(QStringLiteral("offline_due_journal"),
                    QJsonObject { { QStringLiteral("key"), payload.value(QStringLiteral("client_order_key")) },
                        { QStringLiteral("customer_id"), customer.id }, { QStringLiteral("amount"), total } });
            auto saving = saveCartOrder(payload);
            const BoxResult<OfflineOrder> saved = co_await std::move(saving);
            if (!self)
                co_return Outcome::Failed;
            if (!saved) {
                // No order was saved, so the journal must not outlive this attempt.
                if (m_services.preferences)
                    m_services.preferences->remove(QStringLiteral("offline_due_journal"));
                throw std::runtime_error(saved.error.toStdString());
            }
            emit checkoutStep(QStringLiteral("due-after-save"));
            stampLocalOrderNumber(*saved, payload);
            // Recording comes before the journal's removal. The other way round, a stop between
            // the two would lose the due; this way the replay finds the order number already
            // counted.
            KitchenOps::recordOfflineDueForCustomer(*this, total, customer, saved->localOrderNumber);
            emit checkoutStep(QStringLiteral("due-after-record"));
            if (m_services.preferences)
                m_services.preferences->remove(QStringLiteral("offline_due_journal"));
            setOrderSerialNo(saved->localOrderNumber);
            auto tokening = ensureOfflineToken(saved->localOrderNumber);
            co_await std::move(tokening);
            if (!self)
                co_return Outcome::Failed;
            finishPaidCart();
            // Offline, the cashier learns that the order still has to be sent; otherwise a sync is
            // requested right away.
            if (offline)
                AppSnackbar::instance().warning(QStringLiteral("Due order %1 saved offline - will sync when online")
                                                    .arg(saved->localOrderNumber));
            else
                requestOrderSync(true);
            setSuppressSuccessNavigation(false);
            setPrintingHandledByCaller(false);
            co_return Outcome::Placed;
        }
        if (!m_services.api)
            throw std::runtime_error("The back-office client is not available");
        QString serial;
        std::optional<qint64> id;
        QJsonObject orderData;
        QVariantMap body = payload.object().toVariantMap();
        // A draft is updated under its own id, so no second order is placed for the same table.
        if (table.hasServerOrder()) {
            auto updating = m_services.api->updateDraftOrder(table.orderId.trimmed().toLongLong(), body);
            const ApiOutcome<OrderResponse> updated = co_await std::move(updating);
            if (!self)
                co_return Outcome::Failed;
            if (!updated)
                throw std::runtime_error(updated.message.toStdString());
            serial = updated->orderSerialNo;
            id = updated->id;
        } else {
            const bool dineIn = m_services.context->selectedService() == QLatin1String("DINEIN");
            // Every service other than dine-in, "POS" included, is placed through the delivery and
            // takeaway call.
            auto placing = dineIn ? m_services.api->placeDiningOrder(body)
                                  : m_services.api->placeDeliveryAndTakeAwayOrder(body);
            const ApiOutcome<DiningOrderResponse> placed = co_await std::move(placing);
            if (!self)
                co_return Outcome::Failed;
            if (!placed)
                throw std::runtime_error(placed.message.toStdString());
            serial = placed->orderSerialNo;
            id = placed->id;
            orderData = placed->responseData;
            // Only a newly placed dine-in order that came back with an id updates the table.
            if (dineIn && id && m_kitchen.updateTableInfo)
                m_kitchen.updateTableInfo(QString::number(*id), serial, 10, 4);
        }
        setOrderSerialNo(serial);
        if (id)
            addOrderId(*id);
        // Stays empty after a draft update, which therefore leaves the token alone.
        if (!orderData.isEmpty())
            syncTokenFromOrderData(orderData);
        finishPaidCart();
        setSuppressSuccessNavigation(false);
        setPrintingHandledByCaller(false);
        co_return Outcome::Placed;
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        warn(QStringLiteral("Error handling due bill: ") + error);
        if (self)
            AppSnackbar::instance().error(friendlyApiError(error));
    }
    co_return Outcome::Failed;
}

// Settles an order the back office already holds: the cart's new lines are sent first, then the
// payment is recorded, then the cart is finished. Each step starts only if the one before
// succeeded, so a failure up to the recording leaves the cart in place for another try.
QCoro::Task<PaymentController::Outcome> PaymentController::handleMarkAsPaid(QString method)
{
    const std::shared_ptr<void> running = startPayment(QStringLiteral("mark as paid"));
    if (!running)
        co_return Outcome::Refused;
    QPointer<PaymentController> self(this);
    // A copy taken before the first wait, so the later steps keep to this order even if the
    // binding changes meanwhile.
    const TableBinding table = m_services.context->tableBinding();
    try {
        if (!table.hasServerOrder())
            throw std::runtime_error("No order loaded");
        if (table.paymentStatus == PaymentStatus::Paid) {
            AppSnackbar::instance().warning(QStringLiteral("This order has already been paid."));
            co_return Outcome::Refused;
        }
        if (!m_services.cart)
            throw std::runtime_error("the cart is not available");
        bool numeric = false;
        const qint64 orderId = table.orderId.trimmed().toLongLong(&numeric);
        if (!numeric)
            throw std::runtime_error("bound order id is not a whole number");
        clearOrderIds();
        auto syncing = KitchenOps::syncBoundOrderItems(*this, orderId, true);
        const bool synced = co_await std::move(syncing);
        if (!self)
            co_return Outcome::Failed;
        // Stops before the payment, which would otherwise be recorded on an order lacking some of
        // the cart's lines.
        if (!synced)
            throw std::runtime_error("Failed to sync items");
        const QString prefix = markPaidPrefix(method);
        // For "online" the prefix passed is "UPI_", for "card" it is "CARD_".
        const QString transactionNo = newTransactionNumber(prefix + QLatin1Char('_'));
        setSelectedPaymentMethod(method);
        // The amount collected, not the lines less the discount.
        const QString amount = OrderPayloadBuilder::totalText(computeFinalTotal());
        // A split needs at least two confirmed lines; with none or one the list stays empty and
        // the payment goes by the single method.
        const QJsonArray payments = m_confirmedSplitLines.size() >= 2
            ? SplitPayment::paymentsJson(m_confirmedSplitLines, transactionNo)
            : QJsonArray();
        auto recording = recordExistingOrderPayment(amount, orderId, prefix, transactionNo, payments);
        const QVariantMap result = co_await std::move(recording);
        if (!self)
            co_return Outcome::Failed;
        // A refusal comes back as a result and not as an exception, so it is turned into one here
        // to share the handler below; an empty message gets a general text.
        if (!result.value(QStringLiteral("success")).toBool()) {
            const QString message = result.value(QStringLiteral("message")).toString();
            throw std::runtime_error(
                (message.isEmpty() ? QStringLiteral("Failed to update payment") : message).toStdString());
        }
        const bool split = m_confirmedSplitLines.size() >= 2;
        auto finishing = KitchenOps::finishOnBoundOrder(*this, table, orderId);
        // False means the controller is gone, so none of its members may be read after this.
        if (!co_await std::move(finishing))
            co_return Outcome::Failed;
        // Queued, it is not paid yet: the cashier is told so.
        if (MoneyAct::outcomeOf(result) == MoneyOutcome::Queued)
            AppSnackbar::instance().warning(result.value(QStringLiteral("message")).toString());
        // For a split the lines decide, not the method: a part paid in cash opens the drawer even
        // when the method passed in is not "cash".
        if (split ? SplitPayment::hasCash(m_confirmedSplitLines) : method == QLatin1String("cash"))
            scheduleCashDrawerOpen(MarkPaidDrawerDelayMs);
        co_return Outcome::Placed;
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        warn(QStringLiteral("Error marking the order paid: ") + error);
        // The log line above needs no controller, but the cashier's message is shown only while it
        // still exists.
        if (self)
            AppSnackbar::instance().error(friendlyApiError(error));
    }
    co_return Outcome::Failed;
}
