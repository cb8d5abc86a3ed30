#pragma once

#include "InstallerLauncher.h"
#include "ReplyWatch.h"
#include "UpdateInfo.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

class QNetworkAccessManager;

// The self-update engine: reads the feed, compares versions and leads the
// user through its dialogs. The dialogs are QML that follow `dialog` and
// call the actions below; only one is open at a time.
class AutoUpdateService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the updater's one engine")
    // "", "loading", "upToDate", "offer", "download", "install", "installing" or "failed"
    Q_PROPERTY(QString dialog READ dialog NOTIFY dialogChanged)
    Q_PROPERTY(QString offeredVersion READ offeredVersion NOTIFY dialogChanged)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY dialogChanged)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY dialogChanged)
    Q_PROPERTY(double progress READ progress NOTIFY downloadProgress)
public:
    // Where the engine gets what it needs; tests hand in their own.
    struct Sources {
        std::function<QString()> feedUrl; // the environment's feed address
        std::function<QString()> currentVersion; // without the build number
        qint64 silenceMs = 10000; // a request silent this long is given up
        qint64 downloadSilenceMs = 30000; // a download without bytes this long fails
        // What is held in memory of an answer: the feed and the notes are
        // small pages, an installer whose item gives no length has a ceiling.
        qint64 feedMaxBytes = 4 * 1024 * 1024;
        qint64 notesMaxBytes = 2 * 1024 * 1024;
        qint64 unannouncedDownloadMaxBytes = 512 * 1024 * 1024;
        std::function<QString()> publicKey; // the feed signer's Ed25519 key, base64
        std::function<QString()> publisher; // the installer's expected Authenticode signer
        std::function<QString()> tempFolder;
        // Starts the installer (elevated, or the plain fallback) and waits.
        std::function<QCoro::Task<LaunchResult>(QString path, bool elevated)> launch;
        std::function<void(int code)> exitProcess; // ends at once, no closing sequence
    };
    static Sources defaultSources();

    explicit AutoUpdateService(Sources sources = defaultSources(), QObject* parent = nullptr);
    ~AutoUpdateService() override;
    static AutoUpdateService& instance();

    QCoro::Task<> initialize();
    QCoro::Task<> checkForUpdates(); // dialog mode
    QCoro::Task<UpdateInfo> checkForUpdatesAndGetInfo(); // information mode

    QString dialog() const { return m_dialog; }
    QString offeredVersion() const { return m_offeredVersion; }
    QString releaseNotes() const { return m_releaseNotes; }
    QString failureMessage() const { return m_failureMessage; }
    double progress() const { return m_progress; }
    bool isChecking() const { return m_isChecking; }
    bool isInitialized() const { return m_isInitialized; }

    Q_INVOKABLE void dismiss(); // "OK" or a click outside where allowed
    Q_INVOKABLE void declineOffer(); // "Later" on "Update Available"
    Q_INVOKABLE void acceptOffer(); // "Update Now"
    Q_INVOKABLE void postponeInstall(); // "Later" on "Install Update"
    Q_INVOKABLE void install(); // "Install"
    Q_INVOKABLE void cancelDownload(); // "Cancel" on "Downloading Update"

    QString logPath() const;
    QString installerPath() const { return m_installerPath; }

    // The download, verification and unpacking after "Update Now"; one
    // attempt at a time, until it fails, is postponed or the process ends.
    QCoro::Task<> downloadAndInstallUpdate(QString feed);
    QCoro::Task<> runInstaller();

    // The "You're up to date!" dialog, for a check a person asked for.
    void showUpToDate() { showDialog(QStringLiteral("upToDate")); }

signals:
    void dialogChanged();
    void downloadProgress(double progress);

private:
    struct FeedAnswer;
    QCoro::Task<FeedAnswer> fetchFeed();
    QCoro::Task<> showOffer(QString feed, QString version);
    QCoro::Task<QString> fetchReleaseNotes(std::optional<QString> url);
    void showDialog(const QString& dialog);
    void fail(const QString& message, bool clearChecking);
    bool attemptAlreadyRunning() const; // true, with a log line, while one runs
    QString installFailureMessage() const;
    QString launchRefusal() const; // empty when the file is still the verified one
    QString freshAttemptFolder();

    Sources m_sources;
    QNetworkAccessManager* m_network;
    bool m_isInitialized = false;
    bool m_isChecking = false;
    double m_progress = 0.0;
    QString m_dialog;
    QString m_offeredVersion;
    QString m_releaseNotes;
    QString m_failureMessage;
    QString m_offeredFeed;
    bool m_attemptRunning = false;
    QPointer<TransferCancel> m_downloadCancel; // the running download's Cancel
    QString m_installerPath;
    QByteArray m_installerDigest; // SHA-256 of the verified installer
};
