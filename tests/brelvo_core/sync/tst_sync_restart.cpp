// The sync engine killed at each stored step of an order push and started
// again over the same data: every order reaches the back office once, with
// one client_order_key, and every paid order's payment is recorded once.
// The engine runs in a child process (sync_push_child) that the test kills
// with SIGKILL; the kill points are its step lines and the fake back
// office's own view of a request in flight, never a delay.
#include "Clock.h"
#include "DatabaseService.h"
#include "FakeBackOffice.h"
#include "LocalOrderService.h"
#include "OfflineOrderStore.h"
#include "PrintTrackingService.h"
#include "TestEnv.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// The back office as the real one behaves towards retries: one order per
// "client_order_key", one payment per transaction number (from the
// transaction call or the queued payment-status update).
class DedupingOffice {
public:
    DedupingOffice()
    {
        http.on("POST", "/orders", [this](const RecordedRequest& r) {
            const QJsonObject body = r.json();
            const QString key = body.value("client_order_key").toString();
            keysByNote[body.value("note").toString()] << key;
            return answerOrKill("post", body.value("note").toString(), [&] {
                if (!orderIds.contains(key))
                    orderIds.insert(key, 7001 + orderIds.size());
                const qint64 id = orderIds.value(key);
                return FakeResponse::envelope(QJsonObject {
                    { "id", id }, { "order_serial_no", QStringLiteral("SN-%1").arg(id) } });
            });
        });
        http.on("POST", "/transactions", [this](const RecordedRequest& r) {
            const QJsonObject body = r.json();
            const QString txn = body.value("transaction_no").toString();
            ++sends[txn];
            if (refuseTransactions > 0) {
                --refuseTransactions;
                return FakeResponse::envelope(QJsonObject { { "success", false } });
            }
            return answerOrKill(
                "transaction", noteOfTransaction.value(txn), [&] { return recordPayment(body); });
        });
        http.on("POST", "/print-records", [this](const RecordedRequest& r) {
            const QJsonObject body = r.json();
            ++printUploads[body.value("local_id").toString()];
            return answerOrKill("print", body.value("order_serial_no").toString(), [] {
                return FakeResponse::envelope(QJsonObject { { "server_print_record_id", 9 } });
            });
        });
        http.on("POST", "/payment-status", [this](const RecordedRequest& r) {
            const QJsonObject body = r.json();
            ++sends[body.value("transaction_no").toString()];
            return recordPayment(body);
        });
    }

    FakeBackOffice http;
    QHash<QString, qint64> orderIds; // client_order_key -> server id
    QHash<QString, QStringList> keysByNote; // keys of every post, by the payload's "note"
    QHash<QString, QJsonObject> payments; // transaction_no -> first recorded body
    QHash<QString, int> sends; // transaction_no -> payment requests of any kind
    QHash<QString, QString> noteOfTransaction;
    QHash<QString, int> printUploads; // local_id -> uploads
    int refuseTransactions = 0;
    // Kills the child when a request is at the kill point: (what, note).
    std::function<bool(const QString&, const QString&)> killHere;
    // Whether the back office finishes the request that is in flight at the kill.
    bool handleInFlight = true;

private:
    FakeResponse recordPayment(const QJsonObject& body)
    {
        const QString txn = body.value("transaction_no").toString();
        if (!payments.contains(txn))
            payments.insert(txn, body);
        return FakeResponse::envelope(QJsonObject { { "success", true } });
    }

    // At the kill point the answer never leaves; the work is done or not.
    FakeResponse answerOrKill(
        const QString& what, const QString& note, const std::function<FakeResponse()>& work)
    {
        if (!killHere || !killHere(what, note))
            return work();
        if (handleInFlight)
            work();
        FakeResponse silent;
        silent.neverAnswer = true;
        return silent;
    }
};

