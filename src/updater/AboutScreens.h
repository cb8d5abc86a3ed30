#pragma once

#include "Settings.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class PlatformUpdater;

// The running application's version information.
struct PackageInfo {
    QString appName;
    QString packageName;
    QString version; // without the build number
    QString buildNumber;
};

// Opens a link; text without "http" or "mailto:" in front gets "https://",
// and a link the system cannot open is told in a snackbar.
struct LinkLauncher {
    std::function<bool(const QUrl&)> open; // unset: the desktop's URL handler
    static QString addressOf(const QString& text);
    void launch(const QString& text) const;
};

// The About page: the running version with the update state, and the
// business contact details. Results arriving after the page closed are dropped.
class AboutApplicationController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route table")
    Q_PROPERTY(QString appVersion READ appVersion NOTIFY changed)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY changed) // "" while absent
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY changed)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY changed)
    Q_PROPERTY(QString businessName READ businessName NOTIFY changed)
    Q_PROPERTY(QString businessEmail READ businessEmail NOTIFY changed)
    Q_PROPERTY(QString businessWebsite READ businessWebsite NOTIFY changed)
public:
    struct Sources {
        std::function<QString()> version;
        std::function<QString()> tenantName;
        std::function<QString()> branchEmail;
        std::function<QString()> branchId; // the environment file's, "1" when it has none
        std::function<QString()> supportEmail;
        std::function<QCoro::Task<Settings>(std::optional<int> branchId)> fetchSettings;
        LinkLauncher links;
    };
    AboutApplicationController(Sources sources, PlatformUpdater& updater, QObject* parent = nullptr);

    QString appVersion() const { return m_appVersion; }
    QString latestVersion() const { return m_latestVersion.value_or(QString()); }
    bool updateAvailable() const { return m_updateAvailable; }
    bool isChecking() const { return m_isChecking; }
    QString businessName() const { return m_businessName; }
    QString businessEmail() const { return m_businessEmail; }
    QString businessWebsite() const { return m_businessWebsite; }

    // On opening: the version, the business details and a check, together.
    void start();
    QCoro::Task<> loadBusinessInfo();
    // A check a person asked for says so when the version is the latest.
    QCoro::Task<> runCheck(bool askedFor = false);

    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void upgrade(); // the offer's dialogs, without waiting
    Q_INVOKABLE void openEmail() const;
    Q_INVOKABLE void openWebsite() const;

signals:
    void changed();

private:
    Sources m_sources;
    PlatformUpdater& m_updater;
    QString m_appVersion;
    std::optional<QString> m_latestVersion;
    bool m_updateAvailable = false;
    bool m_isChecking = false;
    QString m_businessName = QStringLiteral("Loading...");
    QString m_businessEmail = QStringLiteral("Loading...");
    QString m_businessWebsite;
};

// The Version & Updates page: the version details and a check on demand.
class VersionCheckController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route table")
    Q_PROPERTY(QString appName READ appName NOTIFY changed)
    Q_PROPERTY(QString packageName READ packageName NOTIFY changed)
    Q_PROPERTY(QString version READ version NOTIFY changed)
    Q_PROPERTY(QString buildNumber READ buildNumber NOTIFY changed)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    // "success", "error" or "info": the status box's tint
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack CONSTANT)
public:
    VersionCheckController(std::function<PackageInfo()> packageInfo, PlatformUpdater& updater,
        QObject* parent = nullptr);

    QString appName() const { return field(&PackageInfo::appName); }
    QString packageName() const { return field(&PackageInfo::packageName); }
    QString version() const { return field(&PackageInfo::version); }
    QString buildNumber() const { return field(&PackageInfo::buildNumber); }
    bool isChecking() const { return m_isChecking; }
    QString statusMessage() const { return m_statusMessage; }
    QString statusTone() const;

    void start(); // reads the version details; no check runs
    QCoro::Task<> runCheck();
    Q_INVOKABLE void checkForUpdates();

    // The title bar's back arrow; none without a way back.
    void setBack(std::function<void()> back) { m_back = std::move(back); }
    bool canGoBack() const { return bool(m_back); }
    Q_INVOKABLE void goBack() const;

signals:
    void changed();

private:
    QString field(QString PackageInfo::*member) const;

    std::function<PackageInfo()> m_read;
    std::function<void()> m_back;
    PlatformUpdater& m_updater;
    std::optional<PackageInfo> m_packageInfo;
    bool m_isChecking = false;
    QString m_statusMessage;
};
