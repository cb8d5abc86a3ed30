/*
 * Forwards update requests to the one AutoUpdateService it refers to and logs each check. The
 * checks await the service inside a try block, so a std::exception from it becomes a warning in
 * the log and the caller carries on. The service is held by reference and has to outlive this
 * object.
 */
#include "PlatformUpdater.h"

#include "AutoUpdateService.h"

#include <QDebug>

#include <exception>

PlatformUpdater::PlatformUpdater(AutoUpdateService& service)
    : m_service(service)
{
}

// Built on the first call, together with the reference to the shared service; later calls return
// the same object.
PlatformUpdater& PlatformUpdater::instance()
{
    static PlatformUpdater updater(AutoUpdateService::instance());
    return updater;
}

QCoro::Task<> PlatformUpdater::initialize()
{
    qInfo().noquote() << "Initializing PlatformUpdater for windows";
    co_await m_service.initialize();
}

QCoro::Task<> PlatformUpdater::checkAndShowUpdateDialog()
{
    qInfo().noquote() << "PlatformUpdater: checkAndShowUpdateDialog()";
    try {
        co_await m_service.checkForUpdates();
    } catch (const std::exception& e) {
        qWarning().noquote() << "Error in automatic update check: " + QString::fromUtf8(e.what());
    }
}

QCoro::Task<> PlatformUpdater::checkForUpdates()
{
    qInfo().noquote() << "PlatformUpdater: checkForUpdates(silent: false)";
    try {
        co_await m_service.checkForUpdates();
    } catch (const std::exception& e) {
        qWarning().noquote() << "Error checking for updates: " + QString::fromUtf8(e.what());
    }
}

void PlatformUpdater::showUpdateDialogWithOptions()
{
    qInfo().noquote() << "PlatformUpdater: showUpdateDialogWithOptions()";
    // The service is a parameter and not a capture: captures die with the temporary lambda, while
    // parameters are kept in the coroutine's frame. Nobody awaits the task, so the catch has to be
    // inside it for an error to be seen.
    [](AutoUpdateService& service) -> QCoro::Task<> {
        try {
            co_await service.checkForUpdates();
        } catch (const std::exception& e) {
            qWarning().noquote() << "Error showing update dialog: " + QString::fromUtf8(e.what());
        }
    }(m_service);
}

QCoro::Task<UpdateInfo> PlatformUpdater::checkForUpdatesAndGetInfo()
{
    qInfo().noquote() << "PlatformUpdater: checking for updates and getting info";
    try {
        // The co_await has to stay inside the try; returning the task's result is what raises its
        // exception here.
        co_return co_await m_service.checkForUpdatesAndGetInfo();
    } catch (const std::exception& e) {
        qWarning().noquote() << "Error checking for updates: " + QString::fromUtf8(e.what());
    }
    // After an error the caller gets no version and no available update, the same answer as for a
    // feed that named none.
    co_return UpdateInfo {};
}

void PlatformUpdater::showUpToDate()
{
    m_service.showUpToDate();
}
