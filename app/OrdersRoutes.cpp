/*
 * Builds the objects behind the orders list and the order details page and returns them as the
 * page's properties. Both functions start from the one registered OrdersController, making it when
 * missing, then register a screen or page object for the route and create the helpers with that
 * object as their owner. Navigation and most services are reached through callbacks that look them
 * up when they run, so a navigator that is missing at that moment leaves the step undone.
 */
#include "OrdersRoutes.h"
#include "CustomerDisplayWiring.h"

#include "AppNavigator.h"
#include "AuthController.h"
#include "CartPanelWiring.h"
#include "AppConfig.h"
#include "ApiService.h"
#include "CatalogueStore.h"
#include "DatabaseService.h"
#include "DeliveryCourierDesk.h"
#include "DeliveryRoutes.h"
#include "DiningSectionsController.h"
#include "LoginReturn.h"
#include "OrderBillActions.h"
#include "OrderCancellation.h"
#include "OrderCompFlow.h"
#include "OrderCourierCard.h"
#include "OrderDetailsPage.h"
#include "OrderPaymentSection.h"
#include "OrderReprints.h"
#include "PrinterProvider.h"
#include "OrdersController.h"
#include "OrdersRelayTab.h"
#include "OrdersScreenController.h"
#include "PreOrderController.h"
#include "PreOrdersTab.h"
#include "PrintTrackingService.h"
#include "ServiceRegistry.h"

#include <QtQml/qqmlextensionplugin.h>

// Refers to the statically linked plugins by name, so that the linker keeps them and their QML
// modules can be loaded.
Q_IMPORT_QML_PLUGIN(Brelvo_OrdersPlugin)
Q_IMPORT_QML_PLUGIN(Brelvo_OrderDetailsPlugin)

namespace OrdersRoutes {

QVariantMap ordersListProperties(const QVariant&)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    // Made permanent when missing, so that closing the list does not end it and the order page
    // finds the same controller.
    auto* orders = registry.find<OrdersController>();
    if (!orders)
        orders = registry.put(new OrdersController, { .permanent = true });
    CartPanelWiring::approvalFlow(); // cancelling without the right asks a manager
    OrdersScreenController::Navigation navigation;
    navigation.push = [](const QString& route) {
        if (auto* navigator = ServiceRegistry::instance().find<AppNavigator>())
            navigator->push(route);
    };
    navigation.replaceAll = [](const QString& route) {
        if (auto* navigator = ServiceRegistry::instance().find<AppNavigator>())
            navigator->replaceAll(route);
    };
    // After the login the orders open again, over the login's first screen.
    navigation.login = [] {
        // Both lookups happen when the login is asked for, and either may give null: without a
        // navigator openLogin does nothing, and without an auth controller the login opens but no
        // return to the orders is set up.
        ServiceRegistry& registry = ServiceRegistry::instance();
        LoginReturn::openLogin(registry.find<AppNavigator>(), registry.find<AuthController>(),
            QStringLiteral("/orders"));
    };
    // Scoped to the route: the registry deletes it when the screen closes.
    auto* screen = registry.put(new OrdersScreenController(orders, registry.find<AuthController>(),
        registry.find<OrdersRelayTab>(), std::move(navigation)));
    // The pre-order controller as registered, or a new one kept registered.
    auto* preOrders = registry.find<PreOrderController>();
    if (!preOrders)
        preOrders = registry.put(new PreOrderController, { .permanent = true }); // starts its loads
    PreOrdersTab::Peers tabPeers;
    tabPeers.push = [](const QString& route) {
        if (auto* navigator = ServiceRegistry::instance().find<AppNavigator>())
            navigator->push(route);
    };
    // The tab gets functions instead of pointers, so it asks for the controller registered at the
    // time of its call and has to allow for null.
    tabPeers.orders = [] { return ServiceRegistry::instance().find<OrdersController>(); };
    tabPeers.auth = [] { return ServiceRegistry::instance().find<AuthController>(); };
    // Owned by the screen and deleted with it, while the pre-order controller it reads is
    // permanent and outlives both.
    auto* preOrderTab = new PreOrdersTab(preOrders, std::move(tabPeers), screen);
    screen->setPreOrderTab(preOrderTab);
    // The delivery desk as registered, or a new one kept registered; its
    // courier controls go on the delivery pre-orders, its weight
    // confirmation over the screen.
    auto* courierDesk = new DeliveryCourierDesk(DeliveryRoutes::deskController(), screen);
    // The tab and the screen get the same desk object, so the courier controls and the weight
    // confirmation work on one state.
    preOrderTab->setCourierDesk(courierDesk);
    screen->setCourierDesk(courierDesk);
    // Only the screen is handed out; the tab and the desk were given to it above.
    return { { QStringLiteral("controller"), QVariant::fromValue(screen) } };
}

