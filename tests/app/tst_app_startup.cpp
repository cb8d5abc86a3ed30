/*
 * Runs the built terminal as a child process and judges it from outside: by its log files, console
 * output, exit code and the requests it sends to a fake back office. A test creates a TestEnv,
 * prepares files or stored settings in it, and only then calls start(), because the child reads
 * them while booting. Variables passed to start() choose the environment file and trigger test
 * behaviour such as a failing step. The fake answers from this process's event loop, so tests that
 * need its answers wait with the QTRY macros.
 */
#include "DemoStock.h"
#include "FakeBackOffice.h"
#include "Preferences.h"
#include "SecureStore.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLockFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

// The built terminal started as a process with its own HOME: single instance,
// boot milestones, the fatal start-up path and the customer-display entry.
class TestAppStartup : public QObject {
    Q_OBJECT
    FakeBackOffice fake;

    // Empty when the program is not built; initTestCase() stops the run in that case.
    static QString program() { return TestEnv::builtProgram(QStringLiteral("brelvopos")); }

    // Joins the environment's log files in name order. The result is empty until the child has
    // written a log, so callers can poll it.
    static QString logText(const TestEnv& env)
    {
        QString text;
        const QDir logs(QDir(env.supportDir()).filePath(QStringLiteral("logs")));
        for (const QString& name :
            logs.entryList({ QStringLiteral("*.log") }, QDir::Files, QDir::Name)) {
            QFile f(logs.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(f.readAll());
        }
        return text;
    }

    // Writes the settings the child boots with and returns the path. Without apiBase the child
    // talks to the fake, which must therefore be listening already.
    QString writeEnvFile(const TestEnv& env, const QString& apiBase = {})
    {
        const QString path = env.root() + QStringLiteral("/test.env");
        QFile f(path);
        // The empty path makes the child start without a usable environment file, so the calling
        // test fails later on its own checks.
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(QStringLiteral(
            "API_BASE_URL=%1\nENVIRONMENT=test\nDEBUG_MODE=true\nDEVICE_TYPE=pos\nBRANCH_ID=3\n"
            "API_KEY=key-from-env-file\nMQTT_PASSWORD=broker-secret\n")
                    .arg(apiBase.isEmpty() ? fake.apiBase() : apiBase)
                    .toUtf8());
        return path;
    }

    // Puts tenant 12, branch 3 and device 77 into the secure store. Call it after creating the
    // TestEnv and before start(), so that the child finds them in its own storage.
    static void storeConfiguration()
    {
        const QJsonObject info { { QStringLiteral("tenantId"), 12 },
            { QStringLiteral("branchId"), 3 },
            { QStringLiteral("device"), QJsonObject { { QStringLiteral("id"), 77 } } } };
        // Inside a helper, QVERIFY marks the test as failed but returns from the helper only; the
        // calling test goes on.
        QVERIFY(SecureStore::instance()
                    .write(QStringLiteral("secure_store_info"),
                        QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact)))
                    .ok);
    }

    // Copies this process's environment at the moment of the call, so whatever is set earlier
    // reaches the child. Entries in extra are inserted last and win over the inherited ones.
    static void start(
        QProcess& process, const QStringList& arguments, const QMap<QString, QString>& extra = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Lets the terminal draw its windows without a display, so the tests also run where there
        // is no desktop.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
        // Error output joins standard output in one stream, so a single read sees log lines and
        // QML warnings alike.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program(), arguments);
    }

    // Asks politely first and kills after five seconds, so that a child that hangs does not
    // outlive its test.
    static void stop(QProcess& process)
    {
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!program().isEmpty(), "brelvopos is not built");
        QVERIFY(fake.listen());
        // Stays registered for the whole run, so a log upload from a child gets a proper answer in
        // any test.
        fake.on(
            "POST", QStringLiteral("/device-logs/upload"), FakeResponse::envelope(QJsonValue()));
    }
    // The fake is shared by all tests, so request counts would otherwise include those of earlier
    // children.
    void init() { fake.clearRequests(); }

    // One long run, because the second terminal needs a first one that has fully started and is
    // still holding the lock.
    void startsOnceWithMilestonesInOrder()
    {
        TestEnv env;
        const QString envFile = writeEnvFile(env);
        QProcess first;
        start(first, {}, { { QStringLiteral("BRELVO_ENV_FILE"), envFile } });
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(logText(env).contains(QStringLiteral("] app started (")), 30000);

        // milestones: order, totals and deltas
        static const QRegularExpression mark(
            QStringLiteral("\\[BOOT \\+(\\d+)ms\\] (.+) \\((\\d+)ms\\)"));
        QStringList labels;
        qint64 previous = 0;
        auto it = mark.globalMatch(logText(env));
        while (it.hasNext()) {
            const auto m = it.next();
            const qint64 total = m.captured(1).toLongLong();
            // The figure in brackets is the time since the previous mark. With marks at +120 ms
            // and +200 ms the second must say 80 ms; the first is compared with 0, so its two
            // figures are equal.
            QCOMPARE(m.captured(3).toLongLong(), total - previous);
            previous = total;
            labels << m.captured(2);
        }
        QCOMPARE(labels,
            (QStringList { QStringLiteral("boot screen shown"), QStringLiteral("window ready"),
                QStringLiteral("settings + store info loaded"),
                QStringLiteral("receipt logo prepared"),
                QStringLiteral("printer provider initialised"),
                QStringLiteral("dependencies set up"), QStringLiteral("app started") }));

        // a second terminal leaves at once, cleanly, and says why in the log
        QProcess second;
        // Shares the environment of the first terminal, so both use the same folder for lock and
        // log.
        start(second, {}, { { QStringLiteral("BRELVO_ENV_FILE"), envFile } });
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        static const QRegularExpression warn(
            QStringLiteral("\\[\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] \\[WARN\\] "
                           "Another Brelvo POS instance is "
                           "already running - exiting\\n"));
        QVERIFY(warn.match(logText(env)).hasMatch());
        // Both terminals write to the same log folder, so a count of one proves that the second
        // never got this far.
        QCOMPARE(logText(env).count(QStringLiteral("] app started (")), 1);

        QCOMPARE(logText(env).count(QStringLiteral("] boot screen shown (")),
            1); // no window for the second

        QVERIFY2(!logText(env).contains(QStringLiteral("[ERROR]")),
            qPrintable(logText(env))); // no QML error either
        QCOMPARE(first.state(), QProcess::Running); // the first terminal is unaffected
        // the pipe may lag behind the log file: read until the last status arrived
        QString console;
        // The expression runs again on every retry. readAll() returns just what is new, so the
        // text is added to console, and the comma operator then yields the check. The outer
        // parentheses keep the macro from taking that comma as an argument separator.
        QTRY_VERIFY_WITH_TIMEOUT(
            (console += QString::fromUtf8(first.readAll()),
                console.contains(QStringLiteral("Boot status: Almost there..."))),
            10000);

        // the boot screen's status moves through the steps in order
        static const QRegularExpression status(
            QStringLiteral("\\[Startup\\] Boot status: ([^\\n]+)"));
        QStringList statuses;
        for (auto s = status.globalMatch(console); s.hasNext();)
            statuses << s.next().captured(1);
        QCOMPARE(statuses,
            (QStringList { QStringLiteral("Starting..."),
                QStringLiteral("Loading your settings..."), QStringLiteral("Preparing receipts..."),
                QStringLiteral("Loading configuration..."),
                QStringLiteral("Connecting to printer..."),
                QStringLiteral("Preparing your workspace..."),
                QStringLiteral("Almost there...") }));
        // The two values come from the environment file, so this proves that starting up does not
        // print its secrets.
        QVERIFY(!console.contains(QStringLiteral("key-from-env-file")));
        QVERIFY(!console.contains(QStringLiteral("broker-secret")));
        stop(first);
    }

    // A stop request (scripts/run's SIGTERM, a Ctrl-C) ends the terminal as
    // closing its window does: the event loop ends, the screens go before
    // the controllers they read (the demo outlet selector read a controller
    // already gone), and the process exits 0 without a QML warning.
    void stopRequestEndsTheTerminalInOrder_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    // Reaches the outlet selector first, so the signal arrives while a screen and its controllers
    // are alive.
    void stopRequestEndsTheTerminalInOrder()
    {
        QFETCH(int, signal);
        TestEnv env;
        const QString envFile = writeEnvFile(env);
        {
            // Appended to the usual settings; demo mode is what leads the start to the outlet
            // selector.
            QFile f(envFile);
            QVERIFY(f.open(QIODevice::Append));
            f.write("DEMO_MODE=true\n");
        }
        QProcess process;
        start(process, {}, { { QStringLiteral("BRELVO_ENV_FILE"), envFile } });
        QVERIFY(process.waitForStarted());
        QString console;
        QTRY_VERIFY_WITH_TIMEOUT((console += QString::fromUtf8(process.readAll()),
                                     console.contains(QStringLiteral("navigating to outlet selector"))),
            30000);
        // Sent with kill() because QProcess::terminate() can send SIGTERM but not SIGINT.
        QVERIFY(::kill(pid_t(process.processId()), signal) == 0);
        QVERIFY(process.waitForFinished(30000));
        // Picks up what the child printed while shutting down, which is where warnings from
        // screens being destroyed would appear.
        console += QString::fromUtf8(process.readAll());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        static const QRegularExpression qmlWarning(
            QStringLiteral("qrc:/\\S+:\\d+|TypeError|ReferenceError|Binding loop|QQmlContext"));
        // Searches the whole run, not just the shutdown, for a qrc source position or one of the
        // usual QML error names.
        const auto found = qmlWarning.match(console);
        QVERIFY2(!found.hasMatch(), qPrintable(console));
    }

    // The boot screen shows before the application root exists, so it keeps
    // the light colours even when dark mode is stored; the root then follows it.
    void bootScreenLightThenStoredDarkMode()
    {
        TestEnv env;
        // Written by this process; the child has its own memory and can learn of the mode just
        // from the stored preferences.
        QVERIFY(Preferences::instance().setInt(QStringLiteral("theme_mode"), 2));
        Preferences::resetShared();
        QProcess process;
        // Makes the child save a picture of the boot screen and one of the started application
        // into this folder.
        start(process, {},
            { { QStringLiteral("BRELVO_ENV_FILE"), writeEnvFile(env) },
                { QStringLiteral("BRELVO_TEST_GRAB_DIR"), env.root() } });
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(logText(env).contains(QStringLiteral("] app started (")), 30000);
        // The picture may appear after the log line, so its existence is waited for separately.
        QTRY_VERIFY(QFile::exists(env.root() + QStringLiteral("/app_started.png")));
        const QImage boot(env.root() + QStringLiteral("/boot_screen.png"));
        const QImage app(env.root() + QStringLiteral("/app_started.png"));
        QVERIFY(!boot.isNull() && !app.isNull());
        // A pixel near the corner shows the background: light grey on the boot screen, nearly
        // black once the stored mode applies.
        QCOMPARE(QColor(boot.pixel(10, 10)).name(), QStringLiteral("#f5f5f5"));
        QCOMPARE(QColor(app.pixel(10, 10)).name(), QStringLiteral("#0f0f0f"));
        QVERIFY2(!logText(env).contains(QStringLiteral("[ERROR]")), qPrintable(logText(env)));
        stop(process);
    }

    // A damaged preferences file must not stop the terminal: it is set aside under another name
    // and the boot goes on.
    void corruptedPreferencesAreQuarantinedAtStart()
    {
        TestEnv env;
        const QString path = QDir(env.supportDir()).filePath(Preferences::preferencesFileName());
        {
            QFile broken(path);
            QVERIFY(broken.open(QIODevice::WriteOnly));
            // The object is cut off after a comma, so parsing it must fail.
            broken.write("{\"theme_mode\": 2,");
        }
        QProcess process;
        start(process, {}, { { QStringLiteral("BRELVO_ENV_FILE"), writeEnvFile(env) } });
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(logText(env).contains(QStringLiteral("] app started (")), 30000);
        const QString log = logText(env);
        static const QRegularExpression line(
            QStringLiteral("\\] \\[ERROR\\] Quarantined corrupted preferences\\.json \\(parse "
                           "error: [^)]+\\) -> (.+)\\n"));
        const auto m = line.match(log);
        QVERIFY2(m.hasMatch(), qPrintable(log));
        // The log must name the real destination, which is the original path with ".corrupted"
        // added.
        QCOMPARE(m.captured(1), path + QStringLiteral(".corrupted"));
        QFile copy(path + QStringLiteral(".corrupted"));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // The damaged content is kept byte for byte, so it can still be examined or recovered by
        // hand.
        QCOMPARE(copy.readAll(), QByteArray("{\"theme_mode\": 2,"));
        // recovery ran before anything opened the store, and the terminal started anyway
        QVERIFY(log.indexOf(QStringLiteral("Quarantined corrupted"))
            < log.indexOf(QStringLiteral("] boot screen shown (")));
        QCOMPARE(process.state(), QProcess::Running);
        stop(process);
    }

    // Follows one error through the whole chain: caught by the event loop's guard, written to the
    // log, then uploaded with that log.
    void errorEscapingToTheEventLoopIsLoggedAndUploaded()
    {
        TestEnv env;
        // The upload identifies the terminal by its stored tenant and device, so these are in
        // place before the start.
        storeConfiguration();
        QProcess process;
        start(process, {},
            { { QStringLiteral("BRELVO_ENV_FILE"), writeEnvFile(env) },
                { QStringLiteral("BRELVO_TEST_THROW_IN_EVENT_LOOP"), QStringLiteral("1") } });
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            logText(env).contains(QStringLiteral("Test error escaping to the event loop")), 30000);
        QVERIFY2(logText(env).contains(QStringLiteral("[ERROR] [Uncaught error (event loop guard)] "
                                                      "Test error escaping to the event loop\n")),
            qPrintable(logText(env)));
        // the gate starts an upload of the log that now holds the error
        QTRY_COMPARE_WITH_TIMEOUT(
            fake.requestsTo(QStringLiteral("/device-logs/upload")).size(), 1, 10000);
        QVERIFY(fake.requestsTo(QStringLiteral("/device-logs/upload"))
                    .first()
                    .multipartFields()
                    .value(QStringLiteral("log"))
                    .contains("event loop guard"));
        // The program goes on: the splash, still waiting for its answers when
        // the error escaped, reaches its end afterwards.
        QString output;
        // Either ending is accepted, as the point is that initialisation finishes at all. Channels
        // are merged, so reading standard output covers both streams.
        QTRY_VERIFY_WITH_TIMEOUT((output += QString::fromUtf8(process.readAllStandardOutput()),
                                     output.contains(QStringLiteral("App Initialization Completed Successfully"))
                                         || output.contains(QStringLiteral("Initialization Error: "))),
            30000);
        QCOMPARE(process.state(), QProcess::Running);
        stop(process);
    }

    void failingStepEndsWithExitCodeOne_data()
    {
        QTest::addColumn<QString>("failStep");
        QTest::addColumn<bool>("withEnvFile");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("uploads");
        // This step fails after the environment file was read, so the address and key for the
        // upload are known.
        QTest::newRow("throwing step")
            << "almost" << true << "Test failure at start-up step almost" << 1;
        // The file would have given the back office address, so no upload is expected. The error
        // text is left empty, which reduces the log check to the start-up prefix.
        QTest::newRow("missing environment file") << "" << false << "" << 0;
    }
    // A failed start must end as a normal exit with code 1, not as a crash, and leave its reason
    // in the log.
    void failingStepEndsWithExitCodeOne()
    {
        QFETCH(QString, failStep);
        QFETCH(bool, withEnvFile);
        QFETCH(QString, error);
        QFETCH(int, uploads);
        TestEnv env;
        storeConfiguration();
        QProcess process;
        // The step variable is passed in both rows and is empty when no step should fail.
        start(process, {},
            { { QStringLiteral("BRELVO_ENV_FILE"),
                  withEnvFile ? writeEnvFile(env) : env.root() + QStringLiteral("/missing.env") },
                { QStringLiteral("BRELVO_TEST_FAIL_STEP"), failStep } });
        // the fake answers from this event loop while the process runs
        QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 30000);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString log = logText(env);
        // With an empty error this still requires the prefix, so an exit without a logged cause
        // does not pass.
        QVERIFY2(
            log.contains(QStringLiteral("[ERROR] [_appMain startup] ") + error), qPrintable(log));
        QVERIFY(!log.contains(QStringLiteral("] app started (")));
        const auto sent = fake.requestsTo(QStringLiteral("/device-logs/upload"));
        QCOMPARE(sent.size(), uploads);
        if (uploads) {
            const RecordedRequest& r = sent.first();
            // These values trace back to storeConfiguration() and the environment file: tenant 12
            // appears both as a form field and as a header, device 77 as a field, branch 3 as a
            // header.
            QCOMPARE(r.multipartFields().value(QStringLiteral("tenant_id")), QByteArray("12"));
            QCOMPARE(r.multipartFields().value(QStringLiteral("device_id")), QByteArray("77"));
            QVERIFY(
                r.multipartFields().value(QStringLiteral("log")).contains("[_appMain startup]"));
            QCOMPARE(r.header("x-api-key"), QByteArray("key-from-env-file"));
            QCOMPARE(r.header("X-Tenant"), QByteArray("12"));
            QCOMPARE(r.header("X-Branch-Id"), QByteArray("3"));
        }
    }

    // The first frame's callbacks run once, however many frames were
    // swapped before they did; the low-stock alerts are not among them: a
    // session restored at start-up is a previous one's (on a demo start, the
    // previous outlet's), and the alerts wait for this run's PIN login.
    void theFirstFrameLoadsNoInventoryBeforeALogin()
    {
        TestEnv env;
        storeConfiguration();
        // The fake has a valid page with one item ready, so a missing request cannot be put down
        // to an endpoint that fails.
        fake.on("GET", QStringLiteral("/inventory/items"),
            FakeResponse::json(DemoStock::page(
                QJsonArray { DemoStock::item(1, QStringLiteral("Paneer"), QStringLiteral("5.00"),
                    QJsonArray { QStringLiteral("1.50") }) },
                1)));
        QProcess process;
        // The start-up grabs swap frames of their own right after the first.
        start(process, {},
            { { QStringLiteral("BRELVO_ENV_FILE"), writeEnvFile(env) },
                { QStringLiteral("BRELVO_TEST_GRAB_DIR"), env.root() } });
        QVERIFY(process.waitForStarted());
        QString console;
        // The application root's first-frame line comes after the start-up's
        // own first-frame step, where the load would have started.
        QTRY_VERIFY_WITH_TIMEOUT(
            (console += QString::fromUtf8(process.readAll()),
                console.contains(QStringLiteral("No printer connected after POS app initialization"))),
            30000);
        // Several frames have been swapped by now, so a count of one shows that the first-frame
        // work did not repeat.
        QCOMPARE(
            console.count(QStringLiteral("No printer connected after POS app initialization")), 1);
        QCOMPARE(console.count(QStringLiteral("Fetching inventory items from API...")), 0);
        // Checks at the receiving end as well, so the result does not depend on the wording of the
        // console line alone.
        QVERIFY(fake.requestsTo(QStringLiteral("/inventory/items")).isEmpty());
        stop(process);
    }

    // The API key and the bearer token would cross the network unencrypted.
    void clearTextBackOfficeEndsStartUp()
    {
        TestEnv env;
        storeConfiguration();
        QProcess process;
        // Everything else is set up as for a good start, so the http address is the one reason
        // left for refusing.
        start(process, {},
            { { QStringLiteral("BRELVO_ENV_FILE"),
                writeEnvFile(env, QStringLiteral("http://example.com/api")) } });
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString log = logText(env);
        // The message must name the setting and the host and point to https, so that whoever
        // installs the terminal can correct it.
        static const QRegularExpression line(
            QStringLiteral("\\] \\[ERROR\\] \\[_appMain startup\\] API_BASE_URL [^\\n]*"
                           "\"example\\.com\"[^\\n]*https://"));
        QVERIFY2(line.match(log).hasMatch(), qPrintable(log));
        QVERIFY(!log.contains(QStringLiteral("] app started (")));
    }

    void lockThatCannotBeTakenIsAFault_data()
    {
        QTest::addColumn<bool>("folderInTheWay");
        QTest::addColumn<int>("lockError"); // a QLockFile::LockError; 0: the real try
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("logLine"); // %1: the lock file
        // Shared start of the three fault lines; the rows add the cause and the place of the lock
        // file.
        const QString failed
            = QStringLiteral("[ERROR] [_appMain startup] Single-instance lock failed: ");
        // The text ends after the colon because the rest of the message, the cause of the failed
        // open, is not compared.
        QTest::newRow("lock file is a folder")
            << true << 0 << 1 << failed + QStringLiteral("cannot open %1: ");
        QTest::newRow("lock refused for permission")
            << false << int(QLockFile::PermissionError) << 1
            << failed + QStringLiteral("cannot lock %1: permission denied");
        QTest::newRow("lock fails for an unknown reason")
            << false << int(QLockFile::UnknownError) << 1
            << failed + QStringLiteral("cannot lock %1: unknown error");
        // The one row that ends with 0 and a warning. Its text has no %1, so filling in the path
        // leaves it unchanged.
        QTest::newRow("lock held by another process")
            << false << int(QLockFile::LockFailedError) << 0
            << QStringLiteral("[WARN] Another Brelvo POS instance is already running - exiting\n");
    }
    // Only a lock held by another terminal is a clean exit; any other failure
    // is a fault with its real cause in the log.
    void lockThatCannotBeTakenIsAFault()
    {
        QFETCH(bool, folderInTheWay);
        QFETCH(int, lockError);
        QFETCH(int, exitCode);
        QFETCH(QString, logLine);
        TestEnv env;
        const QString lockFile
            = QDir(env.supportDir()).filePath(QStringLiteral("brelvopos.instance.lock"));
        // A folder with the lock file's name makes a real attempt to open that file fail, without
        // any simulated error.
        if (folderInTheWay)
            QVERIFY(QDir().mkpath(lockFile));
        QMap<QString, QString> extra { { QStringLiteral("BRELVO_ENV_FILE"), writeEnvFile(env) } };
        // Zero means no simulation: the variable is left out and the child tries the real lock.
        if (lockError)
            extra.insert(QStringLiteral("BRELVO_TEST_LOCK_ERROR"), QString::number(lockError));
        QProcess process;
        start(process, {}, extra);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
        const QString log = logText(env);
        // The path is filled in here because it depends on the environment, which does not exist
        // yet when the rows are built.
        QVERIFY2(log.contains(logLine.arg(lockFile)), qPrintable(log));
        // Ties the log to the exit code in both directions: an error exactly when the code is 1,
        // the warning about another instance exactly when it is 0.
        QCOMPARE(log.contains(QStringLiteral("[ERROR]")), exitCode == 1);
        QCOMPARE(log.contains(QStringLiteral("Another Brelvo POS instance is already running")),
            exitCode == 0);
        // The lock is decided before the first boot mark, so none of these runs may write one.
        QVERIFY(!log.contains(QStringLiteral("[BOOT +")));
    }

    // Code 2 stands for a port that is missing or unusable, code 1 for a valid port where the
    // connection fails.
    void customerDisplayTakesNoLock_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("no port") << QStringList { QStringLiteral("--customer-display") } << 2;
        QTest::newRow("bad port") << QStringList { QStringLiteral("--customer-display"),
            QStringLiteral("--port=abc") }
                                  << 2;
        // Ports end at 65535, so 70000 is a number but not a port.
        QTest::newRow("port out of range")
            << QStringList { QStringLiteral("--customer-display"), QStringLiteral("--port=70000") }
            << 2;
        QTest::newRow("nothing listening") << QStringList { QStringLiteral("--customer-display"),
            QStringLiteral("--port=1") } << 1;
    }
    // No environment file is passed: the customer display must reach its own exit code without the
    // terminal's start-up.
    void customerDisplayTakesNoLock()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        TestEnv env;
        QProcess process;
        start(process, arguments);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), exitCode);
        // Neither a lock file nor a boot mark may be left behind, which shows that this entry
        // branches off before the single-instance check and the normal boot.
        QVERIFY(!QFile::exists(
            QDir(env.supportDir()).filePath(QStringLiteral("brelvopos.instance.lock"))));
        QVERIFY(!logText(env).contains(QStringLiteral("[BOOT +")));
    }
};

QTEST_GUILESS_MAIN(TestAppStartup)
#include "tst_app_startup.moc"
