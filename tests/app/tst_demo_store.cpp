#include "ApiService.h"
#include "AppConfig.h"
#include "AppNavigator.h"
#include "AuthController.h"
#include "BranchInfoController.h"
#include "Clock.h"
#include "CompositionRoot.h"
#include "CoreWiring.h"
#include "DatabaseService.h"
#include "DeliveryCustomers.h"
#include "DemoModeService.h"
#include "DemoSeed.h"
#include "DeviceInfoController.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "FakeReachability.h"
#include "LocalOrderService.h"
#include "LoginController.h"
#include "MenuStartupSettle.h"
#include "NetworkConnectivityService.h"
#include "PaymentController.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "SplashController.h"
#include "StoreInfoManager.h"

#include <QCoro/QCoroTask>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {
void demoStoreRun(QCoro::Task<>&& task)
{
    QCoro::waitFor(std::move(task));
}

// The local order number a cash sale gets now.
QString offlineOrderNumber()
{
    auto& registry = ServiceRegistry::instance();
    const CheckoutPayload payload
        = registry.find<PaymentController>()->createOrderPayload({ true, PaymentMethod::Cash });
    const auto saved = registry.find<LocalOrderService>()->saveOfflineOrder(
        QString::fromUtf8(payload.toJson()), QStringLiteral("takeaway"), 0);
    return saved.ok() ? saved->localOrderNumber : QString();
}

// The selector the splash opened.
QObject* openedSelector(const QObject* navigator)
{
    for (QObject* child : navigator->children())
        if (child->inherits("DemoSelectorController"))
            return child;
    return nullptr;
}

const QRegularExpression kRealForm(QStringLiteral("^POS-1-\\d{6}-\\d{2}$"));
}

// A fresh terminal started against the fake back office's demo outlet as
// scripts/run starts it, a demo build: the splash resets and shows the
// outlet selector, the visitor picks an outlet, staff log in, and the
// orders carry the demo branch and device.
class TestDemoStore : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<FakeBackOffice> fake;
    std::unique_ptr<AppNavigator> navigator;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<MenuStartupSettle> menuSettle;

    // Start-up, the splash and the choice of the café outlet; ends on "/login".
    void startDemoAndPickTheCafe()
    {
        CoreWiringOptions options;
        const quint16 port = fake->port();
        options.makeConnectivity = [port] { return probesTo(port); };
        demoStoreRun(CompositionRoot::setupDependencies(options));
        // What the order service was made with: no device id yet.
        QCOMPARE(ServiceRegistry::instance().find<LocalOrderService>()->deviceId(),
            QStringLiteral("TEMP"));
        auto* splash = new SplashController(
            SplashController::defaultServices(), navigator.get(), navigator.get());
        splash->screenShown();
        QObject* selector = nullptr;
        QTRY_VERIFY((selector = openedSelector(navigator.get())));
        QVERIFY(navigator->currentRoute().isEmpty()); // shown without a route name
        QVERIFY(QMetaObject::invokeMethod(
            selector, "select", Q_ARG(QString, QStringLiteral("cafe_coffee_shop"))));
        QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), QStringLiteral("/login"), 20000);
    }

