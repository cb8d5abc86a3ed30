#pragma once

// Reachability for tests: an internet checker the test answers, and core
// reachability services that find the internet on a loopback port or never.

#include "ConnectivityService.h"
#include "NetworkChangeSource.h"
#include "NetworkConnectivityService.h"

class FakeChecker : public InternetChecker {
public:
    bool answer = true;
    QCoro::Task<bool> hasInternetAccess() override { co_return answer; }
    void report(bool connected) { emit statusChanged(connected); }
};

// Online: the probe knocks on that loopback port.
inline NetworkConnectivityService* probesTo(quint16 port)
{
    ProbeTargets targets;
    targets.tcp = { { QStringLiteral("127.0.0.1"), port } };
    targets.hostName.clear();
    return new NetworkConnectivityService(
        new ManualNetworkChangeSource({ ConnectionKind::Ethernet }), targets);
}

// No network and no probe target: it never finds a connection.
inline NetworkConnectivityService* offlineProbes()
{
    ProbeTargets targets;
    targets.tcp.clear();
    targets.hostName.clear();
    return new NetworkConnectivityService(
        new ManualNetworkChangeSource({ ConnectionKind::None }), targets);
}