QVariantMap orderDetailsProperties(const QVariant&)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    // This page can be opened before the orders list ever was, so it makes the same permanent
    // controller on its own.
    auto* orders = registry.find<OrdersController>();
    if (!orders)
        orders = registry.put(new OrdersController, { .permanent = true });
    CartPanelWiring::approvalFlow(); // cancelling without the right asks a manager
    OrderDetailsPage::Peers peers;
    peers.tracking = [] { return ServiceRegistry::instance().find<PrintTrackingService>(); };
    peers.back = [] {
        if (auto* navigator = ServiceRegistry::instance().find<AppNavigator>())
            navigator->pop();
    };
    peers.currencySymbol = [] { return AppConfig::currencySymbol(); };
    peers.replaceAll = [](const QString& route) {
        if (auto* navigator = ServiceRegistry::instance().find<AppNavigator>())
            navigator->replaceAll(route);
    };
    // Scoped to the route: the registry deletes it when the page closes.
    auto* page = registry.put(new OrderDetailsPage(orders, std::move(peers)));
    // The page's reprints and cancellation go with it.
    auto* reprints = new OrderReprints(orders, OrderReprints::registryPeers(), page);
    // The auth controller is looked up once, here, and not through a callback: the cancellation
    // keeps whatever is registered when the page opens.
    auto* cancellation = new OrderCancellation(orders, registry.find<AuthController>(), page);
    // Actions arrive by name and the texts must match exactly; another name has no effect in this
    // handler. The page is both sender and context, so the connection ends with the page that owns
    // the two captured helpers.
    QObject::connect(page, &OrderDetailsPage::actionRequested, page, [reprints, cancellation](const QString& name) {
        if (name == QLatin1String("Print"))
            reprints->startBill();
        else if (name == QLatin1String("Print KOT"))
            reprints->startKot();
        else if (name == QLatin1String("Cancel Order"))
            cancellation->cancelShown();
    });
    // The page's actions live and go with it.
    auto actions = std::make_shared<OrderActionPeers>();
    // The payment, bill and comp helpers are given this same object, and the shared pointer lets
    // them keep it after this function returns.
    actions->api = [] { return ServiceRegistry::instance().find<ApiService>(); };
    actions->catalogue = [] { return ServiceRegistry::instance().find<CatalogueStore>(); };
    actions->printers = [] { return ServiceRegistry::instance().find<PrinterProvider>(); };
    // True only when a database is registered and its save reports success, so a missing database
    // counts as a failure and not as a queued update.
    actions->queuePaymentUpdate = [](const QCborMap& update) {
        auto* database = ServiceRegistry::instance().find<DatabaseService>();
        return database && database->savePendingPaymentRecord(update).ok();
    };
    actions->store = [] { return ServiceRegistry::instance().find<DatabaseService>(); };
    // Skipped when no sections controller is registered.
    actions->reloadSections = []() -> QCoro::Task<> {
        // The pointer is a local of the coroutine and stays valid in its frame across the wait.
        // The lambda has no captures; captures would live in the lambda object and could be gone
        // when the coroutine resumes.
        if (auto* sections = ServiceRegistry::instance().find<DiningSectionsController>())
            co_await sections->fetchDiningSections();
    };
    actions->currencySymbol = [] { return AppConfig::currencySymbol(); };
    // Fetched once as the page opens, unlike the lookups above, which run at each call.
    actions->display = CustomerDisplayWiring::paymentPeers();
    // Created only after the peers are filled in, so that a helper finds them complete even in its
    // constructor.
    auto* payments = new OrderPaymentSection(orders, actions, page);
    auto* bills = new OrderBillActions(orders, actions, page);
    bills->attach(page);
    auto* comp = new OrderCompFlow(orders, actions, page);
    auto* courier = new OrderCourierCard(orders, page);
    // These pointers are borrowed: the page owns the helpers and the registry the page, so none of
    // them may be used after the route has closed.
    return { { QStringLiteral("page"), QVariant::fromValue(page) },
        { QStringLiteral("reprints"), QVariant::fromValue(reprints) },
        { QStringLiteral("cancellation"), QVariant::fromValue(cancellation) },
        { QStringLiteral("payments"), QVariant::fromValue(payments) },
        { QStringLiteral("bills"), QVariant::fromValue(bills) }, { QStringLiteral("comp"), QVariant::fromValue(comp) },
        { QStringLiteral("courier"), QVariant::fromValue(courier) } };
}

}
