#include "DatabaseService.h"
#include "PrintRecord.h"
#include "PrintTrackingService.h"
#include "SyncService.h"
#include "TestEnv.h"

#include <QJsonArray>
#include <QtTest>

#include <QCoro/QCoroTask>

namespace {

// A database in its own folders, with predictable ids and a clock the test moves.
struct PrintTrackingFixture {
    PrintTrackingFixture()
    {
        Clock::setInstance(&clock);
        QVERIFY(db.initialize().ok());
    }
    ~PrintTrackingFixture()
    {
        db.closeDatabase();
        Clock::setInstance(nullptr);
    }
    PrintTrackingService::UuidGenerator ids()
    {
        return [this] { return QStringLiteral("uuid-%1").arg(++next); };
    }

    TestEnv env;
    ManualClock clock { QDateTime(QDate(2025, 3, 14), QTime(12, 0)) };
    DatabaseService db;
    int next = 0;
};

PrintRecordRequest bill(
    const QString& order, bool reprint, const QString& type = QStringLiteral("receipt"))
{
    PrintRecordRequest r;
    r.branchId = 7;
    r.deviceId = QStringLiteral("DEV1");
    r.isReprint = reprint;
    r.orderNumber = order;
    r.printStatus = QStringLiteral("success");
    r.printType = type;
    r.printedBy = QStringLiteral("Asha");
    r.printerName = QStringLiteral("Counter");
    r.printerPurpose = QStringLiteral("receipt");
    return r;
}

QVariantMap storedMinimal()
{
    return { { "local_id", "L1" }, { "order_number", "POS-1" }, { "print_type", "kot" },
        { "printed_at", "2025-03-14T12:00:00.000" }, { "print_status", "failed" },
        { "device_id", "DEV1" }, { "branch_id", 7 }, { "created_at", "2025-03-14T12:00:00.000" } };
}

} // namespace

class TestPrintTracking : public QObject {
    Q_OBJECT

private slots:
    void attemptNumbersCountEarlierReprints()
    {
        PrintTrackingFixture f;
        PrintTrackingService tracking(&f.db, f.ids());

        QTest::ignoreMessage(QtInfoMsg,
            "PrintTrackingService: Recorded receipt print for order POS-A-01 "
            "(status: success, attempt: 1, localId: uuid-1)");
        QCOMPARE(tracking.recordPrint(bill("POS-A-01", false))->printAttemptNumber, 1);
        f.clock.advance(1000);
        QCOMPARE(tracking.recordPrint(bill("POS-A-01", true))->printAttemptNumber, 2);
        f.clock.advance(1000);
        // The third print of the bill: one earlier reprint plus 2.
        QCOMPARE(tracking.recordPrint(bill("POS-A-01", true))->printAttemptNumber, 3);
        // A first print is always 1, whatever the history.
        QCOMPARE(tracking.recordPrint(bill("POS-A-01", false))->printAttemptNumber, 1);
        // Reprints are counted per print type and per order.
        QCOMPARE(tracking.recordPrint(bill("POS-A-01", true, "kot"))->printAttemptNumber, 2);
        QCOMPARE(tracking.recordPrint(bill("POS-A-011", true))->printAttemptNumber, 2);

        QCOMPARE(*tracking.getReprintCount("POS-A-01", "receipt"), 2);
        QCOMPARE(*tracking.getReprintCount("POS-A-01", "kot"), 1);
    }

