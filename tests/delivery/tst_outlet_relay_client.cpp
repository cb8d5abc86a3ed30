// The relay client against a fake relay (envelope rule, failure texts,
// headers and bodies, no secret in the log) and the pairing store over a
// secure store that can refuse writes.
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "LogCapture.h"
#include "OutletRelayApi.h"
#include "OutletRelayStore.h"
#include "PortReservation.h"
#include "Preferences.h"
#include "SignedOutTerminal.h"

#include <QJsonArray>
#include <QtTest>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// Each test starts from a clean slate: init() brings up a signed-out terminal and an HTTP fake,
// points the API address at that fake through the DotEnv text, and gives m_api a known device
// token. A test then registers canned answers, runs one API coroutine to its end with
// QCoro::waitFor, and checks the result together with the requests the fake recorded. The last two
// tests leave HTTP aside and exercise the static pairing store, whose in-memory token outlives a
// single test and is dropped in cleanup().
class TestOutletRelayClient : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fetchOrdersOutcome_data();
    void fetchOrdersOutcome();
    void acceptHtmlError();
    void refusedConnection();
    void shippingLabel();
    void headersAndBodies();
    void storeOverRefusingSecureStore();
    void clearKeepsRingSetting();

private:
    std::unique_ptr<SignedOutTerminal> m_terminal;
    std::unique_ptr<FakeBackOffice> m_relay;
    // Held by value and replaced in init(), so a token set in one test does not reach the next.
    OutletRelayApi m_api;
};

void TestOutletRelayClient::init()
{
    m_terminal = std::make_unique<SignedOutTerminal>();
    m_relay = std::make_unique<FakeBackOffice>();
    QVERIFY(m_relay->listen());
    // Comes after listen(), because the address of the running fake goes into the text.
    DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=relay-key-1\n").arg(m_relay->apiBase()));
    m_api = OutletRelayApi();
    m_api.deviceToken = QStringLiteral("tok-secret-9");
}

void TestOutletRelayClient::cleanup()
{
    // The token copy belongs to the process, not to an object of this test, so it has to be
    // dropped by hand or the next test could load it.
    OutletRelayStore::forgetMemoryTokenForTests();
    m_relay.reset();
    m_terminal.reset();
}

// The first two columns are what the relay sends, the other three what fetchOrders() must make of
// it. The row names appear in the test output.
void TestOutletRelayClient::fetchOrdersOutcome_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("count");
    // The list holds two objects and the number 3; the entry that is not an object is skipped
    // without failing the call, hence a count of 2.
    QTest::newRow("200 true") << 200 << QByteArray(R"({"status":true,"data":[{"id":1},{"id":2},3]})") << true << QString() << 2;
    QTest::newRow("200 null data") << 200 << QByteArray(R"({"status":true,"data":null})") << true << QString() << 0;
    // The body alone would pass, so this row pins the HTTP code: 201 is a failure here, and the
    // code ends up in the text.
    QTest::newRow("201 true fails") << 201 << QByteArray(R"({"status":true,"data":[]})") << false
                                    << QStringLiteral("Failed to load orders (201)") << 0;
    QTest::newRow("200 empty") << 200 << QByteArray() << false << QStringLiteral("Failed to load orders (200)") << 0;
    // The number 1 does not count as true; the envelope needs the JSON boolean.
    QTest::newRow("status not exactly true") << 200 << QByteArray(R"({"status":1,"data":[]})") << false
                                             << QStringLiteral("Failed to load orders (200)") << 0;
    // A message from the relay replaces the fallback text, so the 401 is not shown.
    QTest::newRow("message wins") << 401 << QByteArray(R"({"status":false,"message":"Device revoked"})") << false
                                  << QStringLiteral("Device revoked") << 0;
    // A successful envelope around an object where a list belongs is reported in the "Network
    // error" form, without an HTTP code.
    QTest::newRow("data not a list") << 200 << QByteArray(R"({"status":true,"data":{"id":1}})") << false
                                     << QStringLiteral("Network error: \"data\" is not a list") << 0;
}

void TestOutletRelayClient::fetchOrdersOutcome()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, success);
    QFETCH(QString, message);
    QFETCH(int, count);
    FakeResponse r;
    r.status = status;
    r.body = body;
    m_relay->on("GET", QStringLiteral("/order-relay/orders"), r);
    const auto result = QCoro::waitFor(m_api.fetchOrders());
    QCOMPARE(result.success, success);
    QCOMPARE(result.message, message);
    // An absent list and an empty one both count as 0, so the failing rows do not depend on which
    // of the two is returned.
    QCOMPARE(result.data.value_or(QList<RelayOrder>()).size(), count);
}

