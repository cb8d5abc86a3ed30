#include "AppLogger.h"
#include "Clock.h"
#include "FakeBackOffice.h"
#include "FreshAppLogger.h"
#include "LogUploaderService.h"
#include "SelfSignedTlsServer.h"
#include "TestEnv.h"

#include <QCoro/QCoroTask>
#include <QtTest>

#include <optional>

// The log upload against the fake back office: the form, the headers, the
// once-a-minute limit, the configuration checks and the 10 s limit.
class TestLogUploader : public QObject {
    Q_OBJECT
    // Mid-day: the log file is per day, and a test crossing midnight would
    // find no file to send.
    const QDateTime start { QDate(2026, 12, 16), QTime(12, 0) };
    ManualClock clock { start };
    std::optional<FreshAppLogger> logger;
    FakeBackOffice fake;
    LogUploadTarget target;
    int probes = 0;

    void configure()
    {
        target.baseUrl = fake.apiBase();
        LogUploaderService::setTargetProvider([this] { return target; });
        LogUploaderService::setReachabilityProbe([this] {
            ++probes;
            return true;
        });
    }
    // Runs one upload to its end on the real event loop.
    void runUpload() { QCoro::waitFor(LogUploaderService::upload()); }

private slots:
    void initTestCase() { QVERIFY(fake.listen()); }
    void init()
    {
        clock.setNow(start);
        logger.emplace(clock);
        LogUploaderService::reset();
        fake.clearRequests();
        fake.on(
            "POST", QStringLiteral("/device-logs/upload"), FakeResponse::envelope(QJsonValue()));
        probes = 0;
        target = LogUploadTarget {};
        target.tenantId = 12;
        target.branchId = 3;
        target.deviceId = QStringLiteral("dev-77");
        target.headers = { { "Content-Type", "application/json" }, { "Accept", "application/json" },
            { "x-api-key", "k-123" }, { "X-Tenant", "12" }, { "X-Branch-Id", "3" } };
    }
    void cleanup()
    {
        LogUploaderService::reset();
        logger.reset();
    }

    void sendsFormFieldsFileAndStandardHeaders()
    {
        TestEnv env;
        AppLogger::initialize(QStringLiteral("v"));
        AppLogger::log(QStringLiteral("line for support"));
        configure();
        runUpload();
        const auto sent = fake.requestsTo(QStringLiteral("/device-logs/upload"));
        QCOMPARE(sent.size(), 1);
        const RecordedRequest& r = sent.first();
        QCOMPARE(r.method, QByteArray("POST"));
        const auto fields = r.multipartFields();
        QCOMPARE(fields.value(QStringLiteral("tenant_id")), QByteArray("12"));
        QCOMPARE(fields.value(QStringLiteral("branch_id")), QByteArray("3"));
        QCOMPARE(fields.value(QStringLiteral("device_id")), QByteArray("dev-77"));
        QCOMPARE(fields.value(QStringLiteral("app_type")), QByteArray("pos"));
        QVERIFY(fields.value(QStringLiteral("log")).contains("line for support"));
        QCOMPARE(r.multipartFileNames().value(QStringLiteral("log")),
            QFileInfo(AppLogger::logFilePath()).fileName());
        // text fields in their order, then the file
        qsizetype last = -1;
        for (const char* name : { "tenant_id", "branch_id", "device_id", "app_type", "log" }) {
            const qsizetype at = r.body.indexOf(QByteArray("name=\"") + name + '"');
            QVERIFY2(at > last, name);
            last = at;
        }
        QVERIFY(r.body.contains("Content-Type: application/octet-stream"));
        // standard headers travel along; the JSON content type gives way to multipart
        QCOMPARE(r.header("x-api-key"), QByteArray("k-123"));
        QCOMPARE(r.header("X-Tenant"), QByteArray("12"));
        QCOMPARE(r.header("X-Branch-Id"), QByteArray("3"));
        QVERIFY(r.header("Content-Type").startsWith("multipart/form-data"));
        QVERIFY(!LogUploaderService::isUploading());
    }

