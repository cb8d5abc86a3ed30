/*
 * Holds the route table and the functions that build each screen's initial properties. The table
 * is made on first use and is const from then on; a row's property function runs later, when its
 * route is entered, and finds or creates the controllers in the service registry before handing
 * them to QML. find() gets a row by its name, and transitionName() and durationOf() turn its
 * animation into values QML can use. Some rows also carry a guard: the login and till opening
 * screens can hold off another route, and the end-of-shift report can refuse going back.
 */
#include "AppRoutes.h"

#include "LabelPrintingController.h"

#include "AboutScreens.h"
#include "AppNavigator.h"
#include "AuthController.h"
#include "ConnectivityController.h"
#include "ConnectivityService.h"
#include "CustomersRoutes.h"
#include "DeliveryRoutes.h"
#include "EnvironmentConfig.h"
#include "ItemsRoutes.h"
#include "LabelPrintingController.h"
#include "CartPanelWiring.h"
#include "LoginController.h"
#include "OrdersRoutes.h"
#include "PaymentRoutes.h"
#include "PinEntryController.h"
#include "PlatformUpdater.h"
#include "ProductionPlanRoutes.h"
#include "PrinterSettingsController.h"
#include "ScaleRoutes.h"
#include "ReportsRoutes.h"
#include "ReturnsRoutes.h"
#include "SellingWiring.h"
#include "SettingsEntries.h"
#include "SettingsFetch.h"
#include "SettingsRoutes.h"
#include "ServiceRegistry.h"
#include "SplashController.h"
#include "StockReceivingRoutes.h"
#include "StoreInfoManager.h"
#include "SupportContacts.h"
#include "TablesRoutes.h"
#include "TillRoutes.h"
#include "UserProfileController.h"

#include <QCoreApplication>

namespace {
// Shorter than the 300 ms that durationOf() gives to rows without a duration of their own.
constexpr int kSlideMs = 250;

// Leaves the transition at Default and the duration unset. transitionName() turns Default into
// "fade" and durationOf() fills in 300 ms, so a change of that default reaches all these rows.
RoutePage fade(QString name, RouteScreen screen)
{
    return RoutePage { std::move(name), std::move(screen) };
}

// Leaving ms out gives 250 ms. Passing std::nullopt, as "/version-check" does, is different: the
// row then has no duration and durationOf() gives it 300 ms.
RoutePage slide(QString name, RouteScreen screen, std::optional<int> ms = kSlideMs)
{
    return RoutePage { std::move(name), std::move(screen), RouteTransition::RightToLeft, ms };
}

QVariantMap loginProperties(const QVariant&)
{
    return { { QStringLiteral("controller"), QVariant::fromValue(LoginController::obtain()) } };
}

// While a login is still choosing its first screen (whether the till comes
// first), nothing else opens over the login screen.
RouteScreen loginScreen()
{
    RouteScreen s = AppRoutes::screen(QStringLiteral("qrc:/Brelvo/Auth/qml/LoginScreen.qml"), &loginProperties);
    s.givesWayTo = [](const QString&) {
        // Looked up when another route asks, not when the table is built, because the table
        // outlives any one login. Without a registered controller the screen gives way. The
        // route's name plays no part in the answer.
        const auto* login = ServiceRegistry::instance().find<LoginController>();
        return !login || !login->choosingFirstScreen();
    };
    return s;
}

// Makes a new controller on each entry from the shared splash services, which
// AppRootWiring::install() has filled in by the time routes are opened.
QVariantMap splashProperties(const QVariant&)
{
    auto* navigator = ServiceRegistry::instance().find<AppNavigator>();
    auto* splash = new SplashController(SplashController::routeServices(), navigator, navigator);
    return { { QStringLiteral("controller"), QVariant::fromValue(splash) } };
}

// Scoped to the route: the registry deletes it when the screen closes.
QVariantMap labelPrintingProperties(const QVariant&)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    // Looking first avoids building a second controller when one is still registered; the screen
    // then shares the existing one.
    auto* controller = registry.find<labelprint::LabelPrintingController>();
    if (!controller)
        controller = registry.put(new labelprint::LabelPrintingController);
    return { { QStringLiteral("controller"), QVariant::fromValue(controller) },
        { QStringLiteral("navigator"), QVariant::fromValue(registry.find<AppNavigator>()) } };
}

