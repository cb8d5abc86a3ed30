#include "NetworkCheckMixin.h"

#include "NetworkConnectivityService.h"
#include "ServiceRegistry.h"

#include <QDebug>
#include <QPointer>

namespace {
NetworkConnectivityService* probes()
{
    return ServiceRegistry::instance().find<NetworkConnectivityService>();
}
}

bool NetworkCheckMixin::isOnline()
{
    NetworkConnectivityService* network = probes();
    return !network || network->isConnected();
}

QCoro::Task<bool> NetworkCheckMixin::checkNetworkBeforeApiCall(QString what)
{
    QPointer<NetworkConnectivityService> network = probes();
    if (!network) {
        qWarning().noquote() << "NetworkConnectivityService not registered - assuming online";
        co_return true;
    }
    if (network->isConnected())
        co_return true;
    auto recheck = network->recheckNow();
    co_await std::move(recheck);
    if (network && network->isConnected())
        co_return true;
    qInfo().noquote() << QStringLiteral("📴 Offline mode detected - Cannot fetch ") + what
            + QStringLiteral(" data");
    co_return false;
}

QCoro::Task<bool> NetworkCheckMixin::checkNetworkWithCustomMessage()
{
    co_return isOnline();
}
