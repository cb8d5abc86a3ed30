#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>

#include <list>
#include <optional>

// The decoded pictures the screens show, kept for the next screen that
// shows them again, up to a number of images and a number of bytes; the
// least recently used go first. Shared by every engine's picture provider,
// whose reader threads use it at once.
class PictureCache {
public:
    static PictureCache& instance();

    void setLimits(qint64 maxBytes, int maxCount);
    std::optional<QImage> find(const QString& key);
    // A picture larger than the whole byte cap is not kept.
    void insert(const QString& key, const QImage& image);
    void clear();

    int count() const;
    qint64 bytes() const;
    qint64 maxBytes() const;
    int maxCount() const;

private:
    struct Entry {
        QString key;
        QImage image;
    };
    void evictLocked();

    mutable QMutex m_mutex;
    std::list<Entry> m_entries; // most recently used first
    QHash<QString, std::list<Entry>::iterator> m_index;
    qint64 m_bytes = 0;
    qint64 m_maxBytes = 0;
    int m_maxCount = 0;
};
