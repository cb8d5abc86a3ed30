#include "FakeBackOffice.h"
#include "SyncTestKit.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoro/QCoroNetworkReply>

using namespace synctest;

namespace {

// The order callback as the composition root wires it, in small: POST the
// payload, map a failure to its HTTP status (0 when no answer came).
QCoro::Task<QVariantMap> postOrder(QNetworkAccessManager &nam, QString url, QVariantMap payload)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = nam.post(request, QJsonDocument(QJsonObject::fromVariantMap(payload)).toJson());
    co_await reply;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError)
        throw SyncCallError(reply->errorString(), status);
    const QJsonObject data = QJsonDocument::fromJson(reply->readAll()).object().value("data").toObject();
    co_return data.toVariantMap();
}

} // namespace

class TestSyncFaultInjection : public QObject
{
    Q_OBJECT

private slots:
    // The back office handles the order but its answer is lost: the retry
    // carries the same client_order_key, so the back office (which dedupes
    // on it) ends up with one order, not two.
    void lostAnswerDoesNotDuplicateTheOrder()
    {
        Fixture f;
        FakeBackOffice office;
        QVERIFY(office.listen());
        QHash<QString, qint64> ordersByKey;
        bool loseAnswers = true;
        office.on("POST", "/orders", [&](const RecordedRequest &r) {
            const QString key = r.json().value("client_order_key").toString();
            if (!key.isEmpty() && !ordersByKey.contains(key))
                ordersByKey.insert(key, 5000 + ordersByKey.size() + 1);
            const qint64 id = ordersByKey.value(key);
            FakeResponse answer = FakeResponse::envelope(QJsonObject{{"id", id}, {"order_serial_no", QString("SN-%1").arg(id)}});
            answer.dropConnection = loseAnswers;
            return answer;
        });
        QNetworkAccessManager nam;
        const QString url = office.apiBase() + "/orders";
        f.sync->createOrderOnServer = [&](QVariantMap payload) { return postOrder(nam, url, std::move(payload)); };

        const QString a = f.addOrder("A", {{"payment_status", 10}, {"total", 42}});
        auto first = f.sync->retryOfflineOrder(a);
        QTRY_VERIFY_WITH_TIMEOUT(first.isReady(), 15000);
        QVERIFY(QCoro::waitFor(std::move(first)));
        QCOMPARE(f.order("A").syncStatus, QStringLiteral("failed"));
        QVERIFY(!f.order("A").syncErrorStatus.has_value()); // no answer: transient
        QCOMPARE(f.sync->retryTimerCount(), 1);
        QCOMPARE(ordersByKey.size(), 1); // the server did make the order

        loseAnswers = false;
        f.clock.advance(1000); // the back-off
        QTRY_COMPARE_WITH_TIMEOUT(f.order("A").syncStatus, QStringLiteral("synced"), 15000);

        const QList<RecordedRequest> posts = office.requestsTo("/orders");
        QVERIFY(posts.size() >= 2);
        const QString key = posts.first().json().value("client_order_key").toString();
        QVERIFY(!key.isEmpty());
        for (const RecordedRequest &r : posts)
            QCOMPARE(r.json().value("client_order_key").toString(), key);
        QCOMPARE(ordersByKey.size(), 1);
        QCOMPARE(f.order("A").serverOrderId, std::optional<qint64>(ordersByKey.value(key)));
        QCOMPARE(f.order("A").syncAttempts, 2);
    }
};

QTEST_GUILESS_MAIN(TestSyncFaultInjection)
#include "tst_sync_fault_injection.moc"
