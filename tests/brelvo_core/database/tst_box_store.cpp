#include "BoxTransaction.h"
#include "Clock.h"
#include "Crypto.h"
#include "DatabaseTestSupport.h"
#include "RefusedBoxWrites.h"
#include "WalCheckpointer.h"

#include <QProcess>
#include <QtTest>

#include <sqlite3.h>

namespace {

// Runs one statement on a box file behind the store's back.
bool rawExec(const QString& path, const QByteArray& sql, const QByteArray& blob = {})
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK;
    if (ok && !blob.isNull())
        ok = sqlite3_bind_blob(st, 1, blob.constData(), int(blob.size()), SQLITE_TRANSIENT)
            == SQLITE_OK;
    ok = ok && sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

int rawCount(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_stmt* st = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM entries", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

} // namespace

class TestBoxStore : public QObject {
    Q_OBJECT
private:
    // A store in a fresh folder.
    struct Fixture {
        TestEnv env;
        BoxStore store;
        Fixture() { store.setDirectory(env.root() + QStringLiteral("/boxes")); }
        Box* open(
            const QString& name, BoxValueType type = BoxValueType::Any, const QByteArray& key = {})
        {
            const auto r = store.openBox(name, type, key);
            if (!r)
                qWarning() << r.error;
            return r ? *r : nullptr;
        }
        Box* reopen(
            const QString& name, BoxValueType type = BoxValueType::Any, const QByteArray& key = {})
        {
            store.closeBox(name);
            return open(name, type, key);
        }
    };

private slots:
    void keysIterateIntegersThenTexts()
    {
        Fixture f;
        Box* box = f.open(QStringLiteral("mixed"));
        QVERIFY(box);
        const QList<BoxKey> inserted { QStringLiteral("a"), 10, QStringLiteral("B"), 2,
            QStringLiteral("10"), QStringLiteral("é"), 1, QStringLiteral("2"), 0 };
        for (const BoxKey& k : inserted)
            QVERIFY(box->put(k, k.toString()));
        const QList<BoxKey> expected { 0, 1, 2, 10, QStringLiteral("10"), QStringLiteral("2"),
            QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("é") };
        QCOMPARE(box->keys(), expected);
        // 2 and "2" are different entries.
        QVERIFY(box->put(2, QStringLiteral("int")));
        QCOMPARE(box->get(QStringLiteral("2")).toString(), QStringLiteral("2"));

        box = f.reopen(QStringLiteral("mixed"));
        QVERIFY(box);
        QCOMPARE(box->keys(), expected);
        QCOMPARE(box->get(2).toString(), QStringLiteral("int"));
    }

    // What a box gives back in this session is what it gives after reopening.
    void valuesRoundTrip_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("null") << QVariant::fromValue(nullptr);
        QTest::newRow("bool") << QVariant(true);
        QTest::newRow("integer") << QVariant(qint64(1) << 40);
        QTest::newRow("double") << QVariant(12.5);
        QTest::newRow("text") << QVariant(QStringLiteral("Paneer tikka ₹"));
        QTest::newRow("list") << QVariant(
            QVariantList { 1, QStringLiteral("x"), QVariant::fromValue(nullptr) });
        QTest::newRow("nested map") << QVariant(QVariantMap { { QStringLiteral("id"), 7 },
            { QStringLiteral("lines"),
                QVariantList { QVariantMap { { QStringLiteral("qty"), 2.5 } } } },
            { QStringLiteral("meta"),
                QVariantMap { { QStringLiteral("k"), QStringLiteral("v") } } } });
        QTest::newRow("bytes") << QVariant(QByteArray("\x00\x01\xff", 3));
    }
    void valuesRoundTrip()
    {
        QFETCH(QVariant, value);
        Fixture f;
        Box* box = f.open(QStringLiteral("values"));
        QVERIFY(box->put(QStringLiteral("v"), value));
        const QVariant inSession = box->get(QStringLiteral("v"));
        QCOMPARE(inSession, value);
        box = f.reopen(QStringLiteral("values"));
        QCOMPARE(box->get(QStringLiteral("v")), inSession);
        QCOMPARE(box->get(QStringLiteral("v")).typeId(), inSession.typeId());
    }

