#include "LogUploaderService.h"

#include "AppLogger.h"
#include "Clock.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QPointer>

#include <qcoro/qcorosignal.h>

#include <optional>

namespace {
struct UploaderState {
    LogUploaderService::TargetProvider provider;
    LogUploaderService::ReachabilityProbe reachability;
    QPointer<QNetworkAccessManager> network;
    bool uploading = false;
    std::optional<qint64> lastStartMs; // monotonic
};
UploaderState& state()
{
    static UploaderState s;
    return s;
}

bool platformReachable()
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    const auto* info = QNetworkInformation::instance();
    if (!info)
        return true; // no answer counts as reachable
    return info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

QNetworkAccessManager* network()
{
    auto& s = state();
    if (!s.network) {
        static QNetworkAccessManager* shared = nullptr;
        if (!shared)
            shared = new QNetworkAccessManager;
        return shared;
    }
    return s.network;
}

QHttpPart textPart(const QString& name, const QByteArray& value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
        QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value);
    return part;
}

struct InProgress {
    ~InProgress() { state().uploading = false; }
};
}

void LogUploaderService::setTargetProvider(TargetProvider provider)
{
    state().provider = std::move(provider);
}

void LogUploaderService::setReachabilityProbe(ReachabilityProbe probe)
{
    state().reachability = std::move(probe);
}

void LogUploaderService::setNetworkAccessManager(QNetworkAccessManager* manager)
{
    state().network = manager;
}

bool LogUploaderService::isUploading()
{
    return state().uploading;
}

void LogUploaderService::reset()
{
    state() = UploaderState {};
}

void LogUploaderService::uploadInBackground()
{
    upload(); // runs to its first wait; the frame frees itself when done
}

QCoro::Task<void> LogUploaderService::upload()
{
    auto& s = state();
    const qint64 now = Clock::instance().monotonicMs();
    if (s.uploading || !s.provider || (s.lastStartMs && now - *s.lastStartMs < minSpacingMs))
        co_return;
    s.uploading = true;
    InProgress clearFlag;
    try {
        const bool reachable = s.reachability ? s.reachability() : platformReachable();
        if (!reachable)
            co_return;
        const QString path = AppLogger::logFilePath();
        if (path.isEmpty() || !QFile::exists(path))
            co_return;
        const LogUploadTarget target = s.provider();
        if (target.tenantId <= 0 || target.branchId <= 0 || target.deviceId.isEmpty())
            co_return;
        s.lastStartMs = now;

        // A copy taken now: the logger goes on appending to the file while
        // the form is sent, and a growing body breaks the declared length.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            co_return;
        const QByteArray snapshot = file.readAll();
        file.close();
        auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        form->append(textPart(QStringLiteral("tenant_id"), QByteArray::number(target.tenantId)));
        form->append(textPart(QStringLiteral("branch_id"), QByteArray::number(target.branchId)));
        form->append(textPart(QStringLiteral("device_id"), target.deviceId.toUtf8()));
        form->append(textPart(QStringLiteral("app_type"), QByteArrayLiteral("pos")));
        QHttpPart logPart;
        logPart.setHeader(QNetworkRequest::ContentDispositionHeader,
            QStringLiteral("form-data; name=\"log\"; filename=\"%1\"")
                .arg(QFileInfo(path).fileName()));
        logPart.setHeader(
            QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        logPart.setBody(snapshot);
        form->append(logPart);

        QNetworkRequest request(QUrl(target.baseUrl + uploadPath()));
        // The standard headers let the server check the sender; the body is
        // multipart, so the JSON content type is left out.
        for (const auto& [name, value] : target.headers) {
            if (name.compare("Content-Type", Qt::CaseInsensitive) != 0)
                request.setRawHeader(name, value);
        }
        QPointer<QNetworkReply> reply = network()->post(request, form);
        form->setParent(reply);
        const Clock::TimerId timeout = Clock::instance().schedule(timeoutMs, reply, [reply] {
            if (reply)
                reply->abort();
        });
        if (!reply->isFinished())
            co_await qCoro(reply.data(), &QNetworkReply::finished);
        Clock::instance().cancel(timeout);
        if (reply)
            reply->deleteLater();
    } catch (...) {
        // failures of an upload are dropped
    }
}
