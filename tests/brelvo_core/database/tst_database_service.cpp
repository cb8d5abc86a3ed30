/*
 * Exercises the database service end to end against box files on disk: the start-up table, damaged
 * files, stale locks, the credentials key and the two clear operations. Expected results are
 * written out here by hand as a table and two ordered lists, so a change in the service's own
 * tables shows up as a difference. A test builds its own DbFixture, sets up files, key store or
 * clock before opening, then looks at the outcome through the service, the shared BoxStore, the
 * folder or the log. That order matters, because moving files aside, deleting locks and making the
 * key all happen during the open.
 */
#include "Clock.h"
#include "Crypto.h"
#include "DatabaseTestSupport.h"

#include <QDir>

namespace {

// Gives a value that a box of the given type accepts. It is the same on every call, so a test can
// store it and later compare the stored value with a second call instead of keeping a copy.
QVariant sampleFor(BoxValueType type)
{
    // With no default label, a compiler that warns about unhandled enumerators points here when a
    // type is added. Any leaves the switch and shares the final return, which also gives every
    // path a value.
    switch (type) {
    case BoxValueType::Map:
        return QVariantMap { { QStringLiteral("v"), 1 } };
    case BoxValueType::Integer:
        return 1;
    case BoxValueType::Text:
        return QStringLiteral("t");
    case BoxValueType::Any:
        break;
    }
    return QStringLiteral("any");
}

// The start-up boxes as the terminal must open them: name, value type and
// whether the tenant change and the demo reset empty them.
struct ExpectedBox {
    const char* name;
    BoxValueType type;
    bool tenantClear;
    bool demoClear;
};
// Row order counts: startupBoxTable compares row by row with the service's table, and the
// damaged-files test expects failures in this order. A new box goes in at the position where the
// service opens it, and the literal counts further down (27 boxes, 13 cleared for a tenant, 17 for
// the demo) change with it.
const ExpectedBox kExpected[] = {
    { "categories", BoxValueType::Map, true, true },
    { "products", BoxValueType::Map, true, true },
    { "product_variations", BoxValueType::Map, true, true },
    { "product_addons", BoxValueType::Map, true, true },
    { "product_barcode_index", BoxValueType::Integer, true, true },
    { "product_plucode_index", BoxValueType::Integer, true, true },
    { "offers", BoxValueType::Map, true, true },
    { "offline_orders", BoxValueType::Map, false, false },
    { "sync_metadata", BoxValueType::Text, true, true },
    { "print_records", BoxValueType::Map, false, false },
    { "kot_item_status", BoxValueType::Integer, false, true },
    { "aggregator_orders", BoxValueType::Map, false, true },
    { "dining_sections", BoxValueType::Map, false, true },
    { "dining_tables", BoxValueType::Map, false, true },
    { "pending_payment_updates", BoxValueType::Map, false, false },
    { "pending_served_by_updates", BoxValueType::Map, false, false },
    { "pending_customers", BoxValueType::Map, false, false },
    { "item_stocks", BoxValueType::Map, true, true },
    { "customers", BoxValueType::Map, false, false },
    { "customer_addresses", BoxValueType::Map, false, false },
    { "employees", BoxValueType::Map, false, false },
    { "cached_employee_credentials", BoxValueType::Map, true, true },
    { "cached_orders", BoxValueType::Map, false, false },
    { "cached_order_details", BoxValueType::Map, false, false },
    { "branch_settings", BoxValueType::Map, true, true },
    { "tax_groups", BoxValueType::Map, true, true },
    { "special_groups", BoxValueType::Text, true, true },
};

// Keeps the table's order, since it serves as the expected opening order as well as a list of file
// names.
QStringList startupNames()
{
    QStringList names;
    for (const ExpectedBox& b : kExpected)
        names.append(QLatin1String(b.name));
    return names;
}

// The order in which each clear operation empties its boxes.
const QStringList kTenantClearOrder { "product_addons", "product_variations", "products",
    "product_barcode_index", "product_plucode_index", "categories", "offers", "tax_groups",
    "item_stocks", "sync_metadata", "cached_employee_credentials", "branch_settings",
    "special_groups" };
// Holds the tenant list's 13 boxes plus kot_item_status, aggregator_orders, dining_sections and
// dining_tables, which makes 17. The sequence differs from the tenant list, and startupBoxTable
// compares both lists element by element, so moving a name counts as a change.
const QStringList kDemoClearOrder { "categories", "products", "product_variations",
    "product_addons", "product_barcode_index", "product_plucode_index", "offers", "tax_groups",
    "sync_metadata", "kot_item_status", "aggregator_orders",
    "dining_sections", "dining_tables", "item_stocks", "cached_employee_credentials",
    "branch_settings", "special_groups" };

// Replaces the whole content, and a short write counts as failure. The file is created if missing
// but its folder is not, so callers run mkpath or open the database first. The file is closed when
// f goes out of scope, before the caller goes on.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// QFile can set a time only on an open file. ReadWrite is used because it does not truncate, so
// the content stays. Call it after writeFile, as a later write would move the time forward again.
bool setModified(const QString& path, const QDateTime& time)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(time, QFileDevice::FileModificationTime);
}

