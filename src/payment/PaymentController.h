#pragma once

#include "BoxStore.h"
#include "OfflineOrder.h"
#include "CheckoutPayload.h"
#include "KitchenServices.h"
#include "MoneyAct.h"
#include "OrderPayloadBuilder.h"
#include "QueuedChoice.h"
#include "SplitPayment.h"

#include <QCborMap>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class ApiService;
class CheckoutCart;
class CheckoutContext;
class CheckoutKeyStore;
class DatabaseService;
class LocalOrderStore;
class OfflineSaveQueue;
class OfflineTokens;
class OrderSyncPump;
class Preferences;
struct TableBinding;
struct Product;

// The one checkout controller: turns the cart into the order payload,
// saves a new order locally first (one save at a time, with the order's
// idempotency key), gives it its token, keeps the receipt snapshot of the
// paid cart, clears the cart and pushes the order through the sync engine
// at once. It keeps what the screens read of the last order.
class PaymentController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString orderSerialNo READ orderSerialNo NOTIFY orderChanged)
    Q_PROPERTY(QVariantList orderIds READ orderIdList NOTIFY orderChanged)
    Q_PROPERTY(QString selectedPaymentMethod READ selectedPaymentMethod NOTIFY orderChanged)
    Q_PROPERTY(double finalTotal READ finalTotal NOTIFY orderChanged)
    Q_PROPERTY(QVariantMap receiptSnapshot READ receiptSnapshotMap NOTIFY orderChanged)
    Q_PROPERTY(bool suppressSuccessNavigation MEMBER m_suppressSuccessNavigation NOTIFY flagsChanged)
    Q_PROPERTY(bool printingHandledByCaller MEMBER m_printingHandledByCaller NOTIFY flagsChanged)
    // Asks before another method while the bound order's payment is queued.
    Q_PROPERTY(QObject* queuedChoice READ queuedChoice CONSTANT)
