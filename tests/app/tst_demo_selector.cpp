/*
 * Drives the demo-outlet selector through a local fake server, real network failures and its QML
 * screen, checking what is stored, shown and navigated to. Around each test, init() builds a fresh
 * clock, terminal, fake server, navigator and selector, and cleanup() takes them down in
 * dependency order. Most tests script a reply or change the base address, start a selection, wait
 * until it settles, then compare the error text, the stored state and the navigation history.
 * Timeouts run on a manual clock, so reaching the request limit takes no real waiting.
 */
#include "AppNavigator.h"
#include "Clock.h"
#include "DemoSelectorController.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "PortReservation.h"
#include "Preferences.h"
#include "QmlScreenHarness.h"
#include "SecureAppStorage.h"
#include "SelfSignedTlsServer.h"
#include "ServiceRegistry.h"
#include "SessionToken.h"
#include "SignedOutTerminal.h"
#include "VisualItems.h"
#include "StoreInfoManager.h"

#include <QQuickItem>
#include <QSslSocket>
#include <QtTest>

// The demo-outlet selector against a fake demo server and real failures
// (an unknown host, a closed port, a silent server, a self-signed TLS server).
class TestDemoSelector : public QObject {
    Q_OBJECT
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<FakeBackOffice> fake;
    std::unique_ptr<AppNavigator> navigator;
    std::unique_ptr<DemoSelectorController> selector;

    // Several tests call this again after init() has built the selector, so they rely on the
    // address being read when a request starts, not when the selector is constructed.
    void useBase(const QString& base) { DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\n").arg(base)); }
    // The status here is the flag inside the JSON body, not the HTTP code; the fake is given no
    // HTTP code on this path.
    void answer(const QJsonObject& data, bool status = true)
    {
        fake->on("GET", "/demo/session",
            FakeResponse::json({ { "status", status }, { "message", "OK" }, { "data", data } }));
    }
    void selectAndWait(const QString& type)
    {
        selector->select(type);
        // A selection may end in two ways: a failure empties loadingType, a success adds to the
        // navigation history. The wait relies on select() setting loadingType before it returns,
        // because an empty value would satisfy it at once.
        QTRY_VERIFY(selector->loadingType().isEmpty() || !navigator->history().isEmpty());
    }
    // Leaves traces of an earlier sign-in, so a test can tell whether they were wiped (success) or
    // kept (refusal). The success test checks these same four keys, so a key added here should be
    // added there too.
    void signedInBefore()
    {
        Preferences& prefs = Preferences::instance();
        prefs.setString("user_data", "{\"id\":4}");
        prefs.setString("auth_token", "old");
        prefs.setString("user_mobile", "98450");
        prefs.setInt("branch_id", 2);
        setSessionBearerToken("old-token");
    }

private slots:
    void init()
    {
        clock = std::make_unique<ManualClock>();
        // Installed before the other objects are built, so that none of them starts out on a
        // different clock.
        Clock::setInstance(clock.get());
        terminal = std::make_unique<SignedOutTerminal>();
        fake = std::make_unique<FakeBackOffice>();
        fake->listen();
        useBase(fake->apiBase());
        // An older demo is already stored. The refusal test expects tenant 9 to survive, while the
        // success test compares the whole object, so a leftover branchName would fail it.
        StoreInfoManager::saveStoreInfo({ { "branchId", 2 }, { "tenantId", 9 }, { "branchName", "Old demo" } });
        navigator = std::make_unique<AppNavigator>();
        selector = std::make_unique<DemoSelectorController>(navigator.get());
    }
    void cleanup()
    {
        // A request still out ends on its own time limit while the selector
        // and the fake are both still there.
        const auto settled = [this] {
            return selector->loadingType().isEmpty() || !navigator->history().isEmpty();
        };
        if (!settled()) {
            // Advancing by the full limit is enough however much of it the test had already used
            // up.
            clock->advance(DemoSelectorController::requestLimitMs);
            QTRY_VERIFY(settled());
        }
        // The selector holds a raw pointer to the navigator, so it has to go first.
        selector.reset();
        navigator.reset();
        ServiceRegistry::instance().reset();
        fake.reset();
        terminal.reset();
        // The clock object lives on until the next init() replaces it, so the global pointer is
        // cleared here to avoid it dangling at that moment.
        Clock::setInstance(nullptr);
    }

    void thirteenOutletsInOrder()
    {
        QStringList types;
        for (const QVariant& o : selector->outletList())
            types << o.toMap().value("outletType").toString();
        QCOMPARE(types,
            QStringList({ "restaurant", "fast_food_qsr", "cafe_coffee_shop", "bakery", "sweet_shop",
                "cloud_kitchen", "bar_restaurant", "salon", "apparel", "dry_fruit_shop",
                "grocery_store", "electronics_store", "meat_store" }));
        // The comparison is exact: the plate symbol must be followed by the variation selector
        // U+FE0F, which asks for the coloured emoji form.
        QCOMPARE(DemoSelectorController::outlets().first().emoji, QStringLiteral("\U0001F37D\uFE0F"));
        QCOMPARE(DemoSelectorController::outlets().at(2).title, QStringLiteral("Café & Coffee Shop"));
    }

    void successStoresTheDemoAndOpensLogin_data()
    {
        QTest::addColumn<int>("deviceId");
        QTest::addColumn<QJsonValue>("device");
        QTest::newRow("with a device") << 12
                                       << QJsonValue(QJsonObject { { "id", 12 }, { "type", "POS" } });
        // A device_id of 0 means no device: the stored "device" key must still be present, but
        // hold JSON null. With 12 it holds an object with that id and the type "POS".
        QTest::newRow("device 0") << 0 << QJsonValue(QJsonValue::Null);
    }
    void successStoresTheDemoAndOpensLogin()
    {
        QFETCH(int, deviceId);
        QFETCH(QJsonValue, device);
        signedInBefore();
        answer({ { "tenant_id", 41 }, { "subdomain", "demo-bakery" }, { "branch_id", 77 },
            { "device_id", deviceId } });
        selectAndWait("bakery");
        QCOMPARE(navigator->history(), QStringList({ "/login" }));
        const RecordedRequest request = fake->requestsTo("/demo/session").last();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QStringLiteral("/demo/session"));
        QCOMPARE(request.query.queryItemValue("outlet_type"), QStringLiteral("bakery"));
        QCOMPARE(request.query.queryItemValue("device_type"), QStringLiteral("pos"));
        QCOMPARE(request.query.queryItemValue("device_uuid"), DemoSelectorController::deviceUuid());
        // A bearer token was set by signedInBefore(), yet the demo request must carry neither it
        // nor any tenant, branch or key header.
        for (const char* header : { "Authorization", "X-Tenant", "X-Branch-Id", "X-API-KEY" })
            QVERIFY2(!request.hasHeader(header), header);
        const QJsonObject stored = SecureAppStorage::instance().getStoreInfo();
        QCOMPARE(stored,
            (QJsonObject { { "branchId", 77 }, { "tenantId", 41 }, { "subdomain", "demo-bakery" },
                { "outletType", "bakery" }, { "device", device } }));
        QCOMPARE(Preferences::instance().getString("demo_selected_outlet_type"), QStringLiteral("bakery"));
        for (const char* key : { "user_data", "auth_token", "user_mobile", "branch_id" })
            QVERIFY2(!Preferences::instance().contains(key), key);
        QVERIFY(sessionBearerToken().isEmpty());
    }

