#pragma once

#include "CartButtonService.h"
#include "DialogSlot.h"
#include "OrderPrintServices.h"
#include "PaymentController.h"
#include "PaymentLinkController.h"
#include "SplitPaymentController.h"
#include "ThermalPrinter.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class ApiService;
class CartController;
class CartPrintFlow;
struct CartItem;

// The order the table binding holds.
struct LoadedOrderState {
    QString orderId; // "0" or a text that is not a number: only in the local store
    QString orderNumber;
    int paymentStatus = 0; // 5 paid
    int statusCode = 0; // 4 accepted, 34 draft
    bool delivered = false; // delivered or completed

    bool hasServerOrder() const { return !orderId.isEmpty() && orderId != QLatin1String("0"); }
    // The id as a whole number, 0 when it is not one.
    qint64 serverId() const;
};

// Manager approval of cancelling an order the back office holds.
class OrderCancelApproval {
public:
    virtual ~OrderCancelApproval() = default;
    // Whether a manager must approve; nothing when it cannot be told.
    virtual std::optional<bool> requiresApproval(const QJsonObject& orderDetails) = 0;
    // The approval dialog: true only when the manager approved and the back
    // office has cancelled the order.
    virtual QCoro::Task<bool> requestCancellation(QJsonObject orderDetails) = 0;
};

// What the action area uses of its neighbours; the composition root fills
// it. A missing function reads as an absent neighbour.
struct CartActionPeers {
    std::function<LoadedOrderState()> boundOrder;
    std::function<QString()> selectedService; // "TAKEAWAY", "DELIVERY", "DINEIN", "POS"
    std::function<QString()> deliveryAddress;
    std::function<QString()> outletType;
    std::function<bool()> isQsrMode;
    std::function<bool()> isRestaurantOrBar;
    // Purposes of the connected printers; nothing without a printer provider.
    std::function<std::optional<QList<PrinterPurpose>>()> connectedPrinterPurposes;
    // A device POS setting; nothing while no POS settings controller is registered.
    std::function<std::optional<bool>(const QString& key)> posSetting;
    std::function<QString()> currency;
    std::function<QCoro::Task<bool>()> ensureTableSelected;
    std::function<void()> openAddressSelection;

    // Payment operations besides cash and card, each giving its own outcome.
    std::function<QCoro::Task<PaymentController::Outcome>()> payDue;
    std::function<QCoro::Task<PaymentController::Outcome>()> payOnline;
    std::function<QCoro::Task<PaymentController::Outcome>(QString method)> markAsPaid;
    std::function<QCoro::Task<bool>()> gatewayCollectionAvailable;
    std::function<QCoro::Task<std::optional<QJsonObject>>()> fetchPlacedOrderForCollection;
    std::function<QCoro::Task<MoneyOutcome>(qint64 orderId, QString amount)> markOrderPaidOnlineManually;
    std::function<void()> markPlacedOrderPaid;
    std::function<QCoro::Task<bool>()> dineInProgressiveKot;
    // The order state after an order (cart, binding, order type, customer,
    // offers, ids); the payment controller's own clearing when not set.
    std::function<QCoro::Task<>()> clearAllData;
    std::function<void()> refreshOrders;
    std::function<void()> goToMenu;
    std::function<void()> goBack;

    std::function<void(const QString& amount, const QString& orderNumber)> showOrderConfirmation;
    std::function<void()> beginPlacingOrder;
    std::function<void()> endPlacingOrder;
    PaymentDisplayPeers display;

    std::function<QCoro::Task<>()> resetTableBinding;
    std::function<void(const QString& status)> setTableStatus;
    std::function<void()> reloadTables;
    std::function<bool()> canApproveOrders;
    // Keeps a local-only order from ever being posted; the reason when that
    // cannot be done (it is being sent or already reached the back office).
    std::function<std::optional<QString>(const QString& orderNumber)> cancelStoredOrder;
    std::function<QCoro::Task<std::optional<QJsonObject>>(qint64 serverOrderId)> localOrderDataForPrint;
    std::function<QCoro::Task<bool>(QString returnType, QString refundMethod)> submitReturn;
    std::function<void(bool exchange)> showReturnSuccess;
};

