/*
 * Fetches the update feed, compares its newest version with the running one, and takes the user
 * from the offer through download and verification to starting the installer and leaving the
 * process. A check hands the feed text and version to the offer; accepting it starts an attempt
 * that leaves a verified file and its digest behind, and the install step tests both again before
 * launching. Steps that wait are coroutines, and the user's choices come back as separate calls,
 * so the state between them lives in members. Two flags keep work from overlapping: one for a
 * check, one for an attempt, which stays set from the download until failure, cancel, postponement
 * or exit. The dialog name is state too, because installing is only possible while the install
 * dialog is the current one.
 */
#include "AutoUpdateService.h"

#include "Clock.h"
#include "EnvironmentConfig.h"
#include "CodeSignatureCheck.h"
#include "UpdateFeed.h"
#include "UpdateHttp.h"
#include "UpdateLog.h"
#include "UpdatePackage.h"
#include "UpdateSignature.h"
#include "UpdateVersions.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>

#include <cstdlib>
#include <exception>

// The text is filled only for status 200; with any other status below 500 it stays empty and the
// caller decides what the status means.
struct AutoUpdateService::FeedAnswer {
    int status = 0;
    QString text;
};

// A check's steps (the address, the answer's headers, the feed's first 800
// characters) are asked for with QT_LOGGING_RULES="brelvo.updater.detail=true";
// by default a check says one line, how it ended.
Q_LOGGING_CATEGORY(lcUpdateDetail, "brelvo.updater.detail", QtWarningMsg)

namespace {
// A transport failure, silence or a server error ends a check.
struct UpdateCheckError {
    // Not derived from std::exception, so each check needs its own catch for it beside the general
    // one.
    QString text;
};

// These ask caches along the way not to answer from a stored copy, which could hide a new release;
// the changing query in fetchFeed serves the same end.
UpdateHttp::Headers updateFeedHeaders()
{
    return { { "Cache-Control", "no-cache, no-store, must-revalidate" }, { "Pragma", "no-cache" },
        { "Expires", "0" }, { "User-Agent", "BrelvoPOS-Updater/1.0" } };
}

// For the detail log only: the pairs (a, 1) and (b, 2) become "{a: 1, b: 2}", and no headers give
// "{}".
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
    // The sources are functions rather than values, so each is read when it is needed and an
    // exception from one surfaces in the step that asked.
    Sources sources;
    sources.feedUrl = [] { return EnvironmentConfig::updateAppcastUrl(); };
    sources.currentVersion = [] { return QCoreApplication::applicationVersion(); };
    sources.publicKey = [] { return EnvironmentConfig::updatePublicKey(); };
    sources.publisher = [] { return EnvironmentConfig::updatePublisher(); };
    sources.tempFolder = [] { return QDir::tempPath(); };
    // The lambda captures nothing and takes its arguments by value, so the coroutine owns all it
    // uses while it waits for the installer.
    sources.launch = [](QString path, bool elevated) -> QCoro::Task<LaunchResult> {
        if (elevated)
            co_return co_await InstallerLauncher::runElevated(path);
        co_return co_await InstallerLauncher::runDirect(path);
    };
    // std::_Exit runs no destructors and no atexit handlers, so whatever must survive has to be
    // written before this is called.
    sources.exitProcess = [](int code) { std::_Exit(code); };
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
    // Created on first use and never deleted, so it stays valid for callers that run late in the
    // shutdown.
    static auto* service = new AutoUpdateService();
    return *service;
}