public:
    // What the controller works with; each may be missing (online-only mode,
    // a subsystem not built), as its operations say.
    struct Services {
        CheckoutCart* cart = nullptr;
        const CheckoutContext* context = nullptr;
        LocalOrderStore* localOrders = nullptr; // owned when given
        Preferences* preferences = nullptr;
        ApiService* api = nullptr;
        // The sync engine's prompt push and stock pull, and reachability.
        std::function<QCoro::Task<void>()> syncOfflineOrders;
        std::function<void()> syncItemStocks;
        std::function<bool()> isOffline;
        // Lowers the cached stock of an item; set only where the stock check
        // is on (the POS setting "inventory_stock_check_enabled").
        std::function<void(qint64 itemId, double quantity)> deductItemStock;
        // The cash-drawer kick (CashDrawerManager.openCashDrawer).
        std::function<QCoro::Task<bool>()> openCashDrawer;
        // Queues a payment for the sync engine (DatabaseService's pending
        // payment queue); the record's keys in the order they are stored.
        std::function<bool(const QCborMap& update)> queuePaymentUpdate;
        // The local store whose queue holds those updates; missing: no
        // waiting payment is looked up or dropped.
        std::function<DatabaseService*()> store;
        // Prints an order's bill (PrinterProvider.printOrderReceipt).
        std::function<QCoro::Task<void>(QJsonObject order)> printOrderReceipt;
        // The offers' checkout validation; missing: nothing to validate.
        std::function<QCoro::Task<bool>()> validateCheckout;
        // What checkout resets next to itself after an order, beyond the
        // table binding writes of the kitchen services; each may be missing
        // (its subsystem not built), which is logged and skipped.
        struct Neighbours {
            std::function<void()> resetOrderType; // back to dine-in
            std::function<void()> clearPhoneField;
            std::function<void()> clearOffers;
            std::function<void()> resetCustomer; // the walk-in customer
            std::function<void()> refreshOrders;
            // Marks a dining table free in the local tables.
            std::function<bool(qint64 tableId)> markTableFree;
            // The navigation stack replaced by the menu.
            std::function<void()> openMenu;
        } neighbours;
    };

    explicit PaymentController(Services services, QObject* parent = nullptr);
    ~PaymentController() override;

    // ---- state of the last order ----
    QString orderSerialNo() const { return m_orderSerialNo; }
    QList<qint64> orderIds() const { return m_placedOrderIds; }
    QVariantList orderIdList() const;
    QString selectedPaymentMethod() const { return m_selectedPaymentMethod; }
    void setSelectedPaymentMethod(const QString& method);
    double finalTotal() const { return m_finalTotal; }
    std::optional<QJsonObject> receiptSnapshot() const { return m_receiptSnapshot; }
    QVariantMap receiptSnapshotMap() const;
    QSet<QString> unfiredItemIds() const { return m_unfiredItemIds; }
    QList<SplitPaymentLine> confirmedSplitLines() const { return m_confirmedSplitLines; }
    void setConfirmedSplitLines(const QList<SplitPaymentLine>& lines) { m_confirmedSplitLines = lines; }
    bool suppressSuccessNavigation() const { return m_suppressSuccessNavigation; }
    bool printingHandledByCaller() const { return m_printingHandledByCaller; }
    void setSuppressSuccessNavigation(bool on);
    void setPrintingHandledByCaller(bool on);

    QueuedChoice* queuedChoice() const { return m_queuedChoice; }
    Q_INVOKABLE void setOrderSerialNo(const QString& serialNo);
    Q_INVOKABLE void addOrderId(qint64 id);
    Q_INVOKABLE void clearOrderIds();
    Q_INVOKABLE void reset();
    Q_INVOKABLE void resetSessionOrderState();

    // ---- the order payload ----
    CheckoutPayload createOrderPayload(const OrderPayloadRequest& request) const;
    CheckoutPayload buildBaseOrderPayload() const { return createOrderPayload({}); }
    double computeFinalTotal() const;

    // ---- local save, tokens, sync pump ----
    // Saves the payload through the serialised local save; fails with the
    // store's error or after 30 s.
    QCoro::Task<BoxResult<OfflineOrder>> saveOfflineOrderQueued(QString payloadJson,
        QString orderType, double total, std::optional<QString> discountType = std::nullopt,
        std::optional<double> discountValue = std::nullopt);
    // The same save of a new order, stamped and with its token drawn in the
    // order's one write (more: further changes of the order and writes of
    // its file, in that write too).
    QCoro::Task<BoxResult<OfflineOrder>> saveNewOrder(CheckoutPayload payload, QString orderType,
        double total, std::optional<QString> discountType = std::nullopt,
        std::optional<double> discountValue = std::nullopt, bool withToken = true,
        std::function<BoxResult<QList<BoxWrite>>(OfflineOrder&)> more = {});
    // Writes "local_order_number" and the stored "client_order_key" into the
    // stored payload (nothing when its save stamped it); a failure is logged
    // and leaves the first payload.
    void stampLocalOrderNumber(const OfflineOrder& order, CheckoutPayload payload);
    QCoro::Task<QString> ensureOfflineToken(QString localOrderNumber);
    void rememberToken(const QString& orderNumber, const QString& token);
    void syncTokenFromOrderData(const QJsonObject& orderData);
    QString rememberedToken(const QString& orderNumber) const;
    QString lastGeneratedToken() const;
    void requestOrderSync(bool refreshStock = false);
    OrderSyncPump* syncPump() const { return m_pump; }
    OfflineTokens* tokens() const { return m_tokens; }

    // A new order paid now: the payload saved locally under the checkout's
    // key, stamped, numbered and tokened, then the snapshot, the collected
    // total, the cleared cart and the prompt push. True when the order is
    // stored; false (the cart untouched) when the save failed.
    QCoro::Task<bool> checkoutNewOrder(OrderPayloadRequest request, QString methodText);

    // After the cart's restore at a login: a cart restored while its
    // checkout's order is already stored is cleared, so it cannot be
    // charged twice.
    void recoverInterruptedCheckout();

    // ---- receipt snapshot and print data ----
    void captureReceiptDataFromCartInternal();
    // The order in the cart as its receipt and KOT read it, kept for print;
    // throws when the cart is not there.
    void takeReceiptSnapshot();
    void snapshotFiredOrder();
    std::optional<QJsonObject> captureReceiptDataFromCart();
    QCoro::Task<std::optional<QJsonObject>> resolveOrderDataForPrint();
    QCoro::Task<std::optional<QJsonObject>> localOrderDataForPrint(
        QString serial, std::optional<qint64> serverOrderId);
    QCoro::Task<std::optional<QJsonObject>> getOrderDataForPrint(qint64 orderId);
    QCoro::Task<void> addEarnedLoyaltyFromServer(QJsonObject& printData);

    static constexpr qint64 EarnedLoyaltyLimitMs = 3000;
    static constexpr qint64 CashDrawerDelayMs = 500;
    // Pay and due bill on a cart with no line.
    static inline const QString EmptyCartPaymentWarning
        = QStringLiteral("Please add items to cart before payment");

    // ---- cash and card ----
    // What one payment operation did: this payment's own result, so a
    // caller never takes the last order's serial for it.
    enum class Outcome { Placed, Refused, Failed };
    Q_ENUM(Outcome)
    QCoro::Task<Outcome> handleCashPayment();
    QCoro::Task<Outcome> handleCardPayment();
    // False when no split is set; true when it was paid or found stale.
    QCoro::Task<bool> payConfirmedSplitIfAny();
    QList<SplitPaymentLine> splitLines() const { return m_splitLines; }
    void setSplitLines(const QList<SplitPaymentLine>& lines) { m_splitLines = lines; }
    void scheduleCashDrawerOpen(qint64 delayMs = CashDrawerDelayMs);
    // The text staff see for a failure: the back office's first useful
    // message, else "Something went wrong. Please try again.".
    static QString friendlyApiError(const QString& error);
    bool paymentRunning() const { return m_paymentRunning; }
    // Automatic printing is off: the cart panel or the success screen prints.
    QCoro::Task<void> printOrderReceipt(QJsonObject orderData);
    bool isDineInOrder() const;
    // A paid dine-in order is delivered and its table freed; never fails.
    QCoro::Task<void> closeDineInOrderIfApplicable(qint64 orderId);
    QCoro::Task<void> freeDineInTableLocallyIfApplicable();

    // ---- held orders ----
    static constexpr qint64 HoldPlaceLimitMs = 5000;
    static constexpr qint64 HoldClearDelayMs = 3000;
    // Holds the cart as a draft (status 34): placed online within 5 s, else
    // saved locally under the same key; a bound order is updated in place.
    QCoro::Task<Outcome> handlePayLater(bool keepCartOpen = false);
    QCoro::Task<Outcome> handlePayLater2();
    // ---- quick bill ----
    // One product sold at once, outside the cart: a paid cash takeaway order
    // saved locally, printed and pushed. False on any failure, and while a
    // quick bill of the same product runs.
    QCoro::Task<bool> quickBillItem(Product product);

    // ---- KOT firing, due bills, mark as paid, online payment ----
    void setKitchenServices(KitchenServices services) { m_kitchen = std::move(services); }
    const KitchenServices& kitchenServices() const { return m_kitchen; }
    // F5: sends only what the kitchen has not seen, one numbered KOT per
    // kitchen, after making sure the order exists online or locally. True
    // when an order was fired, whatever the printers did. One firing at a
    // time: a press while one runs (a firing resumed after a restart) waits
    // for it, then sends what it left.
    QCoro::Task<bool> handleFireKOT();
    // The cart panel's dine-in KOT: the order carries the new lines (the
    // panel prints). False only when a needed local save cannot be made.
    QCoro::Task<bool> handleDineInProgressiveKOT();
    // The cart as an unpaid order on the customer's account. A new order is
    // placed at the back office, or saved locally while offline. SaveFirst
    // (the KOT button) saves it locally either way and the sync engine posts
    // it: its ticket prints the local number and token at once, and the
    // order waits out a back office that does not answer.
    enum class DueRoute { Place, SaveFirst };
    QCoro::Task<Outcome> handleDueBill(DueRoute route = DueRoute::Place);
    // Records the bound order's payment by "cash", "card", "online" or another method.
    QCoro::Task<Outcome> handleMarkAsPaid(QString method);
    QCoro::Task<Outcome> initiatePayment();
    QCoro::Task<Outcome> handleOnlinePayment();
    // The back office offers UPI QR or payment links (4 s limit).
    QCoro::Task<bool> gatewayCollectionAvailable();
    // Before the gateway collects the bound order: a payment of it queued
    // under another method is kept (sent as it was queued, and the press
    // ends with its outcome) or withdrawn (nothing: the collection goes on);
    // a cancelled question ends the press Refused.
    QCoro::Task<std::optional<Outcome>> settleQueuedBeforeOnline();
    QCoro::Task<std::optional<QJsonObject>> fetchPlacedOrderForCollection();
    // Done when the back office took it, Queued when it waits in the local
    // queue (not paid yet), else how it failed.
    QCoro::Task<MoneyOutcome> markOrderPaidOnlineManually(qint64 orderId, QString amount);
    Q_INVOKABLE void markPlacedOrderPaid();
    static constexpr qint64 GatewayOptionsLimitMs = 4000;
    static constexpr qint64 MarkPaidDrawerDelayMs = 400;
    // After the cart's restore at a login (an empty cart then drops the
    // journal): an offline due cut short is added to its customer once, and
    // a KOT firing cut short sends the rest (same order, same KOT numbers, a
    // KOT that may have printed as a copy).
    QCoro::Task<void> recoverInterruptedKitchenWork();

    // The order state after an order is done: the split, the table
    // binding, the order type, the phone field, the offers, the cart and the
    // customer, the order ids, the snapshot and the token (the serial number
    // stays); then the orders list.
    QCoro::Task<void> clearAllData(bool refreshOrders = true);

    // "dine_in" for the service "DINEIN", else "takeaway".
    QString localOrderType() const;

