#include "ClientOrderKey.h"
#include "MoneyLedger.h"
#include "OrdersTestSupport.h"

#include <QCborArray>

namespace {
MoneyActEntry cashPayment(qint64 orderId = 71)
{
    MoneyActEntry act;
    act.act = QStringLiteral("%1|450.50|CASH|[]").arg(orderId);
    act.kind = QStringLiteral("payment");
    act.orderId = orderId;
    act.method = QStringLiteral("CASH");
    act.amount = QStringLiteral("450.50");
    return act;
}

QCborMap queuedUpdate(const QString& key)
{
    QCborMap update;
    update.insert(QStringLiteral("order_ids"), QCborArray { 71 });
    update.insert(QStringLiteral("payment_status"), QStringLiteral("success"));
    update.insert(QStringLiteral("transaction_no"), key);
    update.insert(QStringLiteral("amount"), QStringLiteral("450.50"));
    update.insert(QStringLiteral("payment_method"), QStringLiteral("CASH"));
    return update;
}
} // namespace

class TestMoneyLedger : public QObject {
    Q_OBJECT

private slots:
    // The act's key is on disk before it is sent: a retry of the act after a
    // restart is the same act under its first key, and nothing new is made.
    void anOpenActKeepsItsKeyAcrossARestart_data()
    {
        QTest::addColumn<MoneyActState>("state");
        QTest::newRow("waiting") << MoneyActState::Waiting;
        QTest::newRow("queued") << MoneyActState::Queued;
        QTest::newRow("unconfirmed") << MoneyActState::Unconfirmed;
    }
    void anOpenActKeepsItsKeyAcrossARestart()
    {
        QFETCH(MoneyActState, state);
        OrdersFixture f;
        QVERIFY(f.open());
        int made = 0;
        const auto make = [&] { return QStringLiteral("CASH_%1").arg(++made); };
        {
            MoneyLedger ledger(&f.db);
            const BoxResult<MoneyActEntry> first = ledger.begin(cashPayment(), make);
            QVERIFY2(first.ok(), qPrintable(first.error));
            QCOMPARE(first->key, QStringLiteral("CASH_1"));
            if (state == MoneyActState::Queued)
                QVERIFY(ledger.queue(first->key, queuedUpdate(first->key)).ok());
            else
                QVERIFY(ledger.setState(first->key, state).ok());
        }
        QVERIFY(f.restart());
        MoneyLedger again(&f.db);
        const BoxResult<MoneyActEntry> retry = again.begin(cashPayment(), make);
        QVERIFY(retry.ok());
        QCOMPARE(retry->key, QStringLiteral("CASH_1"));
        QCOMPARE(retry->state, state);
        QCOMPARE(made, 1);
        QCOMPARE(again.queuedCopies(QStringLiteral("CASH_1")), state == MoneyActState::Queued ? 1 : 0);
    }

