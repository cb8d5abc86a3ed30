#include "PictureCheckingNetwork.h"

#include "PictureBytes.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>

#include <cstring>

namespace {
// Holds the real reply's bytes until it ends, then gives them on, or an
// error when they are refused.
class CheckedReply final : public QNetworkReply {
public:
    CheckedReply(QNetworkReply* inner, QObject* parent)
        : QNetworkReply(parent)
        , m_inner(inner)
    {
        inner->setParent(this);
        setOperation(inner->operation());
        setRequest(inner->request());
        setUrl(inner->url());
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        connect(inner, &QNetworkReply::downloadProgress, this, &QNetworkReply::downloadProgress);
        connect(inner, &QNetworkReply::metaDataChanged, this, [this] {
            copyMetaData();
            emit metaDataChanged();
        });
        connect(inner, &QNetworkReply::finished, this, &CheckedReply::innerFinished);
    }

    void abort() override { m_inner->abort(); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_read + QNetworkReply::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, qint64(m_bytes.size()) - m_read);
        if (count <= 0)
            return isFinished() ? -1 : 0;
        std::memcpy(data, m_bytes.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }

private:
    void copyMetaData()
    {
        for (const auto& [name, value] : m_inner->rawHeaderPairs())
            setRawHeader(name, value);
        for (const auto attribute : {QNetworkRequest::HttpStatusCodeAttribute,
                 QNetworkRequest::HttpReasonPhraseAttribute, QNetworkRequest::RedirectionTargetAttribute}) {
            setAttribute(attribute, m_inner->attribute(attribute));
        }
    }

    void innerFinished()
    {
        copyMetaData();
        if (m_inner->error() != NoError) {
            setError(m_inner->error(), m_inner->errorString());
        } else {
            m_bytes = m_inner->readAll();
            if (const QString why = PictureBytes::refusal(m_bytes); !why.isEmpty()) {
                m_bytes.clear();
                setError(UnknownContentError, QStringLiteral("Cannot read %1: %2").arg(url().toDisplayString(), why));
            }
        }
        setFinished(true);
        if (error() != NoError)
            emit errorOccurred(error());
        else if (!m_bytes.isEmpty())
            emit readyRead();
        emit finished();
    }

    QNetworkReply* m_inner;
    QByteArray m_bytes;
    qint64 m_read = 0;
};

class CheckingAccess final : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override
    {
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
        if (op != GetOperation)
            return reply;
        return new CheckedReply(reply, this);
    }
};
} // namespace

QNetworkAccessManager* PictureCheckingNetwork::create(QObject* parent)
{
    return new CheckingAccess(parent);
}
