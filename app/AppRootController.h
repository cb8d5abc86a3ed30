#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ClockTimer;

// What the application root calls. defaultServices() gives the real ones;
// tests swap single entries (fake window, lifecycle and update sources).
struct AppRootServices {
    std::function<std::optional<bool>()> hasInternet; // none: no connectivity service
    std::function<QCoro::Task<>()> refreshInternetStatus;
    std::function<QCoro::Task<>()> checkForUpdate; // empty until the updater lands
    std::function<QString()> currentRoute;
    std::function<QString()> firstConnectedPrinterName; // empty until printing lands
    std::function<bool()> wakelockEnabled;
    std::function<void()> enableWakelock;
    std::function<void()> disableWakelock;
    // true: landscape only; false: all four orientations.
    std::function<void(bool landscapeOnly)> setOrientations;
    std::function<bool()> isDemoBuild;
    std::function<QCoro::Task<>()> clearDemoData;
    std::function<void()> killScaleHelpers; // empty: no scale registered
    std::function<QCoro::Task<>()> lifecycleClosingPush; // empty: no lifecycle service
    std::function<void()> closeDatabase; // empty: no database registered
    std::function<void()> destroyWindow;
    std::function<std::optional<bool>()> pendingRestart; // none: unreadable
    std::function<void()> clearPendingRestart;
    std::function<QString()> version;
};

// The application root's behaviour: wakelock and orientation through the
// lifecycle, the update checks, the notice after an update restart, and
// the ordered shutdown when the window closes.
class AppRootController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 firstUpdateCheckMs = 15000;
    static constexpr qint64 dailyUpdateCheckMs = 86400000;
    static constexpr qint64 updateNoticeMs = 3000;

    explicit AppRootController(AppRootServices services, QObject* parent = nullptr);
    ~AppRootController() override;

    static AppRootServices defaultServices();

    // The root's start (wakelock flag, orientations, the update notice) and
    // what follows the first frame (printer line, update schedule).
    void start();
    void afterFirstFrame();

    // "resumed", "inactive", "hidden", "paused" or "detached".
    QCoro::Task<> handleLifecycle(QString state);
    // The intercepted close: each step's failure is printed and skipped.
    QCoro::Task<> closeWindow();
    void checkPendingRestart();

    bool wakelockFlag() const { return m_wakelock; }
    bool dailyCheckScheduled() const;

signals:
    void updateCheckRan();

private:
    QCoro::Task<> runUpdateCheck();

    AppRootServices m_services;
    bool m_wakelock = false;
    ClockTimer* m_daily = nullptr;
};