private slots:
    void init()
    {
        menuSettle = std::make_unique<MenuStartupSettle>();
        clock = std::make_unique<ManualClock>();
        Clock::setInstance(clock.get());
        terminal = std::make_unique<SignedOutTerminal>();
        AppConfig::resetCompanySettings();
        fake = std::make_unique<FakeBackOffice>();
        QVERIFY(fake->listen());
        DemoSeed::seed(*fake);
        // The environment file scripts/run writes for its demo outlet.
        DotEnv::loadFromText(
            QStringLiteral("API_BASE_URL=%1\nBRANCH_ID=1\nDEVICE_TYPE=pos\nDEMO_MODE=true\n")
                .arg(fake->apiBase()));
        navigator = std::make_unique<AppNavigator>();
    }
    void cleanup()
    {
        navigator.reset();
        if (const auto settle = std::move(menuSettle))
            settle->settle();
        ServiceRegistry::instance().reset();
        WriteBehindQueues::shared() = {};
        DatabaseService::setTenantProvider({});
        fake.reset();
        terminal.reset();
        Clock::setInstance(nullptr);
    }

    void demoServesTheFeatureFlags()
    {
        ApiService api;
        const QMap<QString, bool> flags = QCoro::waitFor(api.fetchFeatureFlags());
        QVERIFY(!api.featureFlagsFromDefaults);
        QCOMPARE(flags.value(QStringLiteral("table_reservation")), true);
    }

    void demoStartToAnOrderOfTheDemoBranch()
    {
        QVERIFY(DemoModeService::isDemoBuild());
        startDemoAndPickTheCafe();
        const auto sessions = fake->requestsTo("/demo/session");
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions.first().query.queryItemValue("outlet_type"), QStringLiteral("cafe_coffee_shop"));
        QCOMPARE(StoreInfoManager::tenantId(), 1);
        QCOMPARE(StoreInfoManager::branchId(), 1);
        QCOMPARE(StoreInfoManager::deviceId(), 1);
        QCOMPARE(StoreInfoManager::outletType(), QStringLiteral("cafe_coffee_shop"));
        // The demo tenant's settings, asked for as that tenant.
        const auto settings = fake->requestsTo("/frontend/setting");
        QCOMPARE(settings.size(), 1);
        QCOMPARE(settings.last().header("X-Tenant"), QByteArray("1"));
        QCOMPARE(AppConfig::currencySymbol(), QStringLiteral("$"));

        // The login refreshes the branch: its taxes and POS settings.
        LoginController* login = LoginController::obtain();
        QSignalSpy refreshed(login, &LoginController::backgroundRefreshFinished);
        QSignalSpy prefetched(login, &LoginController::menuPrefetchFinished);
        demoStoreRun(login->login(QStringLiteral("maya.fernandes@demo.brelvo.app"), QStringLiteral("246810")));
        QVERIFY(refreshed.count() > 0 || refreshed.wait(10000));
        // The demo branch manages its till: from now on a shift starts on opening it.
        QVERIFY(StoreInfoManager::tillManagementEnabled());
        QCOMPARE(LoginController::firstScreenRoute(ServiceRegistry::instance().find<AuthController>()),
            QStringLiteral("/till-opening"));
        // The menu pull after the login retries the offers a while later.
        QTRY_VERIFY_WITH_TIMEOUT((clock->advance(500), prefetched.count() > 0), 20000);
        QVERIFY(!fake->requestsTo("/admin/setting/branch/show/1").isEmpty());
        // The demo outlet's customers, listed for the staff member signed in,
        // its default customer as the walk-in.
        auto* customers = ServiceRegistry::instance().find<DeliveryCustomers>();
        QVERIFY(customers);
        QTRY_COMPARE(customers->customers().size(), 9);
        QCOMPARE(customers->selectedCustomer()->id, 301);
        QCOMPARE(customers->customers().first().name, QStringLiteral("Daniel Kowalski"));
        QCOMPARE(StoreInfoManager::taxRegNumber(), QStringLiteral("VAT-DEMO-0001"));
        QCOMPARE(StoreInfoManager::totalTaxRate(), 5.0);
        QVERIFY(StoreInfoManager::posSettings().contains(QLatin1String("open_item_enabled")));
        QCOMPARE(StoreInfoManager::deviceId(), 1);
        // Settings' information pages show the demo device and branch.
        DeviceInfoController device;
        device.loadDeviceInfo();
        QCOMPARE(device.getValueAsString("deviceId"), QStringLiteral("1"));
        QCOMPARE(device.getValueAsString("deviceType"), QStringLiteral("POS"));
        QCOMPARE(device.getValueAsString("branchName"), QStringLiteral("Brelvo Demo Kitchen - Harbour St"));
        BranchInfoController branch;
        branch.loadStoreInfo();
        QStringList shown;
        for (const QString& key : BranchInfoController::keys())
            shown << branch.getValueAsString(key);
        QCOMPARE(shown,
            (QStringList { "Brelvo Demo Kitchen - Harbour St", "harbour@demo.brelvo.app", "5550100",
                "12 Harbour Street", "Portsmouth", "NH", "03801", "FL-1001", "VAT-DEMO-0001" }));

        const CheckoutPayload payload = ServiceRegistry::instance().find<PaymentController>()->createOrderPayload(
            { true, PaymentMethod::Cash });
        QCOMPARE(payload.object().value("branch_id").toInt(), 1);
        QCOMPARE(payload.object().value("device_id").toInt(), 1);
        const QString number = offlineOrderNumber();
        QVERIFY2(kRealForm.match(number).hasMatch(), qPrintable(number));
        QCOMPARE(AppConfig::currencySymbol(), QStringLiteral("$"));
    }

    // Settings the demo server cannot give: the login still opens, with the
    // cached symbol, and orders still carry the demo device.
    void settingsUnavailableKeepsTheCachedOnes()
    {
        fake->on("GET", QStringLiteral("/frontend/setting"),
            FakeResponse::failure(500, QStringLiteral("Server error")));
        startDemoAndPickTheCafe();
        QCOMPARE(AppConfig::currencySymbol(), QStringLiteral("₹"));
        QCOMPARE(ServiceRegistry::instance().find<LocalOrderService>()->deviceId(), QStringLiteral("1"));
        const QString number = offlineOrderNumber();
        QVERIFY2(kRealForm.match(number).hasMatch(), qPrintable(number));
    }
};

QTEST_MAIN(TestDemoStore)
#include "tst_demo_store.moc"