// One run of the child over the test's folders.
class Child {
public:
    // Starts the child; every step line is offered to stopAt, and the child
    // is killed when it says so (else told to go on).
    void start(const QString& office, qint64 clockOffsetSeconds,
        std::function<bool(const QString&, const QString&)> stopAt = {})
    {
        m_stopAt = std::move(stopAt);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readLines(); });
        QStringList args { "--office", office, "--clock-offset",
            QString::number(clockOffsetSeconds) };
        if (m_stopAt)
            args << "--pause";
        m_process.start(QStringLiteral(SYNC_PUSH_CHILD), args);
    }

    void kill()
    {
        m_killed = true;
        m_process.kill();
        m_process.waitForFinished();
    }

    // Runs the event loop (the fake back office lives in it) until the child
    // has ended. The guard only turns a hang into a failure.
    bool waitForEnd()
    {
        QEventLoop loop;
        QObject::connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        if (m_process.state() != QProcess::NotRunning)
            loop.exec();
        readLines();
        return m_process.state() == QProcess::NotRunning;
    }

    bool killed() const { return m_killed; }
    bool finishedCleanly() const
    {
        return !m_killed && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == 0 && m_lines.contains("DONE");
    }
    QByteArray errorOutput() { return m_process.readAllStandardError(); }

private:
    void readLines()
    {
        m_buffer += m_process.readAllStandardOutput();
        for (qsizetype end; !m_killed && (end = m_buffer.indexOf('\n')) >= 0;) {
            const QString line = QString::fromUtf8(m_buffer.left(end)).trimmed();
            m_buffer.remove(0, end + 1);
            m_lines << line;
            const QStringList parts = line.split(' ');
            if (parts.size() != 3 || parts[0] != "STEP" || !m_stopAt)
                continue;
            if (m_stopAt(parts[1], parts[2]))
                kill();
            else
                m_process.write("\n");
        }
    }

    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_lines;
    std::function<bool(const QString&, const QString&)> m_stopAt;
    bool m_killed = false;
};

} // namespace