void TestOutletRelayClient::acceptHtmlError()
{
    FakeResponse html;
    html.status = 500;
    html.contentType = "text/html";
    html.body = "<html><body>Server Error</body></html>";
    // The route is registered with the {id} pattern, while the recorded request below is looked up
    // under its real path with 42 in it.
    m_relay->on("POST", QStringLiteral("/order-relay/orders/{id}/accept"), html);
    const auto result = QCoro::waitFor(m_api.acceptOrder(42));
    QVERIFY(!result.success);
    QCOMPARE(result.message, QStringLiteral("Failed to accept order (500)"));
    // One request exactly: a failed accept is not sent a second time.
    QCOMPARE(m_relay->requestsTo(QStringLiteral("/order-relay/orders/42/accept")).size(), 1);
}

void TestOutletRelayClient::refusedConnection()
{
    PortReservation closed;
    QVERIFY(closed.holdFree());
    // m_api was built under the address of the fake, so this test relies on the address being
    // looked up when the request is made.
    DotEnv::loadFromText(QStringLiteral("API_BASE_URL=http://127.0.0.1:%1/api\nAPI_KEY=k\n").arg(closed.port()));
    // Declared outside the block so that the lines outlive the capture, which ends at the closing
    // brace.
    QStringList logged;
    {
        LogCapture log;
        const auto result = QCoro::waitFor(m_api.fetchOrders());
        logged = log.texts();
        QVERIFY(!result.success);
        QVERIFY2(result.message.startsWith(QStringLiteral("Network error: ")), qPrintable(result.message));
        // The prefix "Network error: " is 15 characters long, so anything above that means a
        // reason follows it.
        QVERIFY(result.message.size() > 15);
    }
    QVERIFY(logged.filter(QStringLiteral("[OutletRelayApi] fetchOrders() error: ")).size() == 1);
}

void TestOutletRelayClient::shippingLabel()
{
    // The top-level label_url is empty while the one inside data is filled. The call must still
    // fail, which shows that the nested value is not used as a substitute.
    m_relay->on("GET", QStringLiteral("/order-relay/orders/5/shipping-label"),
        FakeResponse::json({ { "status", true }, { "label_url", "" },
            { "data", QJsonObject { { "label_url", "http://inside/data" } } } }));
    const auto empty = QCoro::waitFor(m_api.getShippingLabel(5));
    QVERIFY(!empty.success);
    QCOMPARE(empty.message, QStringLiteral("Server did not return a label URL"));

    m_relay->on("GET", QStringLiteral("/order-relay/orders/6/shipping-label"),
        FakeResponse::json({ { "status", true }, { "label_url", "http://labels/6.pdf" } }));
    QCOMPARE(QCoro::waitFor(m_api.getShippingLabel(6)).data, QStringLiteral("http://labels/6.pdf"));
}

