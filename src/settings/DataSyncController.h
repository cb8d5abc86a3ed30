#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

class SyncService;

// The "Data Sync" page's view of the sync engine: whether a full pull runs,
// when the last one of this process ended and what failed last time; and a
// full pull on demand, after which the branch settings and the menu reload.
class DataSyncController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings shell")
    Q_PROPERTY(bool available READ available CONSTANT)
    Q_PROPERTY(bool syncing READ syncing NOTIFY changed)
    Q_PROPERTY(QString lastSyncText READ lastSyncText NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
public:
    // Reloads the menu's categories, products and outlet menus when the
    // menu is registered; absorbs its own failures.
    using MenuReload = std::function<QCoro::Task<>()>;

    DataSyncController(SyncService* sync, MenuReload reloadMenu, QObject* parent = nullptr);

    bool available() const { return !m_sync.isNull(); }
    bool syncing() const;
    QString lastSyncText() const { return m_lastSyncText; }
    // The last pull's failure, only while no pull runs.
    QString errorText() const;

    // "just now", "12m ago", "3h ago", else day/month hour:minute.
    static QString formatTime(const QDateTime& time, const QDateTime& now);

    // Works the last-sync text out again against the clock (the page does
    // on each build).
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void syncNow();
    // The full pull and the reloads; what the engine answered.
    QCoro::Task<bool> triggerSync();

signals:
    void changed();
    void syncFinished(bool synced);

private:
    QPointer<SyncService> m_sync;
    MenuReload m_reloadMenu;
    QString m_lastSyncText;
};