class TestSyncRestart : public QObject {
    Q_OBJECT

private slots:
    // Kill points: a step the child stored ("syncing", "key", "synced",
    // "payment-queued", "payment-done") or a request the back office handled
    // but never answered ("post", "transaction").
    void everyOrderAndPaymentArrivesOnceAfterAKill_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("killAt");
        QTest::addColumn<bool>("handled"); // in flight: the back office did the work
        QTest::addColumn<bool>("refuseFirstTransaction");
        QTest::addColumn<int>("sendsA"); // payment requests of A, both runs
        QTest::addColumn<int>("sendsC");
        QTest::newRow("order post in flight, handled") << "A"
                                                       << "post" << true << false << 1 << 1;
        QTest::newRow("order post in flight, not handled") << "A"
                                                           << "post" << false << false << 1 << 1;
        QTest::newRow("transaction in flight, handled") << "A"
                                                        << "transaction" << true << false << 2 << 1;
        QTest::newRow("transaction in flight, not handled")
            << "A"
            << "transaction" << false << false << 2 << 1;
        QTest::newRow("A syncing written") << "A"
                                           << "syncing" << true << false << 1 << 1;
        QTest::newRow("A key stored") << "A"
                                      << "key" << true << false << 1 << 1;
        QTest::newRow("A synced written") << "A"
                                          << "synced" << true << false << 1 << 1;
        QTest::newRow("A payment queued") << "A"
                                          << "payment-queued" << true << true << 2 << 1;
        QTest::newRow("A payment done") << "A"
                                        << "payment-done" << true << false << 1 << 1;
        QTest::newRow("B syncing written (unpaid)") << "B"
                                                    << "syncing" << true << false << 1 << 1;
        QTest::newRow("B synced written (unpaid)") << "B"
                                                   << "synced" << true << false << 1 << 1;
        QTest::newRow("C key stored") << "C"
                                      << "key" << true << false << 1 << 1;
        QTest::newRow("C post in flight") << "C"
                                          << "post" << true << false << 1 << 1;
        QTest::newRow("C synced written") << "C"
                                          << "synced" << true << false << 1 << 1;
        QTest::newRow("C transaction in flight") << "C"
                                                 << "transaction" << true << false << 1 << 2;
    }
    void everyOrderAndPaymentArrivesOnceAfterAKill()
    {
        QFETCH(QString, note);
        QFETCH(QString, killAt);
        QFETCH(bool, handled);
        QFETCH(bool, refuseFirstTransaction);
        QFETCH(int, sendsA);
        QFETCH(int, sendsC);

        TestEnv env;
        // A: paid in cash; B: not paid; C: paid by card with its own number.
        const QHash<QString, QString> local = saveOrders({
            { "A", QJsonObject { { "payment_status", 5 }, { "total", 120 } } },
            { "B", QJsonObject { { "payment_status", 10 }, { "total", 40 } } },
            { "C",
                QJsonObject { { "payment_status", "5" }, { "pos_payment_method", 2 },
                    { "total", 75.5 }, { "transaction_no", "TXN-C" } } },
        });
        const QString txnA = "OFFLINE_" + local["A"];

        DedupingOffice office;
        QVERIFY(office.http.listen());
        office.noteOfTransaction = { { txnA, "A" }, { "TXN-C", "C" } };
        office.refuseTransactions = refuseFirstTransaction ? 1 : 0;
        office.handleInFlight = handled;

        Child first;
        office.killHere = [&](const QString& what, const QString& n) {
            if (what != killAt || n != note || first.killed())
                return false;
            first.kill();
            return true;
        };
        first.start(office.http.apiBase(), 0, [&](const QString& order, const QString& step) {
            return order == local[note] && step == killAt;
        });
        QVERIFY(first.waitForEnd());
        QVERIFY2(first.killed(), first.errorOutput().constData()); // the kill point came

        // Restarted more than 300 s later by its clock: an order left
        // "syncing" by the killed run counts as stuck.
        office.killHere = {};
        Child second;
        second.start(office.http.apiBase(), 301);
        QVERIFY(second.waitForEnd());
        QVERIFY2(second.finishedCleanly(), second.errorOutput().constData());

        // Each order: one server order, every post of it with one key.
        QCOMPARE(office.orderIds.size(), 3);
        DatabaseService db;
        QVERIFY(db.initialize().ok());
        const auto closeLater = qScopeGuard([&db] { db.closeDatabase(); });
        OfflineOrderStore store(&db);
        for (const QString n : { "A", "B", "C" }) {
            const QStringList keys = office.keysByNote.value(n);
            QVERIFY2(!keys.isEmpty() && keys.count(keys.first()) == keys.size(), qPrintable(n));
            const OfflineOrder order = **store.getOfflineOrderByLocalNumber(local[n]);
            QCOMPARE(order.syncStatus, QStringLiteral("synced"));
            QCOMPARE(order.serverOrderId, std::optional<qint64>(office.orderIds[keys.first()]));
            QVERIFY(order.orderPayload.contains(keys.first()));
            QVERIFY2(!order.pendingPayment, qPrintable(n));
        }

        // Each paid order: one payment, against its server order.
        QCOMPARE(office.payments.size(), 2);
        const qint64 idA = office.orderIds[office.keysByNote["A"].first()];
        const qint64 idC = office.orderIds[office.keysByNote["C"].first()];
        QCOMPARE(office.payments[txnA].value("order_ids").toArray(), QJsonArray { idA });
        QCOMPARE(office.payments[txnA].value("amount").toString(), QStringLiteral("120"));
        QCOMPARE(office.payments[txnA].value("payment_method").toString(), QStringLiteral("CASH"));
        QCOMPARE(office.payments["TXN-C"].value("order_ids").toArray(), QJsonArray { idC });
        QCOMPARE(office.payments["TXN-C"].value("amount").toString(), QStringLiteral("75.5"));
        QCOMPARE(
            office.payments["TXN-C"].value("payment_method").toString(), QStringLiteral("CARD"));
        // Sent again only when a kill may have cut the answer off.
        QCOMPARE(office.sends[txnA], sendsA);
        QCOMPARE(office.sends["TXN-C"], sendsC);
        QVERIFY(db.getPendingPaymentUpdates()->isEmpty());
    }

    // A push cut short by the kill leaves its order, or an upload its print
    // record, "syncing". The next start sends it at its first pass, though
    // its clock is only seconds on: the 300 s stuck limit is for pushes of
    // a running process, not for those of one that died.
    void leftSyncingIsSentAtTheFirstPassAfterARestart_data()
    {
        QTest::addColumn<QString>("killAt");
        QTest::newRow("order post in flight") << "post";
        QTest::newRow("print record upload in flight") << "print";
    }
    void leftSyncingIsSentAtTheFirstPassAfterARestart()
    {
        QFETCH(QString, killAt);
        TestEnv env;
        const QHash<QString, QString> local
            = saveOrders({ { "A", QJsonObject { { "payment_status", 10 }, { "total", 40 } } } });
        const QString print = saveKotPrint(local["A"]);
        QVERIFY(!print.isEmpty());

        DedupingOffice office;
        QVERIFY(office.http.listen());
        office.handleInFlight = false;
        Child first;
        office.killHere = [&](const QString& what, const QString&) {
            if (what != killAt || first.killed())
                return false;
            first.kill();
            return true;
        };
        first.start(office.http.apiBase(), 0);
        QVERIFY(first.waitForEnd());
        QVERIFY2(first.killed(), first.errorOutput().constData());
        QCOMPARE(states(local["A"], print),
            killAt == "post" ? QStringList({ "syncing", "pending" }) : QStringList({ "synced", "syncing" }));

        office.killHere = {};
        Child second;
        second.start(office.http.apiBase(), 0);
        QVERIFY(second.waitForEnd());
        QVERIFY2(second.finishedCleanly(), second.errorOutput().constData());
        QCOMPARE(states(local["A"], print), QStringList({ "synced", "synced" }));
        // Sent again by the second run only when the kill cut it off.
        QCOMPARE(office.keysByNote.value("A").size(), killAt == "post" ? 2 : 1);
        QCOMPARE(office.printUploads.value(print), killAt == "print" ? 2 : 1);
        QCOMPARE(office.orderIds.size(), 1);
    }

