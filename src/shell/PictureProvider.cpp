#include "PictureProvider.h"

#include "PictureBytes.h"
#include "PictureCache.h"
#include "PictureCheckingNetwork.h"
#include "PictureDownload.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQmlEngine>
#include <QQuickTextureFactory>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {
// What follows an address in the provider's id when the picture is to lie
// within the requested size; an address's own '?' is percent-encoded.
const QLatin1String kFit("?fit");

QString addressOf(const QString& id)
{
    return QUrl::fromPercentEncoding((id.endsWith(kFit) ? id.chopped(kFit.size()) : id).toLatin1());
}

// A picture that is not there or not a picture ends in an error, never in
// an empty image shown as if loaded.
class PictureResponse : public QQuickImageResponse {
public:
    PictureResponse(const QString& id, const QSize& size)
        : m_address(addressOf(id))
        , m_size(size)
        , m_fit(id.endsWith(kFit))
        , m_key(PictureProvider::cacheKey(id, size))
    {
        if (const auto cached = PictureCache::instance().find(m_key)) {
            m_image = *cached;
            finishLater();
            return;
        }
        const QUrl url(m_address);
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
            QNetworkRequest request(url);
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
            m_reply = network().get(request);
            m_reply->setParent(this);
            connect(m_reply, &QNetworkReply::finished, this, [this] { fromReply(); });
            connect(m_reply, &QNetworkReply::downloadProgress, this,
                [this](qint64 received, qint64 total) { PictureDownload::report(m_address, received, total); });
            return;
        }
        QFile file(url.isLocalFile() ? url.toLocalFile()
                : url.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + url.path()
                                                       : m_address);
        if (!file.open(QIODevice::ReadOnly))
            m_error = QStringLiteral("Cannot open %1: %2").arg(m_address, file.errorString());
        else
            decode(file.readAll());
        finishLater();
    }

    QQuickTextureFactory* textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }
    void cancel() override
    {
        if (m_reply)
            m_reply->abort();
    }

private:
    // One client per reader thread: the engine reads pictures on threads of
    // its own, and a client serves only the thread it lives on.
    static QNetworkAccessManager& network()
    {
        thread_local QNetworkAccessManager manager;
        return manager;
    }

    void fromReply()
    {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            m_error = QStringLiteral("Cannot load %1: %2").arg(m_address, reply->errorString());
        else
            decode(reply->readAll());
        emit finished();
    }

    void decode(const QByteArray& bytes)
    {
        if (const QString why = PictureBytes::refusal(bytes); !why.isEmpty()) {
            m_error = QStringLiteral("Cannot read %1: %2").arg(m_address, why);
            return;
        }
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        // Decoded no larger than shown: a 4000 px photo for a 200 px tile
        // would hold 60 MB for nothing.
        if (const QSize scaled = shownSize(reader.size()); scaled.isValid())
            reader.setScaledSize(scaled);
        QImage image = reader.read();
        if (image.isNull()) {
            m_error = QStringLiteral("Cannot read %1: %2").arg(m_address, reader.errorString());
            return;
        }
        m_image = image;
        PictureCache::instance().insert(m_key, m_image);
    }

    // The size to decode a picture of that full size at, invalid for its
    // own: what covers the requested size (or lies within it), one side
    // alone when only that side is asked; never larger than the picture.
    QSize shownSize(const QSize& full) const
    {
        if (!full.isValid() || full.isEmpty())
            return {};
        QSize box = m_size;
        if (box.width() <= 0 && box.height() <= 0)
            return {};
        if (box.width() <= 0)
            box.setWidth(qMax(1, int(qint64(full.width()) * box.height() / full.height())));
        else if (box.height() <= 0)
            box.setHeight(qMax(1, int(qint64(full.height()) * box.width() / full.width())));
        if (full.width() <= box.width() && full.height() <= box.height())
            return {};
        const QSize scaled = full.scaled(box, m_fit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
        return scaled.width() < full.width() ? scaled.expandedTo(QSize(1, 1)) : QSize();
    }

    // The engine connects to finished() after this object is handed back.
    void finishLater()
    {
        QTimer::singleShot(0, this, [this] { emit finished(); });
    }

    QString m_address;
    QSize m_size;
    bool m_fit = false;
    QString m_key;
    QImage m_image;
    QString m_error;
    QNetworkReply* m_reply = nullptr;
};
} // namespace

QString PictureProvider::sourceFor(const QString& address, bool fit)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return {};
    return QStringLiteral("image://") + Id + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(trimmed))
        + (fit ? kFit : QLatin1String());
}

QString PictureProvider::cacheKey(const QString& id, const QSize& requestedSize)
{
    return addressOf(id) + QLatin1Char('@') + QString::number(requestedSize.width()) + QLatin1Char('x')
        + QString::number(requestedSize.height()) + (id.endsWith(kFit) ? kFit : QLatin1String());
}

void PictureProvider::install(QQmlEngine& engine)
{
    if (!engine.imageProvider(Id))
        engine.addImageProvider(Id, new PictureProvider);
    PictureDownload::prepare();
    // A screen's plain Image loads through the engine's network: give it
    // the same check, unless the engine was given a network of its own.
    static PictureCheckingNetwork checkingNetwork;
    if (!engine.networkAccessManagerFactory())
        engine.setNetworkAccessManagerFactory(&checkingNetwork);
}

QQuickImageResponse* PictureProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    return new PictureResponse(id, requestedSize);
}
