#include "SettingsController.h"

#include "AppSnackbar.h"
#include "BannerMediaPicker.h"
#include "Clock.h"
#include "Preferences.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>
#include <QStandardPaths>

namespace {
constexpr qint64 kNoticeMs = 2000;

QStringList textsOf(const QJsonValue& value)
{
    QStringList out;
    for (const QJsonValue& v : value.toArray())
        if (v.isString())
            out << v.toString();
    return out;
}
}

SettingsController::SettingsController(
    Preferences& preferences, std::shared_ptr<BannerMediaPicker> picker, QObject* parent)
    : QObject(parent)
    , m_prefs(preferences)
    , m_picker(std::move(picker))
{
}

SettingsController::~SettingsController() = default;

void SettingsController::_loadSettings()
{
    m_type = m_prefs.getString(kType, kSlideshow);
    m_duration = int(m_prefs.getInt(kDuration, 5));
    m_images = textsOf(m_prefs.value(kImages));
    m_video = m_prefs.getString(kVideo);
    emit bannerChanged();
}

QString SettingsController::bannerFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QString() : QDir(documents).filePath(kFolder);
}

QString SettingsController::mediaName(const QString& path)
{
    return QFileInfo(QDir::fromNativeSeparators(path)).fileName();
}

bool SettingsController::store(const QString& key, const QJsonValue& value, QString* error)
{
    if (m_prefs.setValue(key, value))
        return true;
    if (error)
        *error = m_prefs.lastError();
    return false;
}

void SettingsController::setBannerType(const QString& type)
{
    if (type.isEmpty())
        return;
    m_type = type;
    QString error;
    if (!store(kType, type, &error))
        qWarning().noquote() << QStringLiteral("Error saving settings: ") + error;
    emit bannerChanged();
}

void SettingsController::setSlideDuration(int seconds)
{
    if (seconds <= 0)
        return;
    m_duration = seconds;
    QString error;
    if (!store(kDuration, seconds, &error))
        qWarning().noquote() << QStringLiteral("Error saving settings: ") + error;
    emit bannerChanged();
}

void SettingsController::addMedia()
{
    addMediaTask();
}

QCoro::Task<> SettingsController::addMediaTask()
{
    if (!m_picker)
        co_return;
    const bool slideshow = m_type == kSlideshow;
    // The page may close while the picker is open; the picker must outlive the wait.
    QPointer<SettingsController> self(this);
    const std::shared_ptr<BannerMediaPicker> picker = m_picker;
    const QStringList picked
        = co_await picker->pick(slideshow ? BannerMediaPicker::Kind::Images : BannerMediaPicker::Kind::Video);
    if (!self || picked.isEmpty())
        co_return;
    QString error;
    if (!self->copyPicked(slideshow, picked, &error)) {
        qWarning().noquote() << QStringLiteral("Error adding media: ") + error;
        showError(QStringLiteral("Failed to add media. Please try again."));
    }
}

QString SettingsController::copyIntoBanners(const QString& source, QString* error) const
{
    const QString folder = bannerFolder();
    if (folder.isEmpty()) {
        *error = QStringLiteral("no documents folder");
        return {};
    }
    // Named anew for each file, so the same file picked twice gives two copies.
    const QString name = QString::number(Clock::instance().now().toMSecsSinceEpoch())
        + QLatin1Char('_') + QFileInfo(source).fileName();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create ") + folder;
        return {};
    }
    const QString target = QDir::toNativeSeparators(QDir(folder).absoluteFilePath(name));
    QFile file(source);
    if (!file.copy(target)) {
        *error = QStringLiteral("cannot copy %1 to %2: %3").arg(source, target, file.errorString());
        return {};
    }
    return target;
}

bool SettingsController::copyPicked(bool slideshow, const QStringList& picked, QString* error)
{
    if (slideshow) {
        for (const QString& source : picked) {
            const QString copy = copyIntoBanners(source, error);
            if (copy.isEmpty())
                return false;
            m_images.append(copy);
            emit bannerChanged();
        }
        if (!store(kImages, QJsonArray::fromStringList(m_images), error))
            return false;
    } else {
        const QString copy = copyIntoBanners(picked.first(), error);
        if (copy.isEmpty())
            return false;
        m_video = copy;
        if (!store(kVideo, m_video, error)) {
            emit bannerChanged();
            return false;
        }
    }
    emit bannerChanged();
    return true;
}

bool SettingsController::deleteOwnCopy(const QString& path, QString* error)
{
    const QFileInfo file(path);
    if (!file.exists())
        return true;
    // Only our own copies go: a stored path elsewhere (an edited store, an
    // older version) just leaves the list.
    const QString folder = QFileInfo(bannerFolder()).canonicalFilePath();
    if (folder.isEmpty() || QFileInfo(file.absolutePath()).canonicalFilePath() != folder)
        return true;
    QFile copy(path);
    if (copy.remove())
        return true;
    *error = QStringLiteral("cannot delete %1: %2").arg(path, copy.errorString());
    return false;
}

void SettingsController::removeImage(const QString& path)
{
    QString error;
    if (deleteOwnCopy(path, &error)) {
        m_images.removeOne(path);
        const bool stored = store(kImages, QJsonArray::fromStringList(m_images), &error);
        emit bannerChanged();
        if (stored)
            return;
    }
    qWarning().noquote() << QStringLiteral("Error removing image: ") + error;
    showError(QStringLiteral("Failed to remove image. Please try again."));
}

void SettingsController::clearVideo()
{
    QString error;
    if (m_video.isEmpty() || deleteOwnCopy(m_video, &error)) {
        m_video.clear();
        const bool stored = store(kVideo, QString(), &error);
        emit bannerChanged();
        if (stored)
            return;
    }
    qWarning().noquote() << QStringLiteral("Error clearing video: ") + error;
    showError(QStringLiteral("Failed to clear video. Please try again."));
}

void SettingsController::saveSettings()
{
    QString error;
    const bool stored = store(kType, m_type, &error) && store(kDuration, m_duration, &error)
        && store(kImages, QJsonArray::fromStringList(m_images), &error) && store(kVideo, m_video, &error);
    AppSnackbar& snackbar = AppSnackbar::instance();
    if (stored) {
        snackbar.showColoured(QStringLiteral("Success"), QStringLiteral("Settings saved successfully"),
            AppSnackbar::lightBackgroundFor(QStringLiteral("success")),
            AppSnackbar::darkForegroundFor(QStringLiteral("success")), kNoticeMs, true);
        return;
    }
    qWarning().noquote() << QStringLiteral("Error saving settings: ") + error;
    snackbar.showColoured(QStringLiteral("Error"), QStringLiteral("Failed to save settings. Please try again."),
        AppSnackbar::lightBackgroundFor(QStringLiteral("error")),
        AppSnackbar::darkForegroundFor(QStringLiteral("error")), kNoticeMs, true);
}

void SettingsController::applyChanges()
{
    emit bannerChanged();
    AppSnackbar::instance().showNotice(QStringLiteral("Success"), QStringLiteral("Settings saved successfully"),
        AppSnackbar::backgroundFor(QStringLiteral("success")), kNoticeMs, true,
        AppSnackbar::glyphFor(QStringLiteral("success")));
}

void SettingsController::showError(const QString& message)
{
    AppSnackbar::instance().showTitled(
        QStringLiteral("error"), QStringLiteral("Error"), message, AppSnackbar::displayMs);
}
