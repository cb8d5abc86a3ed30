/*
 * Runs the pieces of start-up one at a time, with time and files under the tests' control. The
 * ManualClock is set to noon before each test and a new logger is built on it; advancing the clock
 * makes waits and schedules fall due without real delay. Tests that use files create a TestEnv
 * before they ask for a path. Results are read from return values, the files left on disk, the log
 * text and the number of timers still pending.
 */
#include "ApiBaseUrlCheck.h"
#include "AppLogger.h"
#include "BootMilestones.h"
#include "Clock.h"
#include "CompletionWaiter.h"
#include "FreshAppLogger.h"
#include "LogUploadGate.h"
#include "PreferencesRecovery.h"
#include "SingleInstanceLock.h"
#include "TestEnv.h"
#include "Wakelock.h"
#include "WindowSetupStep.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QtTest>

#include <optional>

// The pieces of the start-up sequence that run in process: the lock,
// preferences recovery, milestones, the upload gate and the window wait.
class TestStartupSteps : public QObject {
    Q_OBJECT
    ManualClock clock;
    // Optional so that init() can build a new logger once the clock is set, and cleanup() can end
    // it before the next test.
    std::optional<FreshAppLogger> logger;

    // A failed QVERIFY here returns from this helper only: the test is marked as failed, but the
    // caller carries on.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Setting a file's time needs it open, and Append opens it without cutting its content, so
    // only the time changes.
    static bool setModified(const QString& path, const QDateTime& time)
    {
        QFile f(path);
        return f.open(QIODevice::Append) && f.setFileTime(time, QFileDevice::FileModificationTime);
    }

private slots:
    void init()
    {
        // Mid-day: a log file is per day, so a test crossing midnight would
        // switch files half-way.
        clock.setNow(QDateTime(QDate(2024, 5, 14), QTime(12, 0)));
        logger.emplace(clock);
    }
    void cleanup() { logger.reset(); }

    void lockTakenOnceThenHeld()
    {
        TestEnv env;
        const QString path = SingleInstanceLock::defaultPath();
        QVERIFY(path.endsWith(QStringLiteral("/brelvopos.instance.lock")));
        auto first = SingleInstanceLock::acquire(path);
        QCOMPARE(first.outcome, SingleInstanceLock::Outcome::Acquired);
        QVERIFY(first.held && QFile::exists(path));
        // a second open file description conflicts like a second process would
        const auto second = SingleInstanceLock::acquire(path);
        QCOMPARE(second.outcome, SingleInstanceLock::Outcome::HeldByOther);
        QVERIFY(!second.error.isEmpty());
        QVERIFY(!second.held);
        // Let go by its holder: the file goes, and the next terminal takes it.
        first.held.reset();
        QVERIFY(!QFile::exists(path));
        // The result is a temporary, so this lock is let go again at the end of the comparison.
        QCOMPARE(SingleInstanceLock::acquire(path).outcome, SingleInstanceLock::Outcome::Acquired);
    }

    void lockFailureIsNotReportedAsAnotherInstance()
    {
        TestEnv env;
        // The folders don't exist, so the lock file can't be created. That must come out as
        // Failed, since HeldByOther would blame a terminal that isn't there.
        const QString path = env.root() + QStringLiteral("/missing/dir/x.lock");
        const auto result = SingleInstanceLock::acquire(path);
        QCOMPARE(result.outcome, SingleInstanceLock::Outcome::Failed);
        QCOMPARE(
            result.error, QStringLiteral("cannot lock %1: No such file or directory").arg(path));
    }