private:
    // The sync states of the order and of the print record, as stored.
    static QStringList states(const QString& order, const QString& print)
    {
        DatabaseService db;
        if (!db.initialize())
            return {};
        const auto closeLater = qScopeGuard([&db] { db.closeDatabase(); });
        const auto stored = OfflineOrderStore(&db).getOfflineOrderByLocalNumber(order);
        const BoxResult<Box*> records = db.box("print_records");
        if (!stored || !stored->has_value() || !records)
            return {};
        return { (*stored)->syncStatus, (*records)->get(print).toMap().value("sync_status").toString() };
    }

    // A KOT print of the order, recorded in the test's data folder; gives its local id.
    static QString saveKotPrint(const QString& order)
    {
        ManualClock clock(QDateTime(QDate(2025, 3, 14), QTime(10, 5)));
        Clock::setInstance(&clock);
        DatabaseService db;
        QString id;
        if (db.initialize()) {
            PrintRecordRequest request;
            request.branchId = 7;
            request.deviceId = QStringLiteral("DEV1");
            request.orderNumber = order;
            request.printStatus = QStringLiteral("success");
            request.printType = QStringLiteral("kot");
            if (const auto recorded = PrintTrackingService(&db).recordPrint(request))
                id = recorded->localId;
        }
        db.closeDatabase();
        Clock::setInstance(nullptr);
        return id;
    }

    // Saves the orders in the test's data folder, in this order, on a clock
    // the test sets; gives note -> local order number.
    static QHash<QString, QString> saveOrders(const QList<std::pair<QString, QJsonObject>>& orders)
    {
        ManualClock clock(QDateTime(QDate(2025, 3, 14), QTime(10, 0)));
        Clock::setInstance(&clock);
        LocalOrderService::resetNumbering();
        DatabaseService db;
        QHash<QString, QString> local;
        if (db.initialize()) {
            LocalOrderService service(&db, QStringLiteral("DEV1"));
            for (auto [note, payload] : orders) {
                payload.insert("note", note);
                const auto saved
                    = service.saveOfflineOrder(QString::fromUtf8(QJsonDocument(payload).toJson()),
                        QStringLiteral("takeaway"), payload.value("total").toDouble());
                if (saved)
                    local.insert(note, saved->localOrderNumber);
                clock.advance(1);
            }
        }
        db.closeDatabase();
        Clock::setInstance(nullptr);
        return local;
    }
};

QTEST_GUILESS_MAIN(TestSyncRestart)
#include "tst_sync_restart.moc"