signals:
    void orderChanged();
    void flagsChanged();
    // A stored step of checkoutNewOrder: "after-save", "after-stamp",
    // "after-token", "after-cart-clear".
    void checkoutStep(const QString& step);
    void kotFiringFinished();

private:
    QCoro::Task<bool> fireKotOnce();
    void deductCartItemsFromLocalStock();
    QCoro::Task<Outcome> pay(bool cash);
    // One number per bound order until its cart is cleared, whatever the method.
    QString boundTransactionNumber(bool cash, qint64 orderId);
    // answered: the cashier's answer to the queued payment's question, when
    // it was asked before; empty asks.
    QCoro::Task<Outcome> payBoundOrder(bool cash, qint64 orderId, QString answered = {});
    // The question of settleQueuedBeforeOnline() inside a running payment.
    QCoro::Task<std::optional<Outcome>> askQueuedBeforeOnline(TableBinding table);
    QCoro::Task<Outcome> payBoundDraft(bool cash, qint64 orderId);
    // The cart's new lines sent to the bound order first; false (and the
    // error shown) when they could not be added.
    QCoro::Task<bool> addNewLinesToBoundOrder(qint64 orderId);
    // Cash without the local order service: placed at the back office.
    QCoro::Task<Outcome> placeDirectly();
    // What a payment records on an order the back office holds.
    struct PaymentRecord {
        QString amount;
        QString method;
        QString transactionNo;
        QJsonArray payments;
    };
    // This payment's amount, method text and split entries.
    PaymentRecord paymentRecord(bool cash, QString transactionNo) const;
    // The payment recorded on the order ids as one act of the ledger; throws
    // the back office's message when refused or unreachable, false when the
    // outcome is unknown (already shown).
    QCoro::Task<bool> recordOnPlacedOrders(PaymentRecord record);
    // The order's data for its token and the (logging) receipt print.
    QCoro::Task<void> fetchOrderDataForPrint(qint64 orderId);
    // The back office made the order although the call failed: its id and
    // serial are taken from the failed answer, the order keeps its key, and
    // the payment (when given) is recorded on it.
    QCoro::Task<Outcome> handleSuccessfulOrder(
        QString error, std::optional<PaymentRecord> payment, bool cash);
    // After a payment: the success text (a warning for a payment left
    // queued) and screen unless the caller handles them, then both flags
    // cleared.
    void finishSuccess(const QString& successText, bool queued = false);
    // The payment recorded on an order the back office holds, or queued
    // (MoneyAct::kQueued) when it could not be reached. A payment of the
    // order for the amount already waiting in the queue is this act: sent
    // again under its number, method and lines, never queued twice; taken
    // online, its queued copy is dropped.
    QCoro::Task<QVariantMap> recordExistingOrderPayment(
        QString amount, qint64 orderId, QString method, QString transactionNo, QJsonArray payments);
    void finishPaidCart();
    // The cart's payload through the serialised save, with its discount,
    // stamped (and with its token drawn) in the same write.
    QCoro::Task<BoxResult<OfflineOrder>> saveCartOrder(const CheckoutPayload& payload, bool withToken = true,
        std::function<BoxResult<QList<BoxWrite>>(OfflineOrder&)> more = {});
    // The payload as stamped on a saved order: its number and the key its
    // stored copy holds (an earlier copy's key loses).
    static QString stampedPayload(const QString& localOrderNumber, const QString& storedPayload,
        CheckoutPayload payload);
    // Marks a payment as running until the returned handle goes; none (and
    // a log line) while another runs.
    std::shared_ptr<void> startPayment(const QString& what);
    // False, with the warning shown, when the cart has no line.
    bool cartHasLines(const QString& warning) const;
    QCoro::Task<Outcome> holdLocally(CheckoutPayload payload, bool keepCartOpen);
    // Print data of a stored order with its token; throws when its payload
    // is not a JSON object.
    QCoro::Task<QJsonObject> printDataOfStored(OfflineOrder order);
    void onCartCleared();
    friend class KitchenOps;

    Services m_services;
    std::unique_ptr<LocalOrderStore> m_ownedStore;
    std::unique_ptr<CheckoutKeyStore> m_checkoutKeys;
    OfflineSaveQueue* m_saveQueue = nullptr;
    QueuedChoice* m_queuedChoice = nullptr;
    OfflineTokens* m_tokens = nullptr;
    OrderSyncPump* m_pump = nullptr;
    // What the save last stamped: the order, its text and the payload it
    // was stamped from. Stamping that order from that payload again gives
    // that text, so checkout need not work it out a second time.
    struct Stamped {
        QString number;
        QString text;
        CheckoutPayload payload;
    };
    std::shared_ptr<Stamped> m_lastStamped = std::make_shared<Stamped>();

    QString m_orderSerialNo;
    QList<qint64> m_placedOrderIds;
    QString m_selectedPaymentMethod;
    double m_finalTotal = 0;
    std::optional<QJsonObject> m_receiptSnapshot;
    QSet<QString> m_unfiredItemIds;
    QList<SplitPaymentLine> m_confirmedSplitLines;
    bool m_suppressSuccessNavigation = false;
    bool m_printingHandledByCaller = false;
    QList<SplitPaymentLine> m_splitLines;
    bool m_paymentRunning = false;
    bool m_kotFiring = false;
    QSet<QString> m_quickBillsRunning; // product ids
    KitchenServices m_kitchen;
};
