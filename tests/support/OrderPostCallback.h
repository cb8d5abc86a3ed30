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

// The order post and the transaction record of the sync engine, both as
// JSON posts to "<office>/orders" and "<office>/transactions".
inline void postOrdersAndTransactionsTo(
    SyncCallbacks& sync, QNetworkAccessManager& nam, const QString& office)
{
    sync.createOrderOnServer = [&nam, office](QVariantMap payload) {
        return postOrderAsJson(nam, office + QStringLiteral("/orders"), std::move(payload));
    };
    sync.saveTransactionOnServer = [&nam, office](TransactionRequest r) -> QCoro::Task<QVariantMap> {
        QVariantList ids;
        for (const qint64 id : std::as_const(r.orderIds))
            ids << id;
        const QVariantMap body { { QStringLiteral("order_ids"), ids },
            { QStringLiteral("payment_status"), r.paymentStatus },
            { QStringLiteral("transaction_no"), r.transactionNo },
            { QStringLiteral("amount"), r.amount },
            { QStringLiteral("payment_method"), r.paymentMethod } };
        auto posting = postOrderAsJson(nam, office + QStringLiteral("/transactions"), body);
        QVariantMap answer = co_await std::move(posting);
        co_return answer;
    };
}