    void refusedWritesChangeNothing_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<BoxKey>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("map box, integer") << int(BoxValueType::Map) << BoxKey(1) << QVariant(5);
        QTest::newRow("integer box, text")
            << int(BoxValueType::Integer) << BoxKey(1) << QVariant(QStringLiteral("5"));
        QTest::newRow("text box, map")
            << int(BoxValueType::Text) << BoxKey(1) << QVariant(QVariantMap {});
        QTest::newRow("negative key") << int(BoxValueType::Any) << BoxKey(-1) << QVariant(1);
        QTest::newRow("invalid key") << int(BoxValueType::Any) << BoxKey() << QVariant(1);
    }
    void refusedWritesChangeNothing()
    {
        QFETCH(int, type);
        QFETCH(BoxKey, key);
        QFETCH(QVariant, value);
        Fixture f;
        const auto t = BoxValueType(type);
        const QVariant good = t == BoxValueType::Map
            ? QVariant(QVariantMap { { QStringLiteral("a"), 1 } })
            : t == BoxValueType::Text ? QVariant(QStringLiteral("t"))
                                      : QVariant(1);
        Box* box = f.open(QStringLiteral("typed"), t);
        QVERIFY(box->put(QStringLiteral("keep"), good));
        QVERIFY(!box->put(key, value));
        // A batch with one bad entry writes none of it.
        QVERIFY(!box->putAll({ { QStringLiteral("first"), good }, { key, value } }));
        QVERIFY(!box->replaceAll({ { QStringLiteral("first"), good }, { key, value } }));
        QCOMPARE(box->keys(), QList<BoxKey> { QStringLiteral("keep") });
        box = f.reopen(QStringLiteral("typed"), t);
        QCOMPARE(box->keys(), QList<BoxKey> { QStringLiteral("keep") });
    }

    void batchesAndRemovals()
    {
        Fixture f;
        Box* box = f.open(QStringLiteral("batch"));
        QVERIFY(box->putAll({ { 1, 1 }, { 2, 2 }, { 3, 3 }, { QStringLiteral("t"), 4 } }));
        QVERIFY(box->update({ 1, 3 }, { { 4, 4 } }));
        QVERIFY(box->remove(QStringLiteral("t")));
        QVERIFY(box->remove(QStringLiteral("absent")));
        QCOMPARE(box->keys(), (QList<BoxKey> { 2, 4 }));
        QVERIFY(box->replaceAll({ { 9, 9 } }));
        QCOMPARE(box->keys(), QList<BoxKey> { 9 });
        QVERIFY(box->clear());
        QVERIFY(box->isEmpty());
        box = f.reopen(QStringLiteral("batch"));
        QVERIFY(box->isEmpty());
    }

    void encryptedBoxSealsValues()
    {
        Fixture f;
        const QByteArray key = Crypto::randomBytes(32);
        Box* box = f.open(QStringLiteral("secret"), BoxValueType::Map, key);
        QVERIFY(box->isEncrypted());
        QVERIFY(box->put(QStringLiteral("1"),
            QVariantMap { { QStringLiteral("pin_hash"), QStringLiteral("HASHVALUE") } }));
        QVERIFY(box->put(QStringLiteral("2"),
            QVariantMap { { QStringLiteral("pin_hash"), QStringLiteral("OTHER") } }));
        f.store.closeBox(QStringLiteral("secret"));
        QFile file(f.store.boxFilePath(QStringLiteral("secret")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("HASHVALUE"));
        file.close();

        // Under another key the entries cannot be read: skipped, left on disk.
        box = f.open(QStringLiteral("secret"), BoxValueType::Map, Crypto::randomBytes(32));
        QVERIFY(box);
        QVERIFY(box->isEmpty());
        QCOMPARE(box->unreadableOnOpen(), 2);
        box = f.reopen(QStringLiteral("secret"), BoxValueType::Map, key);
        QCOMPARE(box->get(QStringLiteral("1")).toMap().value(QStringLiteral("pin_hash")).toString(),
            QStringLiteral("HASHVALUE"));

        QVERIFY(
            !f.store.openBox(QStringLiteral("short_key"), BoxValueType::Map, QByteArray(16, 'k')));
    }

    // One damaged record never hides the others, and is not thrown away:
    // in a small box, and in one large enough to be decoded side by side.
    void unreadableEntryIsSkipped_data()
    {
        QTest::addColumn<int>("rows"); // good rows besides the damaged two
        QTest::newRow("a few") << 2;
        QTest::newRow("thousands") << 5000;
    }
    void unreadableEntryIsSkipped()
    {
        QFETCH(int, rows);
        Fixture f;
        Box* box = f.open(QStringLiteral("pending_customers"), BoxValueType::Map);
        Box::EntryList entries;
        QList<BoxKey> keys;
        for (int i = 1; i <= rows; ++i) {
            const QString key = QStringLiteral("cust_%1").arg(i * 2 - 1, 5, 10, QLatin1Char('0'));
            entries.append({ key, QVariantMap { { QStringLiteral("n"), i } } });
            keys << key;
        }
        QVERIFY(box->putAll(entries));
        f.store.closeBox(QStringLiteral("pending_customers"));
        const QString path = f.store.boxFilePath(QStringLiteral("pending_customers"));
        // Two damaged rows among them, each told and left on disk.
        QVERIFY(rawExec(path, "INSERT INTO entries (k, v) VALUES ('cust_00004', ?1)",
            QByteArray("\xff\xfe garbage")));
        QVERIFY(rawExec(path, "INSERT INTO entries (k, v) VALUES ('cust_00002', ?1)",
            QByteArray("\xff\xfe garbage")));

        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("Skipped unreadable entry cust_00004")));
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("Skipped unreadable entry cust_00002")));
        box = f.open(QStringLiteral("pending_customers"), BoxValueType::Map);
        QVERIFY(box);
        QCOMPARE(box->keys(), keys);
        QCOMPARE(box->get(keys.last()).toMap().value(QStringLiteral("n")).toInt(), rows);
        QCOMPARE(box->unreadableOnOpen(), 2);
        f.store.closeBox(QStringLiteral("pending_customers"));
        QCOMPARE(rawCount(path), rows + 2);
    }

    void lockFilesAndBoxFiles()
    {
        Fixture f;
        Box* box = f.open(QStringLiteral("orders"));
        QVERIFY(QFile::exists(f.store.lockFilePath(QStringLiteral("orders"))));
        QVERIFY(
            f.store.lockFilePath(QStringLiteral("orders")).endsWith(QLatin1String("orders.lock")));
        QVERIFY(box->put(1, QStringLiteral("one")));

        f.store.closeBox(QStringLiteral("orders"));
        QVERIFY(!QFile::exists(f.store.lockFilePath(QStringLiteral("orders"))));
        // The same Box stays usable as a handle: closed it reads empty and refuses writes.
        QVERIFY(!box->isOpen());
        QVERIFY(box->isEmpty());
        QVERIFY(!box->put(2, QStringLiteral("two")));
        QCOMPARE(f.open(QStringLiteral("orders")), box);
        QCOMPARE(box->get(1).toString(), QStringLiteral("one"));

        const auto moved = f.store.moveBoxAside(QStringLiteral("orders"));
        QVERIFY2(moved, qPrintable(moved.error));
        QVERIFY(moved->contains(QLatin1String("orders.sqlite.corrupted-")));
        QVERIFY(!f.store.boxExistsOnDisk(QStringLiteral("orders")));
        QCOMPARE(rawCount(*moved), 1);

        QVERIFY(f.open(QStringLiteral("orders"))->isEmpty());
        QVERIFY(f.store.deleteBoxFromDisk(QStringLiteral("orders")));
        QVERIFY(!f.store.boxExistsOnDisk(QStringLiteral("orders")));
        QVERIFY(!f.store.isBoxOpen(QStringLiteral("orders")));
    }

    // A box moved aside twice in one second keeps both copies, each WAL
    // beside its own database.
    void movedAsideCopiesNeverOverwriteEachOther()
    {
        Fixture f;
        ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 30, 15)));
        Clock::setInstance(&clock);
        const QString db = f.store.boxFilePath(QStringLiteral("offline_orders"));
        const QString stem = db + QStringLiteral(".corrupted-20260301-093015");
        auto write = [](const QString& path, const QByteArray& bytes) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        QVERIFY(write(db, "first db")); // closed cleanly: no WAL
        const auto first = f.store.moveBoxAside(QStringLiteral("offline_orders"));
        QVERIFY(write(db, "second db"));
        QVERIFY(write(db + QStringLiteral("-wal"), "second wal"));
        const auto second = f.store.moveBoxAside(QStringLiteral("offline_orders"));
        Clock::setInstance(nullptr);
        QVERIFY(first && second);
        QCOMPARE(*first, stem);
        QCOMPARE(*second, stem + QStringLiteral("-2"));
        auto read = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
        };
        QCOMPARE(read(stem), QByteArray("first db"));
        QVERIFY(!QFile::exists(stem + QStringLiteral("-wal")));
        QCOMPARE(read(stem + QStringLiteral("-2")), QByteArray("second db"));
        QCOMPARE(read(stem + QStringLiteral("-2-wal")), QByteArray("second wal"));
        QVERIFY(!QFile::exists(db) && !QFile::exists(db + QStringLiteral("-wal")));
    }

    // A box placed in another's file: its entries move in from its own old
    // file, stay apart from the host's, and come back after a reopening.
    void aPlacedBoxMovesIntoItsHostsFile()
    {
        Fixture f;
        Box* old = f.open(QStringLiteral("counters"));
        QVERIFY(old && old->put(QStringLiteral("1001"), 7) && old->put(3, QStringLiteral("c")));
        f.store.closeBox(QStringLiteral("counters"));
        const QString ownFile = f.store.boxFilePath(QStringLiteral("counters"));
        QVERIFY(QFile::exists(ownFile));

        f.store.placeInFileOf(QStringLiteral("counters"), QStringLiteral("sales"));
        Box* sales = f.open(QStringLiteral("sales"));
        Box* counters = f.open(QStringLiteral("counters"));
        QVERIFY(sales && counters);
        QCOMPARE(f.store.boxFilePath(QStringLiteral("counters")),
            f.store.boxFilePath(QStringLiteral("sales")));
        QVERIFY(!QFile::exists(ownFile));
        QCOMPARE(counters->get(QStringLiteral("1001")).toInt(), 7);
        QCOMPARE(counters->get(3).toString(), QStringLiteral("c"));
        QVERIFY(sales->isEmpty());
        QVERIFY(sales->put(3, QStringLiteral("s")));

        f.store.closeAll();
        counters = f.open(QStringLiteral("counters"));
        sales = f.open(QStringLiteral("sales"));
        QCOMPARE(counters->size(), 2);
        QCOMPARE(counters->get(3).toString(), QStringLiteral("c"));
        QCOMPARE(sales->get(3).toString(), QStringLiteral("s"));

        QVERIFY(f.store.deleteBoxFromDisk(QStringLiteral("counters")));
        QCOMPARE(f.open(QStringLiteral("counters"))->size(), 0);
        QCOMPARE(sales->get(3).toString(), QStringLiteral("s"));
        QVERIFY(!f.store.moveBoxAside(QStringLiteral("counters")));
    }

    // Writes to boxes of one file are one commit, all or nothing.
    void writesTogetherAreAllOrNothing_data()
    {
        QTest::addColumn<bool>("badSecond");
        QTest::addColumn<bool>("otherFile");
        QTest::newRow("both written") << false << false;
        QTest::newRow("a refused value writes neither") << true << false;
        QTest::newRow("a box of another file writes neither") << false << true;
    }
    void writesTogetherAreAllOrNothing()
    {
        QFETCH(bool, badSecond);
        QFETCH(bool, otherFile);
        Fixture f;
        f.store.placeInFileOf(QStringLiteral("tokens"), QStringLiteral("sales"));
        Box* sales = f.open(QStringLiteral("sales"), BoxValueType::Map);
        Box* second = f.open(otherFile ? QStringLiteral("elsewhere") : QStringLiteral("tokens"),
            BoxValueType::Integer);
        QVERIFY(sales && second);
        QVERIFY(sales->put(QStringLiteral("old"), QVariantMap { { "n", 1 } }));
        const quint64 before = f.store.commits();
        const BoxStatus written = f.store.writeTogether({
            { sales, { QStringLiteral("old") },
                { { QStringLiteral("POS-1"), QVariantMap { { "n", 2 } } } } },
            { second, {},
                { { QStringLiteral("1001"),
                    badSecond ? QVariant(QStringLiteral("x")) : QVariant(5) } } },
        });
        const bool ok = !badSecond && !otherFile;
        QCOMPARE(bool(written), ok);
        QCOMPARE(f.store.commits() - before, quint64(ok ? 1 : 0));
        sales = f.reopen(QStringLiteral("sales"), BoxValueType::Map);
        second = f.reopen(second->name(), BoxValueType::Integer);
        QCOMPARE(sales->contains(QStringLiteral("POS-1")), ok);
        QCOMPARE(sales->contains(QStringLiteral("old")), !ok);
        QCOMPARE(second->contains(QStringLiteral("1001")), ok);
    }

    void boxNamesCannotLeaveTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << QStringLiteral("../outside");
        QTest::newRow("slash") << QStringLiteral("a/b");
        QTest::newRow("upper case") << QStringLiteral("Orders");
        QTest::newRow("empty") << QString();
    }
    void boxNamesCannotLeaveTheFolder()
    {
        QFETCH(QString, name);
        Fixture f;
        QVERIFY(!f.store.openBox(name));
        QVERIFY(!f.store.deleteBoxFromDisk(name));
        QVERIFY(!f.store.moveBoxAside(name));
    }

    // A write whose rows go to disk on the writer thread changes memory only
    // when it is settled; whatever uses the box's file before that settles it
    // first, so memory and disk see the writes in one order. So for a
    // durable one, and for one that empties its box first.
    void backgroundWritesKeepTheirPlace_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("diskWait");
        QTest::addColumn<bool>("emptied"); // the box held key 99 and is emptied first
        for (const auto& [how, wait] : { std::pair { "", BoxDiskWait::Skipped },
                 std::pair { "durable, ", BoxDiskWait::Kept } }) {
            const int w = int(wait);
            QTest::addRow("%snothing", how) << "nothing" << QVariant("early") << 50 << w << false;
            QTest::addRow("%sa later put of a key", how)
                << "put" << QVariant("later") << 50 << w << false;
            QTest::addRow("%sa later removal", how) << "remove" << QVariant() << 49 << w << false;
            QTest::addRow("%sa put in a transaction", how)
                << "transaction" << QVariant("later") << 50 << w << false;
            QTest::addRow("%sthe box closed", how) << "close" << QVariant("early") << 50 << w << false;
            QTest::addRow("%sthe box emptied first", how)
                << "nothing" << QVariant("early") << 50 << w << true;
            QTest::addRow("%sthe box emptied first, a later put", how)
                << "put" << QVariant("later") << 50 << w << true;
        }
    }
    void backgroundWritesKeepTheirPlace()
    {
        QFETCH(QString, before);
        QFETCH(QVariant, first);
        QFETCH(int, count);
        QFETCH(int, diskWait);
        QFETCH(bool, emptied);
        Fixture f;
        Box* box = f.open(QStringLiteral("products"));
        Box* codes = f.open(QStringLiteral("product_barcode_index"));
        QVERIFY(box && codes);
        if (emptied)
            QVERIFY(box->put(99, QStringLiteral("old")));
        Box::EntryList rows;
        for (int i = 1; i <= 50; ++i)
            rows.append({ i, QStringLiteral("early") });
        BoxEncodedWrite write { box, {}, { box->encoder(), {} }, emptied };
        QVERIFY(box->encoder().encode(rows, &write.puts.entries));
        BoxEncodedWrite code { codes, {}, { codes->encoder(), {} } };
        QVERIFY(codes->encoder().encode({ { QStringLiteral("890"), 1 } }, &code.puts.entries));
        const auto background
            = f.store.writeInBackground({ write, code }, BoxDiskWait(diskWait));
        QVERIFY(!box->contains(1)); // not before it is settled
        QCOMPARE(box->size(), emptied ? 1 : 0);
        int told = 0;
        background->whenSettled([&told] { ++told; });
        if (before == QLatin1String("put")) {
            QVERIFY(box->put(1, QStringLiteral("later")));
        } else if (before == QLatin1String("remove")) {
            QVERIFY(box->remove(1));
        } else if (before == QLatin1String("transaction")) {
            BoxTransaction transaction(f.store);
            QVERIFY(box->put(1, QStringLiteral("later")));
            QVERIFY(transaction.commit());
        } else if (before == QLatin1String("close")) {
            box = f.reopen(QStringLiteral("products"));
            QVERIFY(box);
        }
        const BoxStatus settled = background->settle();
        QVERIFY2(settled, qPrintable(settled.error));
        QCOMPARE(told, 0); // told from the event loop, never inside a box call
        QTRY_COMPARE(told, 1);
        const auto shown = [&](Box* b) {
            return QVariantList { b->get(1), b->size(), codes->get(QStringLiteral("890")) };
        };
        const QVariantList inMemory = shown(box);
        QCOMPARE(inMemory, QVariantList({ first, count, 1 }));
        box = f.reopen(QStringLiteral("products"));
        codes = f.reopen(QStringLiteral("product_barcode_index"));
        QVERIFY(box && codes);
        QCOMPARE(shown(box), inMemory);
    }

    // A background write with a box or key refused writes none of its boxes;
    // one whose first box the disk refuses writes none after it, and its
    // failure is the write's.
    void aRefusedBackgroundWriteWritesNothing_data()
    {
        QTest::addColumn<int>("diskWait");
        QTest::addColumn<bool>("byTheDisk");
        for (const auto& [how, wait] : { std::pair { "", BoxDiskWait::Skipped },
                 std::pair { "durable, ", BoxDiskWait::Kept } }) {
            QTest::addRow("%sa key refused", how) << int(wait) << false;
            QTest::addRow("%srefused by the disk", how) << int(wait) << true;
        }
    }
    void aRefusedBackgroundWriteWritesNothing()
    {
        QFETCH(int, diskWait);
        QFETCH(bool, byTheDisk);
        Fixture f;
        Box* box = f.open(QStringLiteral("products"));
        Box* other = f.open(QStringLiteral("product_addons"));
        QVERIFY(box && other);
        BoxEncodedWrite write { box, {}, { box->encoder(), {} } };
        QVERIFY(box->encoder().encode({ { 1, QStringLiteral("a") } }, &write.puts.entries));
        BoxEncodedWrite refused { other, { BoxKey() }, { other->encoder(), {} } };
        QList<BoxEncodedWrite> writes { write, refused };
        if (byTheDisk) {
            QVERIFY(refuseBoxWrites(f.store, QStringLiteral("product_addons")));
            refused.removals.clear();
            QVERIFY(other->encoder().encode({ { 2, QStringLiteral("b") } }, &refused.puts.entries));
            writes = { refused, write };
        }
        const auto background = f.store.writeInBackground(writes, BoxDiskWait(diskWait));
        QCOMPARE(background->isSettled(), !byTheDisk);
        const BoxStatus settled = background->settle();
        QVERIFY(!settled);
        QCOMPARE(settled.error.contains(QLatin1String("disk I/O error")), byTheDisk);
        QCOMPARE(background->appliedCount(), 0);
        int told = 0;
        background->whenSettled([&told] { ++told; });
        QTRY_COMPARE(told, 1);
        QVERIFY(box->isEmpty() && other->isEmpty());
        box = f.reopen(QStringLiteral("products"));
        other = f.reopen(QStringLiteral("product_addons"));
        QVERIFY(box && other);
        QVERIFY(box->isEmpty() && other->isEmpty());
    }

    // Large writes are copied from the log into the database file away from
    // the writing thread; the log must still be reused, not grow with every
    // write, and a close while a copy is queued loses nothing.
    void largeWritesKeepTheLogBounded()
    {
        Fixture f;
        Box* box = f.open(QStringLiteral("products"));
        QVERIFY(box);
        QVERIFY(box->setDiskWaitSkipped(true));
        const QString filler(1000, QLatin1Char('x'));
        constexpr int kBatches = 40, kPerBatch = 100; // about 8 MB of entries
        for (int b = 0; b < kBatches; ++b) {
            Box::EntryList rows;
            for (int i = 0; i < kPerBatch; ++i)
                rows.append({ b * kPerBatch + i,
                    QVariantMap { { "name", filler }, { "n", b * kPerBatch + i } } });
            QVERIFY(box->update({}, rows));
            box->waitForCheckpoint();
        }
        const QString path = f.env.root() + QStringLiteral("/boxes/products.sqlite");
        QVERIFY(QFileInfo(path).size() > 4 * 1024 * 1024);
        QVERIFY2(QFileInfo(path + QStringLiteral("-wal")).size() < 6 * 1024 * 1024,
            qPrintable(QString::number(QFileInfo(path + QStringLiteral("-wal")).size())));
        QVERIFY(box->setDiskWaitSkipped(false));
        QVERIFY(box->put(QStringLiteral("last"), 1));
        box = f.reopen(QStringLiteral("products"));
        QVERIFY(box);
        QCOMPARE(box->size(), kBatches * kPerBatch + 1);
        QCOMPARE(box->get(kBatches * kPerBatch - 1).toMap().value("n").toInt(),
            kBatches * kPerBatch - 1);
    }

    // Where a commit's log gets copied into the database: a short log behind
    // small commits in the commit itself, a long one on the worker, and a
    // bulk write's log always on the worker.
    void whereTheLogIsCopied_data()
    {
        using C = WalCheckpointer::Checkpoint;
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("added");
        QTest::addColumn<C>("checkpoint");
        QTest::addColumn<bool>("bulk");
        const int inCommit = WalCheckpointer::kPagesCopiedInCommit;
        const int small = WalCheckpointer::kSmallCommitPages;
        const int worker = WalCheckpointer::kPagesPerCheckpoint;
        QTest::newRow("a short log") << inCommit - 1 << 1 << C::None << false;
        QTest::newRow("a sale brings it to the size") << inCommit << 5 << C::InCommit << false;
        QTest::newRow("the largest small commit") << inCommit + 10 << small << C::InCommit << false;
        QTest::newRow("a batch of a pull") << inCommit + 10 << small + 1 << C::None << false;
        QTest::newRow("a log twice the size") << 2 * inCommit << 1 << C::None << false;
        QTest::newRow("a log for the worker") << worker << 1 << C::OnWorker << false;
        QTest::newRow("a bulk write past it") << worker + 500 << 900 << C::OnWorker << false;
        QTest::newRow("a pull's small batch at the size") << inCommit << 5 << C::None << true;
        QTest::newRow("a pull's small batch past it") << inCommit + 10 << small << C::None << true;
        QTest::newRow("a pull's log for the worker") << worker << 5 << C::OnWorker << true;
    }
    void whereTheLogIsCopied()
    {
        QFETCH(int, pages);
        QFETCH(int, added);
        QFETCH(WalCheckpointer::Checkpoint, checkpoint);
        QFETCH(bool, bulk);
        QCOMPARE(WalCheckpointer::checkpointAfter(pages, added, bulk), checkpoint);
    }

    // Small durable writes one after another keep the log short: each time
    // it reaches its size it is copied and then written again from its start.
    void smallWritesReuseAShortLog()
    {
        Fixture f;
        Box* box = f.open(QStringLiteral("offline_orders"));
        QVERIFY(box);
        const QString text(900, QLatin1Char('o'));
        constexpr int kOrders = 1500;
        for (int i = 0; i < kOrders; ++i)
            QVERIFY(box->put(QStringLiteral("POS-1-%1").arg(i),
                QVariantMap { { "payload", text }, { "n", i } }));
        const QString path = f.env.root() + QStringLiteral("/boxes/offline_orders.sqlite");
        const qint64 frame = 24 + 4096;
        const qint64 logSize = QFileInfo(path + QStringLiteral("-wal")).size();
        QVERIFY2(logSize < 32
                    + frame
                        * (WalCheckpointer::kPagesCopiedInCommit
                            + WalCheckpointer::kSmallCommitPages),
            qPrintable(QString::number(logSize)));
        box = f.reopen(QStringLiteral("offline_orders"));
        QVERIFY(box);
        QCOMPARE(box->size(), kOrders);
        QCOMPARE(box->get(QStringLiteral("POS-1-%1").arg(kOrders - 1)).toMap().value("n").toInt(),
            kOrders - 1);
    }

    // A killed terminal loses no offline order it had reported as saved.
    void writesSurviveAKilledProcess()
    {
        TestEnv env;
        QProcess child;
        child.setEnvironment(env.processEnvironment());
        child.start(QStringLiteral(BOX_WRITER));
        QVERIFY(child.waitForStarted(10000));
        QByteArray output;
        int reported = 0;
        while (reported < 300 && child.state() == QProcess::Running) {
            child.waitForReadyRead(5000);
            output += child.readAllStandardOutput();
            reported = int(output.count('\n'));
        }
        QVERIFY2(reported >= 300, child.readAllStandardError().constData());
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        output += child.readAllStandardOutput();

        QList<int> done;
        for (const QByteArray& line : output.left(output.lastIndexOf('\n')).split('\n'))
            done.append(line.toInt());
        QVERIFY(done.size() >= 300);

        DatabaseService db;
        db.closeDatabase();
        QVERIFY(db.initialize());
        const auto box = db.box(QStringLiteral("offline_orders"));
        QVERIFY(box);
        QVERIFY((*box)->size() >= done.size());
        for (int i : done) {
            const QString key = QStringLiteral("POS-1-260101-%1").arg(i, 6, 10, QLatin1Char('0'));
            const QVariantMap order = (*box)->get(key).toMap();
            QCOMPARE(order.value(QStringLiteral("seq")).toInt(), i);
            QCOMPARE(order.value(QStringLiteral("notes")).toString().size(), 2000);
        }
        db.closeDatabase();
    }
};

QTEST_GUILESS_MAIN(TestBoxStore)
#include "tst_box_store.moc"
