#pragma once

#include "UpdateInfo.h"

#include <QCoro/QCoroTask>

class AutoUpdateService;

// The one door to the self-update for the rest of the terminal; none of
// its calls passes an error on.
class PlatformUpdater {
public:
    explicit PlatformUpdater(AutoUpdateService& service);
    static PlatformUpdater& instance();

    QCoro::Task<> initialize();
    QCoro::Task<> checkAndShowUpdateDialog();
    QCoro::Task<> checkForUpdates();
    void showUpdateDialogWithOptions(); // starts a dialog-mode check and returns
    QCoro::Task<UpdateInfo> checkForUpdatesAndGetInfo();
    void showUpToDate();

private:
    AutoUpdateService& m_service;
};
