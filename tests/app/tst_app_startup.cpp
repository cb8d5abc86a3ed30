#include "FakeBackOffice.h"
#include "SecureStore.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

// The built terminal started as a process with its own HOME: single instance,
// boot milestones, the fatal start-up path and the customer-display entry.
class TestAppStartup : public QObject
{
    Q_OBJECT
    FakeBackOffice fake;

    static QString program() { return TestEnv::builtProgram(QStringLiteral("brelvopos")); }

    static QString logText(const TestEnv &env)
    {
        QString text;
        const QDir logs(QDir(env.supportDir()).filePath(QStringLiteral("logs")));
        for (const QString &name : logs.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
            QFile f(logs.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(f.readAll());
        }
        return text;
    }

    QString writeEnvFile(const TestEnv &env)
    {
        const QString path = env.root() + QStringLiteral("/test.env");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(QStringLiteral("API_BASE_URL=%1\nENVIRONMENT=test\nDEBUG_MODE=true\nDEVICE_TYPE=pos\nBRANCH_ID=3\n"
                               "API_KEY=key-from-env-file\nMQTT_PASSWORD=broker-secret\n")
                    .arg(fake.apiBase())
                    .toUtf8());
        return path;
    }

    static void storeConfiguration()
    {
        const QJsonObject info{{QStringLiteral("tenantId"), 12},
                               {QStringLiteral("branchId"), 3},
                               {QStringLiteral("device"), QJsonObject{{QStringLiteral("id"), 77}}}};
        QVERIFY(SecureStore::instance()
                    .write(QStringLiteral("secure_store_info"),
                           QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact)))
                    .ok);
    }

    static void start(QProcess &process, const QStringList &arguments, const QMap<QString, QString> &extra = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program(), arguments);
    }

    static void stop(QProcess &process)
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
        fake.on("POST", QStringLiteral("/device-logs/upload"), FakeResponse::envelope(QJsonValue()));
    }
    void init() { fake.clearRequests(); }

    void startsOnceWithMilestonesInOrder()
    {
        TestEnv env;
        const QString envFile = writeEnvFile(env);
        QProcess first;
        start(first, {}, {{QStringLiteral("BRELVO_ENV_FILE"), envFile}});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(logText(env).contains(QStringLiteral("] app started (")), 30000);

        // milestones: order, totals and deltas
        static const QRegularExpression mark(QStringLiteral("\\[BOOT \\+(\\d+)ms\\] (.+) \\((\\d+)ms\\)"));
        QStringList labels;
        qint64 previous = 0;
        auto it = mark.globalMatch(logText(env));
        while (it.hasNext()) {
            const auto m = it.next();
            const qint64 total = m.captured(1).toLongLong();
            QCOMPARE(m.captured(3).toLongLong(), total - previous);
            previous = total;
            labels << m.captured(2);
        }
        QCOMPARE(labels, (QStringList{QStringLiteral("boot screen shown"), QStringLiteral("window ready"),
                                      QStringLiteral("settings + store info loaded"),
                                      QStringLiteral("receipt logo prepared"),
                                      QStringLiteral("printer provider initialised"),
                                      QStringLiteral("dependencies set up"), QStringLiteral("app started")}));

        // a second terminal leaves at once, cleanly, and says why in the log
        QProcess second;
        start(second, {}, {{QStringLiteral("BRELVO_ENV_FILE"), envFile}});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        static const QRegularExpression warn(QStringLiteral(
            "\\[\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] \\[WARN\\] Another Brelvo POS instance is "
            "already running - exiting\\n"));
        QVERIFY(warn.match(logText(env)).hasMatch());
        QCOMPARE(logText(env).count(QStringLiteral("] app started (")), 1);

        QVERIFY2(!logText(env).contains(QStringLiteral("[ERROR]")), qPrintable(logText(env))); // no QML error either
        QCOMPARE(first.state(), QProcess::Running); // the first terminal is unaffected
        const QString console = QString::fromUtf8(first.readAll());
        QVERIFY(!console.contains(QStringLiteral("key-from-env-file")));
        QVERIFY(!console.contains(QStringLiteral("broker-secret")));
        stop(first);
    }

    void failingStepEndsWithExitCodeOne_data()
    {
        QTest::addColumn<QString>("failStep");
        QTest::addColumn<bool>("withEnvFile");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("uploads");
        QTest::newRow("throwing step") << "almost" << true << "Test failure at start-up step almost" << 1;
        QTest::newRow("missing environment file") << "" << false << "" << 0;
    }
    void failingStepEndsWithExitCodeOne()
    {
        QFETCH(QString, failStep);
        QFETCH(bool, withEnvFile);
        QFETCH(QString, error);
        QFETCH(int, uploads);
        TestEnv env;
        storeConfiguration();
        QProcess process;
        start(process, {},
              {{QStringLiteral("BRELVO_ENV_FILE"),
                withEnvFile ? writeEnvFile(env) : env.root() + QStringLiteral("/missing.env")},
               {QStringLiteral("BRELVO_TEST_FAIL_STEP"), failStep}});
        // the fake answers from this event loop while the process runs
        QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 30000);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString log = logText(env);
        QVERIFY2(log.contains(QStringLiteral("[ERROR] [_appMain startup] ") + error), qPrintable(log));
        QVERIFY(!log.contains(QStringLiteral("] app started (")));
        const auto sent = fake.requestsTo(QStringLiteral("/device-logs/upload"));
        QCOMPARE(sent.size(), uploads);
        if (uploads) {
            const RecordedRequest &r = sent.first();
            QCOMPARE(r.multipartFields().value(QStringLiteral("tenant_id")), QByteArray("12"));
            QCOMPARE(r.multipartFields().value(QStringLiteral("device_id")), QByteArray("77"));
            QVERIFY(r.multipartFields().value(QStringLiteral("log")).contains("[_appMain startup]"));
            QCOMPARE(r.header("x-api-key"), QByteArray("key-from-env-file"));
            QCOMPARE(r.header("X-Tenant"), QByteArray("12"));
            QCOMPARE(r.header("X-Branch-Id"), QByteArray("3"));
        }
    }

    void lockThatCannotBeTakenIsAFault()
    {
        TestEnv env;
        // a folder where the lock file belongs: not another terminal, a real fault
        QVERIFY(QDir(env.supportDir()).mkpath(QStringLiteral("brelvopos.instance.lock")));
        QProcess process;
        start(process, {}, {{QStringLiteral("BRELVO_ENV_FILE"), writeEnvFile(env)}});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 1);
        const QString log = logText(env);
        QVERIFY2(log.contains(QStringLiteral("[ERROR] [_appMain startup] Single-instance lock failed: ")), qPrintable(log));
        QVERIFY(!log.contains(QStringLiteral("Another Brelvo POS instance is already running")));
        QVERIFY(!log.contains(QStringLiteral("[BOOT +")));
    }

    void customerDisplayTakesNoLock_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("no port") << QStringList{QStringLiteral("--customer-display")} << 2;
        QTest::newRow("bad port") << QStringList{QStringLiteral("--customer-display"), QStringLiteral("--port=abc")} << 2;
        QTest::newRow("port out of range")
            << QStringList{QStringLiteral("--customer-display"), QStringLiteral("--port=70000")} << 2;
        QTest::newRow("nothing listening")
            << QStringList{QStringLiteral("--customer-display"), QStringLiteral("--port=1")} << 1;
    }
    void customerDisplayTakesNoLock()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        TestEnv env;
        QProcess process;
        start(process, arguments);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), exitCode);
        QVERIFY(!QFile::exists(QDir(env.supportDir()).filePath(QStringLiteral("brelvopos.instance.lock"))));
        QVERIFY(!logText(env).contains(QStringLiteral("[BOOT +")));
    }
};

QTEST_GUILESS_MAIN(TestAppStartup)
#include "tst_app_startup.moc"