// Scoped to the route: the registry deletes it when the screen closes.
QVariantMap printerSettingsProperties(const QVariant&)
{
    // The screen is given what put() returns, so it works with the same instance as anyone who
    // finds the controller in the registry.
    auto* controller = ServiceRegistry::instance().put(PrinterSettingsController::forApplication());
    return { { QStringLiteral("controller"), QVariant::fromValue(controller) } };
}

// With no navigator registered the property is a null pointer, so the screen still loads and QML
// reads null.
QVariantMap navigatorProperties(const QVariant&)
{
    return { { QStringLiteral("navigator"),
        QVariant::fromValue(ServiceRegistry::instance().find<AppNavigator>()) } };
}

QVariantMap supportProperties(const QVariant&)
{
    auto* contacts = ServiceRegistry::instance().put(new SupportContacts);
    return { { QStringLiteral("contacts"), QVariant::fromValue(contacts) } };
}

// Extends the support screen's map, so this screen gets "contacts" as well as "connectivity". A
// new key in supportProperties() turns up here too.
QVariantMap internetStatusProperties(const QVariant& arguments)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    // The registry keeps one already registered.
    registry.put(new ConnectivityController);
    QVariantMap p = supportProperties(arguments);
    // The cast makes the variant hold a plain QObject pointer instead of the service's own pointer
    // type. A service that is not registered gives null, which the cast keeps.
    p.insert(QStringLiteral("connectivity"),
        QVariant::fromValue(static_cast<QObject*>(registry.find<ConnectivityService>())));
    return p;
}

// Adds the PIN controller to the navigator's map; "pin" is null when none is registered.
QVariantMap homeProperties(const QVariant& arguments)
{
    QVariantMap p = navigatorProperties(arguments);
    p.insert(QStringLiteral("pin"),
        QVariant::fromValue(ServiceRegistry::instance().find<PinEntryController>()));
    return p;
}

QVariantMap profileProperties(const QVariant&)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    // The session is looked up once, at entry, and is null when no AuthController is registered.
    auto* profile = registry.put(new UserProfileController(registry.find<AuthController>()));
    return { { QStringLiteral("profile"), QVariant::fromValue(profile) } };
}

// Scoped to the route: the registry deletes it when the screen closes.
QVariantMap aboutProperties(const QVariant&)
{
    // The sources are functions, so the controller reads each value when it asks for it. A tenant
    // name or branch that changes while the screen is open can then still be picked up.
    AboutApplicationController::Sources sources;
    sources.version = [] { return QCoreApplication::applicationVersion(); };
    sources.tenantName = [] { return StoreInfoManager::tenantName(); };
    sources.branchEmail = [] { return StoreInfoManager::branchEmail(); };
    sources.branchId = [] { return EnvironmentConfig::branchId(); };
    sources.supportEmail = [] { return EnvironmentConfig::supportEmail(); };
    sources.fetchSettings = [](std::optional<int> branchId) { return fetchCompanySettings(branchId); };
    auto* about = ServiceRegistry::instance().put(
        new AboutApplicationController(std::move(sources), PlatformUpdater::instance()));
    // Started once it is registered, so whatever the start sets off can already find it in the
    // registry.
    about->start();
    return { { QStringLiteral("controller"), QVariant::fromValue(about) } };
}

