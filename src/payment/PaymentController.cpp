/*
 * Takes the cart through checkout and keeps what later prints need of the last order. The payload
 * is built, saved locally with its number stamped in, and given a token; then the receipt snapshot
 * is taken, the cart cleared and a push requested. That order matters, because the snapshot reads
 * the serial, the token and the cart lines that the earlier steps leave behind. Printing of the
 * last order tries that snapshot, then the local store, then the back office. Methods that use
 * members again after a wait hold a QPointer and test it first.
 */
#include "PaymentController.h"
#include "PaymentLog.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "BoundedWait.h"
#include "CheckoutCart.h"
#include "CheckoutContext.h"
#include "CheckoutKeyStore.h"
#include "ClientOrderKey.h"
#include "Clock.h"
#include "LocalOrderStore.h"
#include "OfflineOrder.h"
#include "OfflineSaveQueue.h"
#include "OfflineTokens.h"
#include "OrderSyncPump.h"
#include "ReceiptRules.h"
#include "ReceiptSnapshot.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QJsonDocument>

#include <exception>

namespace {
using PaymentLog::KeyField;
using PaymentLog::log;
using PaymentLog::warn;

// The one context checkout reads when none was given: every neighbour absent.
const CheckoutContext& absentNeighbours()
{
    // Built on first use and kept until the program ends, so the pointer the constructor stores to
    // it stays valid.
    static const CheckoutContext none;
    return none;
}
}

PaymentController::PaymentController(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // From here the controller deletes the store. A null pointer leaves m_ownedStore empty, which
    // later code reads as having no local store.
    m_ownedStore.reset(m_services.localOrders);
    if (!m_services.context)
        m_services.context = &absentNeighbours();
    // Without preferences no key is kept between attempts; saveNewOrder() then makes one for a
    // payload that carries none.
    if (m_services.preferences)
        m_checkoutKeys = std::make_unique<CheckoutKeyStore>(*m_services.preferences);
    m_saveQueue = new OfflineSaveQueue(m_ownedStore.get(), this);
    m_queuedChoice = new QueuedChoice(m_services.store, {}, this);
    m_tokens = new OfflineTokens(m_ownedStore.get(), this);
    m_pump = new OrderSyncPump(this);
    OrderSyncPump::Hooks hooks;
    hooks.syncOfflineOrders = m_services.syncOfflineOrders;
    hooks.syncItemStocks = m_services.syncItemStocks;
    hooks.isOffline = m_services.isOffline;
    // Availability is tested once, here. Without a usable store the hook stays empty, and the pump
    // takes that as no order left to push.
    if (m_ownedStore && m_ownedStore->available())
        hooks.hasNeverAttemptedOrders
            = [store = m_ownedStore.get()] { return store->hasNeverAttemptedOrders(); };
    m_pump->setHooks(std::move(hooks));
    // The checkout key ends with its cart whoever empties it, not just when checkoutNewOrder()
    // does.
    if (m_services.cart)
        connect(m_services.cart, &CheckoutCart::cleared, this, &PaymentController::onCartCleared);
}

// Defined here because the unique_ptr members need the complete LocalOrderStore and
// CheckoutKeyStore types to delete them; the header only declares those.
PaymentController::~PaymentController() = default;

// ------------------------------------------------------------------ state

QVariantList PaymentController::orderIdList() const
{
    QVariantList ids;
    for (const qint64 id : m_placedOrderIds)
        ids << id;
    return ids;
}

QVariantMap PaymentController::receiptSnapshotMap() const
{
    return m_receiptSnapshot ? m_receiptSnapshot->toVariantMap() : QVariantMap();
}

void PaymentController::setSelectedPaymentMethod(const QString& method)
{
    m_selectedPaymentMethod = method;
    emit orderChanged();
}

void PaymentController::setSuppressSuccessNavigation(bool on)
{
    m_suppressSuccessNavigation = on;
    emit flagsChanged();
}

void PaymentController::setPrintingHandledByCaller(bool on)
{
    m_printingHandledByCaller = on;
    emit flagsChanged();
}

