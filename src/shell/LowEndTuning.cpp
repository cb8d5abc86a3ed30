#include "LowEndTuning.h"

#include <QPixmapCache>

void LowEndTuning::limitImageCache()
{
    QPixmapCache::setCacheLimit(imageCacheBytes / 1024);
}
