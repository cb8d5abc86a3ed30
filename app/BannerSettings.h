#pragma once

#include <QObject>
#include <QStringList>

// The banner settings the home screen shows (type, seconds per slide, image
// and video files). The composition root registers one over the banner settings
// page's controller; without one the home screen shows the default banner.
class BannerSettings : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QString bannerType() const = 0; // "slideshow" or "video"
    virtual int slideDuration() const = 0; // whole seconds
    virtual QStringList bannerImages() const = 0; // file paths
    virtual QString bannerVideo() const = 0; // file path
signals:
    void changed();
};