void PaymentController::setOrderSerialNo(const QString& serialNo)
{
    m_orderSerialNo = serialNo;
    emit orderChanged();
}

void PaymentController::addOrderId(qint64 id)
{
    // A repeated id changes nothing and sends no signal. The list keeps its order, which matters
    // because the print methods use the first id.
    if (m_placedOrderIds.contains(id))
        return;
    m_placedOrderIds.append(id);
    emit orderChanged();
}

void PaymentController::clearOrderIds()
{
    m_placedOrderIds.clear();
    emit orderChanged();
}

// Leaves the receipt snapshot, the unfired item ids and the last token alone;
// resetSessionOrderState() drops those but keeps the serial, method and total.
void PaymentController::reset()
{
    m_placedOrderIds.clear();
    m_selectedPaymentMethod.clear();
    m_finalTotal = 0;
    m_orderSerialNo.clear();
    emit orderChanged();
}

void PaymentController::resetSessionOrderState()
{
    m_placedOrderIds.clear();
    m_receiptSnapshot.reset();
    m_unfiredItemIds.clear();
    m_tokens->clearLastGenerated();
    emit orderChanged();
}

// ---------------------------------------------------------------- payload

CheckoutPayload PaymentController::createOrderPayload(const OrderPayloadRequest& request) const
{
    // Thrown before anything is saved. The context needs no such test, since the constructor
    // replaces a null one.
    if (!m_services.cart)
        throw std::runtime_error("the cart is not available");
    return OrderPayloadBuilder(*m_services.cart, *m_services.context)
        .build(request, m_confirmedSplitLines);
}

double PaymentController::computeFinalTotal() const
{
    // Reads the live cart, so it has to run before the cart is cleared; without a cart the total
    // is 0.
    return m_services.cart ? m_services.cart->figures().collectedTotal : 0;
}

QString PaymentController::localOrderType() const
{
    return m_services.context->selectedService() == QLatin1String("DINEIN")
        ? QStringLiteral("dine_in")
        : QStringLiteral("takeaway");
}

// ------------------------------------------------------ save, token, pump

QCoro::Task<BoxResult<OfflineOrder>> PaymentController::saveOfflineOrderQueued(QString payloadJson,
    QString orderType, double total, std::optional<QString> discountType,
    std::optional<double> discountValue)
{
    // The empty extras ask for no stamp, token or further writes, so the payload text goes to the
    // queue as the caller made it.
    OfflineSaveQueue::Request request { std::move(payloadJson), std::move(orderType), total,
        std::move(discountType), discountValue, {} };
    auto saving = m_saveQueue->save(std::move(request));
    BoxResult<OfflineOrder> saved = co_await std::move(saving);
    co_return saved;
}

QCoro::Task<BoxResult<OfflineOrder>> PaymentController::saveCartOrder(
    const CheckoutPayload& payload, bool withToken,
    std::function<BoxResult<QList<BoxWrite>>(OfflineOrder&)> more)
{
    // The cart must exist here. In checkoutNewOrder() this holds because createOrderPayload() has
    // already thrown without one.
    const CartFigures figures = m_services.cart->figures();
    // The type and value are passed on only when they took something off: a discount value of 10
    // with a discount amount of 0 stores neither.
    const bool discounted = figures.discountAmount > 0;
    // The stored total is parsed from the payload itself, so the order's record and its payload
    // text start from the same figure.
    auto saving = saveNewOrder(payload, localOrderType(),
        OrderPayloadBuilder::parseTotalAmount(payload.value(QStringLiteral("total"))),
        discounted ? std::optional<QString>(figures.discountType) : std::nullopt,
        discounted ? std::optional<double>(figures.discountValue) : std::nullopt, withToken,
        std::move(more));
    BoxResult<OfflineOrder> saved = co_await std::move(saving);
    co_return saved;
}

