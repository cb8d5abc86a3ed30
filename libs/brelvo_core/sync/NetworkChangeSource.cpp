#include "NetworkChangeSource.h"

#include "Clock.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

void NetworkChangeSource::publish(const ConnectionKinds& kinds)
{
    if (m_hasLast && kinds == m_last)
        return;
    m_last = kinds;
    m_hasLast = true;
    emit changed(kinds);
}

NetworkChangeSource* NetworkChangeSource::createDefault(QObject* parent)
{
    if (auto* source = QtNetworkChangeSource::tryCreate(parent))
        return source;
    return new PollingNetworkChangeSource(10000, parent);
}

// ------------------------------------------------------------ QNetworkInformation

namespace {

ConnectionKinds kindsFromInformation(const QNetworkInformation* info)
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    if (info->reachability() == R::Disconnected)
        return { ConnectionKind::None };
    switch (info->transportMedium()) {
    case M::Ethernet:
        return { ConnectionKind::Ethernet };
    case M::WiFi:
        return { ConnectionKind::Wifi };
    case M::Cellular:
        return { ConnectionKind::Mobile };
    case M::Bluetooth:
        return { ConnectionKind::Bluetooth };
    case M::Unknown:
        break;
    }
    return { ConnectionKind::Other };
}

} // namespace

QtNetworkChangeSource* QtNetworkChangeSource::tryCreate(QObject* parent)
{
    if (!QNetworkInformation::instance()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return nullptr;
    auto* info = QNetworkInformation::instance();
    // A backend that cannot see the network (no daemon on the bus) says Unknown
    // for ever; polling serves better then.
    if (!info || info->reachability() == QNetworkInformation::Reachability::Unknown)
        return nullptr;
    return new QtNetworkChangeSource(parent);
}

ConnectionKinds QtNetworkChangeSource::currentKinds()
{
    auto* info = QNetworkInformation::instance();
    if (!info)
        throw std::runtime_error("network information backend unavailable");
    return kindsFromInformation(info);
}

void QtNetworkChangeSource::start()
{
    auto* info = QNetworkInformation::instance();
    if (m_started || !info)
        return;
    m_started = true;
    auto deliver = [this, info] { publish(kindsFromInformation(info)); };
    connect(info, &QNetworkInformation::reachabilityChanged, this, deliver);
    connect(info, &QNetworkInformation::transportMediumChanged, this, deliver);
}

void QtNetworkChangeSource::stop()
{
    if (auto* info = QNetworkInformation::instance())
        disconnect(info, nullptr, this, nullptr);
    m_started = false;
}

// ------------------------------------------------------------ polling

PollingNetworkChangeSource::PollingNetworkChangeSource(qint64 intervalMs, QObject* parent)
    : NetworkChangeSource(parent)
    , m_timer(new ClockTimer(this))
{
    m_timer->setInterval(intervalMs);
    connect(m_timer, &ClockTimer::timeout, this, [this] { publish(currentKinds()); });
}

ConnectionKinds PollingNetworkChangeSource::currentKinds()
{
    ConnectionKinds kinds;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        ConnectionKind kind = ConnectionKind::Other;
        switch (iface.type()) {
        case QNetworkInterface::Wifi:
            kind = ConnectionKind::Wifi;
            break;
        case QNetworkInterface::Ethernet:
            kind = ConnectionKind::Ethernet;
            break;
        case QNetworkInterface::Ppp:
            kind = ConnectionKind::Mobile;
            break;
        case QNetworkInterface::Virtual:
            kind = ConnectionKind::Vpn;
            break;
        default:
            break;
        }
        if (!kinds.contains(kind))
            kinds.append(kind);
    }
    // Same order whatever the interface order, so equal states compare equal.
    std::sort(kinds.begin(), kinds.end());
    if (kinds.isEmpty())
        kinds.append(ConnectionKind::None);
    return kinds;
}

void PollingNetworkChangeSource::start()
{
    m_timer->start();
}

void PollingNetworkChangeSource::stop()
{
    m_timer->stop();
}
