#include "Clock.h"
#include "DemoLoginFeeds.h"
#include "DemoSeed.h"
#include "FakeBackOffice.h"
#include "MqttBroker.h"
#include "MqttTestClient.h"
#include "TestEnv.h"

#include <QCoro/QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTcpServer>
#include <QtTest>

#include <algorithm>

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

    QJsonObject call(FakeBackOffice& fake, const QByteArray& method, const QString& path, const QJsonObject& body = {})
    {
        QNetworkRequest request(QUrl(fake.apiBase() + path));
        request.setRawHeader("Content-Type", "application/json");
        std::unique_ptr<QNetworkReply> reply(waitFor(method == "GET"
                ? nam.get(request)
                : nam.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact))));
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    QJsonObject demoTable(FakeBackOffice& fake, qint64 id)
    {
        for (const int section : { 1, 2 })
            for (const QJsonValue table :
                call(fake, "GET", QStringLiteral("/waiter/tables-by-section/%1").arg(section)).value("data").toArray())
                if (table.toObject().value("id").toInteger() == id)
                    return table.toObject();
        return {};
    }

private slots:
    // Killed (as the offline walk-through does) while a terminal is
    // connected to both ports, the program leaves neither port taken, its
    // broker included; brought back at once with both ports, it listens
    // where the terminal's environment file already points, beside the old
    // connections still closing on them.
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
        const QUrl orders(QStringLiteral("http://127.0.0.1:%1/api/pos/orders").arg(ports.api));
        std::unique_ptr<QNetworkReply> before(waitFor(nam.get(QNetworkRequest(orders)))); // kept alive
        QCOMPARE(before->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        MqttTestClient terminal;
        QVERIFY(terminal.connectTo(ports.mqtt));
        first.kill();
        QVERIFY(first.waitForFinished(30000));
        // The broker ends a moment after its owner; the API port is not waited for.
        QTRY_VERIFY_WITH_TIMEOUT(portFree(ports.mqtt), 30000);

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
        std::unique_ptr<QNetworkReply> reply(waitFor(nam.get(QNetworkRequest(orders))));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        second.kill();
        QVERIFY(second.waitForFinished(30000));
    }

    // The program serves the store with photos when asked, so the terminal
    // that scripts/run starts meets a store's full-size pictures.
    void programServesPhotosWhenAsked_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QSize>("thumb"); // empty: the product names no picture
        QTest::newRow("the demo outlet") << QStringList {} << QSize();
        QTest::newRow("with photos") << QStringList { QStringLiteral("--pictures") } << QSize(4000, 3000);
    }
    void programServesPhotosWhenAsked()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QSize, thumb);
        const QString program = TestEnv::builtProgram(QStringLiteral("fake-backoffice"));
        QVERIFY2(!program.isEmpty(), "fake-backoffice is not built");
        QProcess backOffice;
        backOffice.start(program, QStringList { QStringLiteral("--port"), QStringLiteral("0") } + arguments);
        const auto stop = qScopeGuard([&backOffice] {
            backOffice.kill();
            backOffice.waitForFinished(30000);
        });
        const quint16 port = printedPorts(backOffice).api;
        QVERIFY2(port, qPrintable(QString::fromLocal8Bit(backOffice.readAllStandardError())));
        std::unique_ptr<QNetworkReply> items(waitFor(nam.get(
            QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/api/frontend/item").arg(port))))));
        const QJsonArray list = QJsonDocument::fromJson(items->readAll()).object().value("data").toArray();
        QVERIFY(!list.isEmpty());
        const QString address = list.first()[QStringLiteral("thumb")].toString();
        QCOMPARE(address.isEmpty(), thumb.isEmpty());
        if (thumb.isEmpty())
            return;
        std::unique_ptr<QNetworkReply> picture(waitFor(nam.get(QNetworkRequest(QUrl(address)))));
        QCOMPARE(QImage::fromData(picture->readAll(), "JPEG").size(), thumb);
    }

    // A broker is ready when mosquitto says it runs, not when its port
    // accepts: a port another broker holds would accept too, and a test's
    // client would then meet another test's clients under the same id.
    void brokerOnATakenPortIsNotReady()
    {
        if (MqttBroker::program().isEmpty())
            QSKIP("mosquitto is not installed");
        MqttBroker first;
        QVERIFY2(first.start(), qPrintable(first.error()));
        MqttBroker second;
        second.setPort(first.port());
        QVERIFY(!second.start());
        QVERIFY2(second.error().contains(QStringLiteral("Address already in use")), qPrintable(second.error()));
        QVERIFY(!second.isRunning());
        // Its own output stays for a failure report.
        QVERIFY(second.output().contains(QStringLiteral("Address already in use")));
        QVERIFY(first.output().contains(QStringLiteral(" running")));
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
    // The demo as a store with photos: every product, both staff members
    // (listed and signed in) and the branch's logo name a picture the back
    // office serves as a JPEG of the size asked.
    void demoPicturesAreServedWhereTheRecordsPoint()
    {
        FakeBackOffice fake;
        DemoSeed::seed(fake);
        QVERIFY(fake.listen());
        DemoSeed::servePictures(fake, QSize(64, 48));
        QStringList addresses;
        const QJsonArray items = call(fake, "GET", QStringLiteral("/frontend/item")).value("data").toArray();
        QVERIFY(!items.isEmpty());
        for (const QJsonValue item : items)
            for (const char* key : { "thumb", "cover", "preview" })
                addresses << item[QLatin1String(key)].toString();
        for (const QJsonValue user : call(fake, "GET", QStringLiteral("/pos/users")).value("data").toArray())
            addresses << user[QStringLiteral("image")].toString();
        const QJsonObject signedIn = call(fake, "POST", QStringLiteral("/auth/pin-login"),
            { { "email", "ravi.menon@demo.brelvo.app" }, { "pin", "135790" } });
        QVERIFY(signedIn.value("success").toBool());
        addresses << signedIn.value("user")[QStringLiteral("image")].toString();
        addresses << call(fake, "GET", QStringLiteral("/admin/setting/branch/show/1")).value("data")[QStringLiteral("logo_url")].toString();
        QCOMPARE(addresses.count(QString()), 0);
        QCOMPARE(QSet<QString>(addresses.begin(), addresses.end()).size(), items.size() + 3);
        for (const QString& address : { addresses.first(), addresses.last() }) {
            std::unique_ptr<QNetworkReply> reply(waitFor(nam.get(QNetworkRequest(QUrl(address)))));
            QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("image/jpeg"));
            const QImage picture = QImage::fromData(reply->readAll(), "JPEG");
            QCOMPARE(picture.size(), QSize(64, 48));
        }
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

    // The demo floor's merge: the group is served by one order on the
    // primary whose total is every merged bill's, each bill still listed to
    // open; the card's payment closes them all and frees the group.
    void demoMergeKeepsEveryBill_data()
    {
        QTest::addColumn<bool>("sendToPrimary"); // a terminal's order on the primary first
        QTest::addColumn<qint64>("primary");
        QTest::addColumn<QList<qint64>>("secondaries");
        QTest::addColumn<QList<qint64>>("heldBills");
        QTest::addColumn<double>("heldTotal");
        QTest::newRow("a terminal's order and a held bill") << true << qint64(201) << QList<qint64> { 202 }
                                                            << QList<qint64> { 90202 } << 64.00;
        QTest::newRow("two held bills") << false << qint64(102) << QList<qint64> { 103 }
                                        << QList<qint64> { 90102, 90103 } << 228.90;
        QTest::newRow("a table of two bills joins") << false << qint64(102) << QList<qint64> { 104 }
                                                    << QList<qint64> { 90102, 90104, 90114 } << 949.15;
        QTest::newRow("one bill moves onto a free primary") << false << qint64(201) << QList<qint64> { 202 }
                                                            << QList<qint64> { 90202 } << 64.00;
    }
    void demoMergeKeepsEveryBill()
    {
        QFETCH(bool, sendToPrimary);
        QFETCH(qint64, primary);
        QFETCH(QList<qint64>, secondaries);
        QFETCH(QList<qint64>, heldBills);
        QFETCH(double, heldTotal);
        TestEnv env;
        FakeBackOffice fake;
        QVERIFY(fake.listen());
        DemoSeed::seed(fake);
        QList<qint64> bills;
        double total = heldTotal;
        if (sendToPrimary) {
            const QJsonObject sent = call(fake, "POST", QStringLiteral("/pos/orders"),
                { { "order_type", 20 }, { "payment_status", 10 }, { "dining_table_id", primary }, { "total", "6.21" },
                    { "items", QJsonArray { QJsonObject { { "item_id", 201 }, { "item_name", "Espresso" },
                                   { "item_price", 2.5 }, { "quantity", 2 } } } } });
            bills << sent.value("data")[QStringLiteral("id")].toInteger();
            total += 6.21;
        }
        bills << heldBills;
        QJsonArray ids;
        for (const qint64 id : secondaries)
            ids.append(id);
        QVERIFY(call(fake, "POST", QStringLiteral("/waiter/tables/merge"),
            { { "primary_table_id", primary }, { "secondary_table_ids", ids } })
                    .value("success")
                    .toBool());

        const QJsonObject group = demoTable(fake, primary);
        const QJsonObject card = group.value("current_order").toObject();
        QCOMPARE(card.value("total").toString(), QString::number(total, 'f', 2));
        QList<qint64> listed;
        for (const QJsonValue bill : group.value("active_orders").toArray())
            listed << bill.toObject().value("id").toInteger();
        if (bills.size() == 1) {
            QCOMPARE(card.value("id").toInteger(), bills.first());
            QVERIFY(listed.isEmpty());
        } else {
            std::sort(listed.begin(), listed.end());
            std::sort(bills.begin(), bills.end());
            QCOMPARE(listed, bills);
            // The group's bill prints every line of its bills.
            const QJsonObject details = call(fake, "GET",
                QStringLiteral("/admin/pos-order/show/%1").arg(card.value("id").toInteger())).value("data").toObject();
            QCOMPARE(details.value("total_amount_price").toString(), QString::number(total, 'f', 2));
            QCOMPARE(details.value("order_items").toArray().size(), (heldBills.size() * 3) + (sendToPrimary ? 1 : 0));
        }
        for (const qint64 id : secondaries)
            QVERIFY(!demoTable(fake, id).contains("current_order"));

        // Paid from the card: the order closed, nothing stays open on the group.
        call(fake, "POST", QStringLiteral("/admin/pos-order/change-status/%1").arg(card.value("id").toInteger()),
            { { "status", 13 } });
        for (const qint64 id : QList<qint64> { primary } + secondaries) {
            const QJsonObject table = demoTable(fake, id);
            QVERIFY2(!table.value("is_occupied").toBool() && !table.contains("current_order"),
                qPrintable(QJsonDocument(table).toJson(QJsonDocument::Compact)));
        }
    }

    // Never a table with itself, and a table already merged brings its
    // group (T5 with T6 and T5's open bill) into the new one whole.
    void demoMergeKeepsGroupsWhole_data()
    {
        QTest::addColumn<qint64>("primary");
        QTest::addColumn<QList<qint64>>("secondaries");
        QTest::addColumn<QList<qint64>>("group"); // the primary, then the others by id; none: refused
        QTest::newRow("with itself") << qint64(101) << QList<qint64> { 101 } << QList<qint64> {};
        QTest::newRow("twice over") << qint64(101) << QList<qint64> { 201, 201 } << QList<qint64> {};
        QTest::newRow("a member of a group") << qint64(101) << QList<qint64> { 106 } << QList<qint64> { 101, 105, 106 };
        QTest::newRow("a group's primary") << qint64(201) << QList<qint64> { 105 } << QList<qint64> { 201, 105, 106 };
        QTest::newRow("into a member of its group")
            << qint64(106) << QList<qint64> { 101 } << QList<qint64> { 106, 101, 105 };
    }
    void demoMergeKeepsGroupsWhole()
    {
        QFETCH(qint64, primary);
        QFETCH(QList<qint64>, secondaries);
        QFETCH(QList<qint64>, group);
        TestEnv env;
        FakeBackOffice fake;
        QVERIFY(fake.listen());
        DemoSeed::seed(fake);
        const QList<qint64> watched { 101, 105, 106, 201 };
        QList<QJsonObject> before;
        for (const qint64 id : watched)
            before << demoTable(fake, id);
        QJsonArray ids;
        for (const qint64 id : secondaries)
            ids.append(id);
        const QJsonObject answer = call(fake, "POST", QStringLiteral("/waiter/tables/merge"),
            { { "primary_table_id", primary }, { "secondary_table_ids", ids } });
        if (group.isEmpty()) {
            QCOMPARE(answer.value("message").toString(), QStringLiteral("A table cannot be merged with itself"));
            for (qsizetype i = 0; i < watched.size(); ++i)
                QCOMPARE(demoTable(fake, watched.at(i)), before.at(i));
            return;
        }
        QVERIFY(answer.value("success").toBool());
        const QJsonObject head = demoTable(fake, primary);
        QVERIFY(head.value("is_merge_primary").toBool());
        QVERIFY(!head.contains("primary_table_id"));
        QList<qint64> members { primary };
        for (const QJsonValue member : head.value("merged_tables").toArray())
            members << member.toObject().value("id").toInteger();
        std::sort(members.begin() + 1, members.end());
        QCOMPARE(members, group);
        for (const qint64 id : group.mid(1)) {
            const QJsonObject table = demoTable(fake, id);
            QCOMPARE(table.value("merge_group_id"), head.value("merge_group_id"));
            QCOMPARE(table.value("primary_table_id").toInteger(), primary);
            QCOMPARE(table.value("merged_tables").toArray().size(), group.size() - 1);
        }
        QCOMPARE(head.value("current_order")[QStringLiteral("id")].toInteger(), 90105);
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