QCoro::Task<BoxResult<OfflineOrder>> PaymentController::saveNewOrder(CheckoutPayload payload,
    QString orderType, double total, std::optional<QString> discountType,
    std::optional<double> discountValue, bool withToken,
    std::function<BoxResult<QList<BoxWrite>>(OfflineOrder&)> more)
{
    // The payload is written once: its key and then its number go after its
    // last member, where inserting them and writing it again puts them.
    const QByteArray written = payload.toJson();
    const QJsonValue held = payload.value(KeyField);
    QString key = held.isString() ? held.toString() : QString();
    // Three cases: a filled text key is used as it is; a missing one is made here; a field that is
    // present but blank or not text leaves key empty, and the stamp then goes through
    // stampedPayload().
    const bool keyAppended = key.isEmpty() && !payload.contains(KeyField);
    if (keyAppended)
        key = newClientOrderKey();
    const QString text = keyAppended
        ? QString::fromUtf8(CheckoutPayload::withMembersAppended(written, { { KeyField, key } }))
        : QString::fromUtf8(written);
    OfflineSaveQueue::Request request { text, std::move(orderType), total, std::move(discountType),
        discountValue, {}, key };
    // The queue calls this once it knows the order number. It captures copies and the shared
    // m_lastStamped instead of the controller, so it does not depend on the controller still being
    // there.
    request.extras.stamp = [payload, written, text, key, keyAppended, last = m_lastStamped](
                               const QString& number, const QString& stored) {
        static const QString numberField = QStringLiteral("local_order_number");
        QString stamped;
        // Appending is right only when the stored text is the one made above. Other stored text
        // may hold another key, which must win, and a payload that already has a number would get
        // the member twice; both go to stampedPayload().
        if (!key.isEmpty() && stored == text && !payload.contains(numberField)) {
            // A key made here is appended again after the number, starting from the text without
            // it. A payload ending in "total" then ends in total, number, key, the order
            // stampedPayload() also gives.
            stamped = QString::fromUtf8(keyAppended
                    ? CheckoutPayload::withMembersAppended(
                        written, { { numberField, number }, { KeyField, key } })
                    : CheckoutPayload::withMembersAppended(written, { { numberField, number } }));
        } else {
            stamped = stampedPayload(number, stored, payload);
        }
        *last = { number, stamped, payload };
        return stamped;
    };
    // A token is asked for by branch and terminal; a terminal with no index set counts as terminal
    // 1.
    if (withToken)
        request.extras.token = std::pair<qint64, int>(
            StoreInfoManager::branchId(), StoreInfoManager::terminalIndex().value_or(1));
    request.extras.more = std::move(more);
    auto saving = m_saveQueue->save(std::move(request));
    BoxResult<OfflineOrder> saved = co_await std::move(saving);
    co_return saved;
}

QString PaymentController::stampedPayload(
    const QString& localOrderNumber, const QString& storedPayload, CheckoutPayload payload)
{
    payload.insert(QStringLiteral("local_order_number"), localOrderNumber);
    // The key of the stored text comes first, then the payload's own, then a new one. With K1
    // stored and K2 in the payload the result carries K1, so the order keeps the key it was first
    // saved under.
    const QString storedKey = LocalOrderStore::clientOrderKeyOf(storedPayload);
    if (!storedKey.isEmpty())
        payload.insert(KeyField, storedKey);
    else if (!payload.contains(KeyField))
        payload.insert(KeyField, newClientOrderKey());
    return QString::fromUtf8(payload.toJson());
}

std::shared_ptr<void> PaymentController::startPayment(const QString& what)
{
    if (m_paymentRunning) {
        // The controller guards itself, not only the button.
        qWarning().noquote() << QStringLiteral(
            "[PaymentController] A payment is already running - %1 ignored")
                                    .arg(what);
        // Callers must test the handle: null means the payment may not go on.
        return nullptr;
    }
    // Stays set until the last copy of the handle is gone, so a coroutine that keeps the handle
    // frees the flag on an early return or an exception too.
    m_paymentRunning = true;
    // The handle points at the controller but never deletes it: its end
    // only clears the running flag.
    return std::shared_ptr<void>(this, [self = QPointer<PaymentController>(this)](void*) {
        // A handle may outlast the controller; the pointer is then null and there is no flag left
        // to clear.
        if (self)
            self->m_paymentRunning = false;
    });
}

