#include "DataSyncController.h"

#include "AppSnackbar.h"
#include "Clock.h"
#include "StoreInfoManager.h"
#include "SyncService.h"

namespace {
constexpr qint64 kSyncedMs = 3000;
constexpr qint64 kFailedMs = 4000;
}

DataSyncController::DataSyncController(SyncService* sync, MenuReload reloadMenu, QObject* parent)
    : QObject(parent)
    , m_sync(sync)
    , m_reloadMenu(std::move(reloadMenu))
{
    if (sync) {
        connect(sync, &SyncService::isSyncingChanged, this, &DataSyncController::changed);
        connect(sync, &SyncService::syncErrorChanged, this, &DataSyncController::changed);
        connect(sync, &SyncService::lastSyncTimeChanged, this, &DataSyncController::refresh);
    }
    refresh();
}

bool DataSyncController::syncing() const
{
    return m_sync && m_sync->isSyncing();
}

QString DataSyncController::errorText() const
{
    return m_sync && !m_sync->isSyncing() ? m_sync->syncError() : QString();
}

QString DataSyncController::formatTime(const QDateTime& time, const QDateTime& now)
{
    const qint64 minutes = time.secsTo(now) / 60;
    if (minutes < 1)
        return QStringLiteral("just now");
    if (minutes < 60)
        return QStringLiteral("%1m ago").arg(minutes);
    if (minutes / 60 < 24)
        return QStringLiteral("%1h ago").arg(minutes / 60);
    return time.toString(QStringLiteral("d/M HH:mm"));
}

void DataSyncController::refresh()
{
    const QDateTime last = m_sync ? m_sync->lastSyncTime() : QDateTime();
    m_lastSyncText = last.isValid() ? formatTime(last, Clock::instance().now()) : QString();
    emit changed();
}

void DataSyncController::syncNow()
{
    if (!m_sync || m_sync->isSyncing())
        return;
    auto run = [](QPointer<DataSyncController> self) -> QCoro::Task<> {
        co_await self->triggerSync();
    };
    run(this);
}

QCoro::Task<bool> DataSyncController::triggerSync()
{
    QPointer<DataSyncController> self(this);
    QPointer<SyncService> sync = m_sync;
    const MenuReload reloadMenu = m_reloadMenu;
    if (!sync)
        co_return false;
    const bool synced = co_await sync->syncAll();
    // The reloads run whatever the pull answered; they absorb their failures.
    StoreInfoManager::refreshBranchSettingsFromStore();
    if (reloadMenu)
        co_await reloadMenu();
    if (!self)
        co_return synced; // Settings closed meanwhile: nobody to tell
    if (synced) {
        AppSnackbar::instance().showSolid(QStringLiteral("success"), QStringLiteral("Sync Complete"),
            QStringLiteral("Menu data updated successfully"), kSyncedMs);
    } else {
        const QString error = sync ? sync->syncError() : QString();
        AppSnackbar::instance().showSolid(QStringLiteral("error"), QStringLiteral("Sync Failed"),
            error.isEmpty() ? QStringLiteral("Failed to sync data. Please try again.") : error, kFailedMs);
    }
    emit syncFinished(synced);
    co_return synced;
}
