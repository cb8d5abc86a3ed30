#pragma once

#include "Clock.h"
#include "MoneyAct.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ApiService;

// What the payment screens show on the customer display while a payment
// is collected; each may be missing.
struct PaymentDisplayPeers {
    std::function<void()> holdForPayment;
    std::function<void()> releasePayment;
    std::function<void(const QString& amount, const QString& hint, const QString& orderNumber,
        const QString& code, const QString& qrImageUrl, const QString& gateway)>
        showPayment;
    std::function<void(const QString& amount, const QString& orderNumber)> showPaid;
};

// An extra button of the dialog (the cart panel's print actions).
struct PaymentLinkAction {
    QString label;
    QString icon;
    std::function<QCoro::Task<>()> onTap;
};

struct PaymentLinkSetup {
    QString orderId;
    QString orderNumber;
    QString amountText; // already with the currency symbol
    std::optional<QString> customerPhone;
    std::optional<QString> customerName;
    QList<PaymentLinkAction> actions;
    std::function<void()> onPaid;
    // How the cashier's record by hand ended.
    std::function<QCoro::Task<MoneyOutcome>()> onMarkPaid;
};

// One open payment link dialog: a UPI QR or a payment link of an order the
// back office holds, polled every 4 s until paid; the cashier may record
// the payment by hand or keep the order as due. The paid sequence runs
// once, whoever sees the payment first.
class PaymentLinkController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the opener")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString amountText READ amountText CONSTANT)
    Q_PROPERTY(QString customerName READ customerName CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool upiQrOffered READ upiQrOffered NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(QString method READ method NOTIFY changed) // "link" or "upiQr"
    Q_PROPERTY(QString shortUrl READ shortUrl NOTIFY changed)
    Q_PROPERTY(QString codeImage READ codeImage NOTIFY changed) // an image address, or empty
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(bool paid READ paid NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool recording READ recording NOTIFY changed)
    // The payment recorded by hand waits in the local queue: not paid yet.
    Q_PROPERTY(bool queued READ queued NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY changed)
    Q_PROPERTY(bool sendEnabled READ sendEnabled NOTIFY changed)
    Q_PROPERTY(bool askingMarkPaid READ askingMarkPaid NOTIFY changed)
    Q_PROPERTY(QString markPaidQuestion READ markPaidQuestion CONSTANT)
    Q_PROPERTY(QStringList actionLabels READ actionLabels CONSTANT)
    Q_PROPERTY(bool open READ isOpen NOTIFY closed)
public:
    static constexpr qint64 pollMs = 4000;
    static constexpr qint64 closeAfterPaidMs = 2000;

    PaymentLinkController(ApiService* api, PaymentLinkSetup setup, PaymentDisplayPeers display = {},
        QObject* parent = nullptr);
    ~PaymentLinkController() override;

    QString title() const;
    QString amountText() const { return m_setup.amountText; }
    QString customerName() const { return m_setup.customerName.value_or(QString()); }
    QString orderId() const { return m_setup.orderId; }
    bool loading() const { return m_loading; }
    QString errorText() const { return m_error; }
    bool upiQrOffered() const { return m_upiQrOffered; }
    bool canSend() const { return m_canSend; }
    QString method() const { return m_method; }
    QString shortUrl() const { return m_shortUrl; }
    QString codeImage() const;
    QString hint() const;
    bool paid() const { return m_paid; }
    bool sending() const { return m_sending; }
    bool recording() const { return m_recording; }
    bool queued() const { return m_queued; }
    QString statusMessage() const { return m_status; }
    QString phone() const { return m_phone; }
    void setPhone(const QString& phone);
    bool sendEnabled() const;
    bool askingMarkPaid() const { return m_askingMarkPaid; }
    QString markPaidQuestion() const;
    QStringList actionLabels() const;
    bool isOpen() const { return m_open; }
    bool polling() const { return m_poll.isActive(); }
    int paidSequences() const { return m_paidSequences; }

    // Opening: the display is held and the gateway options are asked.
    Q_INVOKABLE void start();
    Q_INVOKABLE void select(const QString& method);
    Q_INVOKABLE void send();
    Q_INVOKABLE void markAsPaid() { m_askingMarkPaid = true; emit changed(); }
    Q_INVOKABLE void answerMarkPaid(bool yes);
    Q_INVOKABLE void keepAsDue() { close(false); }
    // The title's close button.
    Q_INVOKABLE void closeButton() { close(m_paid); }
    Q_INVOKABLE void runAction(int index);
    Q_INVOKABLE void copyLink() const;

    // Gives true once the dialog closed paid.
    QCoro::Task<bool> result();

signals:
    void changed();
    void closed(bool paid);

private:
    QCoro::Task<> startFlow();
    QCoro::Task<> selectFlow(QString method);
    QCoro::Task<QString> loadLink(); // the error, or empty
    QCoro::Task<QString> loadUpiQr();
    QCoro::Task<> checkPaid();
    QCoro::Task<> runPaidSequence();
    QCoro::Task<> sendFlow(QString phone);
    QCoro::Task<> markPaidFlow();
    void close(bool paid);

    QPointer<ApiService> m_api;
    PaymentLinkSetup m_setup;
    PaymentDisplayPeers m_display;
    ClockTimer m_poll;
    bool m_open = true;
    bool m_started = false;
    bool m_loading = true;
    QString m_error;
    bool m_upiQrOffered = false;
    bool m_linkOffered = false;
    bool m_canSend = false;
    QString m_gateway;
    QString m_method = QStringLiteral("link");
    QString m_shortUrl;
    QString m_qrData;
    QString m_qrImageUrl;
    QString m_qrId;
    bool m_paid = false;
    int m_paidSequences = 0;
    bool m_sending = false;
    bool m_recording = false;
    bool m_queued = false;
    bool m_askingMarkPaid = false;
    QString m_status;
    QString m_phone;
    std::optional<bool> m_closedWith;
    // The drawn code of the last text, so a refresh does not draw it again.
    mutable QPair<QString, QString> m_drawnCode;
};

// Watches an unpaid order's payment link every 8 s and tells its host
// once it is paid; three unsuccessful answers in a row stop it.
class UnpaidPaymentWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 defaultIntervalMs = 8000;
    static constexpr int maxFailures = 3;

    UnpaidPaymentWatcher(ApiService* api, QString orderId, std::function<void()> onPaid,
        qint64 intervalMs = defaultIntervalMs, QObject* parent = nullptr);
    ~UnpaidPaymentWatcher() override;

    // Another order: the failure count starts again and stopped polling resumes.
    void setOrderId(const QString& orderId);
    bool polling() const { return m_timer.isActive(); }
    int failures() const { return m_failures; }
    bool checking() const { return m_busy; }

private:
    QCoro::Task<> check();

    QPointer<ApiService> m_api;
    QString m_orderId;
    std::function<void()> m_onPaid;
    ClockTimer m_timer;
    int m_failures = 0;
    bool m_busy = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
