// The feed's failed KOT kept through a kill -9: the terminal started again
// lists it with its ticket and reprints that kitchen's lines.
#include "DatabaseService.h"
#include "FailedKotList.h"
#include "FeedSettings.h"
#include "OrderMqttHandler.h"
#include "PrintResults.h"
#include "TestEnv.h"

#include <QProcess>
#include <QtTest>

#include <QCoro/QCoroTask>

namespace {
// Says no to printing on arrival and to the alert, so the restarted terminal differs from the
// child, which prints by itself.
class QuietTerminal : public FeedSettings {
public:
    bool autoPrintKot() const override { return false; }
    bool aggregatorSound() const override { return false; }
};
}

class TestFeedKotCrash : public QObject {
    Q_OBJECT

    // The terminal started again over the child's store; printed gets each
    // map a reprint sends.
    std::unique_ptr<OrderMqttHandler> restart(DatabaseService& db, QList<QVariantMap>& printed)
    {
        // The hooks hold db and printed by reference, so both must outlive the handler returned
        // here.
        OrderFeedHooks hooks;
        hooks.database = [&db] { return &db; };
        hooks.printKotsByKitchen
            = [&printed](QVariantMap map) -> QCoro::Task<QList<PrintJobResult>> {
            printed << map;
            PrintJobResult done;
            done.success = true;
            done.jobType = PrintJobType::kot;
            co_return QList<PrintJobResult> { done };
        };
        auto orders = std::make_unique<OrderMqttHandler>(
            nullptr, hooks, std::make_shared<QuietTerminal>(), nullptr);
        // Waited for before returning, so the caller reads the failed tickets of a handler that
        // has finished starting.
        QCoro::waitFor(orders->initialize());
        return orders;
    }

private slots:
    void failedTicketOutlivesAKill()
    {
        TestEnv env;
        QProcess terminal;
        terminal.setEnvironment(env.processEnvironment());
        terminal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        terminal.start(QStringLiteral(FEED_KOT_CRASH_CHILD));
        QVERIFY(terminal.waitForStarted());
        QByteArray said;
        // Ends on a full line or on the child's exit, so a child that dies early fails the
        // comparison below at once and not after a minute.
        QVERIFY(QTest::qWaitFor(
            [&] {
                said += terminal.readAllStandardOutput();
                return said.contains('\n') || terminal.state() == QProcess::NotRunning;
            },
            60000));
        QCOMPARE(said, QByteArray("KEPT 1\n"));
        terminal.kill(); // SIGKILL: nothing is flushed or closed
        QVERIFY(terminal.waitForFinished());

        // Opened only after the child is gone, so what it reads is what the killed process had
        // already stored.
        DatabaseService db;
        QVERIFY(db.initialize());
        QList<QVariantMap> printed;
        auto orders = restart(db, printed);
        FailedKotList* failed = orders->failedKots();
        QCOMPARE(failed->count(), 1);
        const QVariantMap entry = failed->entries().first().toMap();
        QCOMPARE(entry.value("orderNo").toString(), QStringLiteral("A17"));
        QCOMPARE(entry.value("kitchen").toString(), QStringLiteral("Grill"));
        QCOMPARE(entry.value("reason").toString(), QStringLiteral("Connection refused"));
        QVERIFY(entry.value("canReprint").toBool());
        QVERIFY(QCoro::waitFor(failed->reprintTask(entry.value("id").toInt())));
        QCOMPARE(printed.size(), 1);
        // The child's ticket had two lines, but the Bar printed its Mojito. Only the Grill's Steak
        // may be sent again, or the Bar would make the drink twice.
        QStringList names;
        for (const QVariant& line : printed.first().value("order_items").toList())
            names << line.toMap().value("item_name").toString();
        QCOMPARE(names, QStringList { "Steak" });
        QCOMPARE(printed.first().value("kot_number").toString(), QStringLiteral("KOT-5"));
        QCOMPARE(failed->count(), 0);

        // The first handler goes before another starts on the same store. A count of 0 there shows
        // that the reprint removed the ticket from the store and not just from the list in memory.
        orders.reset();
        printed.clear();
        QCOMPARE(restart(db, printed)->failedKots()->count(), 0);
        db.closeDatabase();
    }
};

QTEST_GUILESS_MAIN(TestFeedKotCrash)
#include "tst_feed_kot_crash.moc"