    // The logger keeps appending while the form travels: what is sent is the
    // log as it stood when the upload started.
    void sendsTheLogAsItWasWhenTheUploadStarted()
    {
        TestEnv env;
        AppLogger::initialize(QStringLiteral("v"));
        AppLogger::log(QStringLiteral("present at start"));
        configure();
        QFile file(AppLogger::logFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray atStart = file.readAll();
        file.close();

        bool done = false;
        auto task = LogUploaderService::upload().then([&] { done = true; });
        for (int i = 0; i < 20; ++i)
            AppLogger::log(QStringLiteral("written after the upload started %1").arg(i));
        QTRY_VERIFY(done);

        const auto sent = fake.requestsTo(QStringLiteral("/device-logs/upload"));
        QCOMPARE(sent.size(), 1);
        const QByteArray log = sent.first().multipartFields().value(QStringLiteral("log"));
        QVERIFY(!log.contains("written after the upload started"));
        QCOMPARE(log, atStart);
    }

    void atMostOnceAMinute()
    {
        TestEnv env;
        AppLogger::initialize(QStringLiteral("v"));
        configure();
        runUpload();
        QCOMPARE(probes, 1);
        clock.advance(30000);
        runUpload();
        QCOMPARE(probes, 1); // returned before the network test
        QCOMPARE(fake.requests().size(), 1);
        clock.advance(30000);
        runUpload();
        QCOMPARE(fake.requests().size(), 2);
    }

    void nothingSentWithoutConfiguration_data()
    {
        QTest::addColumn<qint64>("tenant");
        QTest::addColumn<qint64>("branch");
        QTest::addColumn<QString>("device");
        QTest::newRow("tenant 0") << qint64(0) << qint64(3) << QStringLiteral("d");
        QTest::newRow("branch 0") << qint64(12) << qint64(0) << QStringLiteral("d");
        QTest::newRow("no device") << qint64(12) << qint64(3) << QString();
    }
    void nothingSentWithoutConfiguration()
    {
        QFETCH(qint64, tenant);
        QFETCH(qint64, branch);
        QFETCH(QString, device);
        TestEnv env;
        AppLogger::initialize(QStringLiteral("v"));
        configure();
        target.tenantId = tenant;
        target.branchId = branch;
        target.deviceId = device;
        runUpload();
        QCOMPARE(fake.requests().size(), 0);
        // a refused attempt does not start the one-minute spacing
        target.tenantId = 12;
        target.branchId = 3;
        target.deviceId = QStringLiteral("d");
        runUpload();
        QCOMPARE(fake.requests().size(), 1);
    }

    void nothingSentWhenUnreachableUnconfiguredOrWithoutLog()
    {
        TestEnv env;
        runUpload(); // no provider
        AppLogger::initialize(QStringLiteral("v"));
        runUpload();
        configure();
        LogUploaderService::setReachabilityProbe([] { return false; });
        runUpload();
        QCOMPARE(fake.requests().size(), 0);
        AppLogger::reset(); // no active log file
        LogUploaderService::setReachabilityProbe([] { return true; });
        runUpload();
        QCOMPARE(fake.requests().size(), 0);
    }

    // The form carries the API key and the session token: a server whose
    // certificate does not validate gets nothing.
    void selfSignedServerGetsNothing()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        SelfSignedTlsServer server;
        const bool prepared = server.prepare();
        if (server.opensslMissing())
            QSKIP("openssl is not available");
        QVERIFY2(prepared, qPrintable(server.error()));
        QByteArray received;
        connect(&server, &QTcpServer::pendingConnectionAvailable, this, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket,
                    [socket, &received] { received += socket->readAll(); });
        });
        QVERIFY(server.listen(QHostAddress::LocalHost));

        TestEnv env;
        AppLogger::initialize(QStringLiteral("v"));
        configure();
        target.baseUrl = QStringLiteral("https://127.0.0.1:%1/api").arg(server.serverPort());
        bool done = false;
        auto task = LogUploaderService::upload().then([&] { done = true; });
        QTRY_VERIFY(server.handshakes() >= 1);
        QTRY_VERIFY(done || !received.isEmpty());
        clock.advance(LogUploaderService::timeoutMs); // ends an upload that got through
        QTRY_VERIFY(done);
        QVERIFY2(received.isEmpty(), received.constData());
        QVERIFY(!LogUploaderService::isUploading());
    }

    void givesUpAfterTenSeconds()
    {
        TestEnv env;
        AppLogger::initialize(QStringLiteral("v"));
        FakeResponse silent;
        silent.neverAnswer = true;
        fake.on("POST", QStringLiteral("/device-logs/upload"), silent);
        configure();
        bool done = false;
        auto task = LogUploaderService::upload().then([&] { done = true; });
        QTRY_COMPARE(fake.requests().size(), 1);
        QVERIFY(LogUploaderService::isUploading());
        LogUploaderService::uploadInBackground(); // a second call returns at once
        clock.advance(LogUploaderService::timeoutMs - 1);
        QCoreApplication::processEvents();
        QVERIFY(!done);
        clock.advance(1);
        QTRY_VERIFY(done);
        QVERIFY(!LogUploaderService::isUploading());
        QCOMPARE(fake.requests().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLogUploader)
#include "tst_log_uploader.moc"
