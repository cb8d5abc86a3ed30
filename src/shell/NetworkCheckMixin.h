#pragma once

#include <QString>

#include <QCoro/QCoroTask>

// Guards a controller mixes in before back-office calls. They read the core
// reachability service from the registry at each call and assume online
// when it is not registered.
class NetworkCheckMixin {
public:
    static bool isOnline();
    // Offline: re-probes once; still offline, logs the offline line naming
    // what and gives false.
    static QCoro::Task<bool> checkNetworkBeforeApiCall(QString what);
    // False exactly when the core service reports no connection; no re-probe.
    static QCoro::Task<bool> checkNetworkWithCustomMessage();

protected:
    ~NetworkCheckMixin() = default;
};
