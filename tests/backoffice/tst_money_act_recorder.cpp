#include "BackOfficeTestKit.h"
#include "DatabaseService.h"
#include "MoneyActRecorder.h"
#include "MoneyLedger.h"

#include <QCborArray>
#include <QJsonArray>
#include <QJsonObject>

namespace {
const QString kPath = QStringLiteral("/frontend/customer/order/payment-update");
constexpr qint64 kOrder = 812;

QJsonArray splitLines(const QString& numberedUnder = {})
{
    QJsonObject cash { { "method", 1 }, { "amount", 300 } };
    QJsonObject card { { "method", 2 }, { "amount", 150.5 } };
    if (!numberedUnder.isEmpty()) {
        cash.insert("transaction_no", numberedUnder + "_1");
        card.insert("transaction_no", numberedUnder + "_2");
    }
    return { cash, card };
}
} // namespace

// The one flow of a money act over the ledger, the payment queue and a fake
// back office: what is sent, under which key, and where the act stands.
class TestMoneyActRecorder : public QObject {
    Q_OBJECT
    BackOfficeRig rig;
    ApiService api;
    std::unique_ptr<DatabaseService> db;
    int made = 0;

    FakeBackOffice& fake() { return *rig.fake; }

    MoneyActRecorder recorder() const
    {
        return MoneyActRecorder([store = db.get()] { return store; });
    }

    // A payment of the order as the screens send it.
    MoneyActRequest payment(const QString& method, const QJsonArray& lines = {}, bool queueable = true)
    {
        MoneyActRequest request
            = MoneyActRecorder::payment(kOrder, QStringLiteral("450.5"), method, lines, [this] { return &api; });
        request.makeKey = [this, method] { return QStringLiteral("%1_%2").arg(method).arg(++made); };
        if (queueable)
            request.queue = recorder().paymentQueue();
        return request;
    }

    MoneyActEnd record(MoneyActRequest request) { return run(recorder().record(std::move(request))); }

    QVariantList queue() const { return *db->getPendingPaymentUpdates(); }

private slots:
    void init()
    {
        QVERIFY(rig.start(QStringLiteral("k")));
        db = std::make_unique<DatabaseService>();
        QVERIFY(db->initializeOnFirstUse());
        made = 0;
    }
    void cleanup()
    {
        db->closeDatabase();
        db.reset();
        rig.stop();
    }

