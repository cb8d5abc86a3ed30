#include "NetworkConnectivityService.h"

#include "AsyncWait.h"
#include "Clock.h"

#include <QHostInfo>
#include <QTcpSocket>

#include <exception>

NetworkConnectivityService::NetworkConnectivityService(
    NetworkChangeSource* source, ProbeTargets targets, QObject* parent)
    : QObject(parent)
    , m_source(source)
    , m_targets(std::move(targets))
{
    if (!m_source)
        m_source = NetworkChangeSource::createDefault(this);
    else
        m_source->setParent(this);
}

NetworkConnectivityService::~NetworkConnectivityService() = default;

void NetworkConnectivityService::onInit()
{
    firstCheck();
    if (m_listening || !m_source)
        return;
    m_listening = true;
    connect(m_source, &NetworkChangeSource::changed, this,
        [this](const ConnectionKinds& kinds) { applyConnections(kinds); });
    connect(m_source, &NetworkChangeSource::failed, this, [](const QString& error) {
        qWarning().noquote() << "ConnectivityService: Error listening to connectivity: " + error;
    });
    m_source->start();
}

void NetworkConnectivityService::onClose()
{
    if (m_source) {
        m_source->stop();
        disconnect(m_source, nullptr, this, nullptr);
    }
    m_listening = false;
}

QCoro::Task<void> NetworkConnectivityService::firstCheck()
{
    ConnectionKinds kinds;
    try {
        if (!m_source)
            throw std::runtime_error("no network-change source");
        kinds = m_source->currentKinds();
    } catch (const std::exception& e) {
        qWarning().noquote() << "ConnectivityService: Failed to check initial connectivity: "
                + QString::fromUtf8(e.what());
        setConnected(false);
        co_return;
    }
    co_await applyConnections(kinds);
}

QCoro::Task<void> NetworkConnectivityService::applyConnections(ConnectionKinds kinds)
{
    const bool before = m_isConnected;
    ConnectionKind kind = ConnectionKind::None;
    for (ConnectionKind k : kinds) {
        if (k != ConnectionKind::None) {
            kind = k;
            break;
        }
    }
    if (m_connectionType != kind) {
        m_connectionType = kind;
        emit connectionTypeChanged();
    }

    const quint64 generation = ++m_checkGeneration;
    bool now = false;
    if (kind != ConnectionKind::None) {
        QPointer<NetworkConnectivityService> self(this);
        now = co_await checkInternet();
        // A newer event or recheck has spoken meanwhile (the cable was pulled
        // while this probe ran): its answer stands.
        if (!self || generation != m_checkGeneration)
            co_return;
    }
    setConnected(now);
    if (now != before) {
        emit isConnectedStream(now);
        qInfo().noquote() << (now ? "ConnectivityService: Internet connection restored"
                                  : "ConnectivityService: Internet connection lost");
    }
}

QCoro::Task<void> NetworkConnectivityService::recheckNow()
{
    QPointer<NetworkConnectivityService> self(this);
    const quint64 generation = ++m_checkGeneration;
    const bool reachable = co_await checkInternet();
    if (!self || generation != m_checkGeneration)
        co_return;
    setConnected(reachable);
    if (reachable)
        emit isConnectedStream(true);
}

QCoro::Task<bool> NetworkConnectivityService::checkInternet()
{
    QPointer<NetworkConnectivityService> self(this);
    try {
        const QList<ProbeTargets::Tcp> targets = m_targets.tcp;
        for (const ProbeTargets::Tcp& target : targets) {
            const bool reachable = co_await tcpReachable(target);
            if (!self)
                co_return false;
            if (reachable)
                co_return true;
        }
        co_return co_await hostResolves(m_targets.hostName);
    } catch (const std::exception& e) {
        qWarning().noquote() << "ConnectivityService: Error checking internet: "
                + QString::fromUtf8(e.what());
        co_return false;
    }
}

QCoro::Task<bool> NetworkConnectivityService::tcpReachable(ProbeTargets::Tcp target)
{
    auto result = std::make_shared<asyncwait::OneShot<bool>>();
    auto* socket = new QTcpSocket(this);
    const QPointer<QTcpSocket> alive(socket);
    connect(socket, &QTcpSocket::connected, socket, [result] { result->set(true); });
    connect(socket, &QTcpSocket::errorOccurred, socket, [result] { result->set(false); });
    // Deleted with the service, the probe ends unanswered: the coroutine
    // runs on to its end instead of waiting for good.
    connect(socket, &QObject::destroyed, [result] { result->set(false); });
    const QPointer<Clock> clock(&Clock::instance());
    const auto timeout
        = clock->schedule(m_targets.timeoutMs, socket, [result] { result->set(false); });
    socket->connectToHost(target.host, target.port);
    const bool opened = co_await asyncwait::awaitOneShot(result);
    if (!alive)
        co_return false;
    if (clock)
        clock->cancel(timeout);
    socket->abort();
    socket->deleteLater();
    co_return opened;
}

QCoro::Task<bool> NetworkConnectivityService::hostResolves(QString name)
{
    if (name.isEmpty())
        co_return false;
    auto result = std::make_shared<asyncwait::OneShot<bool>>();
    // The guard object owns the lookup's callback and the time-out; deleting
    // it abandons a lookup that is still running.
    auto* guard = new QObject(this);
    const QPointer<QObject> alive(guard);
    connect(guard, &QObject::destroyed, [result] { result->set(false); });
    auto done = [result](const QList<QHostAddress>& addresses) {
        bool any = false;
        for (const QHostAddress& address : addresses)
            any = any || !address.isNull();
        result->set(any);
    };
    int lookupId = -1;
    if (m_targets.hostLookup) {
        m_targets.hostLookup(name, guard, done);
    } else {
        lookupId = QHostInfo::lookupHost(name, guard, [done](const QHostInfo& info) {
            done(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>());
        });
    }
    const QPointer<Clock> clock(&Clock::instance());
    const auto timeout = clock->schedule(m_targets.timeoutMs, guard, [result, lookupId] {
        if (lookupId >= 0)
            QHostInfo::abortHostLookup(lookupId);
        result->set(false);
    });
    const bool resolved = co_await asyncwait::awaitOneShot(result);
    if (!alive)
        co_return false;
    if (clock)
        clock->cancel(timeout);
    guard->deleteLater();
    co_return resolved;
}

void NetworkConnectivityService::setConnected(bool connected)
{
    if (m_isConnected == connected)
        return;
    m_isConnected = connected;
    emit isConnectedChanged(connected);
}

QString NetworkConnectivityService::getConnectionTypeString() const
{
    return connectionTypeText(m_connectionType);
}

QString NetworkConnectivityService::connectionTypeText(std::optional<ConnectionKind> kind)
{
    if (!kind)
        return QStringLiteral("Unknown");
    switch (*kind) {
    case ConnectionKind::Wifi:
        return QStringLiteral("WiFi");
    case ConnectionKind::Ethernet:
        return QStringLiteral("Ethernet");
    case ConnectionKind::Mobile:
        return QStringLiteral("Mobile Data");
    case ConnectionKind::None:
        return QStringLiteral("No Connection");
    case ConnectionKind::Bluetooth:
    case ConnectionKind::Vpn:
    case ConnectionKind::Other:
        break;
    }
    return QStringLiteral("Unknown");
}
