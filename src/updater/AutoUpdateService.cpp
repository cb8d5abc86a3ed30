#include "AutoUpdateService.h"

#include "Clock.h"
#include "EnvironmentConfig.h"
#include "UpdateFeed.h"
#include "UpdateHttp.h"
#include "UpdateVersions.h"

#include <QCoreApplication>
#include <QDebug>
#include <QNetworkAccessManager>

struct AutoUpdateService::FeedAnswer {
    int status = 0;
    QString text;
};

namespace {
// A transport failure, silence or a server error ends a check.
struct UpdateCheckError {
    QString text;
};

UpdateHttp::Headers updateFeedHeaders()
{
    return { { "Cache-Control", "no-cache, no-store, must-revalidate" }, { "Pragma", "no-cache" },
        { "Expires", "0" }, { "User-Agent", "BrelvoPOS-Updater/1.0" } };
}

QString updateHeaderText(const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QStringList items;
    for (const auto& [name, value] : headers)
        items << QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value);
    return QLatin1Char('{') + items.join(QStringLiteral(", ")) + QLatin1Char('}');
}
}

AutoUpdateService::Sources AutoUpdateService::defaultSources()
{
    Sources sources;
    sources.feedUrl = [] { return EnvironmentConfig::updateAppcastUrl(); };
    sources.currentVersion = [] { return QCoreApplication::applicationVersion(); };
    return sources;
}

