#pragma once

#include "BannerSettings.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The home screen's banner: which one shows (video, slideshow, default)
// and the slideshow's cycle on the Clock: wait the slide's seconds, turn to
// the next page (after the last the first) in 800 ms, wait again. The
// cycle ends with the screen (the controller goes with it).
class HomeBannerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString mode READ mode NOTIFY bannerChanged)
    Q_PROPERTY(QStringList images READ images NOTIFY bannerChanged)
    Q_PROPERTY(QString video READ video NOTIFY bannerChanged)
    Q_PROPERTY(bool videoFailed READ videoFailed NOTIFY bannerChanged)
    Q_PROPERTY(QString defaultBanner READ defaultBanner CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY pageChanged)
    Q_PROPERTY(bool transitioning READ transitioning NOTIFY pageChanged)
public:
    static constexpr qint64 kTurnMs = 800;
    static constexpr auto kDefaultBannerAsset = "assets/images/burger-banner.png";

    explicit HomeBannerController(QObject* parent = nullptr);

    QString mode() const { return m_mode; }
    // File URLs of the slideshow's copy of the image list.
    QStringList images() const { return m_images; }
    QString video() const { return m_video; }
    bool videoFailed() const { return m_videoFailed; }
    // The packaged picture as a URL; empty when the installation lacks it.
    QString defaultBanner() const;
    int currentIndex() const { return m_index; }
    bool transitioning() const { return m_transitioning; }

    // The user swiped to page index; the cycle goes on from there.
    Q_INVOKABLE void swipedTo(int index);
    // The player could not open or play the video.
    Q_INVOKABLE void reportVideoError();

signals:
    void bannerChanged();
    void pageChanged();

private:
    void choose();
    void scheduleCycle();
    void turn(quint64 generation);

    QPointer<BannerSettings> m_settings;
    QString m_mode = QStringLiteral("default");
    QStringList m_images;
    QString m_video;
    bool m_videoFailed = false;
    qint64 m_slideMs = 5000;
    int m_index = 0;
    bool m_transitioning = false;
    // A new slideshow drops the cycles of the one before.
    quint64 m_generation = 0;
};
