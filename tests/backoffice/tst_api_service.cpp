#include "ApiService.h"
#include "BackOfficeRig.h"
#include "Category.h"
#include "Clock.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "LogCapture.h"
#include "SecureAppStorage.h"
#include "SelfSignedTlsServer.h"
#include "SignedOutTerminal.h"
#include "SessionToken.h"
#include "StoreInfoManager.h"

#include <QTcpServer>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>

Q_DECLARE_METATYPE(HeaderList)
Q_DECLARE_METATYPE(HeaderForm)
Q_DECLARE_METATYPE(RequestError::Kind)

namespace {
// How a call that waited for nothing ended: the error its result carries.
struct Gaveup {
    QString text;
    bool connectivity = false;
};

// One operation that names no time limit of its own, by name.
QCoro::Task<Gaveup> callWithoutOwnLimit(const ApiService& api, QString operation)
{
    std::optional<RequestError> error;
    if (operation == QLatin1String("send")) {
        ApiRequest request;
        request.path = QStringLiteral("/slow");
        const HttpAnswer answer = co_await api.send(request);
        error = answer.error;
    } else if (operation == QLatin1String("fetchEmployees")) {
        const ApiResponse r = co_await api.fetchEmployees();
        co_return Gaveup { r.message, r.isConnectivityError };
    } else if (operation == QLatin1String("fetchCategories")) {
        const auto outcome = co_await api.fetchCategories();
        error = outcome.requestError;
    } else {
        QVariantMap payload { { QStringLiteral("order_type"), 10 } };
        const auto outcome = co_await api.placeDeliveryAndTakeAwayOrder(payload);
        error = outcome.requestError;
    }
    if (!error)
        co_return Gaveup {};
    co_return Gaveup { error->text, isConnectivityFailure(error) };
}
}

// The request frame every back-office operation shares.
class TestApiService : public QObject {
    Q_OBJECT
    BackOfficeRig rig;
    std::unique_ptr<FakeBackOffice>& fake = rig.fake;

private slots:
    void init() { QVERIFY(rig.start(QStringLiteral("api-key-abc"))); }
    void cleanup() { rig.stop(); }

