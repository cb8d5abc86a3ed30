#pragma once

#include "NetworkChangeSource.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// Where the internet probe knocks. Installation choices; tests point them at
// loopback listeners.
struct ProbeTargets {
    struct Tcp {
        QString host;
        quint16 port = 0;
    };
    QList<Tcp> tcp { { QStringLiteral("8.8.8.8"), 53 }, { QStringLiteral("1.1.1.1"), 80 } };
    QString hostName = QStringLiteral("google.com");
    int timeoutMs = 3000; // per step

    // Resolves a name and calls done with its addresses (empty when it does
    // not resolve). done is dropped when context goes away, which is how a
    // timed-out lookup is abandoned. Empty: the system's name lookup.
    using HostLookup = std::function<void(const QString& name, QObject* context,
        std::function<void(const QList<QHostAddress>&)> done)>;
    HostLookup hostLookup;
};

// The offline core's own answer to "can we reach the internet now": network
// events from the platform, proven by short outbound probes.
class NetworkConnectivityService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    Q_PROPERTY(
        QString connectionTypeString READ getConnectionTypeString NOTIFY connectionTypeChanged)
public:
    // Takes ownership of source; nullptr picks the platform's default source.
    explicit NetworkConnectivityService(NetworkChangeSource* source = nullptr,
        ProbeTargets targets = {}, QObject* parent = nullptr);
    ~NetworkConnectivityService() override;

    void onInit();
    void onClose();

    bool isConnected() const { return m_isConnected; }
    // nullopt until the first network event
    std::optional<ConnectionKind> connectionType() const { return m_connectionType; }
    QString getConnectionTypeString() const;
    static QString connectionTypeText(std::optional<ConnectionKind> kind);

    // Probes again at once; a success is announced on the stream even when the
    // flag was already true.
    QCoro::Task<void> recheckNow();
    // The internet probe itself: true when reachable.
    QCoro::Task<bool> checkInternet();
    // Applies one network event (the list of connection kinds present).
    QCoro::Task<void> applyConnections(ConnectionKinds kinds);

    const ProbeTargets& targets() const { return m_targets; }

signals:
    void isConnectedChanged(bool connected);
    void connectionTypeChanged();
    // The reachability stream: every change of the flag, and a true after
    // every successful recheck.
    void isConnectedStream(bool connected);

private:
    QCoro::Task<void> firstCheck();
    QCoro::Task<bool> tcpReachable(ProbeTargets::Tcp target);
    QCoro::Task<bool> hostResolves(QString name);
    void setConnected(bool connected);

    QPointer<NetworkChangeSource> m_source;
    ProbeTargets m_targets;
    bool m_isConnected = true;
    std::optional<ConnectionKind> m_connectionType;
    bool m_listening = false;
    // Raised by every event and recheck; a probe whose answer comes after a
    // newer one started is dropped, so the flag follows the latest check.
    quint64 m_checkGeneration = 0;
};