QVariantMap versionCheckProperties(const QVariant&)
{
    // The package details are also given as a function. The build number comes from a dynamic
    // property of the application object and is an empty string when that property was not set.
    auto* check = ServiceRegistry::instance().put(new VersionCheckController(
        [] {
            return PackageInfo { QStringLiteral("Brelvo POS"), QCoreApplication::applicationName(),
                QCoreApplication::applicationVersion(),
                qApp->property("buildNumber").toString() };
        },
        PlatformUpdater::instance()));
    // Set before start(), so the way back is in place whatever the check does first. Without a
    // navigator no back action is set.
    if (auto* navigator = ServiceRegistry::instance().find<AppNavigator>())
        check->setBack([navigator] { navigator->pop(); });
    check->start();
    return { { QStringLiteral("controller"), QVariant::fromValue(check) } };
}

// At clock-out the report stands alone: going back is refused.
RouteScreen endShiftReport()
{
    RouteScreen s = AppRoutes::screen(QStringLiteral("qrc:/Brelvo/Reports/qml/EndShiftReportScreen.qml"),
        &ReportsRoutes::endShiftReportProperties);
    // Decided from the arguments of each opening: {"clockOutMode": true} refuses going back, while
    // the same report opened without arguments can be left as usual.
    s.refusesBack = &AppRoutes::clockOutModeOf;
    return s;
}

RouteScreen tillOpening()
{
    RouteScreen s = AppRoutes::screen(QStringLiteral("qrc:/Brelvo/Till/qml/TillOpeningScreen.qml"),
        &TillRoutes::tillOpeningProperties);
    // TillRoutes decides by the name of the route that wants to open, unlike the login screen's
    // guard, which ignores it.
    s.givesWayTo = &TillRoutes::openingGivesWayTo;
    return s;
}
}

