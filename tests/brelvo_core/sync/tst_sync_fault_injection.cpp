#include "FakeBackOffice.h"
#include "OrderPostCallback.h"
#include "SyncTestKit.h"

using namespace synctest;

class TestSyncFaultInjection : public QObject {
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
        office.on("POST", "/orders", [&](const RecordedRequest& r) {
            const QString key = r.json().value("client_order_key").toString();
            if (!key.isEmpty() && !ordersByKey.contains(key))
                ordersByKey.insert(key, 5000 + ordersByKey.size() + 1);
            const qint64 id = ordersByKey.value(key);
            FakeResponse answer = FakeResponse::envelope(
                QJsonObject { { "id", id }, { "order_serial_no", QString("SN-%1").arg(id) } });
            answer.dropConnection = loseAnswers;
            return answer;
        });
        QNetworkAccessManager nam;
        const QString url = office.apiBase() + "/orders";
        f.sync->createOrderOnServer
            = [&](QVariantMap payload) { return postOrderAsJson(nam, url, std::move(payload)); };

        const QString a = f.addOrder("A", { { "payment_status", 10 }, { "total", 42 } });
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
        for (const RecordedRequest& r : posts)
            QCOMPARE(r.json().value("client_order_key").toString(), key);
        QCOMPARE(ordersByKey.size(), 1);
        QCOMPARE(f.order("A").serverOrderId, std::optional<qint64>(ordersByKey.value(key)));
        QCOMPARE(f.order("A").syncAttempts, 2);
    }
};

QTEST_GUILESS_MAIN(TestSyncFaultInjection)
#include "tst_sync_fault_injection.moc"
