#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class ConnectivityService;

// What the reaction to the internet flag reaches in other subsystems; the
// composition root fills it with look-ups made at each call, so an entry
// stands for a service that may or may not be registered then. An empty
// entry (or one answering false) counts as a missing service.
struct ConnectivityRestoreHooks {
    // Starts the core reachability service's re-probe; false: not registered.
    std::function<bool()> recheckNow;
    // The sync engine's restore step; empty: no sync engine.
    std::function<QCoro::Task<void>()> onInternetRestored;
    // The sync engine's full pull; empty: no sync engine.
    std::function<QCoro::Task<bool>()> syncAll;
    // Starts the inventory reload; false: no inventory controller.
    std::function<bool()> reloadInventory;
    // The route on top of the navigation history.
    std::function<QString()> currentRoute;
    // The orders list's reload; empty: no orders controller.
    std::function<QCoro::Task<void>()> fetchOrders;
};

// The whole terminal's reaction to the internet flag: the "Offline Mode"
// notice on loss; on return the "Connection Restored" notice (after a
// loss), a re-probe, the sync engine's restore step and full pull, an
// inventory reload and, on the orders list, its reload. The staff session,
// the cart and the current screen stay as they are.
class ConnectivityController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool wasOffline READ wasOffline NOTIFY wasOfflineChanged)
public:
    // The connectivity service is the registered one when none is given.
    explicit ConnectivityController(
        ConnectivityService* connectivity = nullptr, QObject* parent = nullptr);

    void setHooks(ConnectivityRestoreHooks hooks) { m_hooks = std::move(hooks); }
    // Hooks made afresh at each return of the internet, from what is
    // registered then; replaces the fixed hooks.
    void setHooksProvider(std::function<ConnectivityRestoreHooks()> provider)
    {
        m_hooksProvider = std::move(provider);
    }

    // Registry start-up hook: watches the flag for the life of the process.
    void onInit();

    bool wasOffline() const { return m_wasOffline; }

    void handleConnectivityChange(bool online);
    QCoro::Task<void> handleInternetRestored();
    void refreshAppData();

signals:
    void wasOfflineChanged();

private:
    void setWasOffline(bool value);
    ConnectivityRestoreHooks currentHooks() const
    {
        return m_hooksProvider ? m_hooksProvider() : m_hooks;
    }

    QPointer<ConnectivityService> m_connectivity;
    ConnectivityRestoreHooks m_hooks;
    std::function<ConnectivityRestoreHooks()> m_hooksProvider;
    bool m_wasOffline = false;
};
