/*
 * Fetches one address and folds the possible endings into an UpdateHttpAnswer. The address is
 * checked before anything is sent and again at each redirect; a ReplyWatch then waits under the
 * silence, size and cancel limits. The ending is finally turned into at most one error text, and a
 * failed answer loses its status and body.
 */
#include "UpdateHttp.h"

#include "ReplyWatch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>


QString UpdateHttp::refusal(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return {};
    const QString host = url.host();
    if (scheme == QLatin1String("http")
        && (host == QLatin1String("127.0.0.1") || host == QLatin1String("::1")
            || host == QLatin1String("localhost")))
        return {};
    // The query is left out of the message.
    return QStringLiteral("Refused insecure address: ") + url.toString(QUrl::RemoveQuery);
}

QCoro::Task<UpdateHttpAnswer> UpdateHttp::get(QNetworkAccessManager& network, QUrl url,
    Headers headers, qint64 silenceMs, Progress progress, SizeCap cap, TransferCancel* cancel)
{
    UpdateHttpAnswer answer;
    answer.error = refusal(url);
    if (answer.failed())
        co_return answer;

    QNetworkRequest request(url);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QPointer<QNetworkReply> reply = network.get(request);
    QString refusedRedirect;
    // Under this redirect policy Qt goes on only after redirectAllowed. The captured locals live
    // in the coroutine's frame, which stays alive while the reply is awaited.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& next) {
        refusedRedirect = refusal(next);
        if (refusedRedirect.isEmpty())
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    if (progress)
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, progress);
    TransferLimits limits;
    limits.idleMs = silenceMs;
    limits.maxBytes = cap.bytes;
    limits.cancel = cancel;
    ReplyWatch watch(reply.data(), limits);
    const TransferEnd end = co_await watch;
    if (end != TransferEnd::Finished && reply) {
        // Disconnected first, because abort() emits signals at once and would still reach the
        // progress handler.
        reply->disconnect();
        reply->abort();
    }

    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (end != TransferEnd::TooLarge)
        answer.body = reply->readAll();
    answer.headers = reply->rawHeaderPairs();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    // With another Content-Encoding the announced length counts the encoded bytes, which need not
    // equal the body Qt hands out, so only plain answers are compared. 400 bytes received of 1000
    // announced is a cut-off.
    const bool cutOff = length.isValid() && (encoding.isEmpty() || encoding == "identity")
        && answer.body.size() < length.toLongLong();
    // The order matters: giving up or refusing a redirect aborts the reply, which also leaves an
    // error on it, so the real cause is tested before the reply's own. Errors from
    // ContentAccessDenied upwards are not failures here: a 404 keeps its status and body for the
    // caller to judge.
    if (end == TransferEnd::Silent)
        answer.error = QStringLiteral("No answer within %1 s").arg(silenceMs / 1000);
    else if (end == TransferEnd::TooLarge)
        answer.error = cap.announced
            ? QStringLiteral("The download is larger than the %1 bytes announced").arg(cap.bytes)
            : QStringLiteral("The answer is larger than %1 bytes").arg(cap.bytes);
    else if (end == TransferEnd::Cancelled) {
        answer.cancelled = true;
        answer.error = QStringLiteral("Cancelled");
    } else if (!refusedRedirect.isEmpty())
        answer.error = refusedRedirect;
    else if (answer.status == 0)
        answer.error = reply->errorString();
    else if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied)
        answer.error = reply->errorString();
    else if (cutOff)
        answer.error = QStringLiteral("The download was cut off after %1 of %2 bytes")
                           .arg(answer.body.size())
                           .arg(length.toLongLong());
    if (answer.failed()) {
        answer.status = 0;
        answer.body.clear();
    }
    // Deleted through the event loop, since the coroutine may have been resumed from one of the
    // reply's signals.
    reply->deleteLater();
    co_return answer;
}