bool PaymentController::cartHasLines(const QString& warning) const
{
    // An emptied cart would otherwise be stored as a paid order of no lines.
    if (m_services.cart && !m_services.cart->isEmpty())
        return true;
    // A missing cart ends here as well, with the same warning as an empty one.
    AppSnackbar::instance().warning(warning);
    return false;
}

void PaymentController::stampLocalOrderNumber(const OfflineOrder& order, CheckoutPayload payload)
{
    // The order is already stored when this runs, so a failure is only logged and the checkout
    // carries on.
    try {
        if (!m_ownedStore)
            throw std::runtime_error("the local order service is not available");
        // The usual case after saveNewOrder(): number, stored text and source payload all match
        // the last stamp, so the payload is not serialised again. One difference is enough to take
        // the long way.
        const Stamped& last = *m_lastStamped;
        if (last.number == order.localOrderNumber && last.text == order.orderPayload
            && last.payload.keys() == payload.keys() && last.payload.object() == payload.object())
            return;
        const QString stamped = stampedPayload(order.localOrderNumber, order.orderPayload, payload);
        // Stamped by its save already: nothing to write.
        if (stamped == order.orderPayload)
            return;
        // Reached when the stored text still differs from its stamped form; this is a second write
        // of the same order, found by its local number.
        const BoxStatus updated = m_ownedStore->updateOrderPayload(order.localOrderNumber, stamped);
        if (!updated)
            throw std::runtime_error(updated.error.toStdString());
    } catch (const std::exception& e) {
        warn(QStringLiteral("Failed to stamp local_order_number for %1: %2")
                 .arg(order.localOrderNumber, QString::fromUtf8(e.what())));
    }
}

QCoro::Task<QString> PaymentController::ensureOfflineToken(QString localOrderNumber)
{
    auto assigning = m_tokens->ensure(std::move(localOrderNumber));
    QString token = co_await std::move(assigning);
    co_return token;
}

void PaymentController::rememberToken(const QString& orderNumber, const QString& token)
{
    m_tokens->remember(orderNumber, token);
}

void PaymentController::syncTokenFromOrderData(const QJsonObject& orderData)
{
    m_tokens->syncFromOrderData(orderData);
}

QString PaymentController::rememberedToken(const QString& orderNumber) const
{
    return m_tokens->remembered(orderNumber);
}

QString PaymentController::lastGeneratedToken() const
{
    return m_tokens->lastGenerated();
}

void PaymentController::requestOrderSync(bool refreshStock)
{
    m_pump->request(refreshStock);
}

// --------------------------------------------------------------- checkout

QCoro::Task<bool> PaymentController::checkoutNewOrder(
    OrderPayloadRequest request, QString methodText)
{
    // The controller can be destroyed while the save or the token is awaited. After each wait self
    // is tested before a member is used, and false is returned if it is gone.
    QPointer<PaymentController> self(this);
    // Throws without a cart, before a key is made or anything is stored.
    CheckoutPayload payload = createOrderPayload(request);
    // The key belongs to the cart on screen: made before the save, kept
    // until the cart is cleared, so a retry finds the order it saved.
    if (m_checkoutKeys)
        payload.insert(KeyField, m_checkoutKeys->keyForCheckout());
    auto saving = saveCartOrder(payload);
    const BoxResult<OfflineOrder> saved = co_await std::move(saving);
    if (!self)
        co_return false;
    // A failed save leaves this method as an exception with the store's error. The cart has not
    // been cleared yet, so the cashier can try again with the same lines and key.
    if (!saved)
        throw std::runtime_error(saved.error.toStdString());
    emit checkoutStep(QStringLiteral("after-save"));
    stampLocalOrderNumber(*saved, payload);
    emit checkoutStep(QStringLiteral("after-stamp"));
    // Must come before the snapshot, which takes its serial from here and looks up its token by
    // it.
    setOrderSerialNo(saved->localOrderNumber);
    auto tokening = ensureOfflineToken(saved->localOrderNumber);
    // The returned text is not needed: the snapshot asks m_tokens for it by serial. The wait is
    // needed, so that the token is settled by then.
    co_await std::move(tokening);
    if (!self)
        co_return false;
    emit checkoutStep(QStringLiteral("after-token"));
    setSelectedPaymentMethod(methodText);
    // This and the total below read the cart, so both must stay above clearCart(); afterwards
    // there would be no lines for the receipt or the stock.
    captureReceiptDataFromCartInternal();
    m_finalTotal = computeFinalTotal();
    m_services.cart->clearCart();
    emit checkoutStep(QStringLiteral("after-cart-clear"));
    // Only starts the push and the stock refresh; checkout does not wait for either, so a slow
    // network cannot hold it up.
    requestOrderSync(true);
    // The total above was set directly, without a signal of its own; this one tells the screens
    // about it.
    emit orderChanged();
    co_return true;
}