    // The act is on disk under its key before it is sent, and moves on with
    // the answer: only the client's own "unreachable" queues it (where the
    // screen lets it), an answer that could not be read or a server error
    // leaves it unconfirmed, and the next press of an open act carries the
    // same key while an ended act's next press is a new one.
    void anActEndsAsItsAnswerSays_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("queueable");
        QTest::addColumn<MoneyOutcome>("outcome");
        QTest::addColumn<MoneyActState>("state");
        QTest::addColumn<bool>("sameKeyNext");
        FakeResponse dropped;
        dropped.dropConnection = true;
        QTest::newRow("taken") << FakeResponse::json({ { "status", true } }) << true << MoneyOutcome::Done
                               << MoneyActState::Taken << false;
        QTest::newRow("refused") << FakeResponse::failure(422, "Amount does not match") << true
                                 << MoneyOutcome::Refused << MoneyActState::Refused << false;
        QTest::newRow("server error") << FakeResponse::failure(503, "Service Unavailable") << true
                                      << MoneyOutcome::Unconfirmed << MoneyActState::Unconfirmed << true;
        QTest::newRow("unreadable gateway page") << raw(502, "<html>Bad Gateway</html>", "text/html") << true
                                                 << MoneyOutcome::Unconfirmed << MoneyActState::Unconfirmed << true;
        QTest::newRow("unreachable, queued") << dropped << true << MoneyOutcome::Queued << MoneyActState::Queued
                                             << true;
        QTest::newRow("unreachable, not to be queued")
            << dropped << false << MoneyOutcome::Unreachable << MoneyActState::Waiting << true;
    }
    void anActEndsAsItsAnswerSays()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, queueable);
        QFETCH(MoneyOutcome, outcome);
        QFETCH(MoneyActState, state);
        QFETCH(bool, sameKeyNext);
        fake().on("POST", kPath, answer);
        // Lines arrive numbered under an earlier number: they go under the key.
        const MoneyActEnd end = record(payment("SPLIT", splitLines("OLD"), queueable));
        QCOMPARE(end.outcome, outcome);
        QCOMPARE(end.act.key, QStringLiteral("SPLIT_1"));
        QVERIFY(!end.wasQueued);
        const QJsonObject sent = fake().requestsTo(kPath).constLast().json();
        QCOMPARE(sent.value("transaction_no"), QJsonValue("SPLIT_1"));
        QCOMPARE(sent.value("payments"), QJsonValue(splitLines("SPLIT_1")));
        const std::optional<MoneyActEntry> kept = MoneyLedger(db.get()).find("SPLIT_1");
        QVERIFY(kept);
        QCOMPARE(kept->state, state);
        QCOMPARE(kept->kind, QStringLiteral("payment"));
        QCOMPARE(kept->method, QStringLiteral("SPLIT"));
        const QVariantList waiting = queue();
        QCOMPARE(waiting.size(), state == MoneyActState::Queued ? 1 : 0);
        if (!waiting.isEmpty()) {
            const QVariantMap update = waiting.first().toMap();
            QCOMPARE(update.value("transaction_no").toString(), QStringLiteral("SPLIT_1"));
            QCOMPARE(update.value("amount").toString(), QStringLiteral("450.5"));
            QCOMPARE(QJsonArray::fromVariantList(update.value("payments").toList()), splitLines("SPLIT_1"));
        }

        // The next press of the same payment, answered this time.
        fake().on("POST", kPath, FakeResponse::json({ { "status", true } }));
        const MoneyActEnd next = record(payment("SPLIT", splitLines(), queueable));
        QCOMPARE(next.outcome, MoneyOutcome::Done);
        QCOMPARE(next.act.key == QLatin1String("SPLIT_1"), sameKeyNext);
        QCOMPARE(next.wasQueued, state == MoneyActState::Queued);
        QCOMPARE(fake().requestsTo(kPath).constLast().json().value("transaction_no"), QJsonValue(next.act.key));
        // Taken online: nothing is left for the sync engine to send again.
        QVERIFY(queue().isEmpty());
        QCOMPARE(MoneyLedger(db.get()).find(next.act.key)->state, MoneyActState::Taken);
    }

    // A payment of the order for the amount waits in the queue (kept by an
    // earlier build, which wrote no ledger): a press under another method
    // or key is that payment, sent under its own number, method and lines;
    // unanswered again it stays queued once.
    void aQueuedPaymentIsTheActWhateverThePress()
    {
        QCborMap update = MoneyAct::queuedPaymentUpdate(kOrder, "450.5", "CASH", "CASH_7", splitLines("CASH_7"));
        QVERIFY(db->savePendingPaymentRecord(update));
        FakeResponse dropped;
        dropped.dropConnection = true;
        fake().on("POST", kPath, dropped);
        const MoneyActEnd again = record(payment("CARD"));
        QCOMPARE(again.outcome, MoneyOutcome::Queued);
        QVERIFY(again.wasQueued);
        QCOMPARE(again.act.key, QStringLiteral("CASH_7"));
        QCOMPARE(made, 0);
        QCOMPARE(queue().size(), 1);
        QCOMPARE(MoneyLedger(db.get()).find("CASH_7")->state, MoneyActState::Queued);

        fake().on("POST", kPath, FakeResponse::json({ { "status", true } }));
        const MoneyActEnd taken = record(payment("CARD"));
        QCOMPARE(taken.outcome, MoneyOutcome::Done);
        const QJsonObject sent = fake().requestsTo(kPath).constLast().json();
        QCOMPARE(sent.value("transaction_no"), QJsonValue("CASH_7"));
        QCOMPARE(sent.value("payment_method"), QJsonValue("CASH"));
        QCOMPARE(sent.value("payments"), QJsonValue(splitLines("CASH_7")));
        QVERIFY(queue().isEmpty());
        QCOMPARE(MoneyLedger(db.get()).find("CASH_7")->state, MoneyActState::Taken);
    }

    // Another order's payment the back office took holds the number a new
    // act would be sent under: sent, the back office would take it for the
    // first. Nothing is sent, the press is told why, the act taken stays.
    void aNumberHeldByAnotherActSendsNothing()
    {
        fake().on("POST", kPath, FakeResponse::json({ { "status", true } }));
        MoneyActRequest other = MoneyActRecorder::payment(813, "99.0", "CASH", {}, [this] { return &api; });
        other.makeKey = [] { return QStringLiteral("CASH_5"); };
        QCOMPARE(record(std::move(other)).outcome, MoneyOutcome::Done);
        MoneyActRequest press = payment("CASH");
        press.makeKey = [] { return QStringLiteral("CASH_5"); }; // a number the caller keeps
        const MoneyActEnd end = record(std::move(press));
        QCOMPARE(end.outcome, MoneyOutcome::Refused);
        QCOMPARE(end.message, QStringLiteral("Nothing was sent: its transaction number is already used by another payment"));
        QCOMPARE(end.result.value("success"), QVariant(false));
        QCOMPARE(fake().requestsTo(kPath).size(), 1);
        const std::optional<MoneyActEntry> held = MoneyLedger(db.get()).find("CASH_5");
        QCOMPARE(held->orderId, 813);
        QCOMPARE(held->state, MoneyActState::Taken);
        QVERIFY(queue().isEmpty());
    }

    // An act that is not a payment: its own name, its own queue. Taken, its
    // copy leaves that queue; a retry of it unanswered is the same key.
    void anActOfItsOwnNameAndQueue()
    {
        QStringList kept;
        QStringList dropped;
        QString answer = QStringLiteral("unreachable");
        MoneyActRequest request;
        request.kind = QStringLiteral("refund");
        request.act = QStringLiteral("refund|812");
        request.orderId = kOrder;
        request.makeKey = [this] { return QStringLiteral("R-%1").arg(++made); };
        request.send = [&answer](MoneyActEntry) -> QCoro::Task<QVariantMap> {
            co_return QVariantMap { { "success", answer == QLatin1String("taken") },
                { "isConnectivityError", answer == QLatin1String("unreachable") } };
        };
        request.queue = [&kept](const MoneyActEntry& act) {
            kept << act.key;
            return true;
        };
        request.unqueue = [&dropped](const QString& key) { dropped << key; };
        QCOMPARE(record(request).outcome, MoneyOutcome::Queued);
        answer = QStringLiteral("taken");
        const MoneyActEnd end = record(request);
        QCOMPARE(end.outcome, MoneyOutcome::Done);
        QCOMPARE(kept, QStringList { "R-1" });
        QCOMPARE(dropped, QStringList { "R-1" });
        QCOMPARE(MoneyLedger(db.get()).latest(kOrder, "refund")->state, MoneyActState::Taken);
        QVERIFY(!MoneyLedger(db.get()).latest(kOrder)); // no payment of the order
    }
};

QTEST_GUILESS_MAIN(TestMoneyActRecorder)
#include "tst_money_act_recorder.moc"