    void recordIsStoredPending()
    {
        PrintTrackingFixture f;
        PrintTrackingService tracking(&f.db, f.ids());
        PrintRecordRequest r = bill("POS-A-02", false, "kot");
        r.kotNumber = QStringLiteral("KOT-007-20250314-005");
        r.metadata = QVariantMap { { "kitchen", "Grill" }, { "copy", 2 } };
        r.printStatus = QStringLiteral("failed");
        r.printError = QStringLiteral("Printer offline");
        r.printedByUserId = 42;
        r.serverOrderId = 9001;
        const PrintRecord made = *tracking.recordPrint(r);

        const QVariantMap stored = (*f.db.box("print_records"))->get("uuid-1").toMap();
        QCOMPARE(stored.value("sync_status").toString(), QStringLiteral("pending"));
        QCOMPARE(stored.value("sync_attempts").toInt(), 0);
        QCOMPARE(stored.value("is_reprint").toInt(), 0);
        QCOMPARE(stored.value("metadata").typeId(), int(QMetaType::QString)); // JSON text
        QCOMPARE(stored.value("printed_at").toString(), QStringLiteral("2025-03-14T12:00:00.000"));

        const PrintRecord back = PrintRecord::fromDatabase(stored);
        QCOMPARE(back.localId, made.localId);
        QCOMPARE(back.kotNumber, r.kotNumber);
        QCOMPARE(back.metadata, r.metadata);
        QCOMPARE(back.printError, r.printError);
        QCOMPARE(back.printedByUserId, r.printedByUserId);
        QCOMPARE(back.serverOrderId, r.serverOrderId);
        QCOMPARE(back.printedAt, f.clock.now());
        QVERIFY(back.isKot() && !back.isSuccess() && !back.isSynced());
    }

    void storedFormIsReadLeniently_data()
    {
        QTest::addColumn<QVariant>("isReprint");
        QTest::addColumn<QVariant>("metadata");
        QTest::addColumn<bool>("expectReprint");
        QTest::addColumn<bool>("expectMetadata");
        const QVariantMap meta { { "kitchen", "Bar" } };
        QTest::newRow("1 and JSON text")
            << QVariant(1) << QVariant("{\"kitchen\":\"Bar\"}") << true << true;
        QTest::newRow("0 and map") << QVariant(0) << QVariant(meta) << false << true;
        QTest::newRow("absent") << QVariant() << QVariant() << false << false;
        QTest::newRow("true is not 1") << QVariant(true) << QVariant("") << true << false;
    }
    void storedFormIsReadLeniently()
    {
        QFETCH(QVariant, isReprint);
        QFETCH(QVariant, metadata);
        QFETCH(bool, expectReprint);
        QFETCH(bool, expectMetadata);
        QVariantMap m = storedMinimal();
        if (isReprint.isValid())
            m.insert("is_reprint", isReprint);
        if (metadata.isValid())
            m.insert("metadata", metadata);
        const PrintRecord r = PrintRecord::fromDatabase(m);
        QCOMPARE(r.isReprint, expectReprint);
        QCOMPARE(r.metadata.has_value(), expectMetadata);
        if (expectMetadata)
            QCOMPARE(r.metadata->value("kitchen").toString(), QStringLiteral("Bar"));
        QCOMPARE(r.syncStatus, QStringLiteral("pending"));
        QCOMPARE(r.printAttemptNumber, 1);
    }