void TestOutletRelayClient::headersAndBodies()
{
    const FakeResponse ok = FakeResponse::json({ { "status", true }, { "data", QJsonValue() } });
    m_relay->on("GET", QStringLiteral("/order-relay/orders/{id}"), ok);
    m_relay->on("POST", QStringLiteral("/order-relay/orders/{id}/delivery/book"), ok);
    // The second entry of branches is the number 5, which must be dropped: one branch remains.
    m_relay->on("POST", QStringLiteral("/order-relay/pair"),
        FakeResponse::json({ { "status", true },
            { "data", QJsonObject { { "token", "t2" }, { "device_id", 3 },
                          { "branches", QJsonArray { QJsonObject { { "id", 12 }, { "name", "Wok Co" } }, 5 } } } } }));
    // Kept in an optional so that the capture can be ended with reset() before the checks begin; a
    // check that fails earlier ends it through the destructor.
    std::optional<LogCapture> log(std::in_place);
    const auto detail = QCoro::waitFor(m_api.fetchOrderDetail(9));
    QVERIFY(detail.success);
    // Null data still yields a detail object, with an empty map, so callers can dereference it
    // after a success.
    QCOMPARE(detail.data->map(), QVariantMap());
    QVERIFY(QCoro::waitFor(m_api.bookDelivery(9, std::nullopt, QStringLiteral("normal"), std::nullopt)).success);
    QVERIFY(QCoro::waitFor(m_api.bookDelivery(9, 77, QStringLiteral("hyperlocal"), 45.5)).success);
    const auto paired = QCoro::waitFor(m_api.pair(QStringLiteral("DEMO"), QStringLiteral("POS 3")));
    const QStringList logged = log->texts();
    log.reset();
    QVERIFY(paired.success);
    QCOMPARE(paired.data->token, QStringLiteral("t2"));
    QCOMPARE(paired.data->branches.size(), 1);

    const auto requests = m_relay->requests();
    // The order is detail, booking without courier, booking with courier 77, pair. The indexes
    // used below depend on it.
    QCOMPARE(requests.size(), 4);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(requests[i].header("x-api-key"), QByteArray("relay-key-1"));
        QCOMPARE(requests[i].header("Authorization"), QByteArray("Bearer tok-secret-9"));
    }
    for (const RecordedRequest& r : requests) {
        QVERIFY(!r.hasHeader("X-Tenant"));
        QVERIFY(!r.hasHeader("X-Branch-Id"));
        QVERIFY(!r.hasHeader("X-Staff-Id"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
    }
    // Pairing goes out without the bearer header even though m_api holds a token at that moment.
    QVERIFY(!requests[3].hasHeader("Authorization"));
    QCOMPARE(requests[3].json(), QJsonObject({ { "code", "DEMO" }, { "device_name", "POS 3" } }));
    const QJsonObject noFreight = requests[1].json();
    QVERIFY(!noFreight.contains("freight"));
    // value() on a missing key gives Undefined, for which isNull() is false. So courier_id must be
    // present as an explicit null, whereas freight must be left out altogether.
    QVERIFY(noFreight.value("courier_id").isNull());
    QCOMPARE(requests[2].json().value("freight").toDouble(), 45.5);
    QCOMPARE(requests[2].json().value("courier_id").toInt(), 77);
    for (const QString& line : logged) {
        QVERIFY2(!line.contains("tok-secret-9") && !line.contains("relay-key-1"), qPrintable(line));
    }
}

// With secure writes refused, the device name and id fall back to the plain preferences, but the
// token may live in memory alone. The test checks both sides, then a restart, then a store that
// works again.
void TestOutletRelayClient::storeOverRefusingSecureStore()
{
    FlakySecureStore secure;
    secure.failWrites = true;
    m_terminal->useSecureStore(secure);
    const QList<PairedOutlet> outlets { { 12, "Wok Co", "WK" }, { 1, "Own", "" } };
    OutletRelayStore::savePairing(3, QStringLiteral("POS 3"), outlets, QStringLiteral("tok-secret-9"));

    QVERIFY(!Preferences::instance().contains(QStringLiteral("outlet_relay_fallback_outlet_relay_device_token")));
    // Looks through every stored preference, so a token saved under some other key would be found
    // too.
    for (const QString& key : Preferences::instance().keys())
        QVERIFY2(!Preferences::instance().value(key).toVariant().toString().contains("tok-secret-9"), qPrintable(key));
    QCOMPARE(Preferences::instance().getString(QStringLiteral("outlet_relay_fallback_outlet_relay_device_name")),
        QStringLiteral("POS 3"));
    QCOMPARE(Preferences::instance().getString(QStringLiteral("outlet_relay_fallback_outlet_relay_device_id")),
        QStringLiteral("3"));
    QCOMPARE(OutletRelayStore::loadToken(), QStringLiteral("tok-secret-9"));
    QCOMPARE(OutletRelayStore::loadOutlets(), outlets);
    QCOMPARE(OutletRelayStore::loadDeviceName(), QStringLiteral("POS 3"));

    // A new process: the token is gone, the rest stays readable.
    OutletRelayStore::forgetMemoryTokenForTests();
    QCOMPARE(OutletRelayStore::loadToken(), QString());
    QCOMPARE(OutletRelayStore::loadOutlets(), outlets);

    // Once the store takes writes the token lives only there.
    secure.failWrites = false;
    OutletRelayStore::savePairing(3, QStringLiteral("POS 3"), outlets, QStringLiteral("tok-2"));
    QCOMPARE(secure.data.value(QStringLiteral("outlet_relay_device_token")), QStringLiteral("tok-2"));
}

void TestOutletRelayClient::clearKeepsRingSetting()
{
    OutletRelayStore::savePairing(3, QStringLiteral("POS 3"), { { 12, "Wok Co", "WK" } }, QStringLiteral("t"));
    // False is the telling value: a setting wiped together with the pairing could come back as
    // enabled and look untouched.
    OutletRelayStore::saveSoundEnabled(false);
    OutletRelayStore::clearPairing();
    QCOMPARE(OutletRelayStore::loadToken(), QString());
    QVERIFY(OutletRelayStore::loadOutlets().isEmpty());
    QCOMPARE(OutletRelayStore::loadDeviceName(), QString());
    QCOMPARE(OutletRelayStore::loadSoundEnabled(), false);
}

// Runs on QCoreApplication: the coroutines and sockets need an event loop but no window.
QTEST_GUILESS_MAIN(TestOutletRelayClient)
#include "tst_outlet_relay_client.moc"
