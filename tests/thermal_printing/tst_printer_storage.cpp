/*
 * Tests saving, finding and migrating printers against real box files on disk, plus the print
 * settings kept in Preferences. init() builds a new TestEnv for each test and data row; fresh()
 * then opens a storage object on it, and cleanup() takes both down in reverse. The box store, the
 * preferences and the clock are shared by the whole process, so the order of the tests matters for
 * the first one. Most tests save a list, call one operation and compare the ids that come back,
 * which are listed in id order and not in the order of saving.
 */
#include "AppPaths.h"
#include "Clock.h"
#include "DatabaseTestSupport.h"
#include "PrintingRig.h"
#include "Preferences.h"
#include "PrinterStorage.h"

#include <QStandardPaths>
#include <QtTest>

namespace {

// Shortens the test tables: the records are network printers, not default, with priority 0 and no
// kitchen unless a row says otherwise.
ThermalPrinter printer(const QString& id, PrinterPurpose purpose, bool isDefault = false,
    int priority = 0, std::optional<QString> kitchen = std::nullopt)
{
    return networkRecord(id, purpose, isDefault, priority, kitchen);
}

QStringList ids(const QList<ThermalPrinter>& printers)
{
    return printerIds(printers);
}

// Leaves a lock file whose modification time lies the given seconds before the current Clock,
// which may be one a test has installed. Writing would set the time again, so the file is closed
// and reopened before the time is changed. A failed QVERIFY returns from this helper only; the
// calling test runs on but is marked as failed.
void setLockAge(const QString& path, qint64 seconds)
{
    QFile lock(path);
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write("4242");
    lock.close();
    QVERIFY(lock.open(QIODevice::ReadWrite));
    QVERIFY(lock.setFileTime(Clock::instance().now().addSecs(-seconds),
        QFileDevice::FileModificationTime));
}

} // namespace

