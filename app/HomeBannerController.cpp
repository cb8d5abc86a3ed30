/*
 * Picks the home banner from the settings and runs the slideshow's timer chain. choose() runs at
 * construction and on each settings change, and starts a cycle only for a slideshow. From there
 * scheduleCycle() and turn() call each other through the Clock. Each callback carries the
 * generation it was started for, which is how it notices that the banner has since been replaced.
 */
#include "HomeBannerController.h"

#include "AppBarController.h"
#include "Clock.h"
#include "ServiceRegistry.h"

#include <QFileInfo>
#include <QUrl>

namespace {
QString fileUrl(const QString& path)
{
    // Made absolute first, since a relative path would not give a usable file URL.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
}
}

HomeBannerController::HomeBannerController(QObject* parent)
    : QObject(parent)
{
    m_settings = ServiceRegistry::instance().find<BannerSettings>();
    if (m_settings)
        connect(m_settings, &BannerSettings::changed, this, &HomeBannerController::choose);
    choose();
}

QString HomeBannerController::defaultBanner() const
{
    return AppBarController::installedImage(QString::fromLatin1(kDefaultBannerAsset));
}

void HomeBannerController::choose()
{
    const QString type = m_settings ? m_settings->bannerType() : QStringLiteral("slideshow");
    const QString video = m_settings ? m_settings->bannerVideo() : QString();
    const QStringList images = m_settings ? m_settings->bannerImages() : QStringList();
    QString mode = QStringLiteral("default");
    // A chosen kind without content falls back to "default": type "video" with an empty path does
    // not move on to the images.
    if (type == QLatin1String("video") && !video.isEmpty())
        mode = QStringLiteral("video");
    else if (type == QLatin1String("slideshow") && !images.isEmpty())
        mode = QStringLiteral("slideshow");

    QStringList urls;
    for (const QString& path : images)
        urls << fileUrl(path);
    const QString videoUrl = mode == QLatin1String("video") ? fileUrl(video) : QString();
    // A missing or unreadable file is flagged right away, without waiting for the player to report
    // it.
    const bool videoFailed
        = mode == QLatin1String("video") && !QFileInfo(video).isReadable();
    // At least one second, so a duration of 0 gives 1000 ms rather than a timer that fires at
    // once; without settings it is 5000 ms.
    const qint64 slideMs = qint64(qMax(1, m_settings ? m_settings->slideDuration() : 5)) * 1000;
    if (mode == m_mode && urls == m_images && videoUrl == m_video && slideMs == m_slideMs)
        return;
    m_mode = mode;
    m_images = mode == QLatin1String("slideshow") ? urls : QStringList();
    m_video = videoUrl;
    m_videoFailed = videoFailed;
    m_slideMs = slideMs;
    // Outdates the callbacks still pending: one scheduled under generation 3 finds 4 and returns,
    // so two cycles never run side by side.
    ++m_generation;
    m_index = 0;
    m_transitioning = false;
    emit bannerChanged();
    emit pageChanged();
    if (m_mode == QLatin1String("slideshow"))
        scheduleCycle();
}

void HomeBannerController::scheduleCycle()
{
    const quint64 generation = m_generation;
    Clock::instance().schedule(m_slideMs, this, [this, generation] { turn(generation); });
}

void HomeBannerController::turn(quint64 generation)
{
    if (generation != m_generation || m_transitioning || m_images.isEmpty())
        return;
    m_transitioning = true;
    // With three images, index 2 is followed by (2 + 1) % 3 = 0.
    m_index = (m_index + 1) % int(m_images.size());
    emit pageChanged();
    Clock::instance().schedule(kTurnMs, this, [this, generation] {
        if (generation != m_generation)
            return;
        m_transitioning = false;
        emit pageChanged();
        // The next wait starts after the turn has ended, so with 5000 ms slides the pages change
        // every 5800 ms.
        scheduleCycle();
    });
}

void HomeBannerController::swipedTo(int index)
{
    if (index < 0 || index >= m_images.size() || index == m_index)
        return;
    // The running timer is left alone; the next turn counts on from this index.
    m_index = index;
    emit pageChanged();
}

void HomeBannerController::reportVideoError()
{
    if (m_videoFailed)
        return;
    m_videoFailed = true;
    emit bannerChanged();
}