    // What a terminal that died leaves behind is no other terminal: a lock
    // file naming a process that has ended, or one cut short by a power loss.
    void leftoverLockIsTakenOver_data()
    {
        QTest::addColumn<bool>("named");
        QTest::newRow("names a process that ended") << true;
        QTest::newRow("empty after a power loss") << false;
    }
    void leftoverLockIsTakenOver()
    {
        QFETCH(bool, named);
        TestEnv env;
        const QString path = SingleInstanceLock::defaultPath();
        // QLockFile doesn't create folders, and this test writes to the path before acquire() is
        // called.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QByteArray content; // as QLockFile writes it, for a process that has ended
        // Takes a real lock to get the file as QLockFile writes it, then swaps in the id of a
        // process that has ended and keeps the other lines. The other row leaves the content
        // empty.
        if (named) {
            QLockFile own(path);
            QVERIFY(own.tryLock(0));
            QFile written(path);
            QVERIFY(written.open(QIODevice::ReadOnly));
            content = written.readAll();
            written.close();
            // Unlocking deletes the file, so the content had to be read before.
            own.unlock();
            QProcess ended; // cat runs until its input closes
            ended.start(QStringLiteral("cat"));
            QVERIFY(ended.waitForStarted(5000));
            // Read while the process runs, because QProcess reports 0 once it has finished.
            const qint64 pid = ended.processId();
            ended.closeWriteChannel();
            QVERIFY(ended.waitForFinished(5000));
            // The first line holds the process id. With "4321\n..." end is 4, and those four
            // characters give way to the new id, whatever its length; the line break stays.
            const qsizetype end = content.indexOf('\n');
            QVERIFY(pid > 0 && end > 0);
            content.replace(0, end, QByteArray::number(pid));
        }
        QFile leftover(path);
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write(content);
        leftover.close();
        const auto result = SingleInstanceLock::acquire(path);
        QCOMPARE(result.outcome, SingleInstanceLock::Outcome::Acquired);
        QCOMPARE(result.error, QString());
    }

    void lockCallErrors_data()
    {
        QTest::addColumn<QLockFile::LockError>("error");
        QTest::addColumn<SingleInstanceLock::Outcome>("outcome");
        QTest::addColumn<QString>("reason");
        // Only this error means that another terminal runs; the two below are failures of the lock
        // itself and are reported as Failed.
        QTest::newRow("held by another process")
            << QLockFile::LockFailedError << SingleInstanceLock::Outcome::HeldByOther
            << QStringLiteral("held by another process");
        QTest::newRow("permission denied")
            << QLockFile::PermissionError << SingleInstanceLock::Outcome::Failed
            << QStringLiteral("permission denied");
        QTest::newRow("unknown error")
            << QLockFile::UnknownError << SingleInstanceLock::Outcome::Failed
            << QStringLiteral("unknown error");
    }
    void lockCallErrors()
    {
        QFETCH(QLockFile::LockError, error);
        QFETCH(SingleInstanceLock::Outcome, outcome);
        QFETCH(QString, reason);
        TestEnv env;
        const QString path = SingleInstanceLock::defaultPath();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QString lockedPath;
        // The replacement sees the lock file but never locks it, and returns the row's error
        // instead. It refers to local variables, so it must not outlive this function.
        SingleInstanceLock::setLockCall([&](QLockFile& file) {
            lockedPath = file.fileName();
            return error;
        });
        const auto result = SingleInstanceLock::acquire(path);
        // Put back before the first check, since a failing check returns at once and would leave
        // the replacement in place for later tests.
        SingleInstanceLock::setLockCall({});
        QCOMPARE(lockedPath, path);
        QCOMPARE(result.outcome, outcome);
        QCOMPARE(result.error, QStringLiteral("cannot lock %1: %2").arg(path, reason));
        // the real lock is back, and the failed attempt left nothing held
        QCOMPARE(SingleInstanceLock::acquire(path).outcome, SingleInstanceLock::Outcome::Acquired);
    }

