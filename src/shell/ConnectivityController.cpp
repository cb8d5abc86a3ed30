#include "ConnectivityController.h"

#include "ConnectivityNotice.h"
#include "ConnectivityService.h"
#include "ServiceRegistry.h"
#include "SyncCallbacks.h"

#include <QDebug>

namespace {
void line(const QString& text)
{
    qInfo().noquote() << text;
}

QString textOf(std::exception_ptr error)
{
    return SyncFailure::of(error).text;
}

QCoro::Task<void> reportBackgroundSync(std::function<QCoro::Task<bool>()> syncAll)
{
    bool ok = false;
    QString failure;
    try {
        auto task = syncAll();
        ok = co_await std::move(task);
    } catch (...) {
        failure = textOf(std::current_exception());
    }
    if (!failure.isEmpty())
        qWarning().noquote() << QStringLiteral("❌ Error during background sync: ") + failure;
    else if (ok)
        line(QStringLiteral("✅ Background sync completed successfully"));
    else
        qWarning().noquote() << QStringLiteral("Background sync failed - will retry later");
}

QCoro::Task<void> refreshOrders(std::function<QCoro::Task<void>()> fetchOrders)
{
    try {
        auto task = fetchOrders();
        co_await std::move(task);
    } catch (...) {
        qWarning().noquote() << QStringLiteral("❌ Error refreshing orders after sync: ")
                + textOf(std::current_exception());
    }
}
}

ConnectivityController::ConnectivityController(ConnectivityService* connectivity, QObject* parent)
    : QObject(parent)
    , m_connectivity(
          connectivity ? connectivity : ServiceRegistry::instance().find<ConnectivityService>())
{
}

void ConnectivityController::onInit()
{
    if (!m_connectivity)
        return;
    connect(m_connectivity, &ConnectivityService::hasInternetChanged, this,
        &ConnectivityController::handleConnectivityChange);
}

void ConnectivityController::setWasOffline(bool value)
{
    if (m_wasOffline == value)
        return;
    m_wasOffline = value;
    emit wasOfflineChanged();
}

void ConnectivityController::handleConnectivityChange(bool online)
{
    if (online) {
        handleInternetRestored(); // not waited for
        return;
    }
    line(QStringLiteral("🔴 Internet lost - Offline mode active (app continues with cached data)"));
    ConnectivityNotice::instance().showOffline();
    setWasOffline(true);
}

QCoro::Task<void> ConnectivityController::handleInternetRestored()
{
    QPointer<ConnectivityController> self(this);
    const ConnectivityRestoreHooks hooks = currentHooks();
    line(QStringLiteral("🟢 Internet restored - Triggering background sync (no navigation)"));
    // A return without an earlier loss notice (the first value at start) shows nothing.
    if (m_wasOffline) {
        ConnectivityNotice::instance().showRestored();
        setWasOffline(false);
    }
    if (hooks.recheckNow)
        hooks.recheckNow();
    if (hooks.onInternetRestored) {
        QString failure;
        try {
            auto task = hooks.onInternetRestored();
            co_await std::move(task);
        } catch (...) {
            failure = textOf(std::current_exception());
        }
        if (!failure.isEmpty())
            qWarning().noquote() << QStringLiteral("❌ Error during onInternetRestored: ") + failure;
    }
    if (!self)
        co_return;
    refreshAppData();
    if (hooks.currentRoute && hooks.currentRoute() == QLatin1String("/orders")
        && hooks.fetchOrders) {
        line(QStringLiteral("🔄 Still on Orders screen - refreshing to show synced status"));
        refreshOrders(hooks.fetchOrders); // not waited for
    }
}

void ConnectivityController::refreshAppData()
{
    const ConnectivityRestoreHooks hooks = currentHooks();
    try {
        if (hooks.syncAll) {
            line(QStringLiteral("🔄 Triggering brelvo-core sync after internet restoration"));
            reportBackgroundSync(hooks.syncAll); // not waited for
        } else {
            line(QStringLiteral("SyncService not registered - skipping background sync"));
        }
        if (hooks.reloadInventory && hooks.reloadInventory())
            line(QStringLiteral("✅ Inventory reloaded after internet restoration"));
        line(QStringLiteral("✅ App data refresh completed (session preserved)"));
    } catch (...) {
        qWarning().noquote() << QStringLiteral("❌ Error refreshing app data: ")
                + textOf(std::current_exception());
    }
}
