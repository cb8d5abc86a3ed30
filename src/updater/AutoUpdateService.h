#pragma once

#include "UpdateInfo.h"

#include <QObject>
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

signals:
    void dialogChanged();
    void downloadProgress(double progress);
    void offerAccepted(const QString& feed); // the download's start

private:
    struct FeedAnswer;
    QCoro::Task<FeedAnswer> fetchFeed();
    QCoro::Task<> showOffer(QString feed, QString version);
    QCoro::Task<QString> fetchReleaseNotes(std::optional<QString> url);
    void showDialog(const QString& dialog);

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
};