void PaymentController::onCartCleared()
{
    // The next cart then gets a key of its own and is not matched to the order just finished.
    if (m_checkoutKeys)
        m_checkoutKeys->clear();
}

void PaymentController::recoverInterruptedCheckout()
{
    if (!m_checkoutKeys)
        return;
    const QString key = m_checkoutKeys->storedKey();
    if (key.isEmpty())
        return;
    // A key without cart lines has nothing left to charge twice, so it is dropped and the next
    // sale starts fresh.
    if (!m_services.cart || m_services.cart->isEmpty()) {
        m_checkoutKeys->clear();
        return;
    }
    // Without the store there is no telling whether the order was saved, so cart and key both stay
    // as they are.
    if (!m_ownedStore || !m_ownedStore->available())
        return;
    // Three outcomes: the lookup failed, no order has this key, or the order is there. Only the
    // last clears the cart; in the other two the key stays, so a repeated checkout still uses it.
    const auto stored = m_ownedStore->findByClientOrderKey(key);
    if (!stored) {
        warn(QStringLiteral("Could not look for the order of the restored cart: ") + stored.error);
        return;
    }
    if (!stored->has_value())
        return;
    log(QStringLiteral("Restored cart was already saved as order %1 before a restart - clearing it")
            .arg((*stored)->localOrderNumber));
    // Cart first, then key. With the key gone first, a stop in between would leave a full cart
    // that can no longer be matched to its stored order.
    m_services.cart->clearCart();
    m_checkoutKeys->clear();
}

// ------------------------------------------------------- snapshot & print

void PaymentController::deductCartItemsFromLocalStock()
{
    // The hook is set only where stock is checked. The cart is not tested below, so the caller has
    // to make sure there is one.
    if (!m_services.deductItemStock)
        return;
    for (const CheckoutCartLine& line : m_services.cart->lines()) {
        bool ok = false;
        const qint64 id = line.id.trimmed().toLongLong(&ok);
        // Cart ids are text, and only whole numbers from 1 up name a stock item: " 42 " lowers
        // item 42, while "abc" and "0" are passed over. Returned lines are left out because they
        // take nothing from the stock.
        if (!line.isReturn && ok && id >= 1)
            m_services.deductItemStock(id, line.quantity);
    }
}

void PaymentController::captureReceiptDataFromCartInternal()
{
    try {
        if (!m_services.cart)
            throw std::runtime_error("the cart is not available");
        // Lowers the cached stock on each call, with no record of an earlier one, so a capture
        // belongs to one order. takeReceiptSnapshot() alone leaves the stock untouched.
        deductCartItemsFromLocalStock();
        m_unfiredItemIds = ReceiptSnapshot::unfiredItemIds(m_services.cart->lines());
        takeReceiptSnapshot();
    } catch (const std::exception& e) {
        // Drops the previous order's snapshot too, so that it cannot be printed as this order's
        // receipt.
        m_receiptSnapshot.reset();
        warn(QStringLiteral("Failed to capture receipt data from cart: ")
            + QString::fromUtf8(e.what()));
    }
    emit orderChanged();
}

