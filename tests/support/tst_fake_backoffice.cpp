#include "Clock.h"
#include "DemoLoginFeeds.h"
#include "DemoSeed.h"
#include "FakeBackOffice.h"
#include "MqttBroker.h"
#include "MqttTestClient.h"
#include "TestEnv.h"

#include <QCoro/QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QtTest>

// The fakes other tests lean on: scripted answers, ordered header record,
// multipart parsing and the lost-answer fault; and the program scripts/run
// starts, taken offline and brought back.
class TestFakeBackOffice : public QObject {
    Q_OBJECT
    QNetworkAccessManager nam;

    QNetworkReply* waitFor(QNetworkReply* reply)
    {
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished())
            finished.wait(5000);
        return reply;
    }

    struct Ports {
        quint16 api = 0;
        quint16 mqtt = 0;
    };

    // The ports a started fake-backoffice prints.
    static Ports printedPorts(QProcess& program)
    {
        static const QRegularExpression api(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)/"));
        static const QRegularExpression mqtt(QStringLiteral("mqtt on 127\\.0\\.0\\.1:(\\d+)"));
        Ports ports;
        QString seen;
        QDeadlineTimer deadline(30000);
        while (!ports.api && !deadline.hasExpired() && program.state() != QProcess::NotRunning) {
            program.waitForReadyRead(200);
            seen += QString::fromLocal8Bit(program.readAllStandardOutput());
            if (const auto m = mqtt.match(seen); m.hasMatch())
                ports.mqtt = m.captured(1).toUShort();
            if (const auto m = api.match(seen); m.hasMatch())
                ports.api = m.captured(1).toUShort();
        }
        return ports;
    }

    static bool portFree(quint16 port)
    {
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost, port);
    }