    void unreadableStoredForms_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value"); // invalid: remove the key
        for (const char* k : { "order_number", "print_type", "printed_at", "print_status",
                 "device_id", "branch_id", "created_at" })
            QTest::newRow(k) << QString(k) << QVariant();
        QTest::newRow("printed_at not ISO") << "printed_at" << QVariant("14/03/2025 12:00");
        QTest::newRow("synced_at not ISO") << "synced_at" << QVariant("yesterday");
    }
    void unreadableStoredForms()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QVariantMap m = storedMinimal();
        if (value.isValid())
            m.insert(key, value);
        else
            m.remove(key);
        QVERIFY_THROWS_EXCEPTION(PrintRecordFormatError, PrintRecord::fromDatabase(m));
    }

    void serverMapHasItsSeventeenKeysInOrder()
    {
        QVariantMap m = storedMinimal();
        m.insert("is_reprint", 1);
        m.insert("metadata", "{\"copy\":2}");
        m.insert("sync_status", "failed");
        m.insert("sync_attempts", 4);
        m.insert("server_print_record_id", 55);
        const PrintRecord r = PrintRecord::fromDatabase(m);

        const QStringList expected { "local_id", "order_serial_no", "server_order_id", "print_type",
            "kot_number", "printed_at", "printed_by", "printed_by_user_id", "printer_name",
            "printer_purpose", "is_reprint", "print_attempt_number", "print_status", "print_error",
            "device_id", "branch_id", "metadata" };
        QStringList keys;
        for (const auto& entry : r.toJsonEntries())
            keys.append(entry.first);
        QCOMPARE(keys, expected);
        QCOMPARE(PrintRecord::serverKeys(), expected);

        const QJsonObject json = r.toJson();
        QCOMPARE(json.size(), 17);
        QVERIFY(json.value("is_reprint").isBool());
        QCOMPARE(json.value("is_reprint").toBool(), true);
        QCOMPARE(json.value("order_serial_no").toString(), QStringLiteral("POS-1"));
        QCOMPARE(json.value("metadata").toObject().value("copy").toInt(), 2);
        QVERIFY(json.value("kot_number").isNull());
        QCOMPARE(json.value("branch_id").toInteger(), 7);
    }

    void historyIsLatestFirstAndSkipsDamage()
    {
        PrintTrackingFixture f;
        PrintTrackingService tracking(&f.db, f.ids());
        tracking.recordPrint(bill("POS-A-03", false));
        f.clock.advance(60 * 1000);
        tracking.recordPrint(bill("POS-A-03", true));
        f.clock.advance(60 * 1000);
        tracking.recordPrint(bill("POS-A-04", false));
        QVariantMap damaged = storedMinimal();
        damaged.insert("local_id", "broken");
        damaged.insert("order_number", "POS-A-03");
        damaged.insert("printed_at", "not a time");
        QVERIFY(f.db.savePrintRecord(damaged).ok());

        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression("^PrintTrackingService: Skipping unreadable print record broken"));
        const auto history = tracking.getPrintHistory("POS-A-03");
        QVERIFY(history.ok());
        QCOMPARE(history->size(), 2);
        QCOMPARE(history->at(0).localId, QStringLiteral("uuid-2"));
        QCOMPARE(history->at(1).localId, QStringLiteral("uuid-1"));
    }

    void recordFailsWhenTheStoreIsClosed()
    {
        PrintTrackingFixture f;
        PrintTrackingService tracking(&f.db, f.ids());
        BoxStore::instance().closeBox("print_records");
        const auto r = tracking.recordPrint(bill("POS-A-05", false));
        QVERIFY(!r.ok());
    }

    void globalCountFallsBackToMinusOne()
    {
        PrintTrackingFixture f;
        PrintTrackingService tracking(&f.db, f.ids());

        // No engine registered.
        QTest::ignoreMessage(QtInfoMsg, "PrintTrackingService: SyncService not registered");
        QTest::ignoreMessage(
            QtInfoMsg, "PrintTrackingService: Using local print count as fallback");
        QCOMPARE(QCoro::waitFor(tracking.getGlobalPrintCount("KOT-1", "1001")), -1);

        SyncService sync(nullptr, &f.db); // no connectivity service
        tracking.setSyncServiceProvider([&sync] { return &sync; });
        QTest::ignoreMessage(
            QtInfoMsg, "PrintTrackingService: getPrintCountFromServer callback not set");
        QTest::ignoreMessage(
            QtInfoMsg, "PrintTrackingService: Using local print count as fallback");
        QCOMPARE(QCoro::waitFor(tracking.getGlobalPrintCount("KOT-1", "1001")), -1);

        QString askedOrder;
        std::optional<QString> askedKot;
        sync.getPrintCountFromServer
            = [&](QString order, std::optional<QString> kot) -> QCoro::Task<int> {
            askedOrder = order;
            askedKot = kot;
            co_return 4;
        };
        QCOMPARE(QCoro::waitFor(tracking.getGlobalPrintCount("KOT-1", "1001")), 4);
        QCOMPARE(askedOrder, QStringLiteral("1001"));
        QCOMPARE(askedKot, std::optional<QString>("KOT-1"));

        sync.getPrintCountFromServer = [](QString, std::optional<QString>) -> QCoro::Task<int> {
            throw SyncCallError(QStringLiteral("timed out"));
            co_return 0;
        };
        QTest::ignoreMessage(
            QtWarningMsg, "PrintTrackingService: ✗ Error getting global count: timed out");
        QCOMPARE(QCoro::waitFor(tracking.getGlobalPrintCount("KOT-1", "1001")), -1);
    }
};

QTEST_GUILESS_MAIN(TestPrintTracking)
#include "tst_print_tracking.moc"
