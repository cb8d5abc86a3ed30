/*
 * Exercises Preferences, a store of JSON values under string keys kept in one file, mostly through
 * real files in a TestEnv folder. A set changes memory and emits changed() without waiting for the
 * disk when the write is left to a background job, and otherwise writes before it returns. The
 * tests therefore look at both sides: memory through the store that was set, and the disk through
 * a second store on the same path or through the raw bytes. Failing writes, late jobs and a killed
 * process are forced on purpose.
 */
#include "Preferences.h"
#include "TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <optional>

class TestPreferences : public QObject {
    Q_OBJECT
private slots:
    void typedValuesSurviveReopen()
    {
        TestEnv env;
        const QString path = env.root() + QStringLiteral("/prefs.json");
        {
            // Leaving this block destroys the first store before the second opens the path, so
            // what is read back can only have come from the file.
            Preferences prefs(path);
            QSignalSpy changed(&prefs, &Preferences::changed);
            QVERIFY(prefs.setString(QStringLiteral("name"), QStringLiteral("Counter 1")));
            QVERIFY(prefs.setInt(QStringLiteral("theme_mode"), 2));
            QVERIFY(prefs.setBool(QStringLiteral("flag"), true));
            QVERIFY(prefs.setObject(
                QStringLiteral("store_info"), QJsonObject { { QStringLiteral("branch_id"), 7 } }));
            QCOMPARE(changed.count(), 4);
            QCOMPARE(changed.at(1).at(0).toString(), QStringLiteral("theme_mode"));
        }
        Preferences prefs(path);
        QVERIFY(prefs.load());
        QCOMPARE(prefs.getString(QStringLiteral("name")), QStringLiteral("Counter 1"));
        QCOMPARE(prefs.getInt(QStringLiteral("theme_mode")), qint64(2));
        QCOMPARE(prefs.getBool(QStringLiteral("flag")), true);
        QCOMPARE(prefs.getObject(QStringLiteral("store_info"))
                     .value(QStringLiteral("branch_id"))
                     .toInt(),
            7);
        QCOMPARE(prefs.getInt(QStringLiteral("missing"), 5), qint64(5));
        QVERIFY(prefs.remove(QStringLiteral("name")));
        QVERIFY(!prefs.contains(QStringLiteral("name")));
    }

