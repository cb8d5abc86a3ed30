#include "UpdateHttp.h"

#include "Clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoro/QCoroSignal>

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
    return QStringLiteral("Refused insecure address: ") + url.toString(QUrl::RemoveQuery);
}

QCoro::Task<UpdateHttpAnswer> UpdateHttp::get(QNetworkAccessManager& network, QUrl url,
    Headers headers, qint64 silenceMs, Progress progress)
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
    bool silent = false;
    Clock::TimerId timer = 0;
    const auto arm = [&] {
        if (timer)
            Clock::instance().cancel(timer);
        timer = Clock::instance().schedule(silenceMs, reply, [&] {
            timer = 0;
            silent = true;
            if (reply)
                reply->abort();
        });
    };
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& next) {
        refusedRedirect = refusal(next);
        if (refusedRedirect.isEmpty())
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, arm);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
        [&](qint64 received, qint64 total) {
            arm();
            if (progress)
                progress(received, total);
        });
    arm();
    if (!reply->isFinished())
        co_await qCoro(reply.data(), &QNetworkReply::finished);
    if (timer)
        Clock::instance().cancel(timer);

    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.headers = reply->rawHeaderPairs();
    if (silent)
        answer.error = QStringLiteral("No answer within %1 s").arg(silenceMs / 1000);
    else if (!refusedRedirect.isEmpty())
        answer.error = refusedRedirect;
    else if (answer.status == 0)
        answer.error = reply->errorString();
    if (answer.failed())
        answer.status = 0;
    reply->deleteLater();
    co_return answer;
}
