#pragma once

#include "DialogSlot.h"
#include "MoneyAct.h"
#include "MoneyActRecorder.h"
#include "MoneyLedger.h"
#include "OrderActionPeers.h"
#include "OrderDetails.h"
#include "PaymentLinkController.h"
#include "QueuedChoice.h"
#include "SplitPaymentController.h"

#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class OrdersController;

// The order page's payment card: how the order stands and was paid, the
// watcher of an unpaid order's payment link, the collection of its payment
// (cash, online, card, split or a payment link) and the change of its
// method. While a payment or a change runs its buttons rest, so a second
// press sends nothing; a payment queued offline shows on the card, and a
// press for the same amount sends that payment again.
class OrderPaymentSection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the order page's route")
    Q_PROPERTY(bool hasOrder READ hasOrder NOTIFY cardChanged)
    Q_PROPERTY(QVariantMap card READ card NOTIFY cardChanged)
    Q_PROPERTY(bool paying READ paying NOTIFY busyChanged)
    Q_PROPERTY(bool changingMethod READ changingMethod NOTIFY busyChanged)
    Q_PROPERTY(bool methodPickerOpen READ methodPickerOpen NOTIFY dialogsChanged)
    Q_PROPERTY(bool changeDialogOpen READ changeDialogOpen NOTIFY dialogsChanged)
    Q_PROPERTY(int changeSelection READ changeSelection NOTIFY dialogsChanged)
    Q_PROPERTY(QVariantList changeOptions READ changeOptions CONSTANT)
    Q_PROPERTY(SplitPaymentController* splitDialog READ splitDialog NOTIFY dialogsChanged)
    Q_PROPERTY(bool splitOpen READ splitOpen NOTIFY dialogsChanged)
    Q_PROPERTY(PaymentLinkController* linkDialog READ linkDialog NOTIFY dialogsChanged)
    Q_PROPERTY(bool linkOpen READ linkOpen NOTIFY dialogsChanged)
    Q_PROPERTY(bool queuedChoiceOpen READ queuedChoiceOpen NOTIFY dialogsChanged)
    Q_PROPERTY(QString queuedChoiceText READ queuedChoiceText NOTIFY dialogsChanged)
    Q_PROPERTY(QString queuedChoiceWithdrawLabel READ queuedChoiceWithdrawLabel NOTIFY dialogsChanged)
public:
    static constexpr qint64 dialogCloseMs = 150;
    static constexpr qint64 watchIntervalMs = 8000;

    OrderPaymentSection(OrdersController* orders, std::shared_ptr<const OrderActionPeers> peers,
        QObject* parent = nullptr);
    ~OrderPaymentSection() override;

    bool hasOrder() const { return m_order.has_value(); }
    QVariantMap card() const { return m_card; }
    bool paying() const { return m_paying; }
    bool changingMethod() const { return m_changing; }
    bool methodPickerOpen() const { return m_pickerOpen; }
    bool changeDialogOpen() const { return m_changeOpen; }
    int changeSelection() const { return m_changeSelection; }
    QVariantList changeOptions() const;
    SplitPaymentController* splitDialog() const { return m_split.dialog(); }
    bool splitOpen() const { return m_split.isOpen(); }
    PaymentLinkController* linkDialog() const { return m_link.dialog(); }
    bool linkOpen() const { return m_link.isOpen(); }
    UnpaidPaymentWatcher* watcher() const { return m_watcher; }
    bool queuedChoiceOpen() const { return m_queuedChoice->isOpen(); }
    QString queuedChoiceText() const { return m_queuedChoice->text(); }
    QString queuedChoiceWithdrawLabel() const { return m_queuedChoice->withdrawLabel(); }

    // "Pay Now": the choice of cash, online, card or split.
    Q_INVOKABLE void payNow();
    Q_INVOKABLE void closeMethodPicker();
    // "cash", "online", "card" or "split" of the open choice.
    Q_INVOKABLE void choose(const QString& route);
    // "Change Method": the dialog, or the split notice.
    Q_INVOKABLE void openChangeMethod();
    Q_INVOKABLE void selectMethod(int code);
    Q_INVOKABLE void closeChangeMethod();
    Q_INVOKABLE void confirmChangeMethod();
    // "Link / QR".
    Q_INVOKABLE void openPaymentLink();
    // "Withdraw": the payment waiting in the local queue is taken back
    // before the sync engine sends it.
    Q_INVOKABLE void withdrawQueued();
    // The answer to a press by another method while a payment is queued:
    // "keep" (the queued payment is sent again as it is), "withdraw" (it is
    // taken back and the new method is paid), anything else does nothing.
    Q_INVOKABLE void answerQueuedChoice(const QString& answer);

    // The route's run after its choice; completes when it has reported.
    QCoro::Task<> runRoute(QString route);
    QCoro::Task<> applyPaymentMethodChange(std::optional<qint64> orderId, int code);

signals:
    void cardChanged();
    void busyChanged();
    void dialogsChanged();

private:
    void rebuild();
    void setPaying(bool paying);
    QCoro::Task<> chooseFlow(QString route);
    QCoro::Task<> confirmChangeFlow(std::optional<qint64> orderId, int code);
    // One payment of the order as the cashier started it; a retry of the same
    // payment (order, amount, method, lines) is the same act.
    struct PaymentAct {
        qint64 orderId = 0;
        QString amountText;
        QString method;
        QJsonArray lines; // a split's division
    };
    struct PaymentEnd {
        MoneyOutcome outcome = MoneyOutcome::Refused;
        QString message;
        // Refused, or unanswered and not queued: the route's failure notice.
        bool cancelled = false; // the cashier chose to do nothing
        bool failed() const
        {
            return !cancelled && (outcome == MoneyOutcome::Refused || outcome == MoneyOutcome::Unreachable);
        }
    };
    // Records the act through the ledger (a payment of the order and amount
    // waiting in the local queue is the act: its method, lines and key; a
    // new act's key is "<prefix>_<ms>"), closes a paid dine-in order, tells
    // its end and, when the back office may hold it, awaits the reload of
    // the order.
    QCoro::Task<PaymentEnd> recordPayment(PaymentAct act, QString prefix);
    MoneyLedger ledger() const;
    bool withdraw(const QString& ref);
    QCoro::Task<PaymentEnd> singlePayment(QString route, qint64 orderId, double amount);
    QCoro::Task<> splitPayment(OrderDetails order);
    QCoro::Task<QList<SplitPaymentLine>> pickSplitPayment(double amount, QString currency);
    QCoro::Task<MoneyOutcome> markPaidOnline(OrderDetails order);
    void reload(qint64 orderId);

    QPointer<OrdersController> m_orders;
    std::shared_ptr<const OrderActionPeers> m_peers;
    MoneyActRecorder m_recorder;
    std::optional<OrderDetails> m_order;
    QVariantMap m_card;
    QString m_paidNumber; // named in the notice of a payment seen online
    QPointer<UnpaidPaymentWatcher> m_watcher;
    bool m_paying = false;
    bool m_changing = false;
    bool m_pickerOpen = false;
    std::optional<OrderDetails> m_pickerOrder;
    bool m_changeOpen = false;
    int m_changeSelection = 1;
    std::optional<OrderDetails> m_changeOrder;
    QueuedChoice* m_queuedChoice = nullptr;
    DialogSlot<SplitPaymentController> m_split;
    DialogSlot<PaymentLinkController> m_link;
};
