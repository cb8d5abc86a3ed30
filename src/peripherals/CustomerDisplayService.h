#pragma once

#include "CustomerDisplaySink.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class CartController;
class ClockTimer;
struct Customer;

// How the service makes its outputs; tests put recording sinks in place.
struct CustomerDisplayOutputs {
    using PhoneCallback = std::function<void(const QString& phone)>;
    // The second-screen window, made once and kept (owned by the service).
    std::function<CustomerDisplaySink*(PhoneCallback onPhone, QObject* parent)> secondScreen;
    // The serial QR display, made anew for every send.
    std::function<std::shared_ptr<CustomerDisplaySink>(const QString& port, int baud)> serial;

    static CustomerDisplayOutputs real();
};

// Decides what the customer-facing displays show: the cart while it is
// built, the payment and paid screens of the callers, the thank-you screen,
// busy overlays, and the walk-in customer's phone number typed on the
// display. Never blocks or throws to its callers.
class CustomerDisplayService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 mirrorIntervalMs = 700;
    static constexpr qint64 confirmationMs = 30000;
    static constexpr qint64 placingOrderMs = 60000;
    static constexpr qint64 phoneErrorMs = 5000;
    static constexpr qint64 logoRetryMs = 300000;

    explicit CustomerDisplayService(
        CustomerDisplayOutputs outputs = CustomerDisplayOutputs::real(), QObject* parent = nullptr);
    ~CustomerDisplayService() override;

    // The registered service, made and registered on first use.
    static CustomerDisplayService& instance();

    void startCartMirror();
    QCoro::Task<> show(CustomerDisplayContent message);
    QCoro::Task<> clear();
    QCoro::Task<> showPayment(QString amountText, QString hint, QString orderNumber, QString qrData,
        QString gateway = {}, std::optional<QString> qrImageUrl = std::nullopt);
    QCoro::Task<> showPaid(QString amountText, QString orderNumber);
    QCoro::Task<> showOrderConfirmation(QString amountText, QString orderNumber);
    void holdForPayment();
    void releasePayment();
    void beginPlacingOrder();
    void endPlacingOrder();

    static std::optional<Customer> findCustomerByPhone(const QList<Customer>& customers, const QString& digits);
    // The company's country code as a dial code: "+44", "+1", "+91"...
    static QString dialCode(const QString& countryCode);

    void onClose();

    int paymentHolds() const { return m_holds; }
    bool placingOrder() const { return m_placing; }
    QString phoneStatus() const { return m_phoneStatus; }
    QString phoneMessage() const { return m_phoneMessage; }
    bool mirrorRunning() const;
    CustomerDisplaySink* secondScreen() const { return m_secondScreen; }

    // One mirror pass, as the timer runs it.
    QCoro::Task<> mirrorCart();
    // A number typed on the customer's display.
    void onPhoneEntered(const QString& text);

    // The rows under the cart's lines.
    static QList<CustomerDisplayRow> summaryRows(const CartController& cart, const QString& symbol);

private:
    static QString orderTypeText();
    CustomerDisplayContent withBranding(const CustomerDisplayContent& message);
    void showBusy(const QString& text);
    bool confirmationActive(const CartController& cart);
    QCoro::Task<> resolvePhone(QString text);
    QCoro::Task<std::optional<Customer>> createCustomerFromPhone(QString digits);
    void setPhoneStatus(const QString& status, const QString& message = {});
    static bool outputsEnabled();

    CustomerDisplayOutputs m_outputs;
    CustomerDisplaySink* m_secondScreen = nullptr;
    ClockTimer* m_mirrorTimer = nullptr;
    QString m_lastSentText;
    int m_holds = 0;
    std::optional<QDateTime> m_confirmationEnd;
    std::optional<CustomerDisplayContent> m_lastCart;
    bool m_placing = false;
    ClockTimer* m_placingTimer = nullptr;
    QString m_phoneStatus;
    QString m_phoneMessage;
    quint64 m_phoneErrorSerial = 0;
    bool m_lookupBusy = false;
    QString m_businessName;
    QString m_logoUrl;
    std::optional<QDateTime> m_lastLogoLookup;
    bool m_closed = false;
};
