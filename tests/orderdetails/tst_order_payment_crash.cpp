// The order page's Pay Now queued offline, the terminal killed, started
// again and the payment pressed again.
#include "DatabaseService.h"
#include "FakeBackOffice.h"
#include "TestEnv.h"

#include <QJsonArray>
#include <QProcess>
#include <QSet>
#include <QtTest>

class TestOrderPaymentCrash : public QObject {
    Q_OBJECT

    static QJsonObject unpaidOrder()
    {
        return { { "id", 71 }, { "order_serial_no", "1000071" }, { "display_order_number", "A-71" }, { "status", 4 },
            { "payment_status", 10 }, { "order_type", 10 }, { "total_currency_price", "₹450.50" },
            { "user", QJsonObject { { "name", "Priya Shah" }, { "email", "priya@example.com" } } },
            { "order_items", QJsonArray() } };
    }

    // The child terminal up to its first "WAITING" line, then killed (kill -9):
    // what it said by then.
    static QString killedOnceWaiting(const QStringList& environment, const FakeBackOffice& office)
    {
        QProcess terminal;
        terminal.setEnvironment(environment);
        terminal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        terminal.start(QStringLiteral(ORDER_PAYMENT_CRASH_CHILD), { "--office", office.apiBase() });
        QString said;
        const bool waiting = terminal.waitForStarted()
            && QTest::qWaitFor(
                [&] {
                    said += QString::fromUtf8(terminal.readAllStandardOutput());
                    return said.contains("WAITING") && said.endsWith('\n');
                },
                60000);
        terminal.kill();
        terminal.waitForFinished();
        return waiting ? said : QStringLiteral("(no WAITING line) ") + said;
    }

private slots:
    // With the back office unreachable the cash payment is queued and the
    // terminal killed; started again, the card shows the queued payment and
    // the cashier presses Pay Now again, now online: it is the same payment
    // under its first number, it reaches the back office once, and nothing
    // is left for the sync engine to send a second time.
    void aQueuedPaymentPressedAgainAfterAKillIsPaidOnce()
    {
        TestEnv env;
        FakeBackOffice office;
        QVERIFY(office.listen());
        office.on("GET", "/admin/pos-order/show/71", FakeResponse::json({ { "data", unpaidOrder() } }));
        const QString path = QStringLiteral("/frontend/customer/order/payment-update");
        FakeResponse dropped;
        dropped.dropConnection = true;
        office.on("POST", path, dropped);
        QStringList environment = env.processEnvironment();
        environment << QStringLiteral("QT_QPA_PLATFORM=offscreen");

        const QString said = killedOnceWaiting(environment, office);
        QVERIFY2(said.contains("CARD -\nNOTICE Success / Cash Payment Recorded Successfully\nWAITING 1\n"), qPrintable(said));
        QVERIFY(!office.requestsTo(path).isEmpty());
        const QString first = office.requestsTo(path).first().json().value("transaction_no").toString();
        QVERIFY(first.startsWith("CASH_"));

        QSet<QString> taken;
        office.on("POST", path, [&](const RecordedRequest& request) {
            taken.insert(request.json().value("transaction_no").toString());
            return FakeResponse::json({ { "status", true } });
        });
        QProcess restarted;
        restarted.setEnvironment(environment);
        restarted.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        restarted.start(QStringLiteral(ORDER_PAYMENT_CRASH_CHILD), { "--office", office.apiBase(), "--again" });
        QVERIFY(restarted.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return restarted.state() == QProcess::NotRunning; }, 60000));
        const QString again = QString::fromUtf8(restarted.readAllStandardOutput());
        QVERIFY2(again.contains("CARD " + first + "\nNOTICE Success / Cash Payment Recorded Successfully\nWAITING 0\n"),
            qPrintable(again));
        QCOMPARE(taken, QSet<QString> { first });

        // What the sync engine would send: nothing.
        DatabaseService database;
        QVERIFY(database.initialize().ok());
        QCOMPARE(database.getPendingPaymentUpdates()->size(), 0);
    }

    // The back office may have taken the cash payment (its answer could not
    // be read) and the terminal is killed; started again, the cashier's
    // press is the same payment under its first number, not a new one.
    void anUnconfirmedPaymentPressedAgainAfterAKillKeepsItsNumber()
    {
        TestEnv env;
        FakeBackOffice office;
        QVERIFY(office.listen());
        office.on("GET", "/admin/pos-order/show/71", FakeResponse::json({ { "data", unpaidOrder() } }));
        const QString path = QStringLiteral("/frontend/customer/order/payment-update");
        FakeResponse unreadable;
        unreadable.body = "<html>Payment saved</html>";
        unreadable.contentType = "text/html";
        office.on("POST", path, unreadable);
        QStringList environment = env.processEnvironment();
        environment << QStringLiteral("QT_QPA_PLATFORM=offscreen");

        const QString said = killedOnceWaiting(environment, office);
        QVERIFY2(said.contains("NOTICE Not confirmed / "), qPrintable(said));
        QCOMPARE(office.requestsTo(path).size(), 1);
        const QString first = office.requestsTo(path).first().json().value("transaction_no").toString();
        QVERIFY(first.startsWith("CASH_"));

        office.on("POST", path, FakeResponse::json({ { "status", true } }));
        QProcess restarted;
        restarted.setEnvironment(environment);
        restarted.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        restarted.start(QStringLiteral(ORDER_PAYMENT_CRASH_CHILD), { "--office", office.apiBase(), "--again" });
        QVERIFY(restarted.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return restarted.state() == QProcess::NotRunning; }, 60000));
        const QString again = QString::fromUtf8(restarted.readAllStandardOutput());
        QVERIFY2(again.contains("NOTICE Success / Cash Payment Recorded Successfully\nWAITING 0\n"), qPrintable(again));
        QCOMPARE(office.requestsTo(path).size(), 2);
        QCOMPARE(office.requestsTo(path).last().json().value("transaction_no").toString(), first);
    }
};

QTEST_GUILESS_MAIN(TestOrderPaymentCrash)
#include "tst_order_payment_crash.moc"