    void headerForms_data()
    {
        QTest::addColumn<HeaderForm>("form");
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("branch");
        QTest::addColumn<HeaderList>("expected");
        QTest::addColumn<int>("tenant"); // -1: 4 with a branch, none without
        const QPair<QString, QString> ct { "Content-Type", "application/json" };
        const QPair<QString, QString> accept { "Accept", "application/json" };
        const QPair<QString, QString> key { "x-api-key", "api-key-abc" };
        const QPair<QString, QString> tenant0 { "X-Tenant", "0" };
        const QPair<QString, QString> tenant4 { "X-Tenant", "4" };
        const QPair<QString, QString> bearer { "Authorization", "Bearer tok" };
        const QPair<QString, QString> bare { "Authorization",
            "Bearer" }; // the trailing blank is not kept on the wire
        const QPair<QString, QString> branch2 { "X-Branch-Id", "2" };

        QTest::newRow("standard, logged out")
            << HeaderForm::Standard << "" << 0 << HeaderList { ct, accept, key, tenant0 } << -1;
        QTest::newRow("standard, logged in")
            << HeaderForm::Standard << "tok" << 2
            << HeaderList { ct, accept, key, tenant4, bearer, branch2 } << -1;
        QTest::newRow("authorised, logged out")
            << HeaderForm::Authorised << "" << 0 << HeaderList { ct, accept, key, tenant0, bare }
            << -1;
        QTest::newRow("authorised, logged out, branch")
            << HeaderForm::Authorised << "" << 2
            << HeaderList { ct, accept, key, tenant4, branch2, bare } << -1;
        QTest::newRow("authorised, logged in")
            << HeaderForm::Authorised << "tok" << 2
            << HeaderList { ct, accept, key, tenant4, bearer, branch2 } << -1;
        QTest::newRow("report") << HeaderForm::Report << "tok" << 2
                                << HeaderList { ct, accept, key, tenant4, bearer, branch2 } << -1;
        QTest::newRow("login") << HeaderForm::Login << "tok" << 2
                               << HeaderList { ct, accept, key, tenant4, branch2 } << -1;
        const QPair<QString, QString> branch1 { "X-Branch-Id", "1" };
        QTest::newRow("standard, tenant, branch 0")
            << HeaderForm::Standard << "" << 0 << HeaderList { ct, accept, key, tenant4 } << 4;
        QTest::newRow("standard, branch 1")
            << HeaderForm::Standard << "" << 1 << HeaderList { ct, accept, key, tenant4, branch1 }
            << 4;
        QTest::newRow("report, logged out, branch 1")
            << HeaderForm::Report << "" << 1
            << HeaderList { ct, accept, key, tenant4, branch1, bare } << 4;
    }
    void headerForms()
    {
        QFETCH(HeaderForm, form);
        QFETCH(QString, token);
        QFETCH(int, branch);
        QFETCH(HeaderList, expected);
        QFETCH(int, tenant);
        if (tenant >= 0)
            StoreInfoManager::saveStoreInfo(
                QJsonObject { { "tenantId", tenant }, { "branchId", branch } });
        else if (branch > 0)
            StoreInfoManager::saveStoreInfo(
                QJsonObject { { "tenantId", 4 }, { "branchId", branch } });
        setSessionBearerToken(token);
        fake->on("GET", "/probe", FakeResponse::envelope(QJsonValue()));
        ApiRequest request;
        request.path = QStringLiteral("/probe");
        request.headers = form;
        const HttpAnswer answer = QCoro::waitFor(ApiService().send(request));
        QVERIFY(!answer.failed());
        QCOMPARE(answer.status, 200);
        QCOMPARE(fake->requests().size(), 1);
        QCOMPARE(frameHeaders(fake->requests().first()), expected);
    }

    void headerChangesKeepTheirPlace()
    {
        setSessionBearerToken(QStringLiteral("tok"));
        ApiRequest request;
        request.path = QStringLiteral("/export");
        request.headerChanges.set(QStringLiteral("Accept"), QStringLiteral("application/pdf"));
        QCoro::waitFor(ApiService().send(request));
        const HeaderList seen = frameHeaders(fake->requests().first());
        QCOMPARE(seen.value(1), (QPair<QString, QString> { "Accept", "application/pdf" }));
        QCOMPARE(seen.size(), 5);
    }

    void bodyAndMethod()
    {
        fake->on("POST", "/orders", FakeResponse::envelope(QJsonObject { { "id", 5 } }));
        ApiRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/orders");
        request.body = QJsonObject { { "items", QJsonArray { 1, 2 } } };
        const HttpAnswer answer = QCoro::waitFor(ApiService().send(request));
        QCOMPARE(fake->requests().first().method, QByteArray("POST"));
        QCOMPARE(fake->requests().first().json().value("items").toArray().size(), 2);
        const ApiResponse response
            = ApiService::envelopeResponse(*answer.jsonObject(), "ok", "failed");
        QVERIFY(response.success);
        QCOMPARE(response.message, QStringLiteral("OK"));
        QCOMPARE(response.data->toObject().value("id").toInt(), 5);
    }

    // Ids and values from outside are encoded, so they can never change the path.
    void outsideTextIsEncoded()
    {
        ApiRequest request;
        request.path = QStringLiteral("/admin/item/")
            + ApiService::segment(QStringLiteral("1/../../users?x=1 #")) + "/status";
        request.query = { { QStringLiteral("serial"), QStringLiteral("A&b=c d+e") },
            { QStringLiteral("kot"), QStringLiteral("K/1") } };
        QCoro::waitFor(ApiService().send(request));
        const RecordedRequest r = fake->requests().first();
        QCOMPARE(r.path, QStringLiteral("/admin/item/1%2F..%2F..%2Fusers%3Fx%3D1%20%23/status"));
        QCOMPARE(r.query.queryItemValue(QStringLiteral("kot"), QUrl::FullyDecoded),
            QStringLiteral("K/1"));
        QCOMPARE(ApiService::encodeQuery(request.query),
            QStringLiteral("serial=A%26b%3Dc+d%2Be&kot=K%2F1"));
        QCOMPARE(r.query.queryItems().size(), 2);
        QCOMPARE(ApiService::segment(42), QStringLiteral("42"));
    }