namespace AppRoutes {

// Leaves refusesBack and givesWayTo unset, which means the screen can be left freely. Screens with
// a guard set it on the returned value, as loginScreen(), tillOpening() and endShiftReport() do.
RouteScreen screen(const QString& url, std::function<QVariantMap(const QVariant&)> properties)
{
    return RouteScreen { url, std::move(properties), {}, {} };
}

QString placeholderUrl()
{
    return QStringLiteral("qrc:/Brelvo/App/qml/PlaceholderScreen.qml");
}

RouteScreen placeholder(const QString& screenName)
{
    // The name is captured by value because the function may be called long after the caller's
    // string is gone.
    return RouteScreen { placeholderUrl(),
        [screenName](const QVariant&) {
            return QVariantMap { { QStringLiteral("screenName"), screenName },
                { QStringLiteral("navigator"),
                    QVariant::fromValue(ServiceRegistry::instance().find<AppNavigator>()) } };
        },
        {}, {} };
}

// Checks the types before reading, since QVariant converts freely: the string "true" or the number
// 1 would pass toBool(), but both give false here. Arguments that are not a QVariantMap, and a map
// without the key, give false as well.
bool clockOutModeOf(const QVariant& arguments)
{
    if (arguments.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariant value = arguments.toMap().value(QStringLiteral("clockOutMode"));
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// The list is a function-local static that is never changed after its first use, so references to
// it and the pointers find() hands out stay valid while the program runs.
const QList<RoutePage>& pages()
{
    static const QList<RoutePage> table = [] {
        // Names have to be unique, as find() stops at the first match. Rows may share a screen:
        // "/customers" and "/people-screen" differ here by name alone. "/till-opening" is written
        // out in full because neither helper gives a 200 ms fade.
        QList<RoutePage> t {
            fade("/splash", screen("qrc:/Brelvo/App/qml/SplashScreen.qml", &splashProperties)),
            fade("/home", screen("qrc:/Brelvo/App/qml/HomeScreen.qml", &homeProperties)),
            fade("/menu", screen("qrc:/Brelvo/App/qml/AppMenuScreen.qml", &SellingWiring::sellingScreenProperties)),
            fade("/items", screen("qrc:/Brelvo/Items/qml/PopularAndFeaturedItems.qml", &ItemsRoutes::popularItemsProperties)),
            fade("/cart", screen("qrc:/Brelvo/App/qml/AppCartPanel.qml", &CartPanelWiring::cartScreenProperties)),
            fade("/login", loginScreen()),
            fade("/orders", screen("qrc:/Brelvo/Orders/qml/OrdersListScreen.qml", &OrdersRoutes::ordersListProperties)),
            fade("/delivery-orders", screen("qrc:/Brelvo/Delivery/qml/DeliveryOrdersScreen.qml", &DeliveryRoutes::deliveryOrdersProperties)),
            slide("/cloud-kitchen-order", screen("qrc:/Brelvo/Delivery/qml/CloudKitchenOrderDetailScreen.qml", &DeliveryRoutes::cloudKitchenOrderProperties)),
            slide("/order-details", screen("qrc:/Brelvo/OrderDetails/qml/OrderDetailsScreen.qml", &OrdersRoutes::orderDetailsProperties)),
            slide("/return-success", screen("qrc:/Brelvo/PreOrders/qml/ReturnSuccessScreen.qml", &ReturnsRoutes::successProperties)),
            fade("/orderSuccess", screen("qrc:/Brelvo/CartPanel/qml/OrderSuccessScreen.qml", &CartPanelWiring::orderSuccessProperties)),
            fade("/banner-settings", screen("qrc:/Brelvo/Settings/qml/BannerSettings.qml", &SettingsRoutes::bannerSettingsProperties)),
            fade("/settings", screen("qrc:/Brelvo/Settings/qml/SettingsScreen.qml", &SettingsEntries::shellProperties)),
            fade("/reports", screen("qrc:/Brelvo/Reports/qml/ReportsScreen.qml", &ReportsRoutes::salesReportProperties)),
            fade("/item-reports", screen("qrc:/Brelvo/Reports/qml/ItemReportScreen.qml", &ReportsRoutes::itemReportProperties)),
            fade("/tables-list", screen("qrc:/Brelvo/Tables/qml/TablesView.qml", &TablesRoutes::floorProperties)),
            fade("/about-application", screen("qrc:/Brelvo/Updater/qml/AboutApplicationScreen.qml", &aboutProperties)),
            fade("/printer-settings", screen("qrc:/Brelvo/OrderPrint/qml/PrinterSettingsScreen.qml", &printerSettingsProperties)),
            fade("/payment-settings", screen("qrc:/Brelvo/PaymentScreen/qml/PaymentSettingsScreen.qml", &PaymentRoutes::paymentSettingsProperties)),
            fade("/branch-information", screen("qrc:/Brelvo/Settings/qml/BranchInformationScreen.qml", &SettingsRoutes::branchInformationProperties)),
            fade("/language", screen("qrc:/Brelvo/App/qml/LanguageScreen.qml", &navigatorProperties)),
            fade("/dashboard", screen("qrc:/Brelvo/Till/qml/DashboardScreen.qml", &TillRoutes::dashboardProperties)),
            fade("/support", screen("qrc:/Brelvo/App/qml/SupportScreen.qml", &supportProperties)),
            fade("/payment", screen("qrc:/Brelvo/PaymentScreen/qml/PaymentScreen.qml", &PaymentRoutes::paymentScreenProperties)),
            fade("/device-information", screen("qrc:/Brelvo/Settings/qml/DeviceInformationScreen.qml", &SettingsRoutes::deviceInformationProperties)),
            fade("/customers", screen("qrc:/Brelvo/Customers/qml/CustomersListScreen.qml", &CustomersRoutes::peopleProperties)),
            fade("/internet-status", screen("qrc:/Brelvo/App/qml/InternetStatusScreen.qml", &internetStatusProperties)),
            slide("/branch-details", screen("qrc:/Brelvo/Settings/qml/BranchDetailsScreen.qml", &SettingsRoutes::branchDetailsProperties)),
            fade("/items-list", screen("qrc:/Brelvo/Items/qml/ItemsList.qml", &ItemsRoutes::itemsListProperties)),
            // The route page gives "/people-screen" its app bar and drawer.
            fade("/people-screen", screen("qrc:/Brelvo/Customers/qml/CustomersListScreen.qml", &CustomersRoutes::peopleProperties)),
            fade("/weight-screen", screen("qrc:/Brelvo/Peripherals/qml/WeightScaleReaderView.qml", &ScaleRoutes::weightScreenProperties)),
            slide("/version-check", screen("qrc:/Brelvo/Updater/qml/VersionCheckScreen.qml", &versionCheckProperties), std::nullopt),
            slide("/profile", screen("qrc:/Brelvo/Auth/qml/UserProfileScreen.qml", &profileProperties)),
            slide("/label-printing", screen("qrc:/Brelvo/Labels/qml/LabelPrintingScreen.qml", &labelPrintingProperties)),
            slide("/table-split", screen("qrc:/Brelvo/Tables/qml/TableSplitScreen.qml", &TablesRoutes::splitProperties)),
            slide("/production-plans", screen("qrc:/Brelvo/Stock/qml/ProductionPlansScreen.qml", &ProductionPlanRoutes::plansProperties)),
            slide("/stock-issues", screen("qrc:/Brelvo/Stock/qml/StockIssuesScreen.qml", &StockReceivingRoutes::stockIssuesProperties)),
            slide("/receive-stock-issue", screen("qrc:/Brelvo/Stock/qml/ReceiveStockIssueScreen.qml", &StockReceivingRoutes::receiveStockIssueProperties)),
            slide("/receive-incoming-transfer", screen("qrc:/Brelvo/Stock/qml/ReceiveIncomingTransferScreen.qml", &StockReceivingRoutes::receiveIncomingTransferProperties)),
            slide("/counter-sales-report", screen("qrc:/Brelvo/Reports/qml/CounterSalesReportScreen.qml", &ReportsRoutes::counterSalesReportProperties)),
            slide("/location-stock-report", screen("qrc:/Brelvo/Reports/qml/LocationStockReportScreen.qml", &ReportsRoutes::locationStockReportProperties)),
            slide("/end-shift-report", endShiftReport()),
            RoutePage { "/till-opening", tillOpening(), RouteTransition::Fade, 200 },
            slide("/appointments", screen("qrc:/Brelvo/Tables/qml/AppointmentsScreen.qml", &TablesRoutes::appointmentsProperties)),
            slide("/customer-detail", screen("qrc:/Brelvo/Customers/qml/CustomerDetailScreen.qml", &CustomersRoutes::detailProperties)),
            slide("/customer-dues", screen("qrc:/Brelvo/Customers/qml/CustomerDuesScreen.qml", &CustomersRoutes::duesProperties)),
        };
        // The helpers have no parameter for this flag, so it is set afterwards, while the list can
        // still be changed. It becomes true for "/dashboard" and false for every other row.
        for (RoutePage& page : t)
            page.dashboardGuard = page.name == QLatin1String("/dashboard");
        return t;
    }();
    return table;
}

// Compares the whole name with case, so "/ordersuccess" does not find "/orderSuccess". An unknown
// name gives null, which the caller has to check; a found row belongs to the table and must not be
// deleted.
const RoutePage* find(const QString& name)
{
    for (const RoutePage& page : pages()) {
        if (page.name == name)
            return &page;
    }
    return nullptr;
}

// Default and Fade both come out as "fade", so QML has just two names to handle. A new
// RouteTransition value would also be shown as a fade until it gets a case here.
QString transitionName(const RoutePage& page)
{
    return page.transition == RouteTransition::RightToLeft ? QStringLiteral("slide")
                                                           : QStringLiteral("fade");
}

// "/till-opening" gives 200, "/profile" gives 250, and "/home" and "/version-check", which have no
// duration, give 300.
int durationOf(const RoutePage& page)
{
    return page.durationMs.value_or(defaultDurationMs);
}
}
