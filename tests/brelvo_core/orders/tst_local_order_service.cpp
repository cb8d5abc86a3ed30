#include "OrdersTestSupport.h"

namespace {

QString seq(const QString& device, int n)
{
    return QStringLiteral("POS-%1-260315-%2").arg(device).arg(n, 2, 10, QLatin1Char('0'));
}

QStringList seqs(int from, int to)
{
    QStringList out;
    for (int n = from; n <= to; ++n)
        out.append(seq(QStringLiteral("D1"), n));
    return out;
}

// The suffix a generator with the same state draws next.
QString drawSuffix(QRandomGenerator& generator, int length)
{
    QString suffix;
    for (int i = 0; i < length; ++i)
        suffix += LocalOrderService::RandomAlphabet.at(generator.bounded(quint32(31)));
    return suffix;
}

} // namespace

class TestLocalOrderService : public QObject {
    Q_OBJECT
private slots:
    void sequenceNumbers_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("generatedBefore"); // numbers made (not stored) before the stores
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first of the day") << "D1" << 0 << QStringList() << "POS-D1-260315-01";
        QTest::newRow("hundredth") << "D1" << 0 << seqs(1, 99) << "POS-D1-260315-100";
        QTest::newRow("after 100") << "D1" << 0 << seqs(98, 100) << "POS-D1-260315-101";
        QTest::newRow("remembered beyond stored") << "D1" << 5 << seqs(1, 2) << "POS-D1-260315-06";
        QTest::newRow("stored beyond remembered") << "D1" << 3 << seqs(1, 7) << "POS-D1-260315-08";
        QTest::newRow("TEMP device") << "TEMP" << 0 << QStringList() << "POS-TEMP-260315-01";
        QTest::newRow("other days, devices and random numbers ignored")
            << "D1" << 0
            << QStringList { QStringLiteral("POS-D1-260314-05"), QStringLiteral("POS-D2-260315-09"),
                   QStringLiteral("POS-D1-20260315-ABC"), QStringLiteral("POS-D11-260315-04") }
            << "POS-D1-260315-01";
    }
    void sequenceNumbers()
    {
        QFETCH(QString, device);
        QFETCH(int, generatedBefore);
        QFETCH(QStringList, stored);
        QFETCH(QString, expected);
        OrdersFixture f;
        QVERIFY(f.open());
        LocalOrderService service(&f.db, device);
        for (int i = 0; i < generatedBefore; ++i)
            QCOMPARE(*service.generateLocalOrderNumber(), seq(device, i + 1));
        for (const QString& number : stored)
            f.put(number);
        QTest::ignoreMessage(QtInfoMsg,
            qPrintable(QStringLiteral("LocalOrderService: Generated order number: ") + expected));
        QCOMPARE(*service.generateLocalOrderNumber(), expected);
        QVERIFY(!*service.numberTaken(expected));
    }

    // A stored number that the highest-sequence scan cannot read is still never reused.
    void takenCandidatesAreSkipped()
    {
        OrdersFixture f;
        QVERIFY(f.open());
        LocalOrderService service(&f.db, QStringLiteral("D1"));
        f.put(seq(QStringLiteral("D1"), 1));
        QVERIFY(f.putRaw(
            seq(QStringLiteral("D1"), 2), { { QStringLiteral("local_order_number"), 2 } }));
        QVERIFY(f.putRaw(seq(QStringLiteral("D1"), 3),
            { { QStringLiteral("order_payload"), QStringLiteral("{}") } }));
        QCOMPARE(*service.highestSavedSequence(QStringLiteral("POS-D1-260315")), 1);
        QCOMPARE(*service.generateLocalOrderNumber(), seq(QStringLiteral("D1"), 4));
    }

    void numbersRestartEachDayAndContinueAfterRestart()
    {
        OrdersFixture f;
        QVERIFY(f.open());
        {
            LocalOrderService service(&f.db, QStringLiteral("D1"));
            for (int n = 1; n <= 3; ++n)
                QCOMPARE(
                    service.saveOfflineOrder(QStringLiteral("{}"), QStringLiteral("takeaway"), 5)
                        ->localOrderNumber,
                    seq(QStringLiteral("D1"), n));
        }
        // The next start, the same day: the stored orders carry the sequence on.
        QVERIFY(f.restart());
        LocalOrderService::resetNumbering();
        LocalOrderService service(&f.db, QStringLiteral("D1"));
        QCOMPARE(service.saveOfflineOrder(QStringLiteral("{}"), QStringLiteral("takeaway"), 5)
                     ->localOrderNumber,
            seq(QStringLiteral("D1"), 4));
        // Past midnight the sequence starts again.
        f.clock.setNow(QDateTime(QDate(2026, 3, 16), QTime(0, 0, 1)));
        QCOMPARE(service.saveOfflineOrder(QStringLiteral("{}"), QStringLiteral("takeaway"), 5)
                     ->localOrderNumber,
            QStringLiteral("POS-D1-260316-01"));
    }

    void randomNumbers_data()
    {
        QTest::addColumn<int>("taken");
        QTest::addColumn<int>("expectedLength"); // 0: the base-36 fallback
        QTest::newRow("none taken") << 0 << 3;
        QTest::newRow("29 taken") << 29 << 3;
        QTest::newRow("30 taken") << 30 << 4;
        QTest::newRow("39 taken") << 39 << 4;
        QTest::newRow("40 taken") << 40 << 0;
        QTest::newRow("40 taken and the fallback too") << 41 << 0;
    }
    void randomNumbers()
    {
        QFETCH(int, taken);
        QFETCH(int, expectedLength);
        OrdersFixture f;
        QVERIFY(f.open());
        QRandomGenerator seeded(20260315);
        QRandomGenerator predictor = seeded;
        OrderRandom::setGenerator(&seeded);
        LocalOrderService::configureNumberMode(QStringLiteral("random"));
        LocalOrderService service(&f.db, QStringLiteral("D1"));
        const QString base = QStringLiteral("POS-D1-20260315-");

        QStringList candidates;
        for (int i = 0; i < 40; ++i)
            candidates.append(base + drawSuffix(predictor, i < 30 ? 3 : 4));
        QCOMPARE(QSet<QString>(candidates.begin(), candidates.end()).size(), 40);
        const qint64 millis = f.clock.now().toMSecsSinceEpoch();
        for (int i = 0; i < std::min(taken, 40); ++i)
            f.put(candidates.at(i));
        // Beyond 40: the fallback of this millisecond is stored already and must not be
        // overwritten.
        if (taken > 40)
            f.put(base + QString::number(millis, 36).toUpper());

        LogCapture log;
        const QString number = *service.generateLocalOrderNumber();
        if (expectedLength == 0) {
            const QString fallback
                = base + QString::number(millis + (taken > 40 ? 1 : 0), 36).toUpper();
            QCOMPARE(number, fallback);
            QVERIFY(log.texts(QtInfoMsg).contains(
                QStringLiteral("LocalOrderService: Generated order number (fallback): ")
                + fallback));
            return;
        }
        QCOMPARE(number, candidates.at(taken));
        QCOMPARE(number.size(), base.size() + expectedLength);
        QVERIFY(log.texts(QtInfoMsg).contains(
            QStringLiteral("LocalOrderService: Generated order number: ") + number));
    }

    void randomAlphabetAvoidsLookalikes()
    {
        const QString alphabet = LocalOrderService::RandomAlphabet;
        QCOMPARE(alphabet.size(), 31);
        for (const QChar c : QStringLiteral("ILO01"))
            QVERIFY(!alphabet.contains(c));
        OrdersFixture f;
        QVERIFY(f.open());
        LocalOrderService::configureNumberMode(QStringLiteral("random"));
        LocalOrderService service(&f.db, QStringLiteral("D1"));
        for (int i = 0; i < 200; ++i) {
            const QString suffix = service.generateLocalOrderNumber()->section(QLatin1Char('-'), 3);
            QCOMPARE(suffix.size(), 3);
            for (const QChar c : suffix)
                QVERIFY(alphabet.contains(c));
        }
        LocalOrderService::configureNumberMode(QStringLiteral("Random")); // only the exact word
        QCOMPARE(LocalOrderService::numberMode(), QStringLiteral("sequence"));
    }

    void savedOrderIsPendingAndStamped()
    {
        OrdersFixture f;
        QVERIFY(f.open());
        DatabaseService::setTenantProvider([] { return qint64(7); });
        LocalOrderService service(&f.db, QStringLiteral("D1"));
        QTest::ignoreMessage(
            QtInfoMsg, "LocalOrderService: Generated order number: POS-D1-260315-01");
        QTest::ignoreMessage(
            QtInfoMsg, "LocalOrderService: Saved offline order POS-D1-260315-01 (Amount: 250.0)");
        const auto saved = service.saveOfflineOrder(QStringLiteral("{\"total\":250}"),
            QStringLiteral("takeaway"), 250, QStringLiteral("flat"), 10);
        QVERIFY(saved);
        QTest::ignoreMessage(
            QtInfoMsg, "LocalOrderService: Generated order number: POS-D1-260315-02");
        QTest::ignoreMessage(
            QtInfoMsg, "LocalOrderService: Saved offline order POS-D1-260315-02 (Amount: 12.5)");
        QVERIFY(service.saveOfflineOrder(QStringLiteral("{}"), QStringLiteral("takeaway"), 12.5));

        const OfflineOrder stored = **service.getOfflineOrder(saved->localOrderNumber);
        QCOMPARE(stored.syncStatus, OfflineOrder::Pending);
        QCOMPARE(stored.syncAttempts, 0);
        QVERIFY(!stored.kotFired && !stored.isBulkOrder);
        QCOMPARE(stored.createdAt, testStart());
        QCOMPARE(stored.discountType, std::optional<QString>(QStringLiteral("flat")));
        QCOMPARE(stored.discountValue, std::optional<double>(10));
        QCOMPARE(stored.tenantId, std::optional<qint64>(7));
        QCOMPARE(stored.totalAmount, 250.0);
        QVERIFY(
            !stored.tokenNumber && !stored.serverOrderId && !stored.lastSyncAttemptAt.isValid());
        QCOMPARE(saved->toDatabase(), f.stored(saved->localOrderNumber));
    }

    void dineInMarksTheTableLocally_data()
    {
        QTest::addColumn<QString>("orderType");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("line"); // the console line expected (start of it)
        const QString noTable
            = QStringLiteral("LocalOrderService: No dining_table_id in payload for dine_in order "
                             "POS-D1-260315-01 — cannot mark occupancy locally.");
        QTest::newRow("cached table")
            << "dine_in"
            << "{\"dining_table_id\":7}" << true
            << "DatabaseService: Marked table 7 occupied=true locally (order=POS-D1-260315-01)";
        QTest::newRow("table not cached")
            << "dine_in"
            << "{\"dining_table_id\":8}" << false
            << "LocalOrderService: WARNING — table 8 not present in dining_tables cache, occupancy "
               "could not be marked "
               "locally. The table's section may not have been synced yet.";
        QTest::newRow("id as text") << "dine_in"
                                    << "{\"dining_table_id\":\"7\"}" << false << noTable;
        QTest::newRow("id 0") << "dine_in"
                              << "{\"dining_table_id\":0}" << false << noTable;
        QTest::newRow("id 7.5") << "dine_in"
                                << "{\"dining_table_id\":7.5}" << false << noTable;
        QTest::newRow("no id") << "dine_in"
                               << "{}" << false << noTable;
        QTest::newRow("payload not JSON")
            << "dine_in"
            << "not json" << false << "LocalOrderService: Failed to mark table occupied locally: ";
        QTest::newRow("takeaway") << "takeaway"
                                  << "{\"dining_table_id\":7}" << false << QString();
    }
    void dineInMarksTheTableLocally()
    {
        QFETCH(QString, orderType);
        QFETCH(QString, payload);
        QFETCH(bool, marked);
        QFETCH(QString, line);
        OrdersFixture f;
        QVERIFY(f.open());
        QVERIFY(f.db.saveDiningTables(3,
            { QVariantMap {
                { QStringLiteral("id"), 7 }, { QStringLiteral("is_occupied"), false } } }));
        LocalOrderService service(&f.db, QStringLiteral("D1"));

        LogCapture log;
        const auto saved = service.saveOfflineOrder(payload, orderType, 40);
        QVERIFY(saved);
        QVERIFY(f.box(OfflineOrderStore::OrdersBox)->contains(saved->localOrderNumber));
        // Whole console lines must match exactly; a line ending in ": " is the start of one.
        const bool whole = !line.endsWith(QStringLiteral(": "));
        if (!line.isEmpty())
            QVERIFY2(whole ? log.texts(QtInfoMsg).contains(line) : log.contains(line),
                qPrintable(log.texts(QtInfoMsg).join(QLatin1Char('\n'))));
        else
            QVERIFY(!log.contains(QStringLiteral("table")));

        const QVariantMap table = f.db.getDiningTables(3)->first().toMap();
        QCOMPARE(table.value(QStringLiteral("is_occupied")).toBool(), marked);
        if (marked) {
            const QVariantMap current = table.value(QStringLiteral("current_order")).toMap();
            QCOMPARE(current.value(QStringLiteral("order_no")).toString(), saved->localOrderNumber);
            QCOMPARE(current.value(QStringLiteral("total")).toDouble(), 40.0);
        }
    }

    // A failing table cache is reported and never costs the order.
    void dineInMarkingFailureKeepsTheOrder()
    {
        OrdersFixture f;
        QVERIFY(f.open());
        LocalOrderService service(&f.db, QStringLiteral("D1"));
        BoxStore::instance().closeBox(QStringLiteral("dining_tables"));
        LogCapture log;
        const auto saved = service.saveOfflineOrder(
            QStringLiteral("{\"dining_table_id\":7}"), QStringLiteral("dine_in"), 40);
        QVERIFY(saved);
        QVERIFY(f.box(OfflineOrderStore::OrdersBox)->contains(saved->localOrderNumber));
        QVERIFY2(log.contains(
                     QStringLiteral("LocalOrderService: Failed to mark table occupied locally: ")),
            qPrintable(log.texts(QtInfoMsg).join(QLatin1Char('\n'))));
    }

    void recordUpdatesAndLookups()
    {
        OrdersFixture f;
        QVERIFY(f.open());
        LocalOrderService service(&f.db, QStringLiteral("D1"));
        const QString n
            = service.saveOfflineOrder(QStringLiteral("{}"), QStringLiteral("takeaway"), 8)
                  ->localOrderNumber;
        QVERIFY(!*service.getTokenNumber(n));
        QVERIFY(!*service.getTokenNumber(QStringLiteral("missing")));

        LogCapture log;
        QVERIFY(service.updateOrderPayload(n, QStringLiteral("{\"a\":1}")));
        QVERIFY(service.saveTokenNumber(n, QStringLiteral("5")));
        f.clock.advance(2000);
        QVERIFY(service.updateOfflineOrderWithKots(
            n, QStringLiteral("[\"K1\"]"), QStringLiteral("{\"3\":\"K1\"}")));
        QVERIFY(service.updateOrderPayload(QStringLiteral("X"), QStringLiteral("{}")));
        QVERIFY(service.saveTokenNumber(QStringLiteral("X"), QStringLiteral("6")));
        QVERIFY(service.updateOfflineOrderWithKots(
            QStringLiteral("X"), QStringLiteral("[]"), QStringLiteral("{}")));
        QCOMPARE(log.texts(QtInfoMsg),
            (QStringList { QStringLiteral("LocalOrderService: Updated order ") + n
                    + QStringLiteral(" payload"),
                QStringLiteral("LocalOrderService: Token 5 saved for order ") + n,
                QStringLiteral("LocalOrderService: Updated order ") + n
                    + QStringLiteral(" with KOT data"),
                QStringLiteral("LocalOrderService: Order X not found for payload update"),
                QStringLiteral("LocalOrderService: Order X not found for KOT update") }));
        QVERIFY(!f.box(OfflineOrderStore::OrdersBox)->contains(QStringLiteral("X")));

        const OfflineOrder o = **service.getOfflineOrder(n);
        QCOMPARE(o.orderPayload, QStringLiteral("{\"a\":1}"));
        QCOMPARE(*service.getTokenNumber(n), std::optional<QString>(QStringLiteral("5")));
        QVERIFY(o.kotFired);
        QCOMPARE(o.kotFiredAt, testStart().addMSecs(2000));
        QCOMPARE(o.itemKotMapping, std::optional<QString>(QStringLiteral("{\"3\":\"K1\"}")));
    }

    void lookupByServerIdTakesTheNewest()
    {
        OrdersFixture f;
        QVERIFY(f.open());
        LocalOrderService service(&f.db, QStringLiteral("D1"));
        f.put(QStringLiteral("old"), OfflineOrder::Pending, testStart().addSecs(-100));
        f.put(QStringLiteral("new"), OfflineOrder::Pending, testStart());
        f.put(QStringLiteral("other"), OfflineOrder::Pending, testStart().addSecs(50));
        OfflineOrderUpdate update;
        update.serverOrderId = 77;
        QVERIFY(service.updateOfflineOrder(QStringLiteral("old"), OfflineOrder::Synced, update));
        QVERIFY(service.updateOfflineOrder(QStringLiteral("new"), OfflineOrder::Synced, update));
        QCOMPARE((*service.getOfflineOrderByServerId(77))->localOrderNumber, QStringLiteral("new"));
        QVERIFY(!service.getOfflineOrderByServerId(78)->has_value());
    }
};

QTEST_GUILESS_MAIN(TestLocalOrderService)
#include "tst_local_order_service.moc"