    // The reading test passes -1 as the fallback, so a row expecting -1 means the stored value was
    // not usable as an integer, not that -1 was read.
    void lenientReadingOfNumbersAsText_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("number") << QByteArray(R"({"n":42})") << qint64(42);
        QTest::newRow("text") << QByteArray(R"({"n":" 42 "})") << qint64(42);
        QTest::newRow("garbage text") << QByteArray(R"({"n":"abc"})") << qint64(-1);
        QTest::newRow("bool") << QByteArray(R"({"n":true})") << qint64(-1);
        QTest::newRow("fraction cut") << QByteArray(R"({"n":2.9})") << qint64(2);
        // A signed 64-bit integer ends near 9.22e18, and converting a double beyond that is
        // undefined in C++, so the fallback is expected rather than a clamped or wrapped number.
        QTest::newRow("number beyond 64 bits") << QByteArray(R"({"n":1e300})") << qint64(-1);
        QTest::newRow("text beyond 64 bits")
            << QByteArray(R"({"n":"99999999999999999999"})") << qint64(-1);
    }
    void lenientReadingOfNumbersAsText()
    {
        QFETCH(QByteArray, file);
        QFETCH(qint64, expected);
        TestEnv env;
        const QString path = env.root() + QStringLiteral("/p.json");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        // Closing flushes the buffered bytes; without it load() could find an empty file.
        f.close();
        Preferences prefs(path);
        QVERIFY(prefs.load());
        QCOMPARE(prefs.getInt(QStringLiteral("n"), -1), expected);
    }

    void invalidJsonIsReportedAndLeftOnDisk()
    {
        TestEnv env;
        const QString path = env.root() + QStringLiteral("/p.json");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"a\":");
        f.close();
        Preferences prefs(path);
        QString error;
        QVERIFY(!prefs.load(&error));
        QVERIFY(!error.isEmpty());
        QVERIFY(prefs.keys().isEmpty());
        // The broken text is 5 bytes long, so an unchanged size shows that load() neither emptied
        // the file nor replaced it with an empty object.
        QCOMPARE(QFileInfo(path).size(), qint64(5));
    }

    // Keys set together reach the file together; only real changes are
    // written and announced, and a failed write is reported.
    void severalKeysInOneWrite()
    {
        TestEnv env;
        const QString path = env.root() + QStringLiteral("/several.json");
        {
            Preferences prefs(path);
            QVERIFY(prefs.setString(QStringLiteral("kept"), QStringLiteral("same")));
            QSignalSpy changed(&prefs, &Preferences::changed);
            // Three keys go in, but "kept" already holds "same", so only two signals are due.
            QVERIFY(prefs.setValues({ { QStringLiteral("kept"), QStringLiteral("same") },
                { QStringLiteral("lines"), QStringLiteral("[1]") }, { QStringLiteral("at"), 42.0 } }));
            QCOMPARE(changed.count(), 2);
            // Compared as sets because the order of the two signals does not matter here.
            QCOMPARE(QSet<QString>({ changed.at(0).at(0).toString(), changed.at(1).at(0).toString() }),
                QSet<QString>({ QStringLiteral("lines"), QStringLiteral("at") }));

            // Nothing changes: the file is not written again.
            QVERIFY(QFile::remove(path));
            QVERIFY(prefs.setValues({ { QStringLiteral("lines"), QStringLiteral("[1]") } }));
            QVERIFY(!QFile::exists(path));
            QCOMPARE(changed.count(), 2);
            // Only "at" changes here, yet the file is gone, so this write has to carry all three
            // keys for the reads below to succeed.
            QVERIFY(prefs.setValues({ { QStringLiteral("at"), 43.0 } }));
        }
        Preferences reopened(path);
        QVERIFY(reopened.load());
        QCOMPARE(reopened.getString(QStringLiteral("lines")), QStringLiteral("[1]"));
        QCOMPARE(reopened.getInt(QStringLiteral("at")), qint64(43));
        QCOMPARE(reopened.getString(QStringLiteral("kept")), QStringLiteral("same"));

        // A folder where the file should be: reported, kept in memory.
        const QString blocked = env.root() + QStringLiteral("/blocked.json");
        // A directory cannot be opened for writing as a file, which makes the write below fail.
        QVERIFY(QDir().mkpath(blocked));
        Preferences unwritable(blocked);
        QVERIFY(!unwritable.setValues({ { QStringLiteral("lines"), QStringLiteral("[2]") } }));
        QVERIFY(!unwritable.lastError().isEmpty());
        QCOMPARE(unwritable.getString(QStringLiteral("lines")), QStringLiteral("[2]"));
    }

    // The file is always Qt's compact text of the whole map, whichever keys
    // changed since the last write and however the file read at start was
    // spaced: a kept text never outlives its value.
    void fileIsTheCompactTextOfTheMap_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QList<QJsonObject>>("steps");
        QTest::addColumn<QStringList>("removals");
        // Values that are hard to write correctly: quotes, backslashes and control characters,
        // JSON text held as a string and so escaped twice, and 9007199254740993, which is 2^53 + 1
        // and cannot be held by a double.
        const QJsonObject tricky {
            { QStringLiteral("naïve \"key\"\n"),
                QStringLiteral("tab\there \\ slash / ₹ 😀 \u0001 \u007f") },
            { QStringLiteral("lines"),
                QStringLiteral("[{\"id\":\"1\",\"note\":\"say \\\"hi\\\"\\n\"}]") },
            { QStringLiteral("numbers"),
                QJsonArray { 0.1, 1e300, -0.0, 9007199254740993LL, -42, 3.0, 2.5e-7 } },
            { QStringLiteral("nested"),
                QJsonObject { { QStringLiteral("z"), QJsonValue() },
                    { QStringLiteral("a"), QJsonArray { true, false, QJsonObject {} } } } },
        };
        QTest::newRow("tricky values into an empty store")
            << QByteArray() << QList<QJsonObject> { tricky } << QStringList();
        // Key order depends on how text is compared: by UTF-16 units U+1F600 starts with 0xD83D
        // and sorts before U+FF21, by code point it sorts after. The file has to follow the order
        // QJsonObject uses.
        QTest::newRow("keys beyond the basic plane")
            << QByteArray()
            << QList<QJsonObject> { { { QStringLiteral("\uff21"), 1 },
                   { QStringLiteral("\U0001F600"), 2 }, { QStringLiteral("Z"), 3 },
                   { QStringLiteral("a"), 4 }, { QStringLiteral("\u00e9"), 5 } } }
            << QStringList();
        // The untouched keys are rewritten too: the spaces go and 1.50 becomes 1.5, although only
        // "d" was set.
        QTest::newRow("a spaced file, one key added")
            << QByteArray(R"({ "b" : 1.50, "a" : [ 1 , "x\u00e9" ], "c":{"k": null} })")
            << QList<QJsonObject> { { { QStringLiteral("d"), 7 } } } << QStringList();
        // 0.0 and -0.0 compare equal as doubles, so whether or not the last step counts as a
        // change, the file still has to match the model's text.
        QTest::newRow("a value changed back and forth")
            << QByteArray(R"({"k":"a","other":1})")
            << QList<QJsonObject> { { { QStringLiteral("k"), QStringLiteral("b\"") } },
                   { { QStringLiteral("k"), QStringLiteral("a") } },
                   { { QStringLiteral("k"), 0.0 } }, { { QStringLiteral("k"), -0.0 } } }
            << QStringList();
        QTest::newRow("tricky values changed, then keys removed")
            << QByteArray(R"({"lines":"[]","keep":true})")
            << QList<QJsonObject> { tricky,
                   { { QStringLiteral("lines"), QStringLiteral("[{\"é\":\"\\n\"}]") },
                       { QStringLiteral("nested"), QJsonObject {} } } }
            << QStringList { QStringLiteral("naïve \"key\"\n"), QStringLiteral("keep") };
    }
    void fileIsTheCompactTextOfTheMap()
    {
        QFETCH(QByteArray, start);
        QFETCH(QList<QJsonObject>, steps);
        QFETCH(QStringList, removals);
        TestEnv env;
        const QString path = env.root() + QStringLiteral("/compact.json");
        // An empty start writes no file, so load() has to accept a missing one. Otherwise f closes
        // at the end of this block, before the store reads the path.
        if (!start.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(start);
        }
        Preferences prefs(path);
        QVERIFY(prefs.load());
        // The model repeats each change on a plain QJsonObject, and Qt's own compact output of it
        // is the expected file. Parsing an empty start gives an empty object, which matches the
        // missing file.
        QJsonObject model = QJsonDocument::fromJson(start).object();
        auto fileText = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        for (const QJsonObject& step : steps) {
            QVERIFY(prefs.setValues(step));
            for (auto it = step.begin(); it != step.end(); ++it)
                model.insert(it.key(), it.value());
            QCOMPARE(fileText(), QJsonDocument(model).toJson(QJsonDocument::Compact));
        }
        for (const QString& key : removals) {
            QVERIFY(prefs.remove(key));
            model.remove(key);
            QCOMPARE(fileText(), QJsonDocument(model).toJson(QJsonDocument::Compact));
        }
        // One more write after the removals would bring back a removed key if any of its text had
        // been kept.
        QVERIFY(prefs.setValue(QStringLiteral("last"), QStringLiteral("x")));
        model.insert(QStringLiteral("last"), QStringLiteral("x"));
        QCOMPARE(fileText(), QJsonDocument(model).toJson(QJsonDocument::Compact));
        Preferences reopened(path);
        QVERIFY(reopened.load());
        for (const QString& key : model.keys())
            QCOMPARE(reopened.value(key), model.value(key));
    }

    void sharedStoresAreSeparateFiles()
    {
        TestEnv env;
        // The same key gets a different value in each shared store, so a common map or file would
        // make one of the reads below wrong.
        Preferences::instance().setString(QStringLiteral("k"), QStringLiteral("prefs"));
        Preferences::keyValueStore().setString(QStringLiteral("k"), QStringLiteral("kv"));
        QCOMPARE(Preferences::instance().getString(QStringLiteral("k")), QStringLiteral("prefs"));
        QCOMPARE(Preferences::keyValueStore().getString(QStringLiteral("k")), QStringLiteral("kv"));
        QVERIFY(Preferences::instance().filePath().startsWith(env.supportDir()));
        QVERIFY(Preferences::instance().filePath() != Preferences::keyValueStore().filePath());
    }

    // A background write leaves the caller before the file is written, and
    // never lands over a later write of the file, made at once or also in
    // the background and run first.
    void backgroundWritesLandInTheOrderAsked_data()
    {
        QTest::addColumn<QString>("steps"); // b: background set, s: set at once, r: run held jobs
        QTest::addColumn<QString>("order"); // of the held jobs when run
        QTest::addColumn<QString>("onDiskBeforeRun"); // "a" and "b" as the file held them
        QTest::newRow("alone") << "b" << "in order" << "-";
        // Step 1 is held back and step 2 writes "2" at once. When the held job finally runs with
        // the older "1", the file must stay at "2".
        QTest::newRow("a later set at once") << "bs" << "in order" << "2";
        QTest::newRow("a set at once before") << "sb" << "in order" << "1";
        // The job for "2" runs before the job for "1"; the late one must leave the newer value in
        // the file and still report true to its caller.
        QTest::newRow("two, the later run first") << "bb" << "last first" << "-";
    }
    void backgroundWritesLandInTheOrderAsked()
    {
        QFETCH(QString, steps);
        QFETCH(QString, order);
        QFETCH(QString, onDiskBeforeRun);
        TestEnv env;
        const QString path = env.root() + QStringLiteral("/prefs.json");
        // The two lists are declared before prefs so that they are destroyed after it: the runner
        // and the callbacks hold references to them.
        QList<std::function<void()>> held;
        QList<bool> results;
        Preferences prefs(path);
        prefs.setWriteRunner([&](std::function<void()> job) { held << std::move(job); });
        QSignalSpy changed(&prefs, &Preferences::changed);
        for (int step = 0; step < steps.size(); ++step) {
            const QString value = QString::number(step + 1);
            if (steps[step] == QLatin1Char('b'))
                prefs.setValueInBackground(
                    QStringLiteral("k"), value, [&](bool ok) { results << ok; });
            else
                QVERIFY(prefs.setString(QStringLiteral("k"), value));
        }
        // Memory and the change signal follow at once; the file only what
        // was written at once.
        QCOMPARE(prefs.getString(QStringLiteral("k")), QString::number(steps.size()));
        QCOMPARE(changed.count(), steps.size());
        // Reads through a new store, since prefs would answer from memory. "-" stands for a file
        // without the key or one that does not load.
        const auto onDisk = [&] {
            Preferences reopened(path);
            return reopened.load() && reopened.contains(QStringLiteral("k"))
                ? reopened.getString(QStringLiteral("k"))
                : QStringLiteral("-");
        };
        QCOMPARE(onDisk(), onDiskBeforeRun);
        if (order == QLatin1String("last first"))
            std::reverse(held.begin(), held.end());
        // exchange() empties held first, so a job that queued another would not change the list
        // being walked.
        for (const auto& job : std::exchange(held, {}))
            job();
        prefs.waitForWrites();
        QCOMPARE(onDisk(), QString::number(steps.size()));
        QCOMPARE(results, QList<bool>(steps.count(QLatin1Char('b')), true));
    }

    // A background write the disk refuses tells its caller so, with the
    // store's error, as a set made at once would.
    void aRefusedBackgroundWriteIsReported()
    {
        TestEnv env;
        // A plain file stands where the store's folder would have to be, so nothing can be created
        // below it.
        QFile blocker(env.root() + QStringLiteral("/not-a-folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Preferences prefs(blocker.fileName() + QStringLiteral("/prefs.json"));
        std::optional<bool> result;
        prefs.setValueInBackground(QStringLiteral("k"), 1, [&](bool ok) { result = ok; });
        prefs.waitForWrites();
        QCoreApplication::processEvents(); // the result is posted back to this thread
        QVERIFY(result.has_value());
        QCOMPARE(*result, false);
        QVERIFY(!prefs.lastError().isEmpty());
        // Memory keeps the new value although the disk refused it, as with a set made at once.
        QCOMPARE(prefs.getInt(QStringLiteral("k")), 1);
    }

    // A process killed in the middle of writing never leaves a torn file:
    // the file always parses and holds at least the last write it reported.
    void writeInterruptedByKillLeavesValidFile()
    {
        TestEnv env;
        const QString path = env.root() + QStringLiteral("/prefs.json");
        // The kill comes once the reported counter has reached 20, 27 and 34, so the rounds stop
        // the child after different numbers of writes.
        for (int round = 0; round < 3; ++round) {
            QProcess child;
            child.start(QStringLiteral(PLATFORM_CHILD), { QStringLiteral("prefs-writer"), path });
            QVERIFY(child.waitForStarted());
            qint64 lastReported = 0;
            while (lastReported < 20 + round * 7) {
                QVERIFY(child.waitForReadyRead(10000));
                const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
                lastReported = lines.last().trimmed().toLongLong();
            }
            child.kill();
            // The child must be gone before the file is read, or it could still be writing.
            child.waitForFinished();
            Preferences prefs(path);
            QString error;
            QVERIFY2(prefs.load(&error), qPrintable(error));
            // Greater is fine: the child may have finished further writes whose reports were not
            // read before the kill.
            QVERIFY(prefs.getInt(QStringLiteral("counter")) >= lastReported);
        }
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
