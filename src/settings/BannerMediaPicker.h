#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

// Asks the user for the banner's media: several images, or one video.
// An empty answer means the picker was cancelled.
class BannerMediaPicker {
public:
    enum class Kind { Images, Video };
    virtual ~BannerMediaPicker() = default;
    virtual QCoro::Task<QStringList> pick(Kind kind) = 0;
};
