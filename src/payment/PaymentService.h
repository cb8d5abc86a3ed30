#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ApiService;
class CheckoutCart;
class DatabaseService;
class PaymentCheckout;
class PaymentController;

// Stands between the terminal and the online payment checkout client:
// records a gateway payment's result on the back office and leaves the
// terminal on the order success screen after a success. Results count only
// while a gateway payment is pending, and are recorded for that payment's
// orders and amount, never for whatever the cart holds when they arrive.
class PaymentService : public QObject {
    Q_OBJECT
public:
    PaymentService(PaymentController* payment, ApiService* api, CheckoutCart* cart,
        PaymentCheckout* checkout, QObject* parent = nullptr);
    ~PaymentService() override;

    // Registers the three result listeners; onClose removes them.
    void onInit();
    void onClose();

    // Starts the payment controller's online payment and returns at once.
    void startPayment();

    // A gateway checkout was opened for the controller's placed orders: their
    // ids, collected total and a transaction number are kept for its result.
    void expectGatewayResult();
    bool gatewayPaymentPending() const { return m_pending.has_value(); }

    // Replaces the navigation stack with the order success screen.
    std::function<void()> openOrderSuccess;
    // The local store whose money ledger keeps the gateway payment's act;
    // unset: the registered one.
    std::function<DatabaseService*()> store;

    static constexpr qint64 NoticeMs = 3000;
    static constexpr qint64 WarningMs = 5000;

private:
    struct Pending {
        QList<qint64> orderIds;
        QString amount;
        QString transactionNo;
    };

    QCoro::Task<void> handlePaymentSuccess(QVariantMap response);
    void handlePaymentError(const QVariantMap& response);
    void handleExternalWallet(const QVariantMap& response);
    QCoro::Task<void> updateFailedPayment(Pending payment);

    QPointer<PaymentController> m_payment;
    ApiService* m_api = nullptr;
    QPointer<CheckoutCart> m_cart;
    PaymentCheckout* m_checkout = nullptr;
    std::optional<Pending> m_pending;
};
