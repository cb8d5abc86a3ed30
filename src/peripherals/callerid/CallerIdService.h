#pragma once

#include "CallerIdCall.h"
#include "Customer.h"
#include "MissedCall.h"
#include "RateLimit.h"

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class ClockTimer;
class FeedSettings;
class MqttService;
class QUdpSocket;

// What the caller ID service reaches above its own library; the terminal
// fills it. An empty entry switches off only the step that needs it.
struct CallerIdPeers {
    // The table check of an order about to be held (true: go on).
    std::function<QCoro::Task<bool>()> ensureTableSelected;
    std::function<QString()> currentRoute;
    std::function<void(const QString& route)> openRoute;
    // Ends once the terminal knows whether selling may open (a login still
    // choosing its first screen may send the cashier to the till first).
    std::function<QCoro::Task<>()> untilSellingDecided;
    // Whether the cashier can act on a call now ("Open Till" or the login
    // on screen: not yet); none reads as yes. Calls wait until then.
    std::function<bool()> canTakeCall;
    // The device's hold-button switch; none reads as shown.
    std::shared_ptr<FeedSettings> settings;
    // The IPv4 networks of this computer's interfaces; empty: asked of the system.
    std::function<QList<QNetworkAddressEntry>()> localNetworks;
};

// What a call report carries besides the number.
struct CallerIdCallOptions {
    std::optional<QString> serverName;
    int orderCount = 0;
    std::optional<QString> lastOrder;
    QString lineLabel;
    bool isTest = false;
};

// A calls-topic message as read before it is acted on.
struct CallerIdServerMessage {
    enum class Kind { Other, IncomingCall, CallResult };
    Kind kind = Kind::Other;
    std::optional<QString> phone; // an incoming call's
    CallerIdCallOptions options;
    QVariantMap result; // a call result's "phone" and "status"
};

// Who is ringing the outlet's phone: a caller ID box on the shop network
// (UDP datagrams) and the back office's cloud phone (the branch's calls
// topic on the shared MQTT connection) are reduced to a number, repeats
// dropped, the caller found or looked up, and the incoming-call dialog
// shown; unanswered calls join the missed-calls list of the application
// state. Everything runs on the GUI thread; nothing here throws.
class CallerIdService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the terminal once the add-on is on")
    Q_PROPERTY(bool boxListening READ boxListening NOTIFY boxChanged)
    Q_PROPERTY(QString boxError READ boxError NOTIFY boxChanged)
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY dialogChanged)
    Q_PROPERTY(int dialogSeq READ dialogSeq NOTIFY dialogChanged)
    Q_PROPERTY(CallerIdCall* currentCall READ currentCall NOTIFY dialogChanged)
    Q_PROPERTY(QVariantList missedCallRows READ missedCallRows NOTIFY missedCallsChanged)