AutoUpdateService::AutoUpdateService(Sources sources, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_network(new QNetworkAccessManager(this))
{
}

AutoUpdateService::~AutoUpdateService() = default;

AutoUpdateService& AutoUpdateService::instance()
{
    static auto* service = new AutoUpdateService();
    return *service;
}

QCoro::Task<> AutoUpdateService::initialize()
{
    if (m_isInitialized)
        co_return;
    // The facility only holds the address; it refuses one it may not fetch.
    const QString refusal = UpdateHttp::refusal(QUrl(m_sources.feedUrl()));
    if (!refusal.isEmpty()) {
        qWarning().noquote() << "Auto updater initialization failed: " + refusal;
        co_return;
    }
    m_isInitialized = true;
    qInfo().noquote() << "Auto updater initialized successfully";
}

QCoro::Task<AutoUpdateService::FeedAnswer> AutoUpdateService::fetchFeed()
{
    const qint64 micros = Clock::instance().epochMs() * 1000;
    const qint64 millis = Clock::instance().epochMs();
    const QString address = m_sources.feedUrl() + QStringLiteral("?nocache=")
        + QString::number(micros) + QStringLiteral("&t=") + QString::number(millis);
    qInfo().noquote() << "Fetching appcast from: " + address;
    const UpdateHttpAnswer answer = co_await UpdateHttp::get(
        *m_network, QUrl(address), updateFeedHeaders(), m_sources.silenceMs);
    if (answer.failed())
        throw UpdateCheckError { answer.error };
    if (answer.status >= 500)
        throw UpdateCheckError { QStringLiteral("Server answered ") + QString::number(answer.status) };
    qInfo().noquote() << "Response status: " + QString::number(answer.status);
    qInfo().noquote() << "Response headers: " + updateHeaderText(answer.headers);
    FeedAnswer feed;
    feed.status = answer.status;
    if (answer.status == 200) {
        feed.text = QString::fromUtf8(answer.body);
        qInfo().noquote() << "Appcast XML length: " + QString::number(feed.text.size()) + " bytes";
        qInfo().noquote() << "Appcast XML preview (first 800 chars):";
        qInfo().noquote() << feed.text.left(800);
    }
    co_return feed;
}

QCoro::Task<> AutoUpdateService::checkForUpdates()
{
    if (m_isChecking)
        co_return;
    m_isChecking = true;
    try {
        co_await initialize();
        const QString current = m_sources.currentVersion();
        qInfo().noquote() << "Checking for updates. Current version: " + current;
        const FeedAnswer feed = co_await fetchFeed();
        if (feed.status != 200) {
            qInfo().noquote() << "Failed to load appcast: " + QString::number(feed.status)
                    + " - Silently skipping update check";
            m_isChecking = false;
            co_return;
        }
        const QStringList entries = UpdateVersions::entries(feed.text);
        if (entries.isEmpty()) {
            qInfo().noquote() << "No version information found in appcast.xml - Silently skipping";
        } else {
            const QString latest = UpdateVersions::latest(entries);
            qInfo().noquote() << "Latest version available: " + latest + " (from "
                    + QString::number(UpdateVersions::uniqueCount(entries)) + " unique versions)";
            if (UpdateVersions::isNewer(current, latest)) {
                qInfo().noquote() << "Update available: " + latest
                        + " is newer than current: " + current;
                co_await showOffer(feed.text, latest);
            } else {
                qInfo().noquote() << "No updates available. Current version is up to date.";
                showDialog(QStringLiteral("upToDate"));
            }
        }
    } catch (const UpdateCheckError& error) {
        qInfo().noquote() << "Error checking for updates: " + error.text + " - Silently skipping";
    }
    m_isChecking = false;
}

QCoro::Task<UpdateInfo> AutoUpdateService::checkForUpdatesAndGetInfo()
{
    if (m_isChecking)
        co_return UpdateInfo {};
    m_isChecking = true;
    UpdateInfo info;
    try {
        co_await initialize();
        const QString current = m_sources.currentVersion();
        qInfo().noquote() << "Current app version: " + current;
        const FeedAnswer feed = co_await fetchFeed();
        const QStringList entries
            = feed.status == 200 ? UpdateVersions::entries(feed.text) : QStringList();
        if (feed.status != 200) {
            qInfo().noquote() << "Failed to load appcast: " + QString::number(feed.status)
                    + " - Returning no update available";
        } else if (!entries.isEmpty()) {
            const QString latest = UpdateVersions::latest(entries);
            qInfo().noquote() << "Latest version from appcast: " + latest + " (from "
                    + QString::number(UpdateVersions::uniqueCount(entries)) + " unique versions)";
            info.latestVersion = latest;
            if (current == latest) {
                qInfo().noquote() << "Current version matches latest version. No update needed.";
            } else {
                info.isUpdateAvailable = UpdateVersions::isNewer(current, latest);
                qInfo().noquote() << "Is update available? "
                        + QString::fromLatin1(info.isUpdateAvailable ? "true" : "false");
            }
        }
    } catch (const UpdateCheckError& error) {
        qInfo().noquote() << "Error checking for updates: " + error.text
                + " - Returning no update available";
        info = UpdateInfo {};
    }
    m_isChecking = false;
    co_return info;
}

QCoro::Task<> AutoUpdateService::showOffer(QString feed, QString version)
{
    m_offeredVersion = version;
    m_offeredFeed = feed;
    m_releaseNotes.clear();
    showDialog(QStringLiteral("loading"));
    const QString notes = co_await fetchReleaseNotes(UpdateFeed::releaseNotesUrl(feed, version));
    qInfo().noquote() << "✅ Release notes fetched: " + notes.left(100) + "...";
    if (m_dialog.isEmpty())
        qInfo().noquote() << "No dialog was open to close";
    m_releaseNotes = notes;
    showDialog(QStringLiteral("offer"));
}

QCoro::Task<QString> AutoUpdateService::fetchReleaseNotes(std::optional<QString> url)
{
    if (!url)
        co_return QStringLiteral("No release notes available.");
    // Given up after the silence limit, so the offer never hangs on the notes.
    const UpdateHttpAnswer answer
        = co_await UpdateHttp::get(*m_network, QUrl(*url), {}, m_sources.silenceMs);
    if (answer.failed()) {
        qInfo().noquote() << "Error fetching release notes: " + answer.error;
        co_return QStringLiteral("Error loading release notes.");
    }
    if (answer.status != 200)
        co_return QStringLiteral("Failed to load release notes.");
    const QString text = UpdateFeed::notesText(QString::fromUtf8(answer.body));
    co_return text.isEmpty() ? QStringLiteral("No release notes available.") : text;
}

void AutoUpdateService::showDialog(const QString& dialog)
{
    m_dialog = dialog;
    emit dialogChanged();
}

void AutoUpdateService::dismiss()
{
    showDialog(QString());
}

void AutoUpdateService::declineOffer()
{
    showDialog(QString());
    qInfo().noquote() << "User declined update";
    m_isChecking = false;
}

void AutoUpdateService::acceptOffer()
{
    showDialog(QString());
    qInfo().noquote() << "User accepted update, starting download";
    emit offerAccepted(m_offeredFeed);
}
