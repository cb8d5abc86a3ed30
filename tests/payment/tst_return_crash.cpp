// Beside the checkout crash test: a sale return killed while its answer
// was on its way, retried by the terminal started again.
#include "DemoReturns.h"
#include "FakeBackOffice.h"
#include "TestEnv.h"

#include <QJsonArray>
#include <QProcess>
#include <QSet>
#include <QtTest>

class TestReturnCrash : public QObject {
    Q_OBJECT

private slots:
    // The return is killed after the back office took it and before its
    // answer came; after the restart the cashier presses "Process Return"
    // for the return lines the cart brought back. The back office refunds a
    // key once: the retry is the same return, to the same bill, under the
    // same key, and once it is answered the terminal keeps nothing of it.
    void aKilledReturnIsRefundedOnce()
    {
        TestEnv env;
        FakeBackOffice office;
        QVERIFY(office.listen());
        DemoReturns::seed(office);
        const QString path = QStringLiteral("/pos/returns");
        QSet<QString> refunded;
        QStringList problems;
        office.on("POST", path, [&](const RecordedRequest& request) {
            const QJsonObject body = request.json();
            const QString key = body.value("client_return_key").toString();
            if (body.value("order_id").toInteger() != 7001 || body.value("items").toArray().size() != 1) {
                problems << QStringLiteral("a return of another bill or other lines: ")
                        + QString::fromUtf8(request.body);
                return FakeResponse::json({ { "status", false }, { "message", "Nothing to return on this order" } });
            }
            if (key.isEmpty())
                problems << QStringLiteral("a return without its key");
            const bool first = refunded.isEmpty();
            refunded.insert(key);
            // The first is booked and its answer lost with the terminal.
            if (first) {
                FakeResponse silent;
                silent.neverAnswer = true;
                return silent;
            }
            return FakeResponse::json({ { "status", true }, { "message", "Return recorded" },
                { "data",
                    QJsonObject { { "id", 301 }, { "return_number", "RET-2026-0001" }, { "return_type", "return" },
                        { "refund_method", "cash" }, { "refund_amount", 50.0 }, { "status", "completed" },
                        { "notes", QJsonValue::Null } } } });
        });

        QProcess terminal;
        terminal.setEnvironment(env.processEnvironment());
        terminal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        terminal.start(QStringLiteral(RETURN_CRASH_CHILD), { "--office", office.apiBase() });
        QVERIFY(terminal.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return !office.requestsTo(path).isEmpty(); }, 60000));
        terminal.kill();
        QVERIFY(terminal.waitForFinished());
        QVERIFY2(QString::fromUtf8(terminal.readAllStandardOutput()).contains("LINES 1\n"),
            "the first run put the line into the cart");

        QProcess restarted;
        restarted.setEnvironment(env.processEnvironment());
        restarted.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        restarted.start(QStringLiteral(RETURN_CRASH_CHILD), { "--office", office.apiBase(), "--retry" });
        QVERIFY(restarted.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return restarted.state() == QProcess::NotRunning; }, 60000));
        const QString said = QString::fromUtf8(restarted.readAllStandardOutput());
        QVERIFY2(said.contains("LINES 1\nrecorded\nKEPT 0 0\n"), qPrintable(said));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
        QVERIFY(office.requestsTo(path).size() >= 2);
        QCOMPARE(refunded.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestReturnCrash)
#include "tst_return_crash.moc"
