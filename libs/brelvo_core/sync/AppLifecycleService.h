#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

class DatabaseService;
class NetworkConnectivityService;
class SyncService;

// Gets offline orders to the back office around lifecycle changes: an order
// pass on pause and resume, and on close a push of every pending order with
// progress texts.
class AppLifecycleService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isForceSyncing READ isForceSyncing NOTIFY forceSyncChanged)
    Q_PROPERTY(double forceSyncProgress READ forceSyncProgress NOTIFY forceSyncChanged)
    Q_PROPERTY(QString forceSyncStatus READ forceSyncStatus NOTIFY forceSyncChanged)
public:
    enum class State { Resumed, Inactive, Hidden, Paused, Detached };
    Q_ENUM(State)

    AppLifecycleService(NetworkConnectivityService* connectivity, DatabaseService* database,
        SyncService* sync, QObject* parent = nullptr);

    // Follows the application's state changes (when the application object
    // reports them); the window-close path calls the handler with Detached.
    void onInit();
    void onClose();

    // The lifecycle handler.
    QCoro::Task<void> handleStateChange(State state);
    // Pushes every pending order one by one; true when all ended up synced.
    QCoro::Task<bool> forceSyncPendingOrders();

    bool isForceSyncing() const { return m_isForceSyncing; }
    double forceSyncProgress() const { return m_forceSyncProgress; }
    QString forceSyncStatus() const { return m_forceSyncStatus; }

    static QString stateName(State state);
    // Qt's application states: active resumes, suspended pauses.
    static State fromQt(Qt::ApplicationState state);

signals:
    void forceSyncChanged();

private slots:
    void onApplicationStateChanged(Qt::ApplicationState state);

private:
    QCoro::Task<void> onPaused();
    QCoro::Task<void> onResumed();
    QCoro::Task<void> onDetached();
    void setProgress(double progress, const QString& status);
    int pendingCount() const;
    bool connected() const;

    QPointer<NetworkConnectivityService> m_connectivity;
    QPointer<DatabaseService> m_database;
    QPointer<SyncService> m_sync;
    QMetaObject::Connection m_subscription;
    bool m_isForceSyncing = false;
    double m_forceSyncProgress = 0;
    QString m_forceSyncStatus;
};
