#pragma once

#include "LoginController.h" // MenuPrefetchResult
#include "Settings.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AppNavigator;

// What the splash sequence calls below it. The defaults (defaultServices())
// are the real services; tests swap single entries.
struct SplashServices {
    std::function<bool()> isDemoBuild;
    // Empties the local data and the demo login; the error text, empty when it went well.
    std::function<QString()> resetForDemo;
    std::function<bool()> databaseRegistered;
    // The terminal's store configuration record and its save.
    std::function<QJsonObject()> storeInfo;
    std::function<void(const QJsonObject&)> saveStoreInfo;
    // Throws on a storage failure.
    std::function<void(int branchId, const QJsonObject& values)> updateBranchInfo;
    std::function<void()> loadCachedSettings;
    // Throws on any failure (an answer other than 200 included).
    std::function<QCoro::Task<Settings>(std::optional<int> branchId)> fetchSettings;
    std::function<void(const Settings&)> applySettings;
    // False when no database is registered or the read fails.
    std::function<bool()> hasLocalMenu;
    // The sync engine's menu prefetch; empty while no sync engine offers it.
    std::function<bool()> categoriesFetchWired;
    std::function<bool()> productsFetchWired;
    std::function<QCoro::Task<MenuPrefetchResult>(
        int attempts, std::function<void(const QString&)> progress)>
        prefetchMenu;
    std::function<void()> refreshBranchSettings;
};

// The splash screen's sequence: store configuration and branch contact
// cache, cached then fresh company settings (8 s), a menu on the device,
// then "/login" (a demo build: the outlet selector instead). The status
// text and the notices follow each step; nothing changes once the screen
// is gone.
class SplashController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route table")
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
public:
    static constexpr qint64 settingsLimitMs = 8000;
    static constexpr int prefetchAttempts = 3;
    static constexpr qint64 offlineNoticeDelayMs = 1000;

    SplashController(SplashServices services, AppNavigator* navigator, QObject* parent = nullptr);

    static SplashServices defaultServices();
    // The services the routes' splash screens use (the wiring may replace them).
    static SplashServices& routeServices();

    QString status() const { return m_status; }
    bool isShown() const { return m_shown; }

    // The screen appeared (starts the launch check) or went away.
    Q_INVOKABLE void screenShown();
    Q_INVOKABLE void screenGone();

    QCoro::Task<> launch();
    // The branch contact map handed to the branch cache.
    static QJsonObject branchContactMap(const QJsonObject& storeInfo);
    // ESC "[33m" text ESC "[0m", one space each side.
    static QString yellow(const QString& text);
    // "BRANCH_ID" as read for the settings fetch: none when not an integer.
    static std::optional<int> settingsBranchId();

signals:
    void statusChanged();
    void initializationFailed(const QString& error);
    void prefetchFinished(bool success);

private:
    QCoro::Task<> initialize();
    QCoro::Task<> prefetchMenu(bool waited);
    QCoro::Task<bool> fetchLatestSettings();
    void setStatus(const QString& status);
    void openDemoSelector();

    SplashServices m_services;
    QPointer<AppNavigator> m_navigator;
    QString m_status = QStringLiteral("Almost there...");
    bool m_shown = false;
    bool m_started = false;
};