QCoro::Task<> AutoUpdateService::initialize()
{
    // Both kinds of check call this first. The flag is set only on success, so a refused address
    // is tested again at the next check, while an accepted one is not looked at twice.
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
    // The query makes each request's address new: a clock at 5000 ms gives
    // "?nocache=5000000&t=5000". The feed address must therefore come without a query of its own.
    const qint64 micros = Clock::instance().epochMs() * 1000;
    const qint64 millis = Clock::instance().epochMs();
    const QString address = m_sources.feedUrl() + QStringLiteral("?nocache=")
        + QString::number(micros) + QStringLiteral("&t=") + QString::number(millis);
    qCInfo(lcUpdateDetail).noquote() << "Fetching appcast from: " + address;
    const UpdateHttpAnswer answer = co_await UpdateHttp::get(
        *m_network, QUrl(address), updateFeedHeaders(), m_sources.silenceMs, {},
        UpdateHttp::SizeCap::ceiling(m_sources.feedMaxBytes));
    // No answer at all and a server error both leave by exception, while other statuses return
    // normally: 503 throws here, 404 reaches the caller with an empty text.
    if (answer.failed())
        throw UpdateCheckError { answer.error };
    if (answer.status >= 500)
        throw UpdateCheckError { QStringLiteral("Server answered ") + QString::number(answer.status) };
    qCInfo(lcUpdateDetail).noquote() << "Response status: " + QString::number(answer.status);
    qCInfo(lcUpdateDetail).noquote() << "Response headers: " + updateHeaderText(answer.headers);
    FeedAnswer feed;
    feed.status = answer.status;
    if (answer.status == 200) {
        feed.text = QString::fromUtf8(answer.body);
        qCInfo(lcUpdateDetail).noquote()
            << "Appcast XML length: " + QString::number(feed.text.size()) + " bytes";
        qCInfo(lcUpdateDetail).noquote() << "Appcast XML preview (first 800 chars):";
        qCInfo(lcUpdateDetail).noquote() << feed.text.left(800);
    }
    co_return feed;
}

QCoro::Task<> AutoUpdateService::checkForUpdates()
{
    // The flag is tested and set with no wait in between, so a second call made while this one is
    // suspended returns at once. Each way out below has to clear it, or no later check would run.
    if (m_isChecking)
        co_return;
    // A download's progress stays on screen: a check now (the daily one,
    // or About's "Upgrade") offers nothing over it.
    if (attemptAlreadyRunning())
        co_return;
    m_isChecking = true;
    try {
        co_await initialize();
        const QString current = m_sources.currentVersion();
        qCInfo(lcUpdateDetail).noquote() << "Checking for updates. Current version: " + current;
        const FeedAnswer feed = co_await fetchFeed();
        if (feed.status != 200) {
            qInfo().noquote() << "Failed to load appcast: " + QString::number(feed.status)
                    + " - Silently skipping update check";
            // This early return skips the reset at the end of the method, so the flag is cleared
            // here.
            m_isChecking = false;
            co_return;
        }
        const QStringList entries = UpdateVersions::entries(feed.text);
        if (entries.isEmpty()) {
            qInfo().noquote() << "No version information found in appcast.xml - Silently skipping";
        } else {
            const QString latest = UpdateVersions::latest(entries);
            qCInfo(lcUpdateDetail).noquote() << "Latest version available: " + latest + " (from "
                    + QString::number(UpdateVersions::uniqueCount(entries)) + " unique versions)";
            if (UpdateVersions::isNewer(current, latest)) {
                qInfo().noquote() << "Update available: " + latest
                        + " is newer than current: " + current;
                // Returns once the offer is on screen, not when the user has answered; the answer
                // arrives later through acceptOffer or declineOffer.
                co_await showOffer(feed.text, latest);
            } else {
                qInfo().noquote() << "No updates available. Current version is up to date.";
                showDialog(QStringLiteral("upToDate"));
            }
        }
    } catch (const UpdateCheckError& error) {
        // A failed check is only logged and opens no failure dialog, since the user may not have
        // asked for it.
        qInfo().noquote() << "Error checking for updates: " + error.text + " - Silently skipping";
    } catch (const std::exception& error) {
        qInfo().noquote() << "Error checking for updates: " + QString::fromUtf8(error.what())
                + " - Silently skipping";
    }
    m_isChecking = false;
}