    // A definite end takes the act out of the payment queue, the sync engine
    // may no longer send it, and the next press is a new act under a new
    // key that replaces the ended one; an unanswered send keeps it queued.
    void anEndedActLeavesTheQueueAndIsNotReplayed_data()
    {
        QTest::addColumn<MoneyActState>("end");
        QTest::addColumn<bool>("replayed");
        QTest::addColumn<MoneyActState>("after");
        QTest::newRow("unanswered again") << MoneyActState::Waiting << true << MoneyActState::Queued;
        QTest::newRow("unconfirmed") << MoneyActState::Unconfirmed << true << MoneyActState::Unconfirmed;
        QTest::newRow("taken") << MoneyActState::Taken << false << MoneyActState::Taken;
        QTest::newRow("refused") << MoneyActState::Refused << false << MoneyActState::Refused;
        QTest::newRow("withdrawn") << MoneyActState::Withdrawn << false << MoneyActState::Withdrawn;
    }
    void anEndedActLeavesTheQueueAndIsNotReplayed()
    {
        QFETCH(MoneyActState, end);
        QFETCH(bool, replayed);
        QFETCH(MoneyActState, after);
        OrdersFixture f;
        QVERIFY(f.open());
        MoneyLedger ledger(&f.db);
        const QString key = ledger.begin(cashPayment(), [] { return QStringLiteral("CASH_1"); })->key;
        QVERIFY(ledger.queue(key, queuedUpdate(key)).ok());
        QVERIFY(ledger.queue(key, queuedUpdate(key)).ok()); // a second press queues nothing more
        QCOMPARE(f.db.getPendingPaymentUpdates()->size(), 1);
        // Another order's queued payment is not touched.
        const QString other = ledger.begin(cashPayment(72), [] { return QStringLiteral("CASH_2"); })->key;
        QVERIFY(ledger.queue(other, queuedUpdate(other)).ok());

        const BoxStatus moved = end == MoneyActState::Withdrawn
            ? ledger.withdraw(key)
            : ledger.setState(key, end, QStringLiteral("Order already settled"));
        QVERIFY2(moved.ok(), qPrintable(moved.error));
        QCOMPARE(ledger.find(key)->state, after);
        QCOMPARE(ledger.mayReplay(key), replayed);
        QCOMPARE(ledger.queuedCopies(key), replayed ? 1 : 0);
        QCOMPARE(ledger.queuedCopies(other), 1);
        QVERIFY(ledger.mayReplay(QStringLiteral("CASH_unknown"))); // queued before the ledger was kept

        const QString next = ledger.begin(cashPayment(), [] { return QStringLiteral("CASH_3"); })->key;
        QCOMPARE(next, replayed ? key : QStringLiteral("CASH_3"));
        QCOMPARE(ledger.latest(71)->key, next);
        QCOMPARE(ledger.mayReplay(key), replayed); // still known as ended
        // An ended act is forgotten once it is a month old.
        f.clock.advance(qint64(MoneyLedger::kEndedKeptDays + 1) * 24 * 3600 * 1000);
        ledger.begin(cashPayment(73), [] { return QStringLiteral("CASH_4"); });
        QCOMPARE(ledger.find(key).has_value(), replayed);
    }

    // A new act whose key another act holds never writes that act over: a
    // maker that moves on gives a number past every one the ledger holds;
    // a key the caller keeps goes on only with the same order's act the back
    // office did not take (the checkout's retry by another method), and
    // fails loudly else.
    void anotherActsKeyIsNeverWrittenOver_data()
    {
        QTest::addColumn<qint64>("heldOrder");
        QTest::addColumn<MoneyActState>("heldState");
        QTest::addColumn<bool>("kept"); // the maker keeps its key
        QTest::addColumn<QString>("outcome"); // "fresh", "same key" or "refused"
        QTest::newRow("another order's taken act, a fresh number") << qint64(72) << MoneyActState::Taken << false << "fresh";
        QTest::newRow("another order's open act, a fresh number") << qint64(72) << MoneyActState::Waiting << false << "fresh";
        QTest::newRow("another order's taken act, a kept key") << qint64(72) << MoneyActState::Taken << true << "refused";
        QTest::newRow("another order's open act, a kept key") << qint64(72) << MoneyActState::Unconfirmed << true << "refused";
        QTest::newRow("the order's taken act, a kept key") << qint64(71) << MoneyActState::Taken << true << "refused";
        QTest::newRow("the order's withdrawn act, a kept key") << qint64(71) << MoneyActState::Withdrawn << true << "refused";
        QTest::newRow("the order's open act, a kept key") << qint64(71) << MoneyActState::Unconfirmed << true << "same key";
        QTest::newRow("the order's refused act, a kept key") << qint64(71) << MoneyActState::Refused << true << "same key";
    }
    void anotherActsKeyIsNeverWrittenOver()
    {
        QFETCH(qint64, heldOrder);
        QFETCH(MoneyActState, heldState);
        QFETCH(bool, kept);
        QFETCH(QString, outcome);
        OrdersFixture f;
        QVERIFY(f.open());
        MoneyLedger ledger(&f.db);
        // The number the maker gives next, and one past it, are held (a
        // clock set back): the held act under the first.
        const qint64 next = newTransactionNumber(QStringLiteral("CASH_")).mid(5).toLongLong() + 1;
        const QString heldKey = QStringLiteral("CASH_%1").arg(next);
        MoneyActEntry other = cashPayment(heldOrder);
        other.act = QStringLiteral("%1|450.50|CARD|[]").arg(heldOrder);
        other.method = QStringLiteral("CARD");
        QVERIFY(ledger.begin(other, [&] { return heldKey; }).ok());
        QVERIFY(ledger.setState(heldKey, heldState, QStringLiteral("as it was")).ok());
        MoneyActEntry beside = cashPayment(73);
        QVERIFY(ledger.begin(beside, [&] { return QStringLiteral("CASH_%1").arg(next + 1); }).ok());
        const MoneyActEntry before = *ledger.find(heldKey);

        const auto make = [&] { return kept ? heldKey : newTransactionNumber(QStringLiteral("CASH_")); };
        const BoxResult<MoneyActEntry> begun = ledger.begin(cashPayment(), make);
        if (outcome == QLatin1String("refused")) {
            QVERIFY(!begun.ok());
            QVERIFY2(begun.error.startsWith(MoneyLedger::kKeyHeld), qPrintable(begun.error));
        } else {
            QVERIFY2(begun.ok(), qPrintable(begun.error));
            QCOMPARE(begun->key, outcome == QLatin1String("fresh") ? QStringLiteral("CASH_%1").arg(next + 2) : heldKey);
            QCOMPARE(ledger.find(begun->key)->method, QStringLiteral("CASH"));
        }
        if (outcome != QLatin1String("same key")) {
            const std::optional<MoneyActEntry> after = ledger.find(heldKey);
            QVERIFY(after);
            QCOMPARE(after->toStored(), before.toStored());
        }
    }

