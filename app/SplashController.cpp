#include "SplashController.h"

#include "AppConfig.h"
#include "AppNavigator.h"
#include "AppSnackbar.h"
#include "ErrorText.h"
#include "BranchInfoManager.h"
#include "CatalogueStore.h"
#include "Clock.h"
#include "CompletionWaiter.h"
#include "DatabaseService.h"
#include "DemoModeService.h"
#include "DemoSelectorController.h"
#include "DeviceController.h"
#include "DotEnv.h"
#include "ServiceRegistry.h"
#include "SettingsFetch.h"
#include "StoreInfo.h"
#include "StoreInfoManager.h"

#include <QDebug>

namespace {
const QString kWarn = QStringLiteral("\u26A0\uFE0F");

void print(const QString& line)
{
    qInfo().noquote() << line;
}


struct SettingsOutcome {
    std::optional<Settings> settings;
    QString error;
};

// Runs the fetch on its own so the 8 s limit can leave it behind.
QCoro::Task<> runFetch(std::function<QCoro::Task<Settings>(std::optional<int>)> fetch,
    std::optional<int> branchId, std::shared_ptr<SettingsOutcome> outcome,
    QPointer<CompletionWaiter> waiter)
{
    try {
        auto task = fetch(branchId);
        Settings settings = co_await std::move(task);
        outcome->settings = std::move(settings);
    } catch (...) {
        outcome->error = describeError(std::current_exception());
    }
    if (waiter)
        waiter->complete();
}
}