// Runs the same comparison as checkForUpdates but opens no dialog, which is why a running download
// does not stop it. A call during another check gets a default UpdateInfo, which the caller cannot
// tell from a check that found nothing.
QCoro::Task<UpdateInfo> AutoUpdateService::checkForUpdatesAndGetInfo()
{
    if (m_isChecking)
        co_return UpdateInfo {};
    m_isChecking = true;
    UpdateInfo info;
    try {
        co_await initialize();
        const QString current = m_sources.currentVersion();
        qCInfo(lcUpdateDetail).noquote() << "Current app version: " + current;
        const FeedAnswer feed = co_await fetchFeed();
        const QStringList entries
            = feed.status == 200 ? UpdateVersions::entries(feed.text) : QStringList();
        if (feed.status != 200) {
            qInfo().noquote() << "Failed to load appcast: " + QString::number(feed.status)
                    + " - Returning no update available";
        } else if (!entries.isEmpty()) {
            const QString latest = UpdateVersions::latest(entries);
            qCInfo(lcUpdateDetail).noquote() << "Latest version from appcast: " + latest + " (from "
                    + QString::number(UpdateVersions::uniqueCount(entries)) + " unique versions)";
            // Set before the comparison, so the caller learns the feed's latest version even when
            // no update is needed.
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
        // Starts over from a default result, so a failure halfway never returns a version without
        // a finished comparison.
        info = UpdateInfo {};
    } catch (const std::exception& error) {
        qInfo().noquote() << "Error checking for updates: " + QString::fromUtf8(error.what())
                + " - Returning no update available";
        info = UpdateInfo {};
    }
    m_isChecking = false;
    co_return info;
}

// Both strings are taken by value because the coroutine still needs them after waiting for the
// notes.
QCoro::Task<> AutoUpdateService::showOffer(QString feed, QString version)
{
    if (attemptAlreadyRunning())
        co_return;
    // Kept for acceptOffer, which later downloads from exactly this feed text and version. They
    // are set before the dialog changes because QML rereads them on that signal.
    m_offeredVersion = version;
    m_offeredFeed = feed;
    // Cleared so that the notes of an earlier offer cannot show while the new ones load.
    m_releaseNotes.clear();
    showDialog(QStringLiteral("loading"));
    const QString notes = co_await fetchReleaseNotes(UpdateFeed::releaseNotesUrl(feed, version));
    qInfo().noquote() << "✅ Release notes fetched: " + notes.left(100) + "...";
    if (m_dialog.isEmpty())
        qInfo().noquote() << "No dialog was open to close";
    // Asked again because an attempt may have begun during the wait, and the offer would then
    // replace its progress dialog.
    if (attemptAlreadyRunning())
        co_return;
    m_releaseNotes = notes;
    showDialog(QStringLiteral("offer"));
}

// Every outcome is a sentence fit for the dialog, so missing or unreachable notes never keep the
// offer from appearing.
QCoro::Task<QString> AutoUpdateService::fetchReleaseNotes(std::optional<QString> url)
{
    if (!url)
        co_return QStringLiteral("No release notes available.");
    // Given up after the silence limit, so the offer never hangs on the notes.
    const UpdateHttpAnswer answer
        = co_await UpdateHttp::get(*m_network, QUrl(*url), {}, m_sources.silenceMs, {},
            UpdateHttp::SizeCap::ceiling(m_sources.notesMaxBytes));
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
    // The offered version, release notes and failure message share this one change signal, so a
    // caller must set them before calling here, or QML would keep showing the old values.
    m_dialog = dialog;
    emit dialogChanged();
}

void AutoUpdateService::dismiss()
{
    // Closes the dialog and touches no flag. A pending install has to be closed through
    // postponeInstall instead, or the attempt would count as running and block later ones.
    showDialog(QString());
}

void AutoUpdateService::declineOffer()
{
    showDialog(QString());
    qInfo().noquote() << "User declined update";
    m_isChecking = false;
}

void AutoUpdateService::cancelDownload()
{
    // The pointer is set only while a transfer is under way, so a click before or after it does
    // nothing. The dialog is closed by the download itself once its request returns as cancelled.
    if (m_downloadCancel)
        m_downloadCancel->cancel();
}

void AutoUpdateService::acceptOffer()
{
    showDialog(QString());
    qInfo().noquote() << "User accepted update, starting download";
    // The task is not awaited: a QCoro task starts at once and goes on after its handle is
    // dropped. The feed is passed by value, so the attempt has its own copy.
    downloadAndInstallUpdate(m_offeredFeed);
}

QString AutoUpdateService::logPath() const
{
    // The download and the install step each open their log at this same path, and the failure
    // message points the user to it.
    return QDir(m_sources.tempFolder()).filePath(QStringLiteral("brelvo_update_debug.log"));
}

QString AutoUpdateService::installFailureMessage() const
{
    return QStringLiteral("Failed to start the installer. Please try again later.\n\nDebug log: ")
        + logPath();
}

bool AutoUpdateService::attemptAlreadyRunning() const
{
    // The flag covers more than the transfer: it stays set while the install dialog waits for an
    // answer and while the installer runs.
    if (m_attemptRunning)
        qInfo().noquote() << "An update attempt is already running";
    return m_attemptRunning;
}

// Ends an attempt, so callers return right after it. The message is stored before the "failed"
// dialog is announced, and clearing the attempt flag lets the user try again.
void AutoUpdateService::fail(const QString& message, bool clearChecking)
{
    if (!m_dialog.isEmpty())
        showDialog(QString());
    m_failureMessage = message;
    showDialog(QStringLiteral("failed"));
    if (clearChecking)
        m_isChecking = false;
    m_attemptRunning = false;
}

// Each attempt gets its own folder that only this user can enter, and the
// last attempt's files go, so nothing left behind can be swapped in.
QString AutoUpdateService::freshAttemptFolder()
{
    QDir temp(m_sources.tempFolder());
    // Only folders with the attempt prefix match, so the debug log in the same place is kept.
    const QStringList old = temp.entryList(
        { QStringLiteral("brelvo_update_attempt_*") }, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : old)
        QDir(temp.filePath(name)).removeRecursively();
    // The clock gives each attempt its own name: at 5000 ms the folder ends in
    // "brelvo_update_attempt_5000".
    const QString folder = temp.filePath(
        QStringLiteral("brelvo_update_attempt_") + QString::number(Clock::instance().epochMs()));
    // If either the folder or its permissions cannot be had, the result is empty and the caller
    // must stop before downloading.
    if (!temp.mkpath(folder)
        || !QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return {};
    return folder;
}

// Runs from the accepted offer to the "install" dialog: find the feed item, prepare a folder,
// download into memory, verify, write, unpack if needed, and record the digest. Each failure goes
// through fail(), which frees the attempt; success leaves it claimed until the user installs or
// postpones.
QCoro::Task<> AutoUpdateService::downloadAndInstallUpdate(QString feed)
{
    if (attemptAlreadyRunning())
        co_return;
    // Claimed before the first wait, so a second click on "Update Now" finds the attempt running.
    m_attemptRunning = true;
    const UpdateLog log(logPath());
    const QString rule(40, QLatin1Char('='));
    log.write(rule);
    log.write(QStringLiteral("BRELVO UPDATE DEBUG LOG - START"));
    log.write(rule);
    m_progress = 0.0;
    emit downloadProgress(m_progress);
    log.write(QStringLiteral("Progress reset to 0.0"));
    showDialog(QStringLiteral("download"));

    const QString exception = QStringLiteral("Failed to download update: Exception: ");
    const QString current = m_sources.currentVersion();
    // A local copy, so the feed lookup, the version comparison and the signature test after the
    // download all speak of the same version.
    const QString version = m_offeredVersion;
    const std::optional<UpdateEnclosure> enclosure = UpdateFeed::enclosureFor(feed, version);
    if (!enclosure) {
        qInfo().noquote() << "Error in download process: Could not find download URL in appcast";
        fail(exception + QStringLiteral("Could not find download URL in appcast"), true);
        co_return;
    }
    // Compared again here because this method can be called without a check before it; an item
    // that is not newer stops before anything is fetched.
    if (!UpdateVersions::isNewer(current, version)) {
        fail(exception + QStringLiteral("Version ") + version
                + QStringLiteral(" is not newer than the running version ") + current,
            true);
        co_return;
    }
    log.write(QStringLiteral("Download URL extracted: ") + enclosure->url);
    qInfo().noquote() << "Downloading update from: " + enclosure->url;
    log.write(QStringLiteral("Getting temporary directory..."));
    // Only an address ending in exactly ".zip" is unpacked; anything else is saved and later
    // started as an .exe.
    const bool isZip = enclosure->url.endsWith(QLatin1String(".zip"));
    const QString folder = freshAttemptFolder();
    if (folder.isEmpty()) {
        fail(exception + QStringLiteral("Cannot create a folder in ") + m_sources.tempFolder(), true);
        co_return;
    }
    const QString downloadPath = QDir(folder).filePath(
        isZip ? QStringLiteral("brelvo_update.zip") : QStringLiteral("brelvo_update.exe"));
    log.write(QStringLiteral("Download path: ") + downloadPath + QStringLiteral(" (isZip: ")
        + QString::fromLatin1(isZip ? "true" : "false") + QStringLiteral(")"));
    log.write(QStringLiteral("File object created"));

    // Lives in the coroutine's frame, so the progress callback may hold a reference to it for as
    // long as the request is awaited.
    bool bodyStarted = false;
    // The item's announced length (or, where it gives none, our ceiling) caps
    // what is held in memory; the person may cancel while it arrives.
    auto* cancel = new TransferCancel(this);
    m_downloadCancel = cancel;
    const UpdateHttpAnswer answer = co_await UpdateHttp::get(*m_network, QUrl(enclosure->url), {},
        m_sources.downloadSilenceMs,
        [this, &bodyStarted](qint64 received, qint64 total) {
            bodyStarted = bodyStarted || received > 0;
            // With 500 of 2000 bytes the progress is 0.25. An unknown total reports nothing, and
            // the full value is held back until the status proves to be 200, so an error page
            // never fills the bar.
            if (total > 0 && received < total) {
                m_progress = double(received) / double(total);
                emit downloadProgress(m_progress);
            }
        },
        enclosure->length > 0 ? UpdateHttp::SizeCap::announcedAs(enclosure->length)
                              : UpdateHttp::SizeCap::ceiling(m_sources.unannouncedDownloadMaxBytes),
        cancel);
    // Cleared before the object goes, so a late Cancel finds nothing to act on. deleteLater lets a
    // call still running inside the object finish first.
    m_downloadCancel = nullptr;
    cancel->deleteLater();
    // Tested before failed(), so a cancel closes quietly instead of showing a failure dialog.
    if (answer.cancelled) {
        log.write(QStringLiteral("Download cancelled by the user"));
        qInfo().noquote() << "Download cancelled by the user";
        showDialog(QString());
        m_isChecking = false;
        m_attemptRunning = false;
        co_return;
    }
    if (answer.failed()) {
        // A transfer that broke off after its first bytes gets its own wording; one that never
        // delivered any is reported like the other errors of preparing the download.
        if (bodyStarted) {
            qInfo().noquote() << "Download error: " + answer.error;
            fail(QStringLiteral("Failed to download the update: ") + answer.error, false);
        } else {
            qInfo().noquote() << "Error in download process: " + answer.error;
            fail(exception + answer.error, true);
        }
        co_return;
    }
    if (answer.status != 200) {
        fail(exception + QStringLiteral("Failed to download installer: ")
                + QString::number(answer.status),
            true);
        co_return;
    }
    m_progress = 1.0;
    emit downloadProgress(m_progress);

    // Nothing is written, unpacked or run unless the feed signer signed it as
    // this version, the one just found newer than the running one.
    QString key;
    try {
        key = m_sources.publicKey();
    } catch (const std::exception&) {
        // no environment file: no key, so nothing is trusted
    }
    // The test covers the bytes as downloaded, so for a zip it is the archive that is signed, not
    // the installer inside it.
    const QString refused = UpdateSignature::refusal(answer.body, version, enclosure->edSignature, key);
    if (!refused.isEmpty()) {
        log.write(QStringLiteral("Update refused: ") + refused);
        // The user sees the general message with the log's path; the actual reason is only in the
        // log.
        fail(installFailureMessage(), true);
        co_return;
    }
    QFile file(downloadPath);
    // A short write counts as a failure, and flush brings out an error such as a full disk now,
    // while it can still be reported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(answer.body) != answer.body.size() || !file.flush()) {
        fail(exception + file.errorString(), true);
        co_return;
    }
    file.close();
    log.write(QStringLiteral("File downloaded successfully to: ") + downloadPath);
    log.write(QStringLiteral("File size: ") + QString::number(answer.body.size())
        + QStringLiteral(" bytes"));
    // Leaves the full progress bar visible for half a second before the dialog closes.
    co_await Clock::instance().sleep(500);
    if (!m_dialog.isEmpty())
        showDialog(QString());

    QString installer = downloadPath;
    // For a plain .exe the digest below comes from the verified bytes in memory, not from the
    // file, so a file altered on disk since the write will not match at launch.
    QByteArray installerBytes = answer.body;
    if (isZip) {
        qInfo().noquote() << "📦 Extracting ZIP file...";
        // Unpacks from the verified bytes in memory rather than from the zip just written, so a
        // change to that file has no effect.
        const UnpackResult unpacked = UpdatePackage::extractAndFindInstaller(answer.body, folder);
        if (!unpacked.ok()) {
            qInfo().noquote() << "❌ Failed to extract ZIP: " + unpacked.error;
            fail(QStringLiteral("Failed to extract update package: ") + unpacked.error, false);
            co_return;
        }
        installer = unpacked.installerPath;
        QFile extracted(installer);
        // An unreadable file yields the digest of no bytes, which an installer with content cannot
        // match, so launchRefusal stops it later.
        installerBytes = extracted.open(QIODevice::ReadOnly) ? extracted.readAll() : QByteArray();
    }
    QFile::setPermissions(
        installer, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Path and digest belong together and must both be set before the "install" dialog opens,
    // since runInstaller relies on them from then on.
    m_installerPath = installer;
    m_installerDigest = QCryptographicHash::hash(installerBytes, QCryptographicHash::Sha256);
    log.write(QStringLiteral("Current app version: ") + current);
    log.write(QStringLiteral("Opening installation dialog for: ") + installer);
    log.write(QStringLiteral("Debug log saved to: ") + log.path());
    showDialog(QStringLiteral("install"));
}

// Called right before each launch, because the file may have lain on disk for as long as the
// dialog was open. An empty result means it may start; otherwise the text is the reason for the
// log.
QString AutoUpdateService::launchRefusal() const
{
    QFile file(m_installerPath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the installer cannot be read");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the file through the hash in pieces, so a large installer is not loaded into memory
    // again.
    hash.addData(&file);
    if (hash.result() != m_installerDigest)
        return QStringLiteral("the installer changed after it was verified");
    QString publisher;
    try {
        publisher = m_sources.publisher();
    } catch (const std::exception&) {
        // no environment file: no publisher to expect
    }
    return CodeSignatureCheck::refusal(m_installerPath, publisher);
}

void AutoUpdateService::postponeInstall()
{
    // With the dialog closed, runInstaller turns any call away, so installing later takes a new
    // offer and download. The files stay until the next attempt clears the old folders.
    showDialog(QString());
    m_isChecking = false;
    m_attemptRunning = false;
}

void AutoUpdateService::install()
{
    // Gives QML a plain call without a result; the coroutine goes on by itself after the task is
    // dropped.
    runInstaller();
}

QCoro::Task<> AutoUpdateService::runInstaller()
{
    // The open dialog is the permission to install. It is closed before the first wait, so a
    // second click on "Install" returns here instead of starting another installer.
    if (m_dialog != QLatin1String("install"))
        co_return;
    showDialog(QString());
    const UpdateLog log(logPath());
    const QString current = m_sources.currentVersion();
    const QString path = m_installerPath;
    log.write(QStringLiteral("User clicked Install button"));
    QString launchError;
    // A missing file does not end the attempt yet: it goes on to the fallback, which looks once
    // more before giving up.
    if (!QFileInfo::exists(path)) {
        log.write(QStringLiteral("ERROR: Installer file not found at: ") + path);
        launchError = QStringLiteral("Exception: Installer not found at: ") + path;
    } else {
        const QString refused = launchRefusal();
        if (!refused.isEmpty()) {
            log.write(QStringLiteral("Installer refused: ") + refused);
            // A refused file ends the attempt without trying the fallback, which would only start
            // the same file another way.
            fail(installFailureMessage(), true);
            co_return;
        }
        const qint64 size = QFileInfo(path).size();
        log.write(QStringLiteral("Installer file verified: ") + path);
        log.write(QStringLiteral("Installer file size: ") + QString::number(size) + QStringLiteral(" bytes"));
        qInfo().noquote() << "📦 Starting installer from: " + path;
        qInfo().noquote() << "📏 Installer size: " + QString::number(size) + " bytes";
        qInfo().noquote() << "🚀 Launching installer...";
        log.write(QStringLiteral("Launching installer via PowerShell with -Wait..."));
        log.write(QStringLiteral("Command: Start-Process with /SILENT flag and -Wait parameter"));
        log.write(QStringLiteral("Installer will show progress bar and wait for completion"));
        showDialog(QStringLiteral("installing"));
        const LaunchResult run = co_await m_sources.launch(path, true);
        // "started" decides the path, not the exit code: an installer that ran ends this process,
        // and only one that never started leads to the fallback.
        if (run.started) {
            log.write(QStringLiteral("Installer completed with exit code: ") + QString::number(run.exitCode));
            log.write(QStringLiteral("Installer stdout: ") + run.standardOutput);
            log.write(QStringLiteral("Installer stderr: ") + run.standardError);
            if (run.exitCode != 0) {
                log.write(QStringLiteral("Installation failed with exit code: ") + QString::number(run.exitCode));
                qInfo().noquote() << "❌ Installation failed with exit code: " + QString::number(run.exitCode);
            } else {
                log.write(QStringLiteral("Installation successful!"));
                log.write(QStringLiteral("Installer should have launched the updated app."));
                log.write(QStringLiteral("Current app (v") + current + QStringLiteral(") will exit now."));
                qInfo().noquote() << "✅ Installation completed successfully!";
            }
            const QString rule(40, QLatin1Char('='));
            log.write(rule);
            log.write(QStringLiteral("DEBUG LOG END - Current app v") + current + QStringLiteral(" exiting now"));
            log.write(rule);
            qInfo().noquote() << "👋 Exiting current app v" + current + ".";
            m_sources.exitProcess(0);
            // Needed when the exit source returns, as one handed in for a test may; otherwise the
            // fallback would start the installer a second time.
            co_return;
        }
        launchError = run.error;
    }

    log.write(QStringLiteral("ERROR launching installer: ") + launchError);
    qInfo().noquote() << "❌ Error launching installer: " + launchError;
    log.write(QStringLiteral("Trying fallback method (direct Process.run)..."));
    qInfo().noquote() << "🔄 Trying fallback method...";
    QString fallbackError = QStringLiteral("Installer not found at: ") + path;
    if (QFileInfo::exists(path)) {
        // Verified again, since time has passed in the first launch and its result says nothing
        // about the file now.
        const QString refused = launchRefusal();
        if (!refused.isEmpty()) {
            log.write(QStringLiteral("Installer refused: ") + refused);
            fail(installFailureMessage(), true);
            co_return;
        }
        // The second try asks for a start without elevation; if it starts, the process exits
        // whatever the installer's exit code was.
        const LaunchResult fallback = co_await m_sources.launch(path, false);
        if (fallback.started) {
            log.write(QStringLiteral("Fallback successful. Exiting app."));
            m_sources.exitProcess(0);
            co_return;
        }
        fallbackError = fallback.error;
    }
    log.write(QStringLiteral("ERROR: Fallback also failed: ") + fallbackError);
    qInfo().noquote() << "❌ Fallback failed: " + fallbackError;
    // Replaces the "installing" dialog, if it is still open, with the failure and frees the
    // attempt, so the user can begin again from a new check.
    fail(installFailureMessage(), true);
}