void PaymentController::takeReceiptSnapshot()
{
    // Tested here as well as in the capture above, because this method is public and can be called
    // without it.
    if (!m_services.cart)
        throw std::runtime_error("the cart is not available");
    const CheckoutContext& context = *m_services.context;
    ReceiptSnapshot::Input in;
    in.orderSerialNo = m_orderSerialNo;
    // Looked up by the serial set just before; a caller must have set the order's serial first to
    // get that order's token.
    in.token = m_tokens->tokenFor(m_orderSerialNo);
    in.paymentMethod = m_selectedPaymentMethod;
    in.confirmedSplit = m_confirmedSplitLines;
    in.customer = context.customer();
    in.cashierName = context.cashierName();
    in.service = context.selectedService();
    in.tableValue = context.tableBinding().tableValue;
    in.deliveryAddress = context.deliveryAddress();
    in.figures = m_services.cart->figures();
    in.lines = m_services.cart->lines();
    in.moment = Clock::instance().now();
    m_receiptSnapshot = ReceiptSnapshot::fromCart(in);
}

std::optional<QJsonObject> PaymentController::captureReceiptDataFromCart()
{
    captureReceiptDataFromCartInternal();
    // Empty when the capture failed; the reason is then only in the log.
    return m_receiptSnapshot;
}