private slots:
    // Killed (as the offline walk-through does), the program leaves neither
    // port taken, its broker included; brought back with both ports, it
    // listens where the terminal's environment file already points.
    void programComesBackOnItsPorts()
    {
        if (MqttBroker::program().isEmpty())
            QSKIP("mosquitto is not installed");
        const QString program = TestEnv::builtProgram(QStringLiteral("fake-backoffice"));
        QVERIFY2(!program.isEmpty(), "fake-backoffice is not built");
        QProcess first;
        first.start(program, { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--mqtt") });
        const Ports ports = printedPorts(first);
        QVERIFY(ports.api && ports.mqtt);
        first.kill();
        QVERIFY(first.waitForFinished(30000));
        QTRY_VERIFY_WITH_TIMEOUT(portFree(ports.api) && portFree(ports.mqtt), 30000);

        QProcess second;
        second.start(program,
            { QStringLiteral("--port"), QString::number(ports.api), QStringLiteral("--mqtt"),
                QStringLiteral("--mqtt-port"), QString::number(ports.mqtt) });
        const Ports again = printedPorts(second);
        QCOMPARE(again.api, ports.api);
        QCOMPARE(again.mqtt, ports.mqtt);
        MqttTestClient client;
        QVERIFY(client.connectTo(again.mqtt));
        // The demo outlet answers there again.
        std::unique_ptr<QNetworkReply> reply(waitFor(nam.get(QNetworkRequest(
            QUrl(QStringLiteral("http://127.0.0.1:%1/api/pos/orders").arg(again.api))))));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        second.kill();
        QVERIFY(second.waitForFinished(30000));
    }

    void recordsRequestsAndAnswersScripts()
    {
        FakeBackOffice fake;
        QVERIFY(fake.listen());
        fake.on("POST", QStringLiteral("/pos/orders"),
            FakeResponse::envelope(QJsonObject { { QStringLiteral("id"), 9 } }));
        QNetworkRequest request(QUrl(fake.apiBase() + QStringLiteral("/pos/orders?page=2")));
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("X-Tenant", "0");
        std::unique_ptr<QNetworkReply> reply(waitFor(nam.post(request, QByteArray(R"({"a":1})"))));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(
            QJsonDocument::fromJson(reply->readAll())[QStringLiteral("data")][QStringLiteral("id")]
                .toInt(),
            9);
        QCOMPARE(fake.requests().size(), 1);
        const RecordedRequest r = fake.requests().first();
        QCOMPARE(r.path, QStringLiteral("/pos/orders"));
        QCOMPARE(r.query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
        QCOMPARE(r.json().value(QStringLiteral("a")).toInt(), 1);
        QCOMPARE(r.header("x-tenant"), QByteArray("0"));
        QVERIFY(r.headerNames().indexOf("Content-Type") < r.headerNames().indexOf("X-Tenant"));
    }

    void demoFeedsFollowAnAcceptedLogin_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the manager") << "maya.fernandes@demo.brelvo.app" << "246810" << true;
        QTest::newRow("the cashier") << "ravi.menon@demo.brelvo.app" << "135790" << true;
        QTest::newRow("a wrong PIN") << "maya.fernandes@demo.brelvo.app" << "111111" << false;
        QTest::newRow("the cashier's PIN for the manager") << "maya.fernandes@demo.brelvo.app" << "135790" << false;
    }
    // The demo announces its orders and then its calls after a login it
    // accepted; after a refused PIN the terminal still waits at its login,
    // and nothing rings there.
    void demoFeedsFollowAnAcceptedLogin()
    {
        QFETCH(QString, email);
        QFETCH(QString, pin);
        QFETCH(bool, accepted);
        ManualClock clock(QDateTime(QDate(2025, 3, 1), QTime(10, 0)));
        Clock::setInstance(&clock);
        const auto systemClock = qScopeGuard([] { Clock::setInstance(nullptr); });
        FakeBackOffice fake;
        DemoSeed::seed(fake);
        QVERIFY(fake.listen());
        QObject context;
        QStringList topics;
        DemoLoginFeeds::follow(fake, &context, [&topics](const QList<QPair<QString, QByteArray>>& messages) {
            for (const auto& message : messages)
                topics << message.first;
        });
        QNetworkRequest request(QUrl(fake.apiBase() + QStringLiteral("/auth/pin-login")));
        request.setRawHeader("Content-Type", "application/json");
        const QJsonObject body { { QStringLiteral("email"), email }, { QStringLiteral("pin"), pin } };
        std::unique_ptr<QNetworkReply> reply(waitFor(nam.post(request, QJsonDocument(body).toJson())));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), accepted ? 200 : 400);
        clock.advance(DemoLoginFeeds::kOrderFeedDelayMs);
        const QStringList feed = topics;
        clock.advance(DemoLoginFeeds::kCallsDelayMs - DemoLoginFeeds::kOrderFeedDelayMs);
        if (!accepted) {
            QVERIFY2(topics.isEmpty(), qPrintable(topics.join(' ')));
            return;
        }
        QVERIFY(feed.contains(QStringLiteral("kavrin/1/orders")));
        QVERIFY(!feed.contains(QStringLiteral("kavrin/1/calls")));
        QCOMPARE(topics.mid(feed.size()), QStringList({ "kavrin/1/calls", "kavrin/1/calls" }));
    }

    void unknownPathGets404()
    {
        FakeBackOffice fake;
        QVERIFY(fake.listen());
        std::unique_ptr<QNetworkReply> reply(
            waitFor(nam.get(QNetworkRequest(QUrl(fake.apiBase() + "/nope")))));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    }

    void droppedAnswerIsHandledButLost()
    {
        FakeBackOffice fake;
        QVERIFY(fake.listen());
        int handled = 0;
        fake.on("POST", QStringLiteral("/orders"), [&](const RecordedRequest&) {
            ++handled;
            FakeResponse r;
            r.dropConnection = true;
            return r;
        });
        std::unique_ptr<QNetworkReply> reply(
            waitFor(nam.post(QNetworkRequest(QUrl(fake.apiBase() + "/orders")), QByteArray("{}"))));
        QVERIFY(reply->error() != QNetworkReply::NoError);
        QVERIFY(handled >= 1);
    }

    void multipartFieldsAreParsed()
    {
        FakeBackOffice fake;
        QVERIFY(fake.listen());
        auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart text;
        text.setHeader(QNetworkRequest::ContentDispositionHeader,
            QStringLiteral("form-data; name=\"tenant_id\""));
        text.setBody("12");
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
            QStringLiteral("form-data; name=\"log\"; filename=\"error_2026-01-01.log\""));
        file.setBody("line 1\nline 2\n");
        multi->append(text);
        multi->append(file);
        std::unique_ptr<QNetworkReply> reply(waitFor(
            nam.post(QNetworkRequest(QUrl(fake.apiBase() + "/device-logs/upload")), multi)));
        multi->setParent(reply.get());
        const RecordedRequest r = fake.requests().value(0);
        QCOMPARE(r.multipartFields().value(QStringLiteral("tenant_id")), QByteArray("12"));
        QCOMPARE(r.multipartFields().value(QStringLiteral("log")), QByteArray("line 1\nline 2\n"));
        QCOMPARE(r.multipartFileNames().value(QStringLiteral("log")),
            QStringLiteral("error_2026-01-01.log"));
    }
    void pathPatternsMatchOneSegment_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("id");
        QTest::newRow("pattern") << "/pos/orders/812/add-items" << 201 << "812";
        QTest::newRow("exact path wins") << "/pos/orders/1/add-items" << 200 << "";
        QTest::newRow("two segments are not one") << "/pos/orders/8/1/add-items" << 404 << "";
        QTest::newRow("empty segment") << "/pos/orders//add-items" << 404 << "";
        QTest::newRow("other suffix") << "/pos/orders/812/cancel" << 404 << "";
    }
    void pathPatternsMatchOneSegment()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, id);
        FakeBackOffice fake;
        QVERIFY(fake.listen());
        fake.on("POST", QStringLiteral("/pos/orders/{id}/add-items"),
            [](const RecordedRequest&) { return FakeResponse::json({}, 201); });
        fake.on("POST", QStringLiteral("/pos/orders/1/add-items"), FakeResponse::json({}));
        std::unique_ptr<QNetworkReply> reply(
            waitFor(nam.post(QNetworkRequest(QUrl(fake.apiBase() + path)), QByteArray("{}"))));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        QCOMPARE(fake.requests().value(0).pathParams.value(QStringLiteral("id")), id);
    }
};

QTEST_GUILESS_MAIN(TestFakeBackOffice)
#include "tst_fake_backoffice.moc"