// The cart panel's footer: which buttons the cart and the bound order
// allow, the payment cards with their split gestures, the print modes and
// the payment run (pay, print in the background within a bound, clear),
// and the actions on a loaded order, the cancellation and the clear-cart
// confirmation. Dialogs are asked for through properties QML shows.
class CartActionsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the composition root")
    Q_PROPERTY(QString layout READ layout NOTIFY changed)
    Q_PROPERTY(bool showRePrint READ showRePrint NOTIFY changed)
    Q_PROPERTY(bool showEBill READ showEBill NOTIFY changed)
    Q_PROPERTY(bool returnEnabled READ returnEnabled NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(bool showKotModes READ showKotModes NOTIFY changed)
    Q_PROPERTY(bool showPlaceOrder READ showPlaceOrder NOTIFY changed)
    Q_PROPERTY(QString busyMode READ busyMode NOTIFY changed)
    Q_PROPERTY(bool questionVisible READ questionVisible NOTIFY dialogsChanged)
    Q_PROPERTY(QString questionTitle READ questionTitle NOTIFY dialogsChanged)
    Q_PROPERTY(QString questionMessage READ questionMessage NOTIFY dialogsChanged)
    Q_PROPERTY(QString questionYes READ questionYes NOTIFY dialogsChanged)
    Q_PROPERTY(QString questionNo READ questionNo NOTIFY dialogsChanged)
    Q_PROPERTY(bool refundDialogOpen READ refundDialogOpen NOTIFY dialogsChanged)
    Q_PROPERTY(bool progressVisible READ progressVisible NOTIFY dialogsChanged)
    Q_PROPERTY(SplitPaymentController* splitDialog READ splitDialog NOTIFY dialogsChanged)
    Q_PROPERTY(bool splitOpen READ splitOpen NOTIFY dialogsChanged)
    Q_PROPERTY(PaymentLinkController* linkDialog READ linkDialog NOTIFY dialogsChanged)
    Q_PROPERTY(bool linkOpen READ linkOpen NOTIFY dialogsChanged)
    // Asks before another method while the bound order's payment is queued.
    Q_PROPERTY(QObject* queuedChoice READ queuedChoice NOTIFY dialogsChanged)
    Q_PROPERTY(bool clearCartOpen READ clearCartOpen NOTIFY dialogsChanged)
    Q_PROPERTY(bool clearCartBusy READ clearCartBusy NOTIFY dialogsChanged)
    Q_PROPERTY(QString clearCartTitle READ clearCartTitle NOTIFY dialogsChanged)
    Q_PROPERTY(QString clearCartMessage READ clearCartMessage NOTIFY dialogsChanged)
    Q_PROPERTY(QString clearCartConfirmText READ clearCartConfirmText NOTIFY dialogsChanged)
public:
    static constexpr qint64 splitGestureMs = 350;
    static constexpr qint64 printBoundMs = 15000;

    CartActionsController(CartController* cart, PaymentController* payment, ApiService* api,
        OrderCancelApproval* approval, CartActionPeers peers, OrderPrintServices print,
        QObject* parent = nullptr);
    ~CartActionsController() override;

    // ---- what shows ----
    // "return", "exchange", "complete", "running", "checkout" or "top" (the
    // reprint row alone, possibly empty).
    QString layout() const;
    bool showRePrint() const;
    bool showEBill() const;
    bool returnEnabled() const;
    QVariantList cards() const;
    bool showKotModes() const;
    bool showPlaceOrder() const;
    QString busyMode() const { return m_busyMode; }
    bool dueAvailable() const;
    QString defaultPaymentMethod() const;
    QString selectedMethod() const { return m_selectedMethod; }

    // ---- payment cards ----
    // modifiers: the keyboard modifiers held (Qt::KeyboardModifiers).
    Q_INVOKABLE void tapCard(const QString& key, int modifiers = 0);
    Q_INVOKABLE void longPressCard(const QString& key);

    // ---- the buttons ----
    Q_INVOKABLE void pressPrintMode(const QString& mode);
    Q_INVOKABLE void pressSave() { doMarkAsPaid(); }
    Q_INVOKABLE void pressCompleteOrder() { handleCompleteOrder(); }
    Q_INVOKABLE void pressEBill() { handleEBill(); }
    Q_INVOKABLE void pressRePrint() { handleRePrint(); }
    Q_INVOKABLE void pressReturn(bool exchange) { processReturn(exchange); }
    // The header's clear button: the cancellation once a KOT was fired,
    // else the clear-cart confirmation.
    Q_INVOKABLE void openCancelOrder() { handleCancelOrder(); }
    Q_INVOKABLE void openClearCart();
    Q_INVOKABLE void confirmClearCart() { handleClearCart(); }
    Q_INVOKABLE void dismissClearCart();

    // ---- dialog answers ----
    Q_INVOKABLE void answerQuestion(bool yes);
    // The chosen refund method, or empty when cancelled.
    Q_INVOKABLE void answerRefund(const QString& method);

    // The confirmation asked now: "title", "message", "yes", "no"; empty when none.
    QVariantMap question() const { return m_question; }
    bool questionVisible() const { return !m_question.isEmpty(); }
    QString questionTitle() const { return m_question.value(QStringLiteral("title")).toString(); }
    QString questionMessage() const { return m_question.value(QStringLiteral("message")).toString(); }
    QString questionYes() const { return m_question.value(QStringLiteral("yes")).toString(); }
    QString questionNo() const { return m_question.value(QStringLiteral("no")).toString(); }
    bool refundDialogOpen() const { return m_refundOpen; }
    bool progressVisible() const { return m_progress; }
    // The last dialog stays alive after it closed, so the screen never reads
    // a vanished one; it goes when the next one opens.
    SplitPaymentController* splitDialog() const { return m_split.dialog(); }
    bool splitOpen() const { return m_split.isOpen(); }
    PaymentLinkController* linkDialog() const { return m_link.dialog(); }
    bool linkOpen() const { return m_link.isOpen(); }
    QObject* queuedChoice() const { return m_payment ? m_payment->queuedChoice() : nullptr; }
    bool clearCartOpen() const { return m_clearCartOpen; }
    bool clearCartBusy() const { return m_clearCartBusy; }
    QString clearCartTitle() const;
    QString clearCartMessage() const;
    QString clearCartConfirmText() const;

    // ---- runs (awaitable for tests; the buttons start them) ----
    QCoro::Task<> startSplit(QStringList methods);
    QCoro::Task<bool> doPaymentAndPrint(QString mode);
    QCoro::Task<> doDineInProgressiveKot();
    QCoro::Task<> doMarkAsPaid();
    QCoro::Task<> handleCompleteOrder();
    QCoro::Task<> handleEBill();
    QCoro::Task<> handleRePrint();
    QCoro::Task<> processReturn(bool exchange);
    QCoro::Task<> handleCancelOrder();
    QCoro::Task<> handleClearCart();

    // The split lines add up to the bill within 0.01.
    bool splitMatchesTotal() const;
    double bill() const;
    // Resolves a print mode for the outlet: "none" stays, retail prints the bill only.
    static QString printModeFor(const QString& mode, const QString& outletType);

public slots:
    void refresh() { emit changed(); }

signals:
    void changed();
    void dialogsChanged();
    void questionAnswered(bool yes);
    void refundAnswered(QString method);

private:
    LoadedOrderState bound() const;
    CartButtonConfig buttonConfig(const LoadedOrderState& order) const;
    QString service() const;
    bool isRetail() const;
    bool anyNewLine() const;
    void addToSplit(const QString& key);
    void warnSplitStale();
    QCoro::Task<> pressFlow(QString mode);
    QCoro::Task<PaymentController::Outcome> pay(QString method, bool split);
    QCoro::Task<PaymentController::Outcome> collectOnlineThroughGateway();
    void startBackgroundPrint(const QString& mode);
    QCoro::Task<> clearOrderState();
    QCoro::Task<bool> ask(QString title, QString message, QString yes, QString no);
    QCoro::Task<> executeCancelOrder(qint64 orderId);
    QCoro::Task<> clearAfterCancel(bool serverOrder);
    QCoro::Task<> clearCartDirectly(bool boundAtStart);
    void titled(const QString& kind, const QString& title, const QString& message, qint64 ms = 3000);
    void setProgress(bool on);
    void payflow(qint64 startedAt, const QString& step) const;

    QPointer<CartController> m_cart;
    QPointer<PaymentController> m_payment;
    QPointer<ApiService> m_api;
    OrderCancelApproval* m_approval = nullptr;
    CartActionPeers m_peers;
    CartPrintFlow* m_print = nullptr;

    QString m_selectedMethod;
    std::optional<qint64> m_lastTapAt;
    QString m_lastTapMethod;
    QString m_busyMode;

    QVariantMap m_question;
    bool m_refundOpen = false;
    bool m_progress = false;
    DialogSlot<SplitPaymentController> m_split;
    DialogSlot<PaymentLinkController> m_link;
    bool m_clearCartOpen = false;
    bool m_clearCartBusy = false;
    bool m_clearCartBound = false;
};
