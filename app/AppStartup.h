#pragma once

#include "BootMilestones.h"
#include "LogUploadGate.h"
#include "StartupHooks.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>

class BootScreenController;
class QLockFile;
class QQmlApplicationEngine;
class QQuickWindow;

// The terminal's start-up sequence: single instance, boot screen with its
// status texts, window, settings, configuration, printer, composition root,
// log upload schedule, then the application root. Ends the process with
// exit code 0 (another terminal runs) or 1 (a step failed).
class AppStartup : public QObject {
    Q_OBJECT
public:
    explicit AppStartup(QObject* parent = nullptr);
    ~AppStartup() override;

    QCoro::Task<void> run();

    // Start-up's gate in front of the log upload (uncaught errors, timers,
    // internet back).
    void uploadLogsIfOnline();
    // An error that escaped to the event loop or came from the QML engine.
    void reportUncaughtError(const QString& error, const QString& context);

    static QString versionText();

private:
    QCoro::Task<void> steps();
    void setStatus(const QString& status);
    void failPoint(const char* step);
    void grabForTests(const QString& fileName);
    bool takeSingleInstanceLock();
    void showBootScreen();
    QCoro::Task<void> prepareWindow();
    void setUpWindow();
    void loadSettings();
    QCoro::Task<void> prepareReceipts();
    void loadConfiguration();
    QCoro::Task<void> connectPrinter();
    QCoro::Task<void> reconnectPrinterInBackground(QString name);
    QCoro::Task<void> prepareWorkspace();
    void almostThere();
    void scheduleLogUploads();
    void startAppRoot();
    void afterNextFrame(std::function<void()> fn);
    bool online() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Let go last, once everything of this terminal has ended.
    std::unique_ptr<QLockFile> m_instanceLock;
    StartupHooks* m_hooks = nullptr;
    BootMilestones m_boot;
    LogUploadGate m_gate;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    bool m_releaseQueued = false;
    BootScreenController* m_bootScreen = nullptr;
    QPointer<QQuickWindow> m_window;
    bool m_closing = false;
};