class TestPrinterStorage : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> m_env;
    // Declared after m_env so that it is also destroyed before it.
    std::unique_ptr<PrinterStorage> m_storage;

    // Replaces the storage object but not the box, which stays open in the process-wide BoxStore.
    // The previous object is destroyed here, so references from an earlier call must not be used
    // afterwards.
    PrinterStorage& fresh()
    {
        m_storage = PrinterStorage::create();
        return *m_storage;
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
    }
    // The order matters: the storage object goes first, then the boxes are closed, and only then
    // does the environment go, so no box is still open at that point.
    void cleanup()
    {
        m_storage.reset();
        BoxStore::instance().closeAll();
        m_env.reset();
    }

    // Runs first: the legacy copy and the stale-lock clean-up happen only
    // before the process's first opening of the box.
    void legacyBoxFileIsCopiedForwardAndStaleLockCleared()
    {
        const QString documents
            = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        {
            // A separate store writes the old file, so the process-wide one has not opened the box
            // yet when fresh() runs. It is closed first so that the file is complete and released
            // before it is copied.
            BoxStore legacy;
            QVERIFY(legacy.setDirectory(documents).ok());
            Box* box = *legacy.openBox(PrinterStorage::boxName, BoxValueType::Text);
            QVERIFY(box->put(QStringLiteral("old"), printer(QStringLiteral("old"),
                                                         PrinterPurpose::receipt)
                                                        .toJsonString())
                        .ok());
            legacy.closeAll();
        }
        const QString folder = PrinterStorage::folderPath();
        QVERIFY(QDir().mkpath(folder));
        // One second past the ten-minute limit, so this lock counts as left over.
        setLockAge(folder + QStringLiteral("/btp_printers.lock"), 601);

        LogCapture log;
        PrinterStorage& storage = fresh();
        QVERIFY(log.contains(
            QStringLiteral("[PrinterStorage] Migrated printers box from legacy location: ")
            + documents));
        QCOMPARE(ids(storage.getConnectedPrinters()), QStringList { QStringLiteral("old") });
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/btp_printers.sqlite")));
        // The old file is still there: the box is copied, not moved.
        QVERIFY(QFileInfo::exists(documents + QStringLiteral("/btp_printers.sqlite")));
        // The lock now is this process's own, written at the opening.
        QCOMPARE(QFileInfo(folder + QStringLiteral("/btp_printers.lock")).lastModified().secsTo(
                     QDateTime::currentDateTime())
                < 60,
            true);
    }

    // The two ages lie one second either side of the 600-second limit.
    void lockOlderThanTenMinutesIsStale_data()
    {
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("601 s") << 601 << true;
        QTest::newRow("599 s") << 599 << false;
    }
    void lockOlderThanTenMinutesIsStale()
    {
        QFETCH(int, ageSeconds);
        QFETCH(bool, deleted);
        // setLockAge counts back from this clock, so one second either side of the limit does not
        // depend on how fast the test runs.
        ManualClock clock(QDateTime::currentDateTime());
        Clock::setInstance(&clock);
        // A folder of its own keeps the test away from the real box and its lock;
        // _clearStaleLockFile is called on it directly and reports whether it deleted the file.
        const QString folder = m_env->root() + QStringLiteral("/locks");
        QVERIFY(QDir().mkpath(folder));
        setLockAge(folder + QStringLiteral("/btp_printers.lock"), ageSeconds);
        QCOMPARE(PrinterStorage::_clearStaleLockFile(folder), deleted);
        QCOMPARE(QFileInfo::exists(folder + QStringLiteral("/btp_printers.lock")), !deleted);
        Clock::setInstance(nullptr);
    }

    // Age alone does not make a lock stale. This one looks an hour old, far past the limit, but
    // the process still holds the box, so opening a second storage object must leave the file in
    // place.
    void heldBoxKeepsItsLock()
    {
        PrinterStorage& storage = fresh();
        QVERIFY(storage.addConnectedPrinter(printer(QStringLiteral("a"), PrinterPurpose::receipt)));
        const QString lock = PrinterStorage::folderPath() + QStringLiteral("/btp_printers.lock");
        setLockAge(lock, 3600);
        PrinterStorage& again = fresh();
        QVERIFY(QFileInfo::exists(lock));
        QCOMPARE(ids(again.getConnectedPrinters()), QStringList { QStringLiteral("a") });
    }

    void damagedBoxIsMovedAsideWithANotice()
    {
        const QString folder = PrinterStorage::folderPath();
        QVERIFY(QDir().mkpath(folder));
        QFile junk(folder + QStringLiteral("/btp_printers.sqlite"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // 4096 bytes of the letter x have no SQLite header, so the file cannot be opened as a
        // database.
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        QStringList notices;
        // The handler refers to the local list, so it is removed right after the opening, before
        // that list can go out of scope.
        PrinterStorage::setNoticeHandler([&](const QString& text) { notices << text; });
        LogCapture log;
        PrinterStorage& storage = fresh();
        PrinterStorage::setNoticeHandler({});
        QVERIFY(storage.getConnectedPrinters().isEmpty());
        QCOMPARE(notices.size(), 1);
        QVERIFY(!log.texts(QtCriticalMsg).isEmpty());
        const QStringList aside = QDir(folder).entryList(
            { QStringLiteral("btp_printers.sqlite.corrupted-*") }, QDir::Files);
        QCOMPARE(aside.size(), 1);
        // The full size shows that the damaged file was kept whole under its new name and not cut
        // or rewritten. The box made in its place is empty and accepts a new printer.
        QCOMPARE(QFileInfo(folder + QLatin1Char('/') + aside.first()).size(), qint64(4096));
        QVERIFY(storage.addConnectedPrinter(printer(QStringLiteral("new"), PrinterPurpose::receipt)));
    }

    void unreadableEntryIsSkippedAlone()
    {
        PrinterStorage& storage = fresh();
        QVERIFY(storage.addConnectedPrinter(printer(QStringLiteral("a"), PrinterPurpose::receipt)));
        // Puts broken text straight into the box, past the storage object. Its key b lies between
        // a and c, so the result shows that reading goes on after the bad entry and does not stop
        // there.
        QVERIFY(BoxStore::instance()
                    .box(PrinterStorage::boxName)
                    ->put(QStringLiteral("b"), QStringLiteral("{not json"))
                    .ok());
        QVERIFY(storage.addConnectedPrinter(printer(QStringLiteral("c"), PrinterPurpose::kot)));
        LogCapture log;
        QCOMPARE(ids(storage.getConnectedPrinters()), (QStringList { "a", "c" }));
        QVERIFY(log.contains(QStringLiteral("[PrinterStorage] Error reading printers: ")));
    }

    // Saving a list replaces what was stored, so "gone" disappears. Of the two records with id a
    // the later one wins: receipt comes first, kot last, and kot is what is read back.
    void saveReplacesListAndDropsDuplicates()
    {
        PrinterStorage& storage = fresh();
        QVERIFY(storage.addConnectedPrinter(printer(QStringLiteral("gone"), PrinterPurpose::kot)));
        ThermalPrinter replaced = printer(QStringLiteral("a"), PrinterPurpose::kot);
        LogCapture log;
        QVERIFY(storage.saveConnectedPrinters({ printer(QStringLiteral("a"), PrinterPurpose::receipt),
            printer(QStringLiteral("b"), PrinterPurpose::receipt), replaced }));
        QVERIFY(log.contains(QStringLiteral("[PrinterStorage] Removed 1 duplicate printer(s) before saving")));
        const QList<ThermalPrinter> saved = storage.getConnectedPrinters();
        QCOMPARE(ids(saved), (QStringList { "a", "b" }));
        QCOMPARE(printerPurposeName(saved.first().purpose), QStringLiteral("kot"));
        // A second storage object sees the same box at once.
        auto other = PrinterStorage::create();
        QCOMPARE(ids(other->getConnectedPrinters()), (QStringList { "a", "b" }));
        QVERIFY(storage.removeConnectedPrinter(QStringLiteral("a")));
        // Removing an id that is not stored still counts as success.
        QVERIFY(storage.removeConnectedPrinter(QStringLiteral("never")));
        QCOMPARE(ids(other->getConnectedPrinters()), QStringList { QStringLiteral("b") });
    }

    // One printer on one address and port is one record, whichever of its
    // address ids (bare, or with the port) it was saved under before; a
    // printer per purpose on one port, or another port, is another record.
    void onePrinterIsOneRecord_data()
    {
        QTest::addColumn<QList<ThermalPrinter>>("saved");
        QTest::addColumn<ThermalPrinter>("written");
        QTest::addColumn<QStringList>("kept");
        // Gives the records of a row the same address, so they differ only in id and port.
        const auto at = [](const QString& id, const QString& port) {
            ThermalPrinter p = printer(id, PrinterPurpose::receipt);
            p.address = QStringLiteral("192.168.1.50");
            p.port = port;
            return p;
        };
        // Both records mean port 9101 on one address, so the new one replaces the old one although
        // their ids differ. The next row does the same with the ids swapped.
        QTest::newRow("bare id over its address:port record") << QList { at("192.168.1.50:9101", "9101") }
                                                              << at("192.168.1.50", "9101") << QStringList { "192.168.1.50" };
        QTest::newRow("address:port over its bare record") << QList { at("192.168.1.50", "9101") }
                                                           << at("192.168.1.50:9101", "9101")
                                                           << QStringList { "192.168.1.50:9101" };
        QTest::newRow("another port stays") << QList { at("192.168.1.50:9101", "9101") } << at("192.168.1.50", "9100")
                                            << QStringList { "192.168.1.50", "192.168.1.50:9101" };
        // The record with the _kot suffix stays although address, port and purpose all match here,
        // so it is the id that keeps it apart.
        QTest::newRow("its kitchen copy stays") << QList { at("192.168.1.50_kot", "9101") } << at("192.168.1.50", "9101")
                                                << QStringList { "192.168.1.50", "192.168.1.50_kot" };
    }
    // Checks the rule on both ways of writing: adding one printer to a saved list, and saving a
    // list that holds both records. The box is emptied in between so that the second part starts
    // clean.
    void onePrinterIsOneRecord()
    {
        QFETCH(QList<ThermalPrinter>, saved);
        QFETCH(ThermalPrinter, written);
        QFETCH(QStringList, kept);
        PrinterStorage& storage = fresh();
        QVERIFY(storage.saveConnectedPrinters(saved));
        QVERIFY(storage.addConnectedPrinter(written));
        QCOMPARE(ids(storage.getConnectedPrinters()), kept);
        // The same through a whole list that still holds the old record.
        QVERIFY(storage.saveConnectedPrinters({}));
        QVERIFY(storage.saveConnectedPrinters(saved + QList { written }));
        QCOMPARE(ids(storage.getConnectedPrinters()), kept);
    }

    // The purpose is passed as an int and cast back in the test. A null kitchen means that none
    // was asked for, and a null chosen id means that no printer is expected.
    void selectionTable_data()
    {
        QTest::addColumn<QList<ThermalPrinter>>("saved");
        QTest::addColumn<int>("purpose");
        QTest::addColumn<QString>("kitchen");
        QTest::addColumn<QString>("chosen");
        const auto R = PrinterPurpose::receipt;
        const auto K = PrinterPurpose::kot;
        const auto C = PrinterPurpose::custom;
        const auto L = PrinterPurpose::label;
        // Neither the default flag nor the priority separates these two, so the smaller id r1 wins
        // even though r2 comes first in the list.
        QTest::newRow("two defaults: smaller id") << QList { printer("r2", R, true), printer("r1", R, true) }
                                                  << int(R) << QString() << "r1";
        // The lower number is the higher priority.
        QTest::newRow("priority 2 before 5") << QList { printer("r1", R, false, 5), printer("r2", R, false, 2) }
                                             << int(R) << QString() << "r2";
        // The default flag is looked at first: r2 wins with priority 9 against 0.
        QTest::newRow("default before priority") << QList { printer("r1", R, false, 0), printer("r2", R, true, 9) }
                                                 << int(R) << QString() << "r2";
        QTest::newRow("no receipt: custom") << QList { printer("k", K), printer("c", C) } << int(R)
                                            << QString() << "c";
        QTest::newRow("no receipt, no custom: first saved") << QList { printer("k", K) } << int(R)
                                                            << QString() << "k";
        // The label printer has the smaller id and would be the first saved, yet it is passed over
        // for a receipt. The next row shows that nothing is chosen when it is the only one.
        QTest::newRow("label never takes a bill") << QList { printer("a_label", L), printer("k", K) }
                                                  << int(R) << QString() << "k";
        QTest::newRow("only a label printer") << QList { printer("a_label", L) } << int(R) << QString()
                                              << QString();
        QTest::newRow("nothing saved") << QList<ThermalPrinter> {} << int(R) << QString() << QString();
        // Kitchen names match regardless of case.
        QTest::newRow("bar finds Bar") << QList { printer("g", K, false, 0, QString()),
            printer("b", K, false, 0, QStringLiteral("Bar")) } << int(K) << "bar" << "b";
        // A kitchen of blanks counts as none, so g serves any kitchen without a printer of its
        // own, here Grill.
        QTest::newRow("blank kitchen is the generic one") << QList { printer("g", K, false, 0, QStringLiteral("  ")),
            printer("b", K, false, 0, QStringLiteral("Bar")) } << int(K) << "Grill" << "g";
        QTest::newRow("no kot match: custom") << QList { printer("b", K, false, 0, QStringLiteral("Bar")),
            printer("c", C) } << int(K) << "Grill" << "c";
        // As a last resort the default kot printer is used even though it belongs to another
        // kitchen.
        QTest::newRow("no match at all: default kot") << QList { printer("b", K, true, 0, QStringLiteral("Bar")) }
                                                      << int(K) << "Grill" << "b";
    }
    void selectionTable()
    {
        QFETCH(QList<ThermalPrinter>, saved);
        QFETCH(int, purpose);
        QFETCH(QString, kitchen);
        QFETCH(QString, chosen);
        PrinterStorage& storage = fresh();
        QVERIFY(storage.saveConnectedPrinters(saved));
        // Tests for null and not for empty, so a row could still ask for a kitchen with an empty
        // name.
        const std::optional<QString> asked
            = kitchen.isNull() ? std::nullopt : std::optional<QString>(kitchen);
        const auto got = storage.getPrinterForJob(PrinterPurpose(purpose), asked);
        QCOMPARE(got ? got->id : QString(), chosen);
    }

    // With KOT on, both printers get a copy with the _kot suffix. With it off only p2 does,
    // because it is marked forKitchen.
    void migrationMakesKotCopies_data()
    {
        QTest::addColumn<bool>("enableKot");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("KOT on") << true << QStringList { "p1", "p1_kot", "p2", "p2_kot" };
        QTest::newRow("KOT off: only kitchen printers")
            << false << QStringList { "p1", "p2", "p2_kot" };
    }
    void migrationMakesKotCopies()
    {
        QFETCH(bool, enableKot);
        QFETCH(QStringList, expected);
        PrinterStorage& storage = fresh();
        QVERIFY(storage.setEnableKot(enableKot));
        ThermalPrinter kitchen = printer(QStringLiteral("p2"), PrinterPurpose::receipt);
        kitchen.forKitchen = true;
        QVERIFY(storage.saveConnectedPrinters({ printer(QStringLiteral("p1"), PrinterPurpose::receipt),
            kitchen }));
        QVERIFY(!storage.hasMigrated());
        QVERIFY(storage.migrateToMultiPrinter());
        QVERIFY(storage.hasMigrated());
        const QList<ThermalPrinter> saved = storage.getConnectedPrinters();
        QCOMPARE(ids(saved), expected);
        // The records were saved without the default flag, so the migration must have set it. The
        // copies must also be marked forKitchen, which p1 was not.
        for (const ThermalPrinter& p : saved) {
            QVERIFY(p.isDefault);
            const bool kot = p.id.endsWith(QLatin1String("_kot"));
            QCOMPARE(printerPurposeName(p.purpose), kot ? "kot" : "receipt");
            if (kot)
                QVERIFY(p.forKitchen);
        }
    }

    // A list that can be read is moved into the box and its key removed. Broken text keeps its
    // key, so the old data is not lost.
    void migrationOfLegacyKey_data()
    {
        QTest::addColumn<QString>("legacy");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<bool>("keyKept");
        QTest::newRow("empty list") << "[]" << QStringList {} << false;
        // The list holds a receipt and a kot printer, so no _kot copies are added and just x and y
        // come out.
        QTest::newRow("two printers")
            << QStringLiteral("[%1,%2]").arg(printer("x", PrinterPurpose::receipt).toJsonString(),
                   printer("y", PrinterPurpose::kot).toJsonString())
            << QStringList { "x", "y" } << false;
        QTest::newRow("broken text") << "[{" << QStringList {} << true;
    }
    void migrationOfLegacyKey()
    {
        QFETCH(QString, legacy);
        QFETCH(QStringList, saved);
        QFETCH(bool, keyKept);
        PrinterStorage& storage = fresh();
        Preferences::instance().setString(PrinterStorage::keyLegacyPrinters, legacy);
        // The migration reports success and sets the migrated flag even for the broken text, so
        // that flag alone does not mean that printers were taken over.
        QVERIFY(storage.migrateToMultiPrinter());
        QCOMPARE(ids(storage.getConnectedPrinters()), saved);
        QCOMPARE(Preferences::instance().contains(PrinterStorage::keyLegacyPrinters), keyKept);
        QVERIFY(Preferences::instance().getBool(PrinterStorage::keyMigrated));
    }

    // Two purposes are already in use, so no copies are made. The last record in id order is r,
    // and it must not have been made a default.
    void migrationLeavesSeveralPurposesAlone()
    {
        PrinterStorage& storage = fresh();
        QVERIFY(storage.saveConnectedPrinters({ printer(QStringLiteral("r"), PrinterPurpose::receipt),
            printer(QStringLiteral("k"), PrinterPurpose::kot) }));
        QVERIFY(storage.migrateToMultiPrinter());
        QCOMPARE(ids(storage.getConnectedPrinters()), (QStringList { "k", "r" }));
        QVERIFY(!storage.getConnectedPrinters().last().isDefault);
    }

    void settingsKeysAndDefaults()
    {
        PrinterStorage& storage = fresh();
        QVERIFY(storage.getEnableKot());
        QVERIFY(storage.getKotWithQr());
        QVERIFY(!storage.getCashDrawerEnabled());
        QVERIFY(storage.getPaperSize() == PaperSize::mm80);
        QVERIFY(storage.setEnableKot(false));
        QVERIFY(storage.setKotWithQr(false));
        QVERIFY(storage.setCashDrawerEnabled(true));
        QVERIFY(storage.setCashDrawerCashOnly(true));
        Preferences& prefs = Preferences::instance();
        // The keys are spelled out here because they name settings already stored by users: a
        // renamed key would pass through the getters but lose those values.
        QCOMPARE(prefs.value(QStringLiteral("btp_enable_kot")), QJsonValue(false));
        QCOMPARE(prefs.value(QStringLiteral("btp_kot_with_qr")), QJsonValue(false));
        QCOMPARE(prefs.value(QStringLiteral("btp_cash_drawer_enabled")), QJsonValue(true));
        QCOMPARE(prefs.value(QStringLiteral("btp_cash_drawer_cash_only")), QJsonValue(true));
        // Only the text 58 selects the narrow paper; 57 falls back to 80 just as an unset key
        // does.
        for (const auto& [text, size] : { std::pair { "58", PaperSize::mm58 },
                 std::pair { "57", PaperSize::mm80 }, std::pair { "80", PaperSize::mm80 } }) {
            prefs.setString(QStringLiteral("btp_paper_size"), QLatin1String(text));
            QVERIFY(storage.getPaperSize() == size);
        }
    }
};

QTEST_GUILESS_MAIN(TestPrinterStorage)
#include "tst_printer_storage.moc"