    void apiBaseUrlMustNotCarrySecretsInClear_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://api.brelvopos.com/api" << true;
        QTest::newRow("https to an address") << "https://10.0.0.5:8443/api" << true;
        QTest::newRow("http loopback with port") << "http://127.0.0.1:8080/api" << true;
        QTest::newRow("http localhost") << "http://localhost/api" << true;
        // Scheme and host are compared without regard to case, both for accepting here and for
        // refusing three rows down.
        QTest::newRow("http localhost upper case") << "HTTP://LOCALHOST:9000/api" << true;
        QTest::newRow("http IPv6 loopback") << "http://[::1]:8080/api" << true;
        QTest::newRow("http remote host") << "http://example.com/api" << false;
        QTest::newRow("http upper case scheme") << "HTTP://example.com/api" << false;
        // The spaces must not hide the http scheme from the check.
        QTest::newRow("http with spaces around") << "  http://example.com/api " << false;
        QTest::newRow("http LAN address") << "http://192.168.1.20:8080/api" << false;
        // Also a loopback address, but not one of the accepted spellings, so it is refused like a
        // remote host.
        QTest::newRow("http other loopback address") << "http://127.0.0.2/api" << false;
        // Rules out a check that only compares how the host begins.
        QTest::newRow("http host starting like localhost")
            << "http://localhost.evil.com/api" << false;
        // What stands before the @ is a user name; the host that would be contacted is
        // example.com.
        QTest::newRow("http localhost as user name") << "http://localhost@example.com/api" << false;
        QTest::newRow("http IPv4-mapped loopback") << "http://[::ffff:127.0.0.1]/api" << false;
        QTest::newRow("http without host") << "http:///api" << false;
    }
    void apiBaseUrlMustNotCarrySecretsInClear()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        const QString refusal = ApiBaseUrlCheck::refusal(url);
        // An empty refusal means the address is accepted. Otherwise the text has to begin with the
        // name of the setting, so the reader knows what to change.
        QCOMPARE(refusal.isEmpty(), accepted);
        if (!accepted)
            QVERIFY2(refusal.startsWith(QStringLiteral("API_BASE_URL ")), qPrintable(refusal));
    }

    void preferencesRecovery_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("quarantined");
        // The closing brace is missing, as when a write was cut short.
        QTest::newRow("invalid JSON") << QByteArray("{\"theme_mode\": 2,") << true;
        // An empty file doesn't parse as JSON either, but it holds nothing to rescue, so it stays
        // in place and the call returns false.
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("valid JSON") << QByteArray("{\"theme_mode\": 2}") << false;
    }
    void preferencesRecovery()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, quarantined);
        TestEnv env;
        // The logger has to be running before the recovery, whose error line is read back below.
        AppLogger::initialize(QStringLiteral("v"));
        const QString path = QDir(env.supportDir()).filePath(QStringLiteral("preferences.json"));
        writeFile(path, content);
        QCOMPARE(PreferencesRecovery::recoverCorruptedPreferencesFile(path), quarantined);
        // The broken file is moved out of the way: the original name is free again and the bytes
        // live on, unchanged, under ".corrupted".
        QCOMPARE(QFile::exists(path), !quarantined);
        QCOMPARE(QFile::exists(path + QStringLiteral(".corrupted")), quarantined);
        const QString log = FreshAppLogger::text();
        if (quarantined) {
            QFile copy(path + QStringLiteral(".corrupted"));
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), content);
            QVERIFY2(log.contains(QStringLiteral(
                         "[ERROR] Quarantined corrupted preferences.json (parse error: "))
                    && log.contains(
                        QStringLiteral(") -> ") + path + QStringLiteral(".corrupted\n")),
                qPrintable(log));
        } else {
            QVERIFY(!log.contains(QStringLiteral("Quarantined")));
        }
        // A file that doesn't exist is nothing to recover, so the answer is false as for a healthy
        // one.
        QVERIFY(!PreferencesRecovery::recoverCorruptedPreferencesFile(
            env.root() + QStringLiteral("/none.json")));
    }

    // A folder in the way of the copy: the broken file is all there is, so it stays.
    void preferencesKeptWhenQuarantineCopyFails()
    {
        TestEnv env;
        AppLogger::initialize(QStringLiteral("v"));
        const QString path = QDir(env.supportDir()).filePath(QStringLiteral("preferences.json"));
        const QString quarantine = path + QStringLiteral(".corrupted");
        writeFile(path, "{\"theme_mode\": 2,");
        // The folder inside keeps the one in the way from being empty, so it can't simply be
        // removed or replaced by a file.
        QVERIFY(QDir().mkpath(quarantine + QStringLiteral("/occupied")));
        // False although the file is broken: true is kept for a file that really was set aside.
        QVERIFY(!PreferencesRecovery::recoverCorruptedPreferencesFile(path));
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("{\"theme_mode\": 2,"));
        const QString log = FreshAppLogger::text();
        QVERIFY2(
            log.contains(QStringLiteral("[ERROR] Could not copy corrupted preferences.json to ")
                + quarantine + QStringLiteral(" - keeping it (copy failed: ")),
            qPrintable(log));
        QVERIFY(!log.contains(QStringLiteral("Quarantined")));
    }

    void milestonesCarryTotalAndDelta()
    {
        TestEnv env;
        AppLogger::initialize(QStringLiteral("v"));
        // Time passes before start(), so the totals below are right only if they count from
        // start() and not from the clock's beginning.
        clock.advance(1000);
        BootMilestones boot;
        boot.start();
        clock.advance(120);
        QCOMPARE(boot.mark(QStringLiteral("boot screen shown")),
            QStringLiteral("[BOOT +120ms] boot screen shown (120ms)"));
        // 120 + 80 gives the total of 200 ms since start(); the 80 in brackets is the time since
        // the previous mark.
        clock.advance(80);
        QCOMPARE(boot.mark(QStringLiteral("window ready")),
            QStringLiteral("[BOOT +200ms] window ready (80ms)"));
        QVERIFY(FreshAppLogger::text().contains(
            QStringLiteral("[INFO] [BOOT +200ms] window ready (80ms)\n")));
    }

    // The fingerprint of the real log file, with its time stamp pinned so
    // the result does not hang on when the file system records a write.
    void uploadGateStartsOnlyForChangedLog()
    {
        TestEnv env;
        int started = 0;
        std::optional<bool> online; // no connectivity service registered
        // The gate asks through these functions on each run, so changing online later in the test
        // takes effect at once. While it is empty, the state is unknown and doesn't hold the
        // upload back.
        LogUploadGate gate([&] { return online; }, [&] { ++started; });
        QVERIFY(!gate.run()); // no log file yet
        AppLogger::initialize(QStringLiteral("v"));
        const QString path = AppLogger::logFilePath();
        const QDateTime stamp(QDate(2024, 5, 14), QTime(12, 0));
        QVERIFY(setModified(path, stamp));
        // Path, size in bytes and time of change in milliseconds, joined by "|". The text is
        // turned into UTF-8 before it is measured, since the file's size counts bytes and not
        // characters.
        QCOMPARE(LogUploadGate::fingerprint(path),
            QStringLiteral("%1|%2|%3")
                .arg(path)
                .arg(FreshAppLogger::text().toUtf8().size())
                .arg(stamp.toMSecsSinceEpoch()));
        QVERIFY(gate.run());
        QVERIFY(!gate.run()); // unchanged
        QCOMPARE(started, 1);

        AppLogger::log(QStringLiteral("new line"));
        // Writing the line moved the file's time, so it is set back to leave the size as the one
        // difference.
        QVERIFY(setModified(path, stamp)); // only the size tells
        online = false;
        // Had the offline run stored the new fingerprint, the next run would see no change and the
        // new line would wait for a later one.
        QVERIFY(!gate.run()); // offline: nothing, and the fingerprint is kept
        online = true;
        QVERIFY(gate.run());
        QCOMPARE(started, 2);
        QCOMPARE(gate.lastFingerprint(), LogUploadGate::fingerprint(path));

        QVERIFY(setModified(path, stamp.addSecs(1))); // same size: only the time tells
        QVERIFY(gate.run());
        QCOMPARE(started, 3);
    }

    void windowWaitGivesUpAfterTenSeconds()
    {
        CompletionWaiter waiter(10000);
        // Both flags start at the opposite of what is expected, so the checks pass only if the
        // continuation really ran.
        bool finished = false;
        bool completed = true;
        auto task = waiter.wait().then([&](bool c) {
            finished = true;
            completed = c;
        });
        // One millisecond short of the limit nothing may have ended; the next one reaches exactly
        // 10,000.
        clock.advance(9999);
        QVERIFY(!finished);
        clock.advance(1);
        QVERIFY(finished);
        QVERIFY(!completed);
        // The wait has already ended as not completed, and a late call must not turn that round.
        waiter.complete(); // the set-up finishing later changes nothing
        QVERIFY(waiter.timedOut());
    }

    // Deleted with its owner (a feed's connect, a login's wait), the waiter
    // ends its wait as not completed: the coroutine runs to its end.
    void waitEndsWhenTheWaiterGoes()
    {
        auto* owner = new QObject;
        auto* waiter = new CompletionWaiter(10000, owner);
        bool finished = false;
        bool completed = true;
        auto task = waiter->wait().then([&](bool c) {
            finished = true;
            completed = c;
        });
        // Deletes the waiter too, as its child, while the coroutine is still suspended in wait().
        delete owner;
        QVERIFY(finished);
        QVERIFY(!completed);
        // A timer left behind would later fire for a waiter that no longer exists.
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void windowWaitEndsWhenWorkCompletes()
    {
        CompletionWaiter waiter(10000);
        // Completed before anyone waits, and twice: the wait must end at once with true. Nobody
        // advances the clock here, so a wait that relied on its timer would not return.
        waiter.complete();
        waiter.complete();
        QVERIFY(QCoro::waitFor(waiter.wait()));
        QCOMPARE(clock.pendingTimers(), 0);
    }

    // The log's content is whatever the test says it is: the schedule alone
    // decides when the gate runs.
    void uploadScheduleAtNinetySecondsThenEveryTenMinutes()
    {
        int started = 0;
        QString log = QStringLiteral("first entries");
        // The first argument, the online check, is left empty, which doesn't stop the gate. The
        // third takes the place of the file's fingerprint, so changing the string counts as a
        // changed log.
        LogUploadGate gate(
            {}, [&] { ++started; }, [&] { return log; });
        {
            QObject owner;
            gate.schedule(&owner);
            clock.advance(89999);
            QCOMPARE(started, 0);
            clock.advance(1);
            QCOMPARE(started, 1);
            log = QStringLiteral("something for support");
            // From 90,000 ms this leads to 599,999, one short of the ten-minute mark. That mark
            // counts from schedule(), not from the first run at 90 seconds.
            clock.advance(600000 - 90000 - 1);
            QCOMPARE(started, 1);
            clock.advance(1); // 600 s after start
            QCOMPARE(started, 2);
            clock.advance(600000); // nothing new in the log
            QCOMPARE(started, 2);
            log = QStringLiteral("more");
            // The run at 1,200 s found an unchanged log and started nothing, yet the schedule went
            // on, so this one at 1,800 s picks up the new text.
            clock.advance(600000);
            QCOMPARE(started, 3);
        }
        clock.advance(600000); // the schedule ends with its owner
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void windowStepWaitsAtMostTenSeconds_data()
    {
        QTest::addColumn<bool>("answersInTime");
        QTest::addColumn<bool>("answersLate");
        QTest::newRow("answers within the limit") << true << false;
        QTest::newRow("never answers") << false << false;
        QTest::newRow("answers after the limit") << false << true;
    }
    void windowStepWaitsAtMostTenSeconds()
    {
        QFETCH(bool, answersInTime);
        QFETCH(bool, answersLate);
        QObject context;
        std::function<void()> done;
        std::optional<bool> result;
        // Set before run(), so that no message is missed. In time, a "timed out" warning fails the
        // test; otherwise the exact warning is expected, and the test fails if it doesn't come.
        if (answersInTime)
            QTest::failOnWarning(QRegularExpression(QStringLiteral("timed out")));
        else
            QTest::ignoreMessage(QtWarningMsg,
                "\u26A0\uFE0F Window manager setup timed out after 10s - continuing anyway");

        auto task
            = WindowSetupStep::run([&](std::function<void()> d) { done = std::move(d); }, &context)
                  .then([&](bool completed) { result = completed; });
        // run() must have called the set-up and handed over its callback by now, without waiting
        // for the event loop.
        QVERIFY(done);
        clock.advance(WindowSetupStep::defaultLimitMs - 1);
        QVERIFY(!result);
        if (answersInTime) {
            done();
            // Lets the event loop deliver the answer if it was posted and not passed on directly.
            QCoreApplication::processEvents();
            QCOMPARE(result, std::optional<bool>(true));
            // Goes far beyond the limit, so a time-out that was not cancelled would show up as the
            // forbidden warning.
            clock.advance(60000);
            return;
        }
        clock.advance(1);
        QCoreApplication::processEvents();
        QCOMPARE(result, std::optional<bool>(false)); // start-up goes on
        // processEvents() may leave deleteLater() requests pending, so they are carried out here.
        // The late answer below then arrives after whatever was marked for deletion is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (answersLate)
            done(); // the set-up keeps running; its late answer changes nothing
        QCoreApplication::processEvents();
        QCOMPARE(result, std::optional<bool>(false));
    }

    void wakelockWithoutSessionBusReportsFalse()
    {
        const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // Without the address the session bus can't be found through the environment, so enable()
        // has to report false and leave the state off.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QVERIFY(!Wakelock::enable());
        QVERIFY(!Wakelock::isEnabled());
        // True, because the wanted state is already reached and no bus is needed for it.
        QVERIFY(Wakelock::disable()); // already off
        // Puts the variable back for the rest of the process; if it was unset or empty, it stays
        // unset.
        if (!saved.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
    }
};

// A core application is enough here, as these tests need an event loop but no display.
QTEST_GUILESS_MAIN(TestStartupSteps)
#include "tst_startup_steps.moc"
