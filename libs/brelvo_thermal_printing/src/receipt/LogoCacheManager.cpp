#include "LogoCacheManager.h"

#include "Clock.h"
#include "PictureBytes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <QCoro/QCoroNetworkReply>

namespace {
// PNG text key under which the logo file records its URL.
const QString sourceUrlKey = QStringLiteral("SourceUrl");

std::optional<QImage> decodeLogo(const QByteArray& bytes)
{
    if (const QString why = PictureBytes::refusal(bytes); !why.isEmpty()) {
        qWarning() << "[LogoCacheManager] Logo refused:" << why;
        return std::nullopt;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > LogoCacheManager::maxPixels) {
        qWarning() << "[LogoCacheManager] Logo of" << size << "pixels is too large";
        return std::nullopt;
    }
    QImage picture = reader.read();
    if (picture.isNull()) {
        qWarning() << "[LogoCacheManager] Logo bytes do not decode:" << reader.errorString();
        return std::nullopt;
    }
    return picture;
}
}

LogoCacheManager::LogoCacheManager(QObject* parent)
    : QObject(parent)
{
}

LogoCacheManager& LogoCacheManager::instance()
{
    static QPointer<LogoCacheManager> manager;
    if (!manager)
        manager = new LogoCacheManager(QCoreApplication::instance());
    return *manager;
}

QNetworkAccessManager* LogoCacheManager::network()
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    return m_network;
}

std::optional<QString> LogoCacheManager::logoSourceUrl() const
{
    return m_cachedLogoUrl ? m_cachedLogoUrl : m_fileLogoUrl;
}

QImage LogoCacheManager::scaledForReceipt(const QImage& picture)
{
    if (picture.width() <= maxWidth)
        return picture;
    const int height = qRound(double(picture.height()) * maxWidth / picture.width());
    return picture.scaled(
        maxWidth, qMax(height, 1), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QCoro::Task<std::optional<QImage>> LogoCacheManager::download(QString url, qint64 limitMs)
{
    QNetworkRequest request { QUrl(url) };
    QPointer<QNetworkReply> reply = network()->get(request);
    bool tooLarge = false;
    bool timedOut = false;
    connect(reply, &QNetworkReply::downloadProgress, reply,
        [&tooLarge, reply](qint64 received, qint64 total) {
            if (received > maxDownloadBytes || total > maxDownloadBytes) {
                tooLarge = true;
                reply->abort();
            }
        });
    const Clock::TimerId timer = limitMs > 0 ? Clock::instance().schedule(limitMs, reply,
                                     [&timedOut, reply] {
                                         timedOut = true;
                                         reply->abort();
                                     })
                                             : 0;
    co_await qCoro(reply.get()).waitForFinished();
    if (timer)
        Clock::instance().cancel(timer);
    reply->deleteLater();

    if (timedOut) {
        qWarning() << "[LogoCacheManager] Logo download timed out:" << url;
        co_return std::nullopt;
    }
    if (tooLarge) {
        qWarning() << "[LogoCacheManager] Logo download too large:" << url;
        co_return std::nullopt;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        qWarning() << "[LogoCacheManager] Logo download failed:" << status << reply->errorString();
        co_return std::nullopt;
    }
    const std::optional<QImage> picture = decodeLogo(reply->readAll());
    if (!picture)
        co_return std::nullopt;
    co_return scaledForReceipt(*picture);
}

QCoro::Task<bool> LogoCacheManager::cacheLogo(QString url)
{
    if (url.isEmpty())
        co_return false;
    if (m_cachedLogo && m_cachedLogoUrl == url)
        co_return true;
    if (m_downloadInProgress)
        co_return false;
    m_downloadInProgress = true;
    const std::optional<QImage> picture = co_await download(url, cacheTimeoutMs);
    m_downloadInProgress = false;
    if (!picture)
        co_return false;
    m_cachedLogo = picture;
    m_cachedLogoUrl = url;
    m_fileLogoUrl = url;
    if (!_saveToDisk(*picture, url))
        qWarning() << "[LogoCacheManager] Could not write the logo file";
    co_return true;
}

bool LogoCacheManager::initializeFromDisk()
{
    if (m_cachedLogo)
        return true;
    std::optional<QImage> picture = _loadFromDisk();
    if (!picture)
        return false;
    const QString source = picture->text(sourceUrlKey);
    m_fileLogoUrl = source.isEmpty() ? std::nullopt : std::optional<QString>(source);
    m_cachedLogo = std::move(picture);
    return true;
}

std::optional<QImage> LogoCacheManager::_loadFromDisk() const
{
    QFile file(_getCacheFilePath());
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "[LogoCacheManager] Could not read the logo file:" << file.errorString();
        return std::nullopt;
    }
    return decodeLogo(file.readAll());
}

bool LogoCacheManager::_saveToDisk(const QImage& picture, const QString& sourceUrl) const
{
    const QString path = _getCacheFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "png");
    if (!sourceUrl.isEmpty())
        writer.setText(sourceUrlKey, sourceUrl);
    if (!writer.write(picture)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString LogoCacheManager::_getCacheFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        + QStringLiteral("/restaurant_logo.png");
}