// Repeats 32 characters 64 times, 2048 bytes in all. The text does not begin with the header that
// SQLite requires, so it cannot pass for a database, and the fixed content lets a test recognise
// the file after it was moved aside.
const QByteArray kGarbage = QByteArray("this is no database file at all ").repeated(64);

} // namespace

// Qt Test runs the private slots as separate tests and pairs a slot ending in _data with the test
// of the same name, which then runs once per row. QVERIFY and QCOMPARE return from the slot on
// failure, so anything that must be undone has to be done before them or by a destructor.
class TestDatabaseService : public QObject {
    Q_OBJECT
private slots:
    void startupBoxTable()
    {
        const auto& boxes = DatabaseService::startupBoxes();
        // Comes before the loop because a mismatch returns here, which keeps the index below
        // within kExpected.
        QCOMPARE(boxes.size(), qsizetype(std::size(kExpected)));
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            QCOMPARE(boxes[i].name, QLatin1String(kExpected[i].name));
            QCOMPARE(int(boxes[i].type), int(kExpected[i].type));
            QCOMPARE(
                boxes[i].encrypted, boxes[i].name == QLatin1String("cached_employee_credentials"));
        }
        QCOMPARE(DatabaseService::tenantChangeBoxes(), kTenantClearOrder);
        QCOMPARE(DatabaseService::demoResetBoxes(), kDemoClearOrder);
        // The two lists agree with the table's columns.
        for (const ExpectedBox& b : kExpected) {
            // Compares membership in both directions for a table row: a box marked true but absent
            // from the list fails, and so does one marked false but present in it.
            QCOMPARE(kTenantClearOrder.contains(QLatin1String(b.name)), b.tenantClear);
            QCOMPARE(kDemoClearOrder.contains(QLatin1String(b.name)), b.demoClear);
        }
    }

    // Each box opens with its value type: a value of another type is refused.
    void startupBoxesAreTyped()
    {
        DbFixture f;
        QVERIFY(f.open());
        for (const ExpectedBox& b : kExpected) {
            Box* box = f.box(QLatin1String(b.name));
            QVERIFY2(box, b.name);
            QCOMPARE(int(box->valueType()), int(b.type));
            // Reads the flag from the opened box, while startupBoxTable reads it from the
            // specification; the two together show that the setting reaches the store.
            QCOMPARE(box->isEncrypted(),
                QLatin1String(b.name) == QLatin1String("cached_employee_credentials"));
        }
    }

    // Every box file damaged: each is moved aside in opening order, then the
    // opened flag is set with all 27 boxes open and empty.
    void opensInTableOrderAndMovesDamagedBoxesAside()
    {
        DbFixture f;
        const QString folder = DatabaseService::folderPath();
        // The folder has to be made by hand, since the damaged files must be in place before the
        // first open.
        QVERIFY(QDir().mkpath(folder));
        for (const QString& name : startupNames())
            QVERIFY(
                writeFile(folder + QLatin1Char('/') + name + QStringLiteral(".sqlite"), kGarbage));
        QVERIFY(!DatabaseService::isOpened());

        QStringList failedInOrder;
        {
            // The inner scope limits the capture to the open, so the checks after it run with
            // normal logging.
            LogCapture log;
            QVERIFY(f.open());
            // Captures the box name from the message. A line starting with DatabaseService: Box
            // "offers" failed to open and going on to "moved aside" adds offers to the list; other
            // critical messages do not match and are skipped.
            const QRegularExpression re(
                QStringLiteral("^DatabaseService: Box \"(\\w+)\" failed to open .* moved aside"));
            for (const QString& line : log.texts(QtCriticalMsg)) {
                const auto m = re.match(line);
                if (m.hasMatch())
                    failedInOrder.append(m.captured(1));
            }
        }
        // Comparing lists rather than sets proves the order as well as that no box was skipped or
        // reported twice.
        QCOMPARE(failedInOrder, startupNames());
        QVERIFY(DatabaseService::isOpened());
        for (const QString& name : startupNames()) {
            QVERIFY2(f.box(name) && f.box(name)->isEmpty(), qPrintable(name));
            // The pattern must match the whole file name, so the one for customers does not also
            // pick up pending_customers. Exactly one match means the box was moved aside once and
            // not again on a retry.
            const QStringList aside
                = QDir(folder).entryList({ name + QStringLiteral(".sqlite.corrupted-*") });
            QCOMPARE(aside.size(), 1);
        }
        // token_counters is not in the start-up table, so a whole start must leave it closed until
        // openBox asks for it.
        QVERIFY(!BoxStore::instance().isBoxOpen(QStringLiteral("token_counters")));
    }

    // The damaged file is kept for recovery and its boxes recreated empty
    // (the offline orders' file holds the boxes written with them);
    // nothing else is touched.
    void damagedBoxKeepsItsFileAndOthersTheirData_data()
    {
        QTest::addColumn<QString>("damaged");
        QTest::newRow("offline orders") << QStringLiteral("offline_orders");
        QTest::newRow("print records, in the orders' file") << QStringLiteral("print_records");
        QTest::newRow("payment queue") << QStringLiteral("pending_payment_updates");
        QTest::newRow("customers") << QStringLiteral("customers");
    }
    // Fills all start-up boxes, overwrites one file while the database is closed, and opens again.
    // Boxes sharing the damaged file must come back empty, and the rest must still hold their
    // sample.
    void damagedBoxKeepsItsFileAndOthersTheirData()
    {
        QFETCH(QString, damaged);
        DbFixture f;
        QVERIFY(f.open());
        for (const auto& spec : DatabaseService::startupBoxes())
            QVERIFY(f.box(spec.name)->put(QStringLiteral("k"), sampleFor(spec.type)));
        // The files are closed before one is overwritten, so the damage is met by the next open
        // and not by a live connection.
        f.db.closeDatabase();
        const QString file = BoxStore::instance().boxFilePath(damaged);
        // Several boxes can live in one file, and messages and moved files carry the owner's name.
        // For the print_records row the log and folder are therefore searched for the owner, while
        // the emptiness check uses the box itself.
        const QString owner = BoxStore::instance().fileOwner(damaged);
        QVERIFY(writeFile(file, kGarbage));

        LogCapture log;
        QVERIFY(f.open());
        QVERIFY(log.contains(
            QStringLiteral("DatabaseService: Box \"%1\" failed to open (").arg(owner)));
        QVERIFY(log.texts(QtCriticalMsg).join('\n').contains(QStringLiteral("moved aside to")));
        QVERIFY(log.contains(
            QStringLiteral("DatabaseService: Box \"%1\" recreated successfully").arg(owner)));
        QVERIFY(f.box(damaged)->isEmpty());
        const QStringList aside = QDir(DatabaseService::folderPath())
                                      .entryList({ owner + QStringLiteral(".sqlite.corrupted-*") });
        QCOMPARE(aside.size(), 1);
        QFile kept(DatabaseService::folderPath() + QLatin1Char('/') + aside.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // Byte-for-byte equality shows that the file was set aside as found, with nothing repaired
        // or rewritten in it.
        QCOMPARE(kept.readAll(), kGarbage);
        // Splits the boxes by file owner: same owner means emptied together, any other owner means
        // the value under k survived the close and reopen.
        for (const auto& spec : DatabaseService::startupBoxes()) {
            if (BoxStore::instance().fileOwner(spec.name) == owner)
                QVERIFY2(f.box(spec.name)->isEmpty(), qPrintable(spec.name));
            else
                QCOMPARE(f.box(spec.name)->get(QStringLiteral("k")), sampleFor(spec.type));
        }
    }

    // Brackets the age limit for lock files: 601 seconds old is deleted, 599 seconds old is kept.
    // A text file of 601 seconds stays too, so age alone is not enough and the name decides as
    // well.
    void staleLockFiles()
    {
        DbFixture f;
        // A clock that stands still keeps the ages exact. With a running clock, a slow step could
        // carry the 599-second file over the limit.
        ManualClock clock(QDateTime::currentDateTime());
        Clock::setInstance(&clock);
        const QString folder = DatabaseService::folderPath();
        QVERIFY(QDir().mkpath(folder));
        const QString stale = folder + QStringLiteral("/old_box.lock");
        const QString fresh = folder + QStringLiteral("/busy_box.lock");
        const QString other = folder + QStringLiteral("/notes.txt");
        for (const QString& path : { stale, fresh, other })
            QVERIFY(writeFile(path, "1234"));
        QVERIFY(setModified(stale, clock.now().addSecs(-601)));
        QVERIFY(setModified(fresh, clock.now().addSecs(-599)));
        QVERIFY(setModified(other, clock.now().addSecs(-601)));

        // Has to be registered before the open that logs it. Qt Test fails the test if the message
        // never arrives, so this also checks that the deletion is reported with the full path.
        QTest::ignoreMessage(QtInfoMsg,
            qPrintable(QStringLiteral("DatabaseService: Deleted stale lock file: ") + stale));
        // The result is kept and checked after the clock is put back, because a failing QVERIFY
        // would return at once and leave the global instance pointing at the local clock.
        const bool opened = f.open();
        Clock::setInstance(nullptr);
        QVERIFY(opened);
        QVERIFY(!QFile::exists(stale));
        QVERIFY(QFile::exists(fresh));
        QVERIFY(QFile::exists(other));
        // Each open box holds its own lock file.
        QVERIFY(QFile::exists(folder + QStringLiteral("/offline_orders.lock")));
    }

    // Covers a box outside the start-up table: opened on request, closed with the database, and
    // absent after the automatic reopening until it is asked for again.
    void onDemandBoxesAndReopening()
    {
        DbFixture f;
        QVERIFY(f.open());
        const auto first = f.db.openBox(QStringLiteral("token_counters"));
        const auto second = f.db.openBox(QStringLiteral("token_counters"));
        QVERIFY(first && second);
        // Compares the box pointers, so a second openBox must hand out the same object instead of
        // opening the file twice.
        QCOMPARE(*first, *second);
        QVERIFY((*first)->put(QStringLiteral("mode"), QStringLiteral("sequence")));
        QVERIFY(f.box(QStringLiteral("customers"))
                    ->put(1, QVariantMap { { QStringLiteral("id"), 1 } }));

        f.db.closeDatabase();
        QVERIFY(!DatabaseService::isOpened());
        QVERIFY(BoxStore::instance().openBoxNames().isEmpty());

        // Any operation opens the whole database again.
        const auto customers = f.db.getCachedCustomers();
        QVERIFY(customers);
        QCOMPARE(customers->size(), 1);
        QVERIFY(DatabaseService::isOpened());
        // Counts 27 and not 28: the automatic reopening brings back the start-up table but not
        // token_counters, although it was open before the close.
        QCOMPARE(BoxStore::instance().openBoxNames().size(), 27);
        // Asks for the box anew instead of using the earlier result, then finds the stored mode,
        // which shows that the value was on disk.
        const auto again = f.db.openBox(QStringLiteral("token_counters"));
        QVERIFY(again);
        QCOMPARE((*again)->get(QStringLiteral("mode")).toString(), QStringLiteral("sequence"));
    }

    void cipherKeyIsMadeOnceAndReused()
    {
        DbFixture f;
        QVERIFY(f.open());
        const QString stored = f.secure.values.value(DatabaseService::kCipherKeyName);
        // 32 bytes in Base64 take 11 groups of 4 characters, padding included, so 44. Decoding
        // back to 32 on the next line rules out a text that merely has the right length.
        QCOMPARE(stored.size(), 44);
        QCOMPARE(QByteArray::fromBase64(stored.toLatin1()).size(), 32);
        QVERIFY(f.box(DatabaseService::kCredentialsBox));
        QVERIFY(f.db.cacheEmployeeCredential(QStringLiteral("tok"), 1, 5, QStringLiteral("Asha"),
            QStringLiteral("1234"), QStringLiteral("Cashier"), {}));

        QVERIFY(f.restart());
        // One write in total across both starts: the first open makes and saves the key, the
        // second reads it.
        QCOMPARE(f.secure.writes, 1);
        QCOMPARE(f.secure.values.value(DatabaseService::kCipherKeyName), stored);
        // The result has two layers. The outer one says whether the check could be carried out,
        // the inner one whether a credential matched, so both are tested before the token is read.
        const auto verified = f.db.verifyOfflinePin(5, QStringLiteral("1234"));
        QVERIFY(verified);
        QVERIFY(verified->has_value());
        QCOMPARE((*verified)->authToken, QStringLiteral("tok"));
    }

    // A different but well-formed key cannot read the old credentials. The box must then open
    // empty and usable, so a PIN check runs and finds no match, unlike the unreadable key below,
    // where the check itself fails.
    void replacedKeyOpensWithoutCredentials()
    {
        DbFixture f;
        QVERIFY(f.open());
        QVERIFY(f.db.cacheEmployeeCredential(
            {}, 1, 5, QStringLiteral("Asha"), QStringLiteral("1234"), {}, {}));
        f.secure.values.insert(DatabaseService::kCipherKeyName,
            QString::fromLatin1(Crypto::randomBytes(32).toBase64()));
        QVERIFY(f.restart());
        QVERIFY(f.box(DatabaseService::kCredentialsBox));
        QVERIFY(f.box(DatabaseService::kCredentialsBox)->isEmpty());
        QVERIFY(!f.db.verifyOfflinePin(5, QStringLiteral("1234"))->has_value());
        QVERIFY(f.db.getCachedEmployeesForOfflineLogin(1)->isEmpty());
    }

    // A key that cannot be read now is never replaced: the credentials box
    // stays closed for the run and the cache is back once the key reads again.
    void unreadableKeyIsKept_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("store read fails") << QStringLiteral("read");
        QTest::newRow("not Base64") << QStringLiteral("garbled");
        QTest::newRow("wrong length") << QStringLiteral("short");
    }
    // Stores a credential, spoils the key in one of three ways, and restarts. Then the good key is
    // put back and the same credential must verify, which is possible only if neither the key nor
    // the encrypted box was replaced meanwhile.
    void unreadableKeyIsKept()
    {
        QFETCH(QString, fault);
        DbFixture f;
        QVERIFY(f.open());
        QVERIFY(f.db.cacheEmployeeCredential(
            {}, 1, 5, QStringLiteral("Asha"), QStringLiteral("1234"), {}, {}));
        const QString goodKey = f.secure.values.value(DatabaseService::kCipherKeyName);
        // In the read row the stored value stays intact and just the reading fails. The short row
        // is valid Base64 but decodes to 16 bytes instead of 32, so it gets past decoding and
        // fails on length.
        if (fault == QLatin1String("read"))
            f.secure.failReads = true;
        else
            f.secure.values.insert(DatabaseService::kCipherKeyName,
                fault == QLatin1String("garbled")
                    ? QStringLiteral("!!not*base64!!")
                    : QString::fromLatin1(QByteArray(16, 'k').toBase64()));
        // Taken straight from the fixture's map, which works even while reads are set to fail.
        // Together with the write count it shows that the restart left the spoiled value alone and
        // did not save a new one.
        const QString before = f.secure.values.value(DatabaseService::kCipherKeyName);
        const int writes = f.secure.writes;
        {
            LogCapture log;
            QVERIFY(f.restart());
            QVERIFY(log.texts(QtCriticalMsg)
                        .join('\n')
                        .contains(QStringLiteral("DatabaseService: Could not open encrypted "
                                                 "\"cached_employee_credentials\" box (")));
        }
        QCOMPARE(f.secure.writes, writes);
        QCOMPARE(f.secure.values.value(DatabaseService::kCipherKeyName), before);
        QVERIFY(!BoxStore::instance().isBoxOpen(DatabaseService::kCredentialsBox));
        // One unavailable key must not hold up the terminal: the unencrypted boxes still open.
        QVERIFY(f.box(QStringLiteral("cached_orders")));
        // With the box closed, caching and PIN checks report failure in the outer result. A caller
        // can thus tell "cannot check now" from "wrong PIN".
        QVERIFY(!f.db.cacheEmployeeCredential(
            {}, 1, 6, QStringLiteral("Ben"), QStringLiteral("1"), {}, {}));
        QVERIFY(!f.db.verifyOfflinePin(5, QStringLiteral("1234")));

        // Undoes whichever fault was set; for the read row the insert puts back the value already
        // there.
        f.secure.failReads = false;
        f.secure.values.insert(DatabaseService::kCipherKeyName, goodKey);
        QVERIFY(f.restart());
        QVERIFY(f.db.verifyOfflinePin(5, QStringLiteral("1234"))->has_value());
    }

    void unsavedKeyServesThisSession()
    {
        DbFixture f;
        // Set before the open, because the key is made and saved during it.
        f.secure.failWrites = true;
        QTest::ignoreMessage(QtWarningMsg,
            "DatabaseService: Failed to persist encryption key to secure storage "
            "(keyring read-only) — using session-only key");
        QVERIFY(f.open());
        QVERIFY(f.db.cacheEmployeeCredential(
            {}, 1, 5, QStringLiteral("Asha"), QStringLiteral("1234"), {}, {}));
        // Caching and checking both work with the key held in memory. There is no restart here, as
        // the key was not saved.
        QVERIFY(f.db.verifyOfflinePin(5, QStringLiteral("1234"))->has_value());
    }

    // Opened on first use, the store holds only the boxes asked for, each
    // the same as a whole start would open; a close ends the mode.
    void startupBoxesOnFirstUse()
    {
        DbFixture f;
        QVERIFY(f.db.initializeOnFirstUse());
        QVERIFY(DatabaseService::isOpened());
        // The opened flag is set although no box is open yet, so in this mode the flag does not
        // mean that the 27 boxes are there.
        QVERIFY(BoxStore::instance().openBoxNames().isEmpty());
        QVERIFY(f.db.saveCustomers({ QVariantMap { { QStringLiteral("id"), 4 } } }));
        const auto customers = f.db.getCachedCustomers();
        QVERIFY(customers);
        QCOMPARE(customers->size(), 1);
        QCOMPARE(BoxStore::instance().openBoxNames(), QStringList { QStringLiteral("customers") });
        QVERIFY(f.db.box(QStringLiteral("offline_orders")));
        QCOMPARE(BoxStore::instance().openBoxNames().size(), 2);
        // Opening on demand is limited to known names; an unknown one gives no box instead of
        // creating a new file.
        QVERIFY(!f.db.box(QStringLiteral("no_such_box")));
        f.db.closeDatabase();
        // The same call that opened a single box before the close now opens the whole table, since
        // closing ended the first-use mode.
        QVERIFY(f.db.getCachedCustomers());
        QCOMPARE(BoxStore::instance().openBoxNames().size(), DatabaseService::startupBoxes().size());
    }

    void clearOperationsEmptyExactlyTheirBoxes_data()
    {
        QTest::addColumn<bool>("demo");
        QTest::newRow("tenant change") << false;
        QTest::newRow("demo reset") << true;
    }
    // Fills every start-up box and three on-demand ones, clears, and compares the full set of
    // empty boxes with the expected one. A box emptied by mistake fails the test just as a
    // forgotten one does.
    void clearOperationsEmptyExactlyTheirBoxes()
    {
        QFETCH(bool, demo);
        DbFixture f;
        QVERIFY(f.open());
        for (const auto& spec : DatabaseService::startupBoxes())
            QVERIFY(f.box(spec.name)->put(QStringLiteral("k"), sampleFor(spec.type)));
        // These boxes are outside the start-up table and have to be opened here, or the scan of
        // open boxes below would miss them. Both counters must survive either operation.
        for (const QString& name :
            { QStringLiteral("token_counters"), QStringLiteral("kot_counters"), DatabaseService::kMoneyActsBox })
            QVERIFY((*f.db.openBox(name))->put(QStringLiteral("k"), 1));

        QVERIFY(demo ? f.db.clearAllDataForDemo() : f.db.clearAllData());
        QStringList expected;
        for (const ExpectedBox& b : kExpected) {
            if (demo ? b.demoClear : b.tenantClear)
                expected.append(QLatin1String(b.name));
        }
        // Checks the table itself before the money acts box is added; after that the tenant change
        // expects 14 boxes and the demo reset still 17.
        QCOMPARE(expected.size(), demo ? 17 : 13);
        // Another tenant's money acts go with its data; the demo keeps them
        // with the payments it has not sent.
        if (!demo)
            expected.append(DatabaseService::kMoneyActsBox);
        QStringList emptied;
        for (const QString& name : BoxStore::instance().openBoxNames()) {
            if (BoxStore::instance().box(name)->isEmpty())
                emptied.append(name);
        }
        QStringList sortedExpected = expected;
        // Both lists are sorted because the store's order of open boxes is not the order of the
        // table; here only membership matters.
        sortedExpected.sort();
        emptied.sort();
        QCOMPARE(emptied, sortedExpected);
        QVERIFY(!f.box(QStringLiteral("customers"))->isEmpty());
        QVERIFY(!f.box(QStringLiteral("pending_customers"))->isEmpty());
        // Neither loses an order not yet sent, nor its print records.
        QVERIFY(!f.box(QStringLiteral("offline_orders"))->isEmpty());
        QVERIFY(!f.box(QStringLiteral("print_records"))->isEmpty());
        // Emptying keeps the boxes open.
        QVERIFY(DatabaseService::isOpened());
    }

    // Boxes are emptied in order; a box that is not open stops the run there.
    void clearStopsAtABoxThatIsNotOpen()
    {
        DbFixture f;
        QVERIFY(f.open());
        for (const auto& spec : DatabaseService::startupBoxes())
            QVERIFY(f.box(spec.name)->put(QStringLiteral("k"), sampleFor(spec.type)));
        // Failing key reads are the means of keeping one box closed: after the restart the
        // credentials box is missing while the others are open with their samples.
        f.secure.failReads = true;
        QVERIFY(f.restart());
        const BoxStatus st = f.db.clearAllData();
        QVERIFY(!st);
        QVERIFY(st.error.contains(QLatin1String("cached_employee_credentials")));
        const QStringList order = kTenantClearOrder;
        // The credentials box is at index 10 of the tenant order. Indexes 0 to 9 must be empty,
        // while branch_settings and special_groups at 11 and 12 keep their data. Index 10 is
        // skipped because there is no open box to ask.
        const qsizetype stop = order.indexOf(DatabaseService::kCredentialsBox);
        for (qsizetype i = 0; i < order.size(); ++i) {
            if (i != stop)
                QCOMPARE(f.box(order[i])->isEmpty(), i < stop);
        }
    }
};

// Runs with a core application and no display. The moc include after it is needed because the
// Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDatabaseService)
#include "tst_database_service.moc"
