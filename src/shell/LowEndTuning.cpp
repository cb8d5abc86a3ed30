#include "LowEndTuning.h"

#include "PictureCache.h"

#include <QPixmapCache>

void LowEndTuning::limitImageCache()
{
    PictureCache::instance().setLimits(imageCacheBytes, imageCacheCount);
    QPixmapCache::setCacheLimit(imageCacheBytes / 1024);
}
