#include "PictureProvider.h"

#include "PictureBytes.h"
#include "PictureCache.h"
#include "PictureCheckingNetwork.h"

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
// A picture that is not there or not a picture ends in an error, never in
// an empty image shown as if loaded.
class PictureResponse : public QQuickImageResponse {
public:
    PictureResponse(const QString& address, const QSize& size)
        : m_address(address)
        , m_size(size)
        , m_key(address + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x')
              + QString::number(size.height()))
    {
        if (const auto cached = PictureCache::instance().find(m_key)) {
            m_image = *cached;
            finishLater();
            return;
        }
        const QUrl url(address);
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
            QNetworkRequest request(url);
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
            m_reply = network().get(request);
            m_reply->setParent(this);
            connect(m_reply, &QNetworkReply::finished, this, [this] { fromReply(); });
            return;
        }
        QFile file(url.isLocalFile() ? url.toLocalFile()
                : url.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + url.path()
                                                       : address);
        if (!file.open(QIODevice::ReadOnly))
            m_error = QStringLiteral("Cannot open %1: %2").arg(address, file.errorString());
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
        const QSize full = reader.size();
        // Decoded no larger than shown: a 4000 px photo for a 200 px tile
        // would hold 60 MB for nothing.
        if (full.isValid() && m_size.isValid() && !m_size.isEmpty()
            && (full.width() > m_size.width() || full.height() > m_size.height()))
            reader.setScaledSize(full.scaled(m_size, Qt::KeepAspectRatioByExpanding));
        QImage image = reader.read();
        if (image.isNull()) {
            m_error = QStringLiteral("Cannot read %1: %2").arg(m_address, reader.errorString());
            return;
        }
        m_image = image;
        PictureCache::instance().insert(m_key, m_image);
    }

    // The engine connects to finished() after this object is handed back.
    void finishLater()
    {
        QTimer::singleShot(0, this, [this] { emit finished(); });
    }

    QString m_address;
    QSize m_size;
    QString m_key;
    QImage m_image;
    QString m_error;
    QNetworkReply* m_reply = nullptr;
};
} // namespace

QString PictureProvider::sourceFor(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return {};
    return QStringLiteral("image://") + Id + QLatin1Char('/')
        + QString::fromLatin1(QUrl::toPercentEncoding(trimmed));
}

void PictureProvider::install(QQmlEngine& engine)
{
    if (!engine.imageProvider(Id))
        engine.addImageProvider(Id, new PictureProvider);
    // A screen's plain Image loads through the engine's network: give it
    // the same check, unless the engine was given a network of its own.
    static PictureCheckingNetwork checkingNetwork;
    if (!engine.networkAccessManagerFactory())
        engine.setNetworkAccessManagerFactory(&checkingNetwork);
}

QQuickImageResponse* PictureProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    return new PictureResponse(QUrl::fromPercentEncoding(id.toLatin1()), requestedSize);
}
