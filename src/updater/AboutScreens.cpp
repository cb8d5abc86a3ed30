/*
 * Feeds two screens, one with the business details and the update state, the other with the
 * package details and a manual update check; LinkLauncher opens their links. Both controllers
 * await PlatformUpdater, hold a failure as an exception_ptr until after the catch, and touch their
 * members only if a QPointer shows they still exist. State is published through one changed()
 * signal, sent before a wait to show progress and again once the result is stored.
 */
#include "AboutScreens.h"

#include "AppSnackbar.h"
#include "PlatformUpdater.h"

#include <QDebug>
#include <QDesktopServices>

#include <exception>

namespace {
QString errorText(std::exception_ptr error)
{
    try {
        // Rethrowing is the only way to get at the exception behind the pointer, and so at its
        // message.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
}

QString LinkLauncher::addressOf(const QString& text)
{
    if (text.startsWith(QLatin1String("http")) || text.startsWith(QLatin1String("mailto:")))
        return text;
    return QStringLiteral("https://") + text;
}

void LinkLauncher::launch(const QString& text) const
{
    const QUrl url(addressOf(text));
    // An invalid address is not passed on at all. A launcher function, when set, replaces the
    // desktop's own, and false from either one shows the error.
    const bool opened = url.isValid() && (open ? open(url) : QDesktopServices::openUrl(url));
    if (!opened)
        AppSnackbar::instance().error(QStringLiteral("Could not launch ") + text);
}

AboutApplicationController::AboutApplicationController(
    Sources sources, PlatformUpdater& updater, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_updater(updater)
{
}

void AboutApplicationController::start()
{
    m_appVersion = m_sources.version();
    emit changed();
    // Neither task is awaited: the details and the update check proceed side by side, and a
    // failure in one leaves the other alone.
    loadBusinessInfo();
    runCheck();
}

QCoro::Task<> AboutApplicationController::loadBusinessInfo()
{
    const QString tenant = m_sources.tenantName();
    const QString email = m_sources.branchEmail();
    // Stored details are shown first so the screen has content during the fetch; an empty one does
    // not overwrite what is there.
    if (!tenant.isEmpty())
        m_businessName = tenant;
    if (!email.isEmpty())
        m_businessEmail = email;
    emit changed();

    bool whole = false;
    // toInt() reports whether the whole text was a number: "12" asks for branch 12, while "" or
    // "12a" asks for settings without a branch.
    const int id = m_sources.branchId().toInt(&whole);
    const std::optional<int> branch = whole ? std::optional<int>(id) : std::nullopt;
    QPointer<AboutApplicationController> self(this);
    std::exception_ptr failure;
    Settings settings;
    try {
        settings = co_await m_sources.fetchSettings(branch);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Logged before the check on self, so the failure is recorded even when the screen has
        // been left.
        qWarning().noquote() << "Error loading business info: " + errorText(failure);
        if (!self)
            co_return;
        // Read again: the stored details may have arrived meanwhile.
        const QString storedName = m_sources.tenantName();
        const QString storedEmail = m_sources.branchEmail();
        m_businessName = storedName.isEmpty() ? QStringLiteral("Unavailable offline") : storedName;
        m_businessEmail = storedEmail.isEmpty() ? QStringLiteral("Unavailable offline") : storedEmail;
        emit changed();
        co_return;
    }
    if (!self)
        co_return;
    // A fetched answer replaces the stored details completely: an empty company name falls back to
    // the fixed text and not to the stored tenant name.
    m_businessName = settings.companyName.isEmpty() ? QStringLiteral("Brelvo") : settings.companyName;
    m_businessEmail = settings.companyEmail.isEmpty() ? m_sources.supportEmail() : settings.companyEmail;
    m_businessWebsite = settings.companyWebsite;
    emit changed();
}

QCoro::Task<> AboutApplicationController::runCheck(bool askedFor)
{
    m_isChecking = true;
    emit changed();
    QPointer<AboutApplicationController> self(this);
    std::exception_ptr failure;
    UpdateInfo info;
    try {
        info = co_await m_updater.checkForUpdatesAndGetInfo();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        qWarning().noquote() << "Error checking for updates: " + errorText(failure);
    if (!self)
        co_return;
    // After a failed check the version and the flag from the last good one stay as they were.
    if (!failure) {
        m_latestVersion = info.latestVersion;
        m_updateAvailable = info.isUpdateAvailable;
    }
    // Lowered on success and failure alike; otherwise the screen would go on showing a check in
    // progress.
    m_isChecking = false;
    emit changed();
    // A feed that was not read names no version: that is no "up to date".
    if (askedFor && !failure && info.latestVersion && !info.isUpdateAvailable)
        m_updater.showUpToDate();
}

void AboutApplicationController::checkForUpdates()
{
    // Marks the check as asked for, so finding nothing newer is reported; the check made by
    // start() stays quiet about it.
    runCheck(true);
}

void AboutApplicationController::upgrade()
{
    m_updater.showUpdateDialogWithOptions();
}

void AboutApplicationController::openEmail() const
{
    m_sources.links.launch(QStringLiteral("mailto:") + m_businessEmail);
}

void AboutApplicationController::openWebsite() const
{
    m_sources.links.launch(m_businessWebsite);
}

VersionCheckController::VersionCheckController(
    std::function<PackageInfo()> packageInfo, PlatformUpdater& updater, QObject* parent)
    : QObject(parent)
    , m_read(std::move(packageInfo))
    , m_updater(updater)
{
}

QString VersionCheckController::field(QString PackageInfo::*member) const
{
    // The member pointer lets one method serve every text field of PackageInfo; until start() has
    // read the package the placeholder is returned.
    return m_packageInfo ? (*m_packageInfo).*member : QStringLiteral("Loading...");
}

QString VersionCheckController::statusTone() const
{
    // The tone is derived from the message's wording, so the texts set in runCheck() and the words
    // looked for here must change together. "Error checking for updates: ..." gives "error", and
    // "Checking for updates..." matches neither test and gives "info".
    if (m_statusMessage.contains(QLatin1String("Update available")))
        return QStringLiteral("success");
    if (m_statusMessage.contains(QLatin1String("Error")))
        return QStringLiteral("error");
    return QStringLiteral("info");
}

void VersionCheckController::start()
{
    m_packageInfo = m_read();
    emit changed();
}

QCoro::Task<> VersionCheckController::runCheck()
{
    m_isChecking = true;
    m_statusMessage = QStringLiteral("Checking for updates...");
    emit changed();
    QPointer<VersionCheckController> self(this);
    std::exception_ptr failure;
    UpdateInfo info;
    try {
        info = co_await m_updater.checkForUpdatesAndGetInfo();
    } catch (...) {
        failure = std::current_exception();
    }
    // If the screen is gone the outcome is dropped, a failure included, since the message it would
    // go into no longer exists.
    if (!self)
        co_return;
    m_isChecking = false;
    if (failure) {
        m_statusMessage = QStringLiteral("Error checking for updates: ") + errorText(failure);
    } else if (info.isUpdateAvailable) {
        // The lambda started below takes the updater as a parameter and captures nothing: a
        // coroutine's parameters live in its frame, while captures would go with the temporary
        // lambda at the end of the statement.
        m_statusMessage = QStringLiteral("Update available: ") + info.latestVersion.value_or(QString());
        // The dialog-mode check offers it; not waited for.
        [](PlatformUpdater& updater) -> QCoro::Task<> { co_await updater.checkForUpdates(); }(m_updater);
    } else {
        m_statusMessage = QStringLiteral("You have the latest version.");
    }
    emit changed();
}

void VersionCheckController::checkForUpdates()
{
    runCheck();
}

void VersionCheckController::goBack() const
{
    // The callback is optional; without one, going back does nothing.
    if (m_back)
        m_back();
}
