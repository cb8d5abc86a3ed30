#include "AppLifecycleService.h"

#include "AsyncWait.h"
#include "DatabaseService.h"
#include "NetworkConnectivityService.h"
#include "OfflineOrderStore.h"
#include "SyncService.h"

#include <QCoreApplication>

#include <exception>

AppLifecycleService::AppLifecycleService(NetworkConnectivityService* connectivity,
    DatabaseService* database, SyncService* sync, QObject* parent)
    : QObject(parent)
    , m_connectivity(connectivity)
    , m_database(database)
    , m_sync(sync)
{
}

void AppLifecycleService::onInit()
{
    // The state signal belongs to the GUI application object; the core does
    // not link the GUI module, so it connects by name when the signal is there.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && !m_subscription
        && app->metaObject()->indexOfSignal("applicationStateChanged(Qt::ApplicationState)") >= 0) {
        m_subscription = connect(app, SIGNAL(applicationStateChanged(Qt::ApplicationState)), this,
            SLOT(onApplicationStateChanged(Qt::ApplicationState)));
    }
    qInfo().noquote() << "AppLifecycleService: Initialized";
}

void AppLifecycleService::onClose()
{
    disconnect(m_subscription);
    m_subscription = {};
}

void AppLifecycleService::onApplicationStateChanged(Qt::ApplicationState state)
{
    handleStateChange(fromQt(state));
}

AppLifecycleService::State AppLifecycleService::fromQt(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return State::Resumed;
    case Qt::ApplicationInactive:
        return State::Inactive;
    case Qt::ApplicationHidden:
        return State::Hidden;
    case Qt::ApplicationSuspended:
        return State::Paused;
    }
    return State::Inactive;
}

QString AppLifecycleService::stateName(State state)
{
    switch (state) {
    case State::Resumed:
        return QStringLiteral("resumed");
    case State::Inactive:
        return QStringLiteral("inactive");
    case State::Hidden:
        return QStringLiteral("hidden");
    case State::Paused:
        return QStringLiteral("paused");
    case State::Detached:
        return QStringLiteral("detached");
    }
    return QString();
}

bool AppLifecycleService::connected() const
{
    return m_connectivity && m_connectivity->isConnected();
}

int AppLifecycleService::pendingCount() const
{
    const BoxResult<int> count = OfflineOrderStore(m_database).getPendingOrdersCount();
    if (!count)
        throw std::runtime_error(count.error.toStdString());
    return *count;
}

QCoro::Task<void> AppLifecycleService::handleStateChange(State state)
{
    qInfo().noquote() << "AppLifecycleService: App state changed to " + stateName(state);
    switch (state) {
    case State::Resumed:
        co_await onResumed();
        break;
    case State::Paused:
        co_await onPaused();
        break;
    case State::Detached:
        co_await onDetached();
        break;
    case State::Inactive:
    case State::Hidden:
        break;
    }
}

QCoro::Task<void> AppLifecycleService::onPaused()
{
    qInfo().noquote() << "AppLifecycleService: App paused, triggering background sync";
    try {
        if (connected() && m_sync)
            m_sync->syncOfflineOrders(); // not awaited
    } catch (const std::exception& e) {
        qWarning().noquote() << "AppLifecycleService: Background sync failed: "
                + QString::fromUtf8(e.what());
    }
    co_return;
}

QCoro::Task<void> AppLifecycleService::onResumed()
{
    qInfo().noquote() << "AppLifecycleService: App resumed";
    try {
        const int count = pendingCount();
        if (count > 0 && connected() && m_sync) {
            qInfo().noquote() << QStringLiteral(
                "AppLifecycleService: Found %1 pending orders, syncing...")
                                     .arg(count);
            m_sync->syncOfflineOrders(); // not awaited
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "AppLifecycleService: Resume sync failed: "
                + QString::fromUtf8(e.what());
    }
    co_return;
}

QCoro::Task<void> AppLifecycleService::onDetached()
{
    qInfo().noquote() << "AppLifecycleService: App closing, checking for pending orders...";
    std::exception_ptr error;
    try {
        const int count = pendingCount();
        if (count == 0) {
            qInfo().noquote() << "AppLifecycleService: No pending orders, safe to close";
            co_return;
        }
        qInfo().noquote()
            << QStringLiteral("AppLifecycleService: Found %1 pending orders!").arg(count);
        if (!connected()) {
            qInfo().noquote() << "AppLifecycleService: No internet, cannot sync orders";
            co_return;
        }
        qInfo().noquote() << "AppLifecycleService: Force syncing orders before close...";
        co_await forceSyncPendingOrders();
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        qWarning().noquote() << "AppLifecycleService: Error during app close: "
                + SyncFailure::of(error).text;
}

void AppLifecycleService::setProgress(double progress, const QString& status)
{
    m_forceSyncProgress = progress;
    m_forceSyncStatus = status;
    emit forceSyncChanged();
}

QCoro::Task<bool> AppLifecycleService::forceSyncPendingOrders()
{
    m_isForceSyncing = true;
    m_forceSyncProgress = 0;
    emit forceSyncChanged();
    QPointer<AppLifecycleService> self(this);
    std::exception_ptr error;
    bool allSynced = false;
    try {
        OfflineOrderStore store(m_database);
        const BoxResult<QList<OfflineOrder>> pending = store.getPendingOrders();
        if (!pending)
            throw std::runtime_error(pending.error.toStdString());
        const int n = int(pending->size());
        if (n == 0) {
            allSynced = true;
        } else {
            qInfo().noquote()
                << QStringLiteral("AppLifecycleService: Syncing %1 pending orders...").arg(n);
            int synced = 0;
            for (int i = 0; i < n; ++i) {
                const QString number = pending->at(i).localOrderNumber;
                setProgress(
                    double(i) / n, QStringLiteral("Syncing order %1 of %2...").arg(i + 1).arg(n));
                std::exception_ptr orderError;
                try {
                    if (!m_sync)
                        throw std::runtime_error("sync engine not available");
                    co_await m_sync->retryOfflineOrder(number);
                    if (!self)
                        co_return false;
                    const auto after = store.getOfflineOrderByLocalNumber(number);
                    if (!after)
                        throw std::runtime_error(after.error.toStdString());
                    if (after->has_value() && (*after)->isSynced())
                        ++synced;
                } catch (...) {
                    orderError = std::current_exception();
                }
                if (orderError)
                    qWarning().noquote()
                        << QStringLiteral("AppLifecycleService: Failed to sync order %1: %2")
                               .arg(number, SyncFailure::of(orderError).text);
                co_await asyncwait::sleepFor(this, m_sync ? m_sync->timing().orderSpacingMs : 300);
                if (!self)
                    co_return false;
            }
            setProgress(1, QStringLiteral("Synced %1 of %2 orders").arg(synced).arg(n));
            qInfo().noquote() << QStringLiteral("AppLifecycleService: Sync complete - %1/%2 synced")
                                     .arg(synced)
                                     .arg(n);
            allSynced = synced == n;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return false;
    if (error) {
        qWarning().noquote() << "AppLifecycleService: Force sync failed: "
                + SyncFailure::of(error).text;
        allSynced = false;
    }
    m_isForceSyncing = false;
    emit forceSyncChanged();
    co_return allSynced;
}