SplashController::SplashController(
    SplashServices services, AppNavigator* navigator, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_navigator(navigator)
{
}

SplashServices SplashController::defaultServices()
{
    SplashServices s;
    s.isDemoBuild = [] { return DemoModeService::isDemoBuild(); };
    s.databaseRegistered = [] { return ServiceRegistry::instance().isRegistered<DatabaseService>(); };
    s.resetForDemo = [] {
        std::function<QString()> clear;
        if (auto* db = ServiceRegistry::instance().find<DatabaseService>())
            clear = [db] { return db->clearAllDataForDemo().error; };
        return DemoModeService::resetForDemo(clear);
    };
    s.storeInfo = [] { return StoreInfoManager::storeInfo(); };
    s.saveStoreInfo = [](const QJsonObject& info) { StoreInfoManager::saveStoreInfo(info); };
    s.updateBranchInfo = [](int branchId, const QJsonObject& values) {
        if (const BoxStatus status = BranchInfoManager::updateBranchInfo(branchId, values); !status)
            throw std::runtime_error(status.error.toStdString());
    };
    s.loadCachedSettings = [] { AppConfig::loadSettings(); };
    s.fetchSettings = [](std::optional<int> branchId) { return fetchCompanySettings(branchId); };
    s.applySettings = [](const Settings& settings) { AppConfig::initializeSettings(settings); };
    s.hasLocalMenu = [] {
        auto* db = ServiceRegistry::instance().find<DatabaseService>();
        if (!db)
            return false;
        CatalogueStore catalogue(db);
        const auto categories = catalogue.getCategories();
        return categories.error.isEmpty() && !categories.value.isEmpty();
    };
    s.refreshBranchSettings = [] { StoreInfoManager::refreshBranchSettingsFromStore(); };
    return s;
}

SplashServices& SplashController::routeServices()
{
    static SplashServices services = defaultServices();
    return services;
}

QString SplashController::yellow(const QString& text)
{
    return QStringLiteral("\x1b[33m ") + text + QStringLiteral(" \x1b[0m");
}

std::optional<int> SplashController::settingsBranchId()
{
    bool ok = false;
    const int id = DotEnv::get(QStringLiteral("BRANCH_ID"), QStringLiteral("1")).trimmed().toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}

QJsonObject SplashController::branchContactMap(const QJsonObject& storeInfo)
{
    return DeviceController::branchContactValues(StoreInfo::fromJson(storeInfo));
}

void SplashController::setStatus(const QString& status)
{
    if (!m_shown || m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void SplashController::screenShown()
{
    m_shown = true;
    if (m_started)
        return;
    m_started = true;
    launch();
}

void SplashController::screenGone()
{
    m_shown = false;
}

QCoro::Task<> SplashController::launch()
{
    if (!m_shown)
        co_return;
    if (m_services.isDemoBuild && m_services.isDemoBuild()) {
        print(QStringLiteral("[SplashScreen] 🎭 DEMO BUILD — resetting local data and navigating "
                             "to outlet selector"));
        QString error;
        try {
            error = m_services.resetForDemo ? m_services.resetForDemo() : QString();
        } catch (...) {
            error = describeError(std::current_exception());
        }
        if (!error.isEmpty())
            print(QStringLiteral("[SplashScreen] ") + kWarn
                + QStringLiteral(" Demo reset failed, continuing anyway: ") + error);
        openDemoSelector();
        co_return;
    }
    auto task2 = initialize();
    co_await std::move(task2);
}

void SplashController::openDemoSelector()
{
    if (!m_navigator)
        return;
    auto* selector = new DemoSelectorController(m_navigator, m_navigator);
    m_navigator->showUnnamed(DemoSelectorController::screenUrl(),
        { { QStringLiteral("controller"), QVariant::fromValue(selector) } });
}

QCoro::Task<> SplashController::initialize()
{
    QPointer<SplashController> self(this);
    try {
        // 1. The store configuration record.
        const QJsonObject record = m_services.storeInfo();
        if (!record.isEmpty())
            m_services.saveStoreInfo(record);
        const StoreInfo info = StoreInfo::fromJson(record);
        // 2. The branch contact cache.
        if (m_services.databaseRegistered() && info.branchId != 0)
            m_services.updateBranchInfo(info.branchId, branchContactMap(record));
        // 3.
        print(yellow(QStringLiteral("Branch ID: %1").arg(info.branchId)));
        print(yellow(QStringLiteral("Branch Name: ") + info.branchName));
        print(yellow(QStringLiteral("Branch Email: ") + info.branchEmail));
        print(yellow(QStringLiteral("Branch Phone: ") + info.branchPhone));
        print(yellow(QStringLiteral("Address: ") + info.branchAddress));
        print(yellow(QStringLiteral("City: ") + info.city));
        print(yellow(QStringLiteral("State: ") + info.state));
        print(yellow(QStringLiteral("Zip Code: ") + info.zipCode));
        print(yellow(QStringLiteral("Tenant Name: ") + info.tenantName));
        print(yellow(QStringLiteral("Subdomain: ") + info.subdomain));
        // 4.
        setStatus(QStringLiteral("Warming up the kitchen..."));
        m_services.loadCachedSettings();
        if (!m_shown)
            co_return;
        // 5.
        setStatus(QStringLiteral("Fetching latest settings..."));
        auto task3 = fetchLatestSettings();
        const bool fetched = co_await std::move(task3);
        if (!self)
            co_return;
        if (fetched && !m_shown)
            co_return;
        // 6.
        setStatus(QStringLiteral("Loading menu items..."));
        bool localMenu = false;
        try {
            localMenu = m_services.hasLocalMenu && m_services.hasLocalMenu();
        } catch (...) {
            localMenu = false;
        }
        // 7.
        if (localMenu) {
            print(QStringLiteral(
                "[SplashScreen] Menu already on this device - refreshing it in the background"));
            prefetchMenu(false);
        } else {
            auto task4 = prefetchMenu(true);
            co_await std::move(task4);
            if (!self)
                co_return;
        }
        // 8.
        if (!m_shown)
            co_return;
        print(yellow(QStringLiteral("App Initialization Completed Successfully")));
        if (m_navigator)
            m_navigator->replaceAll(QStringLiteral("/login"));
    } catch (...) {
        const QString error = describeError(std::current_exception());
        print(yellow(QStringLiteral("Initialization Error: ") + error));
        if (self && m_shown) {
            print(QStringLiteral("Splash screen initialization error: ") + error);
            AppSnackbar::instance().showSolid(
                QStringLiteral("error"), {}, QStringLiteral("Failed to initialize app: ") + error, 5000);
            emit initializationFailed(error);
        }
    }
}

QCoro::Task<bool> SplashController::fetchLatestSettings()
{
    QPointer<SplashController> self(this);
    auto outcome = std::make_shared<SettingsOutcome>();
    auto* waiter = new CompletionWaiter(settingsLimitMs, this);
    runFetch(m_services.fetchSettings, settingsBranchId(), outcome, waiter);
    auto task5 = waiter->wait();
    const bool inTime = co_await std::move(task5);
    if (!self)
        co_return false;
    waiter->deleteLater();
    if (!inTime)
        outcome->error = QStringLiteral("the settings request timed out after 8 s");
    if (!outcome->settings) {
        print(kWarn + QStringLiteral(" Could not fetch settings (offline?): ") + outcome->error
            + QStringLiteral(" — using cached settings"));
        co_return false;
    }
    if (!m_shown)
        co_return true;
    const Settings& settings = *outcome->settings;
    print(yellow(QStringLiteral("Company Name: ") + settings.companyName));
    print(yellow(QStringLiteral("Company Email: ") + settings.companyEmail));
    print(yellow(QStringLiteral("Currency Symbol: ") + settings.currencySymbol));
    print(yellow(QStringLiteral("Phone Verification: %1").arg(settings.phoneVerification)));
    setStatus(QStringLiteral("Preparing your environment..."));
    try {
        m_services.applySettings(settings);
    } catch (...) {
        print(kWarn + QStringLiteral(" Could not fetch settings (offline?): ")
            + describeError(std::current_exception()) + QStringLiteral(" — using cached settings"));
    }
    co_return true;
}

QCoro::Task<> SplashController::prefetchMenu(bool waited)
{
    Q_UNUSED(waited);
    QPointer<SplashController> self(this);
    // The services outlive the screen: a background prefetch keeps its own copy.
    const SplashServices services = m_services;
    try {
        if (!services.prefetchMenu) {
            print(kWarn + QStringLiteral(" [Prefetch] SyncService not registered - skipping prefetch"));
            co_return;
        }
        const bool categories = services.categoriesFetchWired && services.categoriesFetchWired();
        const bool products = services.productsFetchWired && services.productsFetchWired();
        const auto wired = [](bool ready) {
            return ready ? QStringLiteral("READY ✓") : QStringLiteral("MISSING ✗");
        };
        print(QStringLiteral("   fetchCategoriesFromApi: ") + wired(categories));
        print(QStringLiteral("   fetchProductsFromApi: ") + wired(products));
        if (!categories || !products) {
            print(kWarn + QStringLiteral(" [Splash] Callbacks not configured! Cannot prefetch."));
            co_return;
        }
        auto prefetch = services.prefetchMenu(prefetchAttempts, [self](const QString& text) {
            if (self)
                self->setStatus(text);
        });
        const MenuPrefetchResult result = co_await std::move(prefetch);
        if (services.refreshBranchSettings)
            services.refreshBranchSettings();
        if (self)
            emit self->prefetchFinished(result.success);
        if (result.success) {
            print(QStringLiteral("✅ [Prefetch] Success: %1 categories, %2 products, %3 offers")
                      .arg(result.categories)
                      .arg(result.products)
                      .arg(result.offers));
        } else {
            print(kWarn + QStringLiteral(" [Prefetch] Failed: ") + result.error);
            Clock::instance().schedule(offlineNoticeDelayMs, nullptr, [] {
                AppSnackbar::instance().showSolid(QStringLiteral("warning"),
                    QStringLiteral("Offline Mode"),
                    QStringLiteral("Could not fetch latest menu data. Using cached data."), 4000);
            });
        }
    } catch (...) {
        print(QStringLiteral("❌ [Prefetch] Exception: ") + describeError(std::current_exception()));
    }
}
