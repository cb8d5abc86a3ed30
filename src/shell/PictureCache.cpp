#include "PictureCache.h"

#include "LowEndTuning.h"

#include <QMutexLocker>

PictureCache& PictureCache::instance()
{
    static PictureCache cache;
    static const bool limited = [] {
        cache.setLimits(LowEndTuning::imageCacheBytes, LowEndTuning::imageCacheCount);
        return true;
    }();
    Q_UNUSED(limited);
    return cache;
}

void PictureCache::setLimits(qint64 maxBytes, int maxCount)
{
    QMutexLocker lock(&m_mutex);
    m_maxBytes = maxBytes;
    m_maxCount = maxCount;
    evictLocked();
}

std::optional<QImage> PictureCache::find(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_index.constFind(key);
    if (found == m_index.constEnd())
        return std::nullopt;
    m_entries.splice(m_entries.begin(), m_entries, *found);
    return m_entries.front().image;
}

void PictureCache::insert(const QString& key, const QImage& image)
{
    QMutexLocker lock(&m_mutex);
    if (const auto old = m_index.constFind(key); old != m_index.constEnd()) {
        m_bytes -= (*old)->image.sizeInBytes();
        m_entries.erase(*old);
        m_index.remove(key);
    }
    if (image.isNull() || image.sizeInBytes() > m_maxBytes)
        return;
    m_entries.push_front(Entry { key, image });
    m_index.insert(key, m_entries.begin());
    m_bytes += image.sizeInBytes();
    evictLocked();
}

void PictureCache::clear()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
    m_index.clear();
    m_bytes = 0;
}

void PictureCache::evictLocked()
{
    while (!m_entries.empty() && (m_bytes > m_maxBytes || int(m_entries.size()) > m_maxCount)) {
        m_bytes -= m_entries.back().image.sizeInBytes();
        m_index.remove(m_entries.back().key);
        m_entries.pop_back();
    }
}

int PictureCache::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

qint64 PictureCache::bytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_bytes;
}

qint64 PictureCache::maxBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_maxBytes;
}

int PictureCache::maxCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_maxCount;
}