    void refusedAnswersChangeNothing_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        // The branch is valid here, so the zero tenant alone must cause the refusal.
        QTest::newRow("tenant 0") << QJsonObject { { "status", true }, { "data", QJsonObject { { "tenant_id", 0 }, { "branch_id", 5 } } } } << 200;
        QTest::newRow("tenant missing") << QJsonObject { { "status", true }, { "data", QJsonObject {} } } << 200;
        QTest::newRow("status false") << QJsonObject { { "status", false }, { "message", "No demo" } } << 200;
        QTest::newRow("server error") << QJsonObject {} << 500;
        // The text "41" must be refused, not converted to the number 41.
        QTest::newRow("tenant as text") << QJsonObject { { "status", true }, { "data", QJsonObject { { "tenant_id", "41" } } } } << 200;
    }
    void refusedAnswersChangeNothing()
    {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        signedInBefore();
        fake->on("GET", "/demo/session", FakeResponse::json(body, status));
        selectAndWait("salon");
        // Every row gives this same text; the server's own message, such as "No demo", is not
        // shown.
        QCOMPARE(selector->errorText(),
            QStringLiteral("Could not connect to demo server. Check your internet connection."));
        QVERIFY(selector->loadingType().isEmpty());
        QVERIFY(navigator->history().isEmpty());
        QCOMPARE(SecureAppStorage::instance().getStoreInfo().value("tenantId").toInt(), 9);
        QVERIFY(!Preferences::instance().contains("demo_selected_outlet_type"));
        QVERIFY(Preferences::instance().contains("auth_token"));
        QCOMPARE(sessionBearerToken(), QStringLiteral("old-token"));
    }

    void unknownHostGivesTheDnsText()
    {
        // The .invalid top-level domain is reserved and never registered, so the lookup is
        // expected to fail on any normal network.
        useBase(QStringLiteral("http://demo-server.invalid/api"));
        selectAndWait("bakery");
        QCOMPARE(selector->errorText(),
            QStringLiteral("Could not resolve the server address. Check this device's DNS/network settings."));
    }

    void refusedConnectionNamesTheSystemMessage()
    {
        PortReservation closed;
        QVERIFY(closed.holdFree());
        useBase(QStringLiteral("http://127.0.0.1:%1/api").arg(closed.port()));
        selectAndWait("bakery");
        // Only the start and end are compared, which leaves room for whatever the system adds
        // after "Connection refused".
        QVERIFY2(selector->errorText().startsWith("Could not reach the demo server (Connection refused"),
            qPrintable(selector->errorText()));
        QVERIFY(selector->errorText().endsWith(
            "). Check firewall/antivirus settings on this device."));
    }

    void silentServerTimesOutAfterFifteenSeconds()
    {
        fake->on("GET", "/demo/session", FakeResponse { .neverAnswer = true });
        selector->select("bakery");
        // The request must have reached the fake before the clock moves, so that the limit is
        // measured on a request truly in flight.
        QTRY_COMPARE(fake->requests().size(), 1);
        // One millisecond short of the limit, with events processed so that an early timeout would
        // show, the selector must still be loading. The later advance(1) lands exactly on the
        // limit.
        clock->advance(DemoSelectorController::requestLimitMs - 1);
        QCoreApplication::processEvents();
        QCOMPARE(selector->loadingType(), QStringLiteral("bakery"));
        // Taps while loading are ignored, on any card.
        selector->select("bakery");
        selector->select("salon");
        clock->advance(1);
        QTRY_VERIFY(selector->loadingType().isEmpty());
        // Counted after the timeout, so a request queued by either ignored tap would have had time
        // to arrive.
        QCOMPARE(fake->requests().size(), 1);
        QCOMPARE(selector->errorText(),
            QStringLiteral("Connection to the demo server timed out. The network on this device may be slow or blocked."));
    }

    void selfSignedServerGivesTheSslText()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        SelfSignedTlsServer server;
        const bool prepared = server.prepare();
        // Checked before the result of prepare(), so a machine without the openssl tool skips the
        // test instead of failing it.
        if (server.opensslMissing())
            QSKIP("openssl is not available");
        QVERIFY2(prepared, qPrintable(server.error()));
        QVERIFY(server.listen(QHostAddress::LocalHost));
        useBase(QStringLiteral("https://127.0.0.1:%1/api").arg(server.serverPort()));
        selectAndWait("bakery");
        QCOMPARE(selector->errorText(),
            QStringLiteral("Secure connection (SSL) to the demo server failed. Check this device's date/time and network."));
    }

    void screenStates()
    {
        QmlScreenHarness harness;
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Brelvo/App/qml/DemoSelectorScreen.qml")),
            { { "controller", QVariant::fromValue(selector.get()) } }, QSize(1366, 768)));
        harness.settle();
        harness.grab().save(QDir::temp().filePath("brelvo_demo_idle.png"));
        fake->on("GET", "/demo/session", FakeResponse { .neverAnswer = true });
        selector->select("cloud_kitchen");
        // Retried because the fade need not be complete when select() returns. The chosen card
        // stays at full opacity while the others dim.
        QTRY_COMPARE(visualItem(harness.root(), "outlet:bakery")->opacity(), 0.4); // faded
        QCOMPARE(visualItem(harness.root(), "outlet:cloud_kitchen")->opacity(), 1.0);
        harness.grab().save(QDir::temp().filePath("brelvo_demo_loading.png"));
        // Running out the limit is what brings up the error state; afterwards the dimmed card must
        // return to full opacity.
        clock->advance(DemoSelectorController::requestLimitMs);
        QTRY_VERIFY(selector->loadingType().isEmpty());
        harness.settle();
        QVERIFY(visualItem(harness.root(), "demoError")->isVisible());
        QTRY_COMPARE(visualItem(harness.root(), "outlet:bakery")->opacity(), 1.0);
        harness.grab().save(QDir::temp().filePath("brelvo_demo_error.png"));
        // Checked last, so it covers QML warnings from the idle, loading and error states
        // together. The saved images are for viewing only; no check reads them.
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

// The Q_OBJECT class is defined in this .cpp, so its generated moc code has to be included here,
// after the class.
QTEST_MAIN(TestDemoSelector)
#include "tst_demo_selector.moc"
