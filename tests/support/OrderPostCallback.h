#pragma once

// The order-posting slot of the sync engine as the application wires it, in
// small: POST the payload as JSON, answer with the envelope's "data", and on
// failure throw a SyncCallError carrying the HTTP status (0 when no answer
// came). Header-only: users link brelvo_core_sync and QCoro6::Network.

#include "SyncCallbacks.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoro/QCoroNetworkReply>

inline QCoro::Task<QVariantMap> postOrderAsJson(
    QNetworkAccessManager& nam, QString url, QVariantMap payload)
{
    QNetworkRequest request { QUrl(url) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply
        = nam.post(request, QJsonDocument(QJsonObject::fromVariantMap(payload)).toJson());
    co_await reply;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError)
        throw SyncCallError(reply->errorString(), status);
    co_return QJsonDocument::fromJson(reply->readAll())
        .object()
        .value(QStringLiteral("data"))
        .toObject()
        .toVariantMap();
}
