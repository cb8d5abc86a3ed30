#include "AppLogger.h"
#include "Clock.h"
#include "FreshAppLogger.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <optional>

// The file log: naming, roll-over at 1 MiB, the 15-file cap and the entry format.
class TestAppLogger : public QObject {
    Q_OBJECT
    const QDateTime start { QDate(2026, 12, 16), QTime(9, 30, 15, 42) };
    ManualClock clock { start };
    std::optional<FreshAppLogger> logger;

    static void fill(const QString& path, qint64 size)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(size));
    }

private slots:
    void init()
    {
        clock.setNow(start);
        logger.emplace(clock);
    }
    void cleanup() { logger.reset(); }

    void consoleOnlyBeforeInitialize()
    {
        TestEnv env;
        AppLogger::log(QStringLiteral("early"));
        QVERIFY(AppLogger::logFilePath().isEmpty());
        QVERIFY(!QDir(env.supportDir() + QStringLiteral("/logs")).exists());
    }

    void initializeWritesDailyFileWithFormat()
    {
        TestEnv env;
        AppLogger::initialize(QStringLiteral("1.0.0+7"));
        const QString folder = QDir(env.supportDir()).filePath(QStringLiteral("logs"));
        const QString path = QDir(folder).filePath(QStringLiteral("error_2026-12-16.log"));
        QCOMPARE(AppLogger::logFilePath(), path);
        AppLogger::log(QStringLiteral("Another Brelvo POS instance is already running - exiting"),
            QStringLiteral("WARN"));
        const QStringList lines = FreshAppLogger::text(path).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3); // two entries and the final line feed
        QCOMPARE(lines.at(0),
            QStringLiteral("[2026-12-16T09:30:15.042] [INFO] AppLogger initialised | logs=")
                + folder + QStringLiteral(" | version=1.0.0+7"));
        QCOMPARE(lines.at(1),
            QStringLiteral("[2026-12-16T09:30:15.042] [WARN] Another Brelvo POS instance is "
                           "already running - exiting"));
        QVERIFY(lines.at(2).isEmpty());
    }

    void rollsOverAtOneMebibyte_data()
    {
        QTest::addColumn<qint64>("firstSize");
        QTest::addColumn<QString>("expected");
        QTest::newRow("just below") << qint64(1048575) << QStringLiteral("error_2026-12-16.log");
        QTest::newRow("at the limit")
            << qint64(1048576) << QStringLiteral("error_2026-12-16_2.log");
    }
    void rollsOverAtOneMebibyte()
    {
        QFETCH(qint64, firstSize);
        QFETCH(QString, expected);
        TestEnv env;
        AppLogger::initialize(QStringLiteral("v"));
        const QDir logs(AppLogger::logFolder());
        fill(logs.filePath(QStringLiteral("error_2026-12-16.log")), firstSize);
        QCOMPARE(QFileInfo(AppLogger::logFilePath()).fileName(), expected);
        AppLogger::log(QStringLiteral("next entry"));
        QVERIFY(
            FreshAppLogger::text(logs.filePath(expected)).contains(QStringLiteral("next entry")));

        // a full continuation file moves on to the third
        if (expected.endsWith(QStringLiteral("_2.log"))) {
            fill(logs.filePath(expected), AppLogger::maxFileBytes);
            QCOMPARE(QFileInfo(AppLogger::logFilePath()).fileName(),
                QStringLiteral("error_2026-12-16_3.log"));
        }
    }

    void keepsAtMostFifteenLogFiles()
    {
        TestEnv env;
        AppLogger::initialize(QStringLiteral("v"));
        const QDir logs(AppLogger::logFolder());
        const QDateTime base(QDate(2026, 11, 1), QTime(8, 0));
        for (int i = 0; i < 16; ++i) {
            QFile f(logs.filePath(
                QStringLiteral("error_2026-11-%1.log").arg(i + 1, 2, 10, QLatin1Char('0'))));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x\n");
            f.flush();
            QVERIFY(f.setFileTime(base.addDays(i), QFileDevice::FileModificationTime));
        }
        QFile other(logs.filePath(QStringLiteral("notes.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        QVERIFY(other.setFileTime(base.addYears(-1), QFileDevice::FileModificationTime));

        // The cap is applied when a new file starts (here: the next day).
        AppLogger::log(QStringLiteral("same file"));
        QCOMPARE(logs.entryList({ QStringLiteral("*.log") }, QDir::Files).size(), 17);
        clock.setNow(clock.now().addDays(1));
        AppLogger::log(QStringLiteral("one more"));
        const QStringList remaining = logs.entryList({ QStringLiteral("*.log") }, QDir::Files);
        QCOMPARE(remaining.size(), AppLogger::maxFiles);
        QVERIFY(!remaining.contains(QStringLiteral("error_2026-11-01.log")));
        QVERIFY(!remaining.contains(QStringLiteral("error_2026-11-02.log")));
        QVERIFY(!remaining.contains(QStringLiteral("error_2026-11-03.log")));
        QVERIFY(remaining.contains(QStringLiteral("error_2026-12-16.log")));
        QVERIFY(remaining.contains(QStringLiteral("error_2026-12-17.log")));
        QVERIFY(logs.exists(QStringLiteral("notes.txt")));
    }

    void errorEntries_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<int>("stackLines");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<int>("expectedLines");
        QTest::newRow("long stack is cut to 20")
            << QStringLiteral("_appMain startup") << 50
            << QStringLiteral("[ERROR] [_appMain startup] boom") << 21;
        QTest::newRow("empty context, no brackets")
            << QString() << 3 << QStringLiteral("[ERROR] boom") << 4;
        QTest::newRow("no stack") << QStringLiteral("zone") << 0
                                  << QStringLiteral("[ERROR] [zone] boom") << 1;
    }
    void errorEntries()
    {
        QFETCH(QString, context);
        QFETCH(int, stackLines);
        QFETCH(QString, firstLine);
        QFETCH(int, expectedLines);
        TestEnv env;
        AppLogger::initialize(QStringLiteral("v"));
        QStringList stack;
        for (int i = 0; i < stackLines; ++i)
            stack << QStringLiteral("#%1 frame").arg(i);
        AppLogger::logError(QStringLiteral("boom"),
            stack.join(QLatin1Char('\n')) + QStringLiteral("\n\n"), context);

        QString text = FreshAppLogger::text();
        text = text.mid(text.indexOf(QLatin1Char('\n')) + 1); // skip the initialise entry
        QVERIFY(text.endsWith(QLatin1Char('\n')));
        const QStringList lines = text.chopped(1).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), expectedLines);
        QCOMPARE(lines.first().mid(QStringLiteral("[2026-12-16T09:30:15.042] ").size()), firstLine);
        for (int i = 1; i < lines.size(); ++i)
            QCOMPARE(lines.at(i), QStringLiteral("  #%1 frame").arg(i - 1));
    }

    void newDayStartsNewFile()
    {
        TestEnv env;
        AppLogger::initialize(QStringLiteral("v"));
        clock.setNow(QDateTime(QDate(2026, 12, 17), QTime(0, 0, 1)));
        AppLogger::log(QStringLiteral("after midnight"));
        QCOMPARE(
            QFileInfo(AppLogger::logFilePath()).fileName(), QStringLiteral("error_2026-12-17.log"));
        QVERIFY(FreshAppLogger::text().startsWith(
            QStringLiteral("[2026-12-17T00:00:01.000] [INFO] after")));
        clock.setNow(QDateTime(QDate(2026, 12, 16), QTime(9, 30, 15, 42)));
    }

    // Lower services (the box database) report failures with qCritical only.
    void criticalMessagesReachTheFile()
    {
        TestEnv env;
        AppLogger::initialize(QStringLiteral("1.0.0+7"));
        AppLogger::captureCriticalMessages();
        qCritical().noquote() << "DatabaseService: Box \"offline_orders\" failed to open";
        qInfo("routine line");
        qInstallMessageHandler(nullptr);
        const QString text = FreshAppLogger::text();
        QVERIFY(text.contains(
            QStringLiteral("[ERROR] DatabaseService: Box \"offline_orders\" failed to open")));
        QVERIFY(!text.contains(QStringLiteral("routine line")));
    }

    void unwritableFolderStaysConsoleOnly()
    {
        TestEnv env;
        QFile blocker(QDir(env.supportDir()).filePath(QStringLiteral("logs")));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        AppLogger::initialize(QStringLiteral("v"));
        QVERIFY(AppLogger::logFilePath().isEmpty());
        AppLogger::log(QStringLiteral("still fine"));
    }
};

QTEST_GUILESS_MAIN(TestAppLogger)
#include "tst_app_logger.moc"
