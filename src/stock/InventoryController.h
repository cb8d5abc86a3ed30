#pragma once

#include "InventoryRecords.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class AlertSound;
class ApiService;
class ClockTimer;
class Preferences;

// The branch's low-stock alerts: one page of inventory items per load, a
// toast for each item newly below its minimum, the alert sound at most once
// in five minutes, and the alerts the bell's panel lists until dismissed.
// What was toasted and what was dismissed is kept in the preferences.
class InventoryController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the composition root")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)
    Q_PROPERTY(bool hasNewNotifications READ hasNewNotifications NOTIFY hasNewNotificationsChanged)
    Q_PROPERTY(int notificationCount READ notificationCount NOTIFY notificationItemsChanged)
    // The panel's rows: id, name, categoryName, currentStock and minimum (two decimals).
    Q_PROPERTY(QVariantList notificationRows READ notificationRows NOTIFY notificationItemsChanged)
public:
    static constexpr qint64 firstToastDelayMs = 100;
    static constexpr qint64 toastSpacingMs = 5000;
    static constexpr qint64 soundCooldownSecs = 300;

    static QString dismissedKey() { return QStringLiteral("dismissed_inventory_notifications"); }
    static QString shownToastsKey() { return QStringLiteral("shown_low_stock_toasts"); }
    // The ids kept under one of those keys; a value that is not a text
    // reads as an empty id.
    static QStringList readList(const Preferences& prefs, const QString& key);
    static QString lastCheckKey() { return QStringLiteral("last_inventory_check_time"); }

    // api: null looks up the registered client at each load; prefs: null
    // is the device preferences.
    explicit InventoryController(std::shared_ptr<AlertSound> sound, ApiService* api = nullptr,
        Preferences* prefs = nullptr, QObject* parent = nullptr);
    ~InventoryController() override;

    // Never fails; may run while another load runs.
    QCoro::Task<> loadInventoryItems();
    QCoro::Task<> dismissNotification(InventoryItem item);
    QCoro::Task<> dismissAllNotifications();

    // The panel's actions, started without waiting.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void dismissRow(int row);
    Q_INVOKABLE void clearAll();

    const QList<InventoryItem>& inventoryItems() const { return m_inventoryItems; }
    const QList<InventoryItem>& lowStockItems() const { return m_lowStockItems; }
    // Bound to the low items, or a list of its own after a load found
    // undismissed ones.
    const QList<InventoryItem>& notificationItems() const
    {
        return m_notificationsBound ? m_lowStockItems : m_ownNotifications;
    }
    bool notificationsBound() const { return m_notificationsBound; }

    bool isLoading() const { return m_isLoading; }
    bool hasError() const { return m_hasError; }
    QString errorMessage() const { return m_errorMessage; }
    bool hasNewNotifications() const { return m_hasNewNotifications; }
    int notificationCount() const { return int(notificationItems().size()); }
    QVariantList notificationRows() const;

signals:
    void isLoadingChanged();
    void errorChanged();
    void hasNewNotificationsChanged();
    void inventoryItemsChanged();
    void lowStockItemsChanged();
    void notificationItemsChanged();

private:
    void setLoading(bool loading);
    void fail(const QString& message);
    void setHasNewNotifications(bool value);
    void setLowStockItems(QList<InventoryItem> items);
    void setOwnNotifications(QList<InventoryItem> items);
    // Removes matching items from the list the alerts show (the low items
    // themselves while bound).
    void removeNotifications(const std::function<bool(const InventoryItem&)>& match);

    void filterLowStockItems();
    void checkForNewLowStockItems();
    void showLowStockToastsForItems(const QList<InventoryItem>& items);
    void showNextToast();
    void markItemAsToastShown(qint64 id);
    void cleanUpShownToasts();
    void playNotificationSound();

    // Throws when the preferences file could not be written.
    void writeList(const QString& key, const QStringList& ids);

    std::shared_ptr<AlertSound> m_sound;
    QPointer<ApiService> m_api;
    Preferences* m_prefs;

    QList<InventoryItem> m_inventoryItems;
    QList<InventoryItem> m_lowStockItems;
    QList<InventoryItem> m_ownNotifications;
    bool m_notificationsBound = false;
    bool m_isLoading = false;
    bool m_hasError = false;
    QString m_errorMessage;
    bool m_hasNewNotifications = false;

    QList<InventoryItem> m_toastItems;
    int m_toastIndex = 0;
    ClockTimer* m_toastTimer;
    std::optional<QDateTime> m_lastSoundPlayedAt;
};