    void dotSegmentsAreRefused_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("dot dot") << "..";
        QTest::newRow("dot") << ".";
    }
    void dotSegmentsAreRefused()
    {
        QFETCH(QString, id);
        ApiRequest request;
        request.method = "DELETE";
        request.path = QStringLiteral("/admin/item/") + ApiService::segment(id) + "/status";
        const HttpAnswer answer = QCoro::waitFor(ApiService().send(request));
        QVERIFY(answer.failed());
        QCOMPARE(answer.error->text, QStringLiteral("Invalid request path"));
        QVERIFY(fake->requests().isEmpty());
    }

    void timeoutStopsWaiting()
    {
        ManualClock clock;
        Clock::setInstance(&clock);
        FakeResponse silent;
        silent.neverAnswer = true;
        fake->on("GET", "/slow", silent);
        ApiRequest request;
        request.path = QStringLiteral("/slow");
        request.timeoutMs = 8000;
        auto task = ApiService().send(request);
        QTRY_COMPARE(fake->requestsTo("/slow").size(), 1);
        clock.advance(7999);
        QVERIFY(!task.isReady());
        clock.advance(1);
        const HttpAnswer answer = QCoro::waitFor(task);
        QVERIFY(answer.failed());
        QCOMPARE(answer.error->kind, RequestError::Kind::Timeout);
        QVERIFY(isConnectivityFailure(answer.error));
        QCOMPARE(ApiService::failureResponse(*answer.error, true).message,
            QStringLiteral(
                "Connection timeout. Please check your internet connection and try again."));
    }

    // A request that names no limit of its own gives up at the standard one,
    // as a connectivity failure, so its caller takes the offline path.
    void requestsWithoutOwnLimitGiveUpAtTheStandardOne_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        const QString timedOut = QStringLiteral("TimeoutException after 30000 ms: no answer");
        QTest::newRow("bare request") << "send" << "/slow" << timedOut;
        QTest::newRow("employee roster") << "fetchEmployees" << "/pos/users"
                                         << "Connection timeout. Please check your internet "
                                            "connection and try again.";
        QTest::newRow("categories pull") << "fetchCategories" << "/admin/pos-category" << timedOut;
        QTest::newRow("order post") << "placeOrder" << "/admin/pos" << timedOut;
    }
    void requestsWithoutOwnLimitGiveUpAtTheStandardOne()
    {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(QString, text);
        ManualClock clock;
        Clock::setInstance(&clock);
        fake->setFallback([](const RecordedRequest&) { return FakeResponse { .neverAnswer = true }; });
        ApiService api;
        auto task = callWithoutOwnLimit(api, operation);
        QTRY_COMPARE(fake->requestsTo(path).size(), 1);
        clock.advance(ApiService::kStandardTimeoutMs - 1);
        QCoreApplication::processEvents();
        QVERIFY(!task.isReady());
        clock.advance(1);
        QTRY_VERIFY(task.isReady());
        const Gaveup gaveUp = QCoro::waitFor(task);
        QCOMPARE(gaveUp.text, text);
        QVERIFY(gaveUp.connectivity);
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void lateAnswerIsIgnored()
    {
        ManualClock clock;
        Clock::setInstance(&clock);
        FakeResponse late = FakeResponse::envelope(QJsonValue());
        late.held = true;
        fake->on("GET", "/late", late);
        ApiRequest request;
        request.path = QStringLiteral("/late");
        request.timeoutMs = 4000;
        auto task = ApiService().send(request);
        QTRY_COMPARE(fake->requestsTo("/late").size(), 1);
        clock.advance(4000);
        const HttpAnswer answer = QCoro::waitFor(task);
        QCOMPARE(answer.error->kind, RequestError::Kind::Timeout);
        // The answer goes out now, to a request that gave up and closed.
        fake->releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(fake->openConnections(), 0, 30000);
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void answerBeforeTimeoutCancelsTimer()
    {
        ManualClock clock;
        Clock::setInstance(&clock);
        fake->on("GET", "/quick", FakeResponse::envelope(QJsonValue()));
        ApiRequest request;
        request.path = QStringLiteral("/quick");
        request.timeoutMs = 8000;
        const HttpAnswer answer = QCoro::waitFor(ApiService().send(request));
        QCOMPARE(answer.status, 200);
        QCOMPARE(clock.pendingTimers(), 0);
    }

    // An answer that arrives after the clock was replaced leaves the new
    // clock's timers alone: timer ids are only unique per clock.
    void answerAfterAClockChangeLeavesTheNewClocksTimers()
    {
        auto first = std::make_unique<ManualClock>();
        Clock::setInstance(first.get());
        FakeResponse held = FakeResponse::envelope(QJsonValue());
        held.held = true;
        fake->on("GET", "/held", held);
        ApiRequest request;
        request.path = QStringLiteral("/held");
        request.timeoutMs = 8000;
        auto task = ApiService().send(request);
        QTRY_COMPARE(fake->requestsTo("/held").size(), 1);
        first.reset();
        ManualClock second;
        Clock::setInstance(&second);
        bool fired = false;
        second.schedule(100, nullptr, [&] { fired = true; });
        fake->releaseHeld();
        QCOMPARE(QCoro::waitFor(task).status, 200);
        second.advance(100);
        QVERIFY(fired);
    }

    void refusedConnection()
    {
        rig.closePort();
        ApiRequest request;
        request.path = QStringLiteral("/x");
        const HttpAnswer answer = QCoro::waitFor(ApiService().send(request));
        QVERIFY(answer.failed());
        QCOMPARE(answer.error->kind, RequestError::Kind::Socket);
        QVERIFY(isConnectivityFailure(answer.error));
        const ApiResponse response = ApiService::failureResponse(*answer.error, true);
        QVERIFY(!response.success);
        QVERIFY(response.isConnectivityError);
        QCOMPARE(response.message,
            QStringLiteral("No internet connection. Please check your network and try again."));
        QVERIFY(!ApiService::failureResponse(*answer.error, false).isConnectivityError);
    }

    void nonJsonAnswer()
    {
        FakeResponse page;
        page.status = 502;
        page.body = "<html>Bad gateway</html>";
        page.contentType = "text/html";
        fake->on("GET", "/page", page);
        ApiRequest request;
        request.path = QStringLiteral("/page");
        const HttpAnswer answer = QCoro::waitFor(ApiService().send(request));
        QCOMPARE(answer.status, 502);
        QVERIFY(!answer.statusIn({ 200, 201 }));
        RequestError error;
        QVERIFY(!answer.jsonObject(&error));
        QCOMPARE(error.kind, RequestError::Kind::Format);
        QCOMPARE(ApiService::_getUserFriendlyErrorMessage(error),
            QStringLiteral("Invalid server response. Please try again."));
    }

    void unloadedEnvironmentIsAFailureNotACrash()
    {
        DotEnv::unload();
        ApiRequest request;
        request.path = QStringLiteral("/x");
        const HttpAnswer answer = QCoro::waitFor(ApiService().send(request));
        QVERIFY(answer.failed());
        QCOMPARE(ApiService::_getUserFriendlyErrorMessage(*answer.error),
            QStringLiteral("Something went wrong. Please try again later."));
        QVERIFY(fake->requests().isEmpty());
    }

    // Neither the token nor the API key may reach a console line.
    void secretsNeverLogged()
    {
        setSessionBearerToken(QStringLiteral("sekret-token-xyz"));
        fake->on("POST", "/auth/pin-login", FakeResponse::failure(401, "nope"));
        std::optional<LogCapture> log(std::in_place, LogCapture::PassOn::yes);
        ApiRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/auth/pin-login");
        request.body = QJsonObject { { "pin", "123456" } };
        QCoro::waitFor(ApiService().send(request));
        const QStringList messages = log->texts();
        log.reset();
        QVERIFY(!messages.isEmpty());
        for (const QString& line : std::as_const(messages)) {
            QVERIFY2(!line.contains(QLatin1String("sekret")), qPrintable(line));
            QVERIFY2(!line.contains(QLatin1String("api-key-abc")), qPrintable(line));
            QVERIFY2(!line.contains(QLatin1String("123456")), qPrintable(line));
        }
    }

    void requestLogHidesQueryValues_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QueryItems>("query");
        QTest::addColumn<QString>("shown");
        QTest::newRow("query items")
            << "/pos/orders" << QueryItems { { "page", "2" }, { "search", "98450 11111" } }
            << "/pos/orders?page=…&search=…";
        QTest::newRow("query in the path")
            << "/pos/customers?phone=9845011111" << QueryItems {} << "/pos/customers?phone=…";
        QTest::newRow("path query and items")
            << "/pos/orders?status=Asha" << QueryItems { { "name", "Asha Rao" } }
            << "/pos/orders?status=…&name=…";
        QTest::newRow("empty value")
            << "/pos/customers" << QueryItems { { "q", "" } } << "/pos/customers?q=…";
        QTest::newRow("no query") << "/pos/orders" << QueryItems {} << "/pos/orders";
    }
    // Query values can be customers' phone numbers and names.
    void requestLogHidesQueryValues()
    {
        QFETCH(QString, path);
        QFETCH(QueryItems, query);
        QFETCH(QString, shown);
        std::optional<LogCapture> log(std::in_place, LogCapture::PassOn::yes);
        ApiRequest request;
        request.path = path;
        request.query = query;
        QCoro::waitFor(ApiService().send(request));
        const QStringList messages = log->texts();
        log.reset();
        QCOMPARE(fake->requests().size(), 1);
        const QString sent = QStringLiteral(" GET ") + fake->apiBase() + shown;
        QVERIFY2(std::any_of(messages.begin(), messages.end(),
                     [&](const QString& line) { return line.endsWith(sent); }),
            qPrintable(messages.join(QLatin1Char('\n'))));
        for (const QString& line : std::as_const(messages))
            for (const char* value : { "98450", "9845011111", "Asha", "=2" })
                QVERIFY2(!line.contains(QLatin1String(value)), qPrintable(line));
    }

    // The server certificate is validated as usual: one that is not trusted,
    // or that names another host, is refused before any request reaches the
    // server; a trusted one for the right host works.
    void certificateIsValidated_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("untrusted") << false << "127.0.0.1" << false;
        QTest::newRow("trusted") << true << "127.0.0.1" << true;
        QTest::newRow("trusted, other host name") << true << "localhost" << false;
    }
    void certificateIsValidated()
    {
        QFETCH(bool, trusted);
        QFETCH(QString, host);
        QFETCH(bool, accepted);
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        SelfSignedTlsServer server;
        QVERIFY2(server.prepare(), qPrintable(server.error()));
        const QSslCertificate certificate = server.certificate();
        int served = 0;
        connect(&server, &QTcpServer::pendingConnectionAvailable, this, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket, &served] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    ++served;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: "
                                  "application/json\r\nContent-Length: 2\r\n\r\n{}");
                });
            }
        });
        QVERIFY(server.listen(QHostAddress::Any));
        rig.useBase(QStringLiteral("https://%1:%2/api").arg(host).arg(server.serverPort()));

        // Trust is the test's own CA set; the terminal's stays as it was.
        const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
        if (trusted) {
            QSslConfiguration withCa = previous;
            withCa.addCaCertificate(certificate);
            QSslConfiguration::setDefaultConfiguration(withCa);
        }
        ApiRequest request;
        request.path = QStringLiteral("/x");
        const HttpAnswer answer = QCoro::waitFor(ApiService().send(request));
        QSslConfiguration::setDefaultConfiguration(previous);

        QVERIFY(server.handshakes() >= 1);
        if (accepted) {
            QVERIFY2(!answer.failed(), qPrintable(answer.error ? answer.error->text : QString()));
            QCOMPARE(answer.status, 200);
            QCOMPARE(served, 1);
            return;
        }
        QVERIFY(answer.failed());
        QCOMPARE(answer.error->kind, RequestError::Kind::TlsHandshake);
        QCOMPARE(served, 0);
        // Nothing reached the back office: unreachable, for every caller.
        QVERIFY(isConnectivityFailure(answer.error));
        QVERIFY(ApiService::failureResponse(*answer.error, true).isConnectivityError);
        QCOMPARE(ApiService::_getUserFriendlyErrorMessage(*answer.error),
            QStringLiteral("Something went wrong. Please try again later."));
    }

    // A redirect is followed within the back office only: the API key and
    // the token never go to another host or port.
    void redirectsStayWithTheBackOffice_data()
    {
        QTest::addColumn<bool>("sameOrigin");
        QTest::newRow("same origin") << true;
        QTest::newRow("other port") << false;
    }
    void redirectsStayWithTheBackOffice()
    {
        QFETCH(bool, sameOrigin);
        setSessionBearerToken(QStringLiteral("tok"));
        FakeBackOffice elsewhere;
        QVERIFY(elsewhere.listen());
        elsewhere.on("GET", "/moved", FakeResponse::envelope(QJsonValue()));

        // A back office that sends "/api/old" on to a new address.
        QTcpServer backOffice;
        QList<QByteArray> seen;
        QByteArray location;
        connect(&backOffice, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* socket = backOffice.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket, &seen, &location] {
                    const QByteArray head = socket->readAll();
                    if (!head.contains("\r\n\r\n"))
                        return;
                    const QByteArray target = head.split(' ').value(1);
                    seen << target;
                    if (target == "/api/old")
                        socket->write("HTTP/1.1 302 Found\r\nLocation: " + location
                            + "\r\nContent-Length: 0\r\n\r\n");
                    else
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: "
                                      "application/json\r\nContent-Length: 2\r\n\r\n{}");
                });
            }
        });
        QVERIFY(backOffice.listen(QHostAddress::LocalHost));
        const QString base = QStringLiteral("http://127.0.0.1:%1/api").arg(backOffice.serverPort());
        location = ((sameOrigin ? base : elsewhere.apiBase()) + QStringLiteral("/moved")).toUtf8();
        rig.useBase(base);

        ApiRequest request;
        request.path = QStringLiteral("/old");
        const HttpAnswer answer = QCoro::waitFor(ApiService().send(request));
        QVERIFY(elsewhere.requests().isEmpty());
        if (sameOrigin) {
            QVERIFY2(!answer.failed(), qPrintable(answer.error ? answer.error->text : QString()));
            QCOMPARE(answer.status, 200);
            QVERIFY(seen.contains("/api/moved"));
        } else {
            // Not followed: the operation sees the redirect itself, which is
            // no success status of any operation.
            QVERIFY(!answer.statusIn({ 200, 201 }));
            QVERIFY(!seen.isEmpty());
            QVERIFY(!seen.contains("/api/moved"));
        }
    }

    // The failure texts, first match wins, and whether each is unreachable.
    void failureTexts_data()
    {
        QTest::addColumn<RequestError::Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("unreachable");
        using K = RequestError::Kind;
        const QString noNet = "No internet connection. Please check your network and try again.";
        const QString timeout
            = "Connection timeout. Please check your internet connection and try again.";
        const QString wrong = "Something went wrong. Please try again later.";
        QTest::newRow("socket") << K::Socket << "SocketException: whatever" << noNet << true;
        QTest::newRow("client wrapper") << K::ClientSocket << "x" << noNet << true;
        QTest::newRow("timeout with closed text")
            << K::Timeout << "Connection closed" << timeout << true;
        QTest::newRow("timeout text")
            << K::Other << "TimeoutException after 0:00:08" << timeout << true;
        QTest::newRow("refused text")
            << K::Other << "Connection refused"
            << "Cannot reach server. Please check your internet connection." << true;
        QTest::newRow("host lookup")
            << K::Other << "Failed host lookup: 'x'"
            << "No internet connection. Please check your network settings." << true;
        QTest::newRow("closed") << K::Other << "Connection closed while receiving"
                                << "Connection lost. Please check your internet and try again."
                                << true;
        QTest::newRow("format") << K::Format << "bad"
                                << "Invalid server response. Please try again." << false;
        QTest::newRow("format text")
            << K::Other << "FormatException: x"
            << "Invalid server response. Please try again." << false;
        QTest::newRow("protocol") << K::HttpProtocol << "x"
                                  << "Server error. Please try again later." << false;
        QTest::newRow("connection reset")
            << K::Other << "read failed: connection reset by peer" << wrong << true;
        QTest::newRow("refused lower case")
            << K::Other << "connection refused" << wrong << true;
        QTest::newRow("tls handshake")
            << K::TlsHandshake << "certificate" << wrong << true;
        QTest::newRow("other tls") << K::Tls << "bad record" << wrong << true;
        QTest::newRow("handshake text")
            << K::Other << "HandshakeException: x" << wrong << true;
        QTest::newRow("anything else") << K::Other << "boom" << wrong << false;
    }
    void failureTexts()
    {
        QFETCH(RequestError::Kind, kind);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(bool, unreachable);
        const RequestError error { kind, text };
        QCOMPARE(ApiService::_getUserFriendlyErrorMessage(error), message);
        // The one rule: the flag of an answer with an offline path says the same.
        QCOMPARE(isConnectivityFailure(error), unreachable);
        QCOMPARE(ApiService::failureResponse(error, true).isConnectivityError, unreachable);
    }

    void noErrorIsNoConnectivityFailure()
    {
        QVERIFY(!isConnectivityFailure(std::nullopt));
    }

    void tryParseErrorMessage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("present");
        QTest::newRow("text") << QByteArray(R"({"message":"Invalid PIN"})") << "Invalid PIN"
                              << true;
        QTest::newRow("number") << QByteArray(R"({"message":42})") << "42" << true;
        QTest::newRow("fraction") << QByteArray(R"({"message":4.5})") << "4.5" << true;
        QTest::newRow("huge number") << QByteArray(R"({"message":1e20})") << "1e+20" << true;
        QTest::newRow("boolean") << QByteArray(R"({"message":false})") << "false" << true;
        QTest::newRow("null") << QByteArray(R"({"message":null})") << "" << false;
        QTest::newRow("absent") << QByteArray(R"({"error":"x"})") << "" << false;
        QTest::newRow("list") << QByteArray(R"([{"message":"x"}])") << "" << false;
        QTest::newRow("not json") << QByteArray("<html>") << "" << false;
        QTest::newRow("empty") << QByteArray() << "" << false;
    }
    void tryParseErrorMessage()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(bool, present);
        const auto parsed = ApiService::_tryParseErrorMessage(body);
        QCOMPARE(parsed.has_value(), present);
        if (present)
            QCOMPARE(*parsed, message);
    }

    void envelopeWithoutMessageUsesFallback()
    {
        const ApiResponse failed = ApiService::envelopeResponse(
            QJsonObject { { "success", false } }, "Done", "Login failed");
        QVERIFY(!failed.success);
        QCOMPARE(failed.message, QStringLiteral("Login failed"));
        QVERIFY(!failed.data);
        const ApiResponse text
            = ApiService::envelopeResponse(QJsonObject { { "success", "true" } }, "Done", "Nope");
        QVERIFY(!text.success); // only the boolean true
    }
};

QTEST_GUILESS_MAIN(TestApiService)
#include "tst_api_service.moc"