public:
    static constexpr int defaultPort = 3520;
    static constexpr qint64 repeatWindowSecs = 20;
    static constexpr qint64 rememberSecs = 300;
    static constexpr qint64 dialogMs = 45000;
    static constexpr int mqttWaitChecks = 240;
    static constexpr qint64 mqttCheckMs = 500;
    static constexpr qint64 missedNoticeMs = 8000;
    // A flood of datagrams (one sender, or many) opens a few dialogs and
    // look-ups a second, not one each: the rest of the calls are missed calls.
    static constexpr int datagramsPerSenderPerSecond = 5;
    static constexpr int dialogsPerSecond = 2;
    static constexpr int lookupsPerSecond = 2;
    static inline const QString enabledKey = QStringLiteral("caller_id_box_enabled");
    static inline const QString portKey = QStringLiteral("caller_id_box_port");

    explicit CallerIdService(MqttService* mqtt, CallerIdPeers peers = {}, QObject* parent = nullptr);
    ~CallerIdService() override;

    // The box listener when switched on, then the server feed (which may
    // wait up to two minutes for the MQTT connection).
    QCoro::Task<> initialize();
    QCoro::Task<> stopBox();
    QCoro::Task<> startBoxIfEnabled();
    QCoro::Task<bool> boxEnabled() const;
    QCoro::Task<int> boxPort() const;
    // Stores both settings, then restarts the listener when enabled.
    QCoro::Task<> saveBoxSettings(bool enabled, int port);
    void onClose();

    bool boxListening() const { return m_boxListening; }
    QString boxError() const { return m_boxError; }
    QString callsTopic() const { return m_callsTopic; }
    quint16 boundPort() const;

    // The caller's digits in one box datagram.
    static std::optional<QString> parseBoxPacket(const QString& text);
    // Digit texts of 7 digits or more whose last min(10, shorter) digits agree.
    static bool sameNumber(const QString& a, const QString& b);
    // Loopback, or IPv4 on a subnet one of the networks is directly on.
    static bool isLocalSender(const QHostAddress& sender, const QList<QNetworkAddressEntry>& networks);
    static QString digitsOf(const QString& text);

    // One payload of the calls topic.
    void handleServerMessage(const QByteArray& payload);
    // Its reading; throws std::runtime_error on a malformed message.
    static CallerIdServerMessage readServerMessage(const QByteArray& payload);
    std::optional<Customer> findLocalCustomer(const QString& digits) const;

    // The incoming-call dialog.
    bool dialogOpen() const { return m_dialogOpen; }
    int dialogSeq() const { return m_dialogSeq; }
    CallerIdCall* currentCall() const { return m_currentCall; }
    // Close, a tap outside, the timer: closes the dialog on screen.
    Q_INVOKABLE void closeCallDialog();
    // The dialog opened as seq went; only the newest clears the state.
    Q_INVOKABLE void callDialogClosed(int seq);
    // The dialog's action button: closes it, then starts the order.
    Q_INVOKABLE void startOrderFromDialog();

    // The missed-calls dialog.
    Q_INVOKABLE void showMissedCalls();
    QVariantList missedCallRows() const;
    Q_INVOKABLE void clearMissedCalls();
    Q_INVOKABLE void removeMissedCall(int index);
    Q_INVOKABLE void copyMissedNumber(int index);
    Q_INVOKABLE void startOrderForMissed(int index);

    // The hold question's answer; anything but yes keeps the order.
    Q_INVOKABLE void answerHold(bool yes);
    // The add-customer form saved a customer (its map with "id").
    Q_INVOKABLE void customerAdded(const QVariantMap& customer, const QString& phone);
    // The form's save without data: the list is loaded again.
    Q_INVOKABLE void customerFormSaved();

    // Starts an order for the customer, holding one in progress first, or
    // opens the add-customer form without one.
    QCoro::Task<> startOrFor(std::optional<Customer> customer, QString phone);
    bool canHoldCurrentOrder() const;

public slots:
    // The screen changed: a call that waited is shown when the cashier can
    // act on it now, or listed as missed once its dialog's time has passed.
    void offerHeldCall();

signals:
    void boxChanged();
    void dialogChanged();
    void missedCallsChanged();
    void missedCallsRequested();
    void holdQuestionRequested(const QString& text);
    void holdAnswered(bool yes);
    void addCustomerRequested(const QString& digits, const QString& phone);
    // A call passed the repeat rule and is shown.
    void callShown(CallerIdCall* call);

private:
    using CallOptions = CallerIdCallOptions;
    void readDatagrams();
    QCoro::Task<> subscribeToServerCalls();
    void subscribeCalls();
    void onCall(const QString& phone, const CallOptions& options = CallOptions());
    void showCallDialog(CallerIdCall* call);
    // Shows the call, or keeps it until the cashier can act on it.
    void present(CallerIdCall* call);
    void missHeldCall();
    QCoro::Task<> lookupInBackground(QPointer<CallerIdCall> call, QString digits);
    void onCallResult(const QVariantMap& data);
    void addMissed(const QString& digits, const std::optional<QString>& name);
    QList<MissedCall> missedCalls() const;
    void setMissedCalls(const QList<MissedCall>& calls);
    void setBox(bool listening, const QString& error);
    void addCustomerFor(const QString& phone);
    QCoro::Task<> pickAddedCustomer(qint64 id, QString phone);

    QPointer<MqttService> m_mqtt;
    CallerIdPeers m_peers;
    QUdpSocket* m_socket = nullptr;
    QHash<QString, QDateTime> m_recentCalls; // digits -> when last reported
    bool m_dialogOpen = false;
    int m_dialogSeq = 0;
    ClockTimer* m_dialogTimer = nullptr;
    QPointer<CallerIdCall> m_currentCall;
    QPointer<CallerIdCall> m_heldCall; // rang while the cashier could not act on it
    QDateTime m_heldSince;
    bool m_boxListening = false;
    QString m_boxError;
    QString m_callsTopic;
    bool m_holdsCalls = false;
    bool m_holdQuestionOpen = false; // one "Order in progress" question at a time
    RateLimit m_senderRate { datagramsPerSenderPerSecond, 1000 };
    RateLimit m_dialogRate { dialogsPerSecond, 1000 };
    RateLimit m_lookupRate { lookupsPerSecond, 1000 };
};
