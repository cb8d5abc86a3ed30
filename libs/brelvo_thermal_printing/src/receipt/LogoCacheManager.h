#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

class QNetworkAccessManager;

// The restaurant logo, kept in memory and in "restaurant_logo.png" in the
// documents folder so a receipt after a restart still has it. One per
// process (instance()); tests build their own to stand for a restart.
class LogoCacheManager : public QObject {
    Q_OBJECT
public:
    // Logos wider than this are scaled down to it.
    static constexpr int maxWidth = 200;
    // A download larger than this, or a picture with more pixels, is no logo.
    static constexpr qint64 maxDownloadBytes = 4 * 1024 * 1024;
    static constexpr qint64 maxPixels = 4096 * 4096;
    static constexpr qint64 cacheTimeoutMs = 10000;

    explicit LogoCacheManager(QObject* parent = nullptr);
    static LogoCacheManager& instance();

    const std::optional<QImage>& cachedLogo() const { return m_cachedLogo; }
    const std::optional<QString>& cachedLogoUrl() const { return m_cachedLogoUrl; }
    bool downloadInProgress() const { return m_downloadInProgress; }
    // Whose logo the cache holds: the URL it was downloaded from, else the
    // URL recorded in the logo file it was loaded from.
    std::optional<QString> logoSourceUrl() const;

    // True when the logo of url is in the cache afterwards. One download
    // at a time: a call during a download gives false at once.
    QCoro::Task<bool> cacheLogo(QString url);
    // True when the cache holds a picture afterwards (memory, else file).
    bool initializeFromDisk();

    std::optional<QImage> _loadFromDisk() const;
    bool _saveToDisk(const QImage& picture, const QString& sourceUrl = {}) const;
    static QString _getCacheFilePath();

    // GET url and decode it as a logo scaled to maxWidth; nothing on any
    // failure. limitMs > 0 gives up after that long on the process clock.
    QCoro::Task<std::optional<QImage>> download(QString url, qint64 limitMs = 0);
    static QImage scaledForReceipt(const QImage& picture);

private:
    QNetworkAccessManager* network();

    std::optional<QImage> m_cachedLogo;
    std::optional<QString> m_cachedLogoUrl;
    std::optional<QString> m_fileLogoUrl;
    bool m_downloadInProgress = false;
    QNetworkAccessManager* m_network = nullptr;
};