    // The back office's words on a refusal stay with the act, for the page
    // to show; a withdrawal needs an act that has not ended.
    void aRefusalKeepsTheBackOfficesMessage()
    {
        OrdersFixture f;
        QVERIFY(f.open());
        MoneyLedger ledger(&f.db);
        const QString key = ledger.begin(cashPayment(), [] { return QStringLiteral("CASH_1"); })->key;
        QVERIFY(ledger.setState(key, MoneyActState::Refused, QStringLiteral("Amount does not match")).ok());
        QVERIFY(f.restart());
        const std::optional<MoneyActEntry> refused = MoneyLedger(&f.db).latest(71);
        QVERIFY(refused);
        QCOMPARE(refused->state, MoneyActState::Refused);
        QCOMPARE(refused->message, QStringLiteral("Amount does not match"));
        QCOMPARE(refused->method, QStringLiteral("CASH"));
        QVERIFY(!MoneyLedger(&f.db).withdraw(key).ok());
        QVERIFY(!MoneyLedger(&f.db).setState(QStringLiteral("CASH_9"), MoneyActState::Taken).ok());
    }

    // Another tenant's acts are not this one's: after the change no open act
    // of the old outlet is reused (its order ids may name another order
    // here), and the demo reset, which keeps unsent payments, keeps them.
    void aTenantChangeEmptiesTheLedger_data()
    {
        QTest::addColumn<bool>("tenantChange");
        QTest::newRow("tenant change") << true;
        QTest::newRow("demo reset") << false;
    }
    void aTenantChangeEmptiesTheLedger()
    {
        QFETCH(bool, tenantChange);
        OrdersFixture f;
        QVERIFY(f.open());
        int made = 0;
        const auto make = [&] { return QStringLiteral("CASH_%1").arg(++made); };
        {
            MoneyLedger ledger(&f.db);
            QVERIFY(ledger.begin(cashPayment(), make).ok());
            QVERIFY(ledger.setState(QStringLiteral("CASH_1"), MoneyActState::Unconfirmed).ok());
        }
        QVERIFY(tenantChange ? f.db.clearAllData().ok() : f.db.clearAllDataForDemo().ok());
        QVERIFY(f.restart());
        MoneyLedger after(&f.db);
        QCOMPARE(after.find(QStringLiteral("CASH_1")).has_value(), !tenantChange);
        QCOMPARE(after.begin(cashPayment(), make)->key, tenantChange ? QStringLiteral("CASH_2") : QStringLiteral("CASH_1"));
    }
};

QTEST_GUILESS_MAIN(TestMoneyLedger)
#include "tst_money_ledger.moc"