QCoro::Task<std::optional<QJsonObject>> PaymentController::resolveOrderDataForPrint()
{
    // Read before any wait: a caller that prints and then clears the
    // controller still prints the last order.
    const QString serial = m_orderSerialNo;
    const std::optional<QJsonObject> snapshot = m_receiptSnapshot;
    const std::optional<qint64> serverId = m_placedOrderIds.isEmpty()
        ? std::nullopt
        : std::optional<qint64>(m_placedOrderIds.first());
    QPointer<PaymentController> self(this);

    // The snapshot is preferred because it needs no lookup of the order. It is used when its
    // serial equals the current one or when either is blank: a snapshot of "A-11" is passed over
    // while the serial is "A-12".
    if (snapshot && !snapshot->isEmpty()) {
        const QString snapshotSerial
            = snapshot->value(QStringLiteral("order_serial_no")).toVariant().toString();
        if (serial.isEmpty() || snapshotSerial.isEmpty() || snapshotSerial == serial) {
            QJsonObject data = *snapshot;
            // Readers of print data find the lines under "order_items". A snapshot that has them
            // only as "items" gets a copy, and one with neither gets an empty list.
            if (!data.contains(QStringLiteral("order_items")))
                data.insert(QStringLiteral("order_items"),
                    data.value(QStringLiteral("items")).isArray()
                        ? data.value(QStringLiteral("items"))
                        : QJsonArray());
            // Passed by reference and changed in place. That holds across the wait because data
            // lives in this coroutine until it returns.
            auto earning = addEarnedLoyaltyFromServer(data);
            co_await std::move(earning);
            co_return data;
        }
        log(QStringLiteral("Ignoring receipt snapshot for a different order (%1 != %2)")
                .arg(snapshotSerial, serial));
    }
    // Works from the copies read at the top, not from members that may have been cleared or reused
    // meanwhile.
    auto reading = localOrderDataForPrint(serial, serverId);
    std::optional<QJsonObject> local = co_await std::move(reading);
    if (!self)
        co_return std::nullopt;
    if (local) {
        auto earning = addEarnedLoyaltyFromServer(*local);
        co_await std::move(earning);
        co_return local;
    }
    // The last resort, open only to an order with a server id; an order known just by its local
    // serial ends with nothing to print.
    if (serverId && m_services.api) {
        auto fetching = m_services.api->getOrderDetails(*serverId);
        const ApiOutcome<QJsonObject> details = co_await std::move(fetching);
        if (details)
            co_return *details;
        warn(QStringLiteral("No local copy of the order and the live fetch failed: ")
            + details.message);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QJsonObject>> PaymentController::localOrderDataForPrint(
    QString serial, std::optional<qint64> serverOrderId)
{
    if (!m_ownedStore || !m_ownedStore->available())
        co_return std::nullopt;
    try {
        std::optional<OfflineOrder> order;
        // The serial is tried first; the server id is used only when the serial is blank or finds
        // no order. A failed read is not the same as no order: it throws and skips the second
        // lookup.
        if (!serial.isEmpty()) {
            const auto found = m_ownedStore->getOfflineOrder(serial);
            if (!found)
                throw std::runtime_error(found.error.toStdString());
            order = *found;
        }
        if (!order && serverOrderId) {
            const auto found = m_ownedStore->getOfflineOrderByServerId(*serverOrderId);
            if (!found)
                throw std::runtime_error(found.error.toStdString());
            order = *found;
        }
        if (!order)
            co_return std::nullopt;
        // Awaited inside the try, so an unreadable stored payload ends in the log line below and
        // an empty result instead of reaching the caller.
        auto reading = printDataOfStored(*order);
        QJsonObject data = co_await std::move(reading);
        co_return data;
    } catch (const std::exception& e) {
        warn(QStringLiteral("Could not read the locally saved order for print: ")
            + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<QJsonObject> PaymentController::printDataOfStored(OfflineOrder order)
{
    auto tokening = ensureOfflineToken(order.localOrderNumber);
    const QString token = co_await std::move(tokening);
    std::optional<QJsonObject> data = ReceiptSnapshot::fromOfflineOrder(order, token);
    // Both callers in the print path catch this and go on without the local copy.
    if (!data)
        throw std::runtime_error("the stored payload is not a JSON object");
    co_return *data;
}

QCoro::Task<std::optional<QJsonObject>> PaymentController::getOrderDataForPrint(qint64 orderId)
{
    QPointer<PaymentController> self(this);
    // The back office comes first here, unlike in resolveOrderDataForPrint(), and the local copy
    // serves only when the fetch fails or there is no service.
    if (m_services.api) {
        auto fetching = m_services.api->getOrderDetails(orderId);
        const ApiOutcome<QJsonObject> details = co_await std::move(fetching);
        if (details)
            co_return *details;
        warn(QStringLiteral("Live order-details fetch failed for print, trying local fallback: ")
            + details.message);
    }
    // self is tested before m_ownedStore, since the controller may have gone during the fetch.
    if (!self || !m_ownedStore || !m_ownedStore->available())
        co_return std::nullopt;
    try {
        const auto found = m_ownedStore->getOfflineOrderByServerId(orderId);
        if (!found)
            throw std::runtime_error(found.error.toStdString());
        // Not having the order locally is an ordinary result and is not logged, unlike a failed
        // read.
        if (!found->has_value())
            co_return std::nullopt;
        auto reading = printDataOfStored(**found);
        QJsonObject data = co_await std::move(reading);
        co_return data;
    } catch (const std::exception& e) {
        warn(QStringLiteral("Local order fallback for print also failed: ")
            + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<void> PaymentController::addEarnedLoyaltyFromServer(QJsonObject& printData)
{
    // Nothing is fetched when the data needs no points, no order id is known or there is no
    // service. In those cases, and on the failures below, printData stays unchanged and the bill
    // prints without the points.
    if (!ReceiptRules::needsServerPoints(printData) || m_placedOrderIds.isEmpty()
        || !m_services.api)
        co_return;
    auto fetching = m_services.api->getOrderDetails(m_placedOrderIds.first());
    // Limits the wait to 3000 ms, so a back office that does not answer delays the bill by about
    // three seconds at most.
    auto bounded = boundedWait(std::move(fetching), EarnedLoyaltyLimitMs, this);
    const std::optional<ApiOutcome<QJsonObject>> details = co_await std::move(bounded);
    // Two layers: an empty optional means the time ran out, while a filled one can still hold a
    // failed answer, which is tested next.
    if (!details) {
        // The three seconds in this text are written out by hand and have to follow
        // EarnedLoyaltyLimitMs if that changes.
        warn(QStringLiteral("Could not read the earned loyalty points for the bill: "
                            "TimeoutException after 0:00:03.000000"));
        co_return;
    }
    if (!*details) {
        warn(QStringLiteral("Could not read the earned loyalty points for the bill: ")
            + details->message);
        co_return;
    }
    // Writes into the caller's object, which therefore has to live until this task is done.
    ReceiptRules::applyEarnedPoints(printData, **details);
}
