/*
 * Builds the controller behind the cart's action area and supplies it with callbacks into the rest
 * of the terminal. actionsController() makes it on first use, registers it and connects it to the
 * panel, the service selection and the button settings, so it refreshes when they change. Most
 * callbacks from peers() look their target up in the registry when they run and give a neutral or
 * refusing answer if it is absent. Cancellations that need a manager go through
 * TerminalCancelApproval to the approval flow kept by CartPanelWiring.
 */
#include "CartActionsWiring.h"

#include "PosSettingsController.h"
#include "PosSettingsWiring.h"

#include "DiningSectionsController.h"
#include "ApiService.h"
#include "AppConfig.h"
#include "AppNavigator.h"
#include "AppSnackbar.h"
#include "ApprovalFlow.h"
#include "AuthController.h"
#include "CartActionsController.h"
#include "CartController.h"
#include "CartPanelController.h"
#include "CartPanelWiring.h"
#include "CartPeers.h"
#include "CustomerDisplayWiring.h"
#include "FloorSheets.h"
#include "OrdersController.h"
#include "CheckoutWiring.h"
#include "LocalOrderService.h"
#include "OrderApprovalController.h"
#include "OrderDetails.h"
#include "PaymentController.h"
#include "PrinterProvider.h"
#include "ReturnsRoutes.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"
#include "StoreInfoManager.h"

namespace {

PaymentController* payment()
{
    return registry().find<PaymentController>();
}

// Cancelling an order the back office holds; when a manager must approve,
// only a verified approval lets it through.
class TerminalCancelApproval : public OrderCancelApproval {
public:
    std::optional<bool> requiresApproval(const QJsonObject& json) override
    {
        // Without the approval controller a manager must still approve.
        auto* approvals = registry().find<OrderApprovalController>();
        return approvals ? approvals->requiresApproval(json) : true;
    }
    QCoro::Task<bool> requestCancellation(QJsonObject json) override
    {
        // An order that cannot be parsed is refused, since the approval flow needs its details.
        const std::optional<OrderDetails> details = OrderDetails::fromJson(json);
        if (!details)
            co_return false;
        auto* flow = CartPanelWiring::approvalFlow();
        if (!flow) {
            AppSnackbar::instance().error(QStringLiteral("A manager's approval is needed to cancel this order"));
            co_return false;
        }
        auto approving = flow->approveOrderCancellation(*details);
        co_return co_await std::move(approving);
    }
};

TerminalCancelApproval& approval()
{
    // A function-local static, because the actions controller is given its address and is
    // registered permanently; the object has to live as long.
    static TerminalCancelApproval instance;
    return instance;
}

// Gives the fallback the same Task type as the real payment call, so both arms of the conditional
// match and the caller can await either one.
template <typename T> QCoro::Task<T> noPayment(T value)
{
    co_return value;
}

// The callbacks capture nothing, so a payment controller or table binding that is registered,
// replaced or removed later is picked up on the next call.
CartActionPeers peers()
{
    CartActionPeers p;
    p.boundOrder = [] {
        LoadedOrderState order;
        const TableBinding bound = TerminalCheckoutContext().tableBinding();
        order.orderId = bound.orderId;
        order.orderNumber = bound.orderNumber;
        order.paymentStatus = bound.paymentStatus;
        order.statusCode = bound.statusCode;
        // The delivered flag comes straight from the table binding; without one it keeps the
        // default of LoadedOrderState.
        if (auto* table = registry().find<CartTableBinding>())
            order.delivered = table->isDelivered();
        return order;
    };
    p.selectedService = [] { return TerminalCheckoutContext().selectedService(); };
    p.deliveryAddress = [] { return TerminalCheckoutContext().deliveryAddress(); };
    p.outletType = [] { return StoreInfoManager::outletType(); };
    p.isQsrMode = [] { return StoreInfoManager::isQsrMode(); };
    p.isRestaurantOrBar = [] { return StoreInfoManager::isRestaurant() || StoreInfoManager::isBarRestaurant(); };
    p.connectedPrinterPurposes = []() -> std::optional<QList<PrinterPurpose>> {
        auto* provider = registry().find<PrinterProvider>();
        // No provider gives nullopt, while a provider with nothing connected gives an empty list,
        // so the caller can tell the two apart.
        if (!provider)
            return std::nullopt;
        QList<PrinterPurpose> purposes;
        for (const ThermalPrinter& printer : provider->connectedPrinters())
            purposes << printer.purpose;
        return purposes;
    };
    p.currency = [] { return AppConfig::currencySymbol(); };
    p.posSetting = &PosSettingsWiring::cartButton;
    p.ensureTableSelected = [] { return TablePicker::ensureTableSelected(); };

    using Outcome = PaymentController::Outcome;
    // Without a payment controller the payment counts as failed, so a missing service is not
    // mistaken for money received.
    p.payDue = [] { return payment() ? payment()->handleDueBill() : noPayment(Outcome::Failed); };
    p.payOnline = [] { return payment() ? payment()->handleOnlinePayment() : noPayment(Outcome::Failed); };
    p.markAsPaid = [](QString method) {
        return payment() ? payment()->handleMarkAsPaid(std::move(method)) : noPayment(Outcome::Failed);
    };
    p.gatewayCollectionAvailable = [] { return payment() ? payment()->gatewayCollectionAvailable() : noPayment(false); };
    p.fetchPlacedOrderForCollection = [] {
        return payment() ? payment()->fetchPlacedOrderForCollection() : noPayment(std::optional<QJsonObject>());
    };
    p.markOrderPaidOnlineManually = [](qint64 orderId, QString amount) {
        // Refused is the fallback here, so the order is not reported as paid when nothing could
        // record it.
        return payment() ? payment()->markOrderPaidOnlineManually(orderId, std::move(amount))
                         : noPayment(MoneyOutcome::Refused);
    };
    p.markPlacedOrderPaid = [] {
        if (auto* found = payment())
            found->markPlacedOrderPaid();
    };
    p.dineInProgressiveKot = [] { return payment() ? payment()->handleDineInProgressiveKOT() : noPayment(false); };
    p.clearAllData = []() -> QCoro::Task<> {
        if (auto* found = payment())
            co_await found->clearAllData(false);
    };
    p.localOrderDataForPrint = [](qint64 serverId) {
        return payment() ? payment()->localOrderDataForPrint(QString(), serverId)
                         : noPayment(std::optional<QJsonObject>());
    };
    p.refreshOrders = [] {
        if (auto* orders = registry().find<OrdersController>())
            orders->refreshOrders(); // not waited for
    };
    p.goToMenu = [] {
        if (auto* navigator = registry().find<AppNavigator>())
            navigator->replaceAll(QStringLiteral("/menu"));
    };
    p.reloadTables = [] {
        // Creates the dining sections controller if needed, so the tables can be reloaded even
        // before a floor screen has been opened.
        auto& floor = DiningSectionsController::ensureRegistered();
        floor.fetchTables(floor.selectedSectionId()); // runs on
    };
    p.resetTableBinding = []() -> QCoro::Task<> {
        if (auto* table = registry().find<CartTableBinding>())
            co_await table->resetAll();
    };
    p.setTableStatus = [](const QString& status) {
        if (auto* table = registry().find<CartTableBinding>())
            table->updateTableInfo({ .orderStatus = status, .statusCode = 13 });
    };
    p.canApproveOrders = [] {
        auto* auth = registry().find<AuthController>();
        // No signed-in controller means no permission.
        return auth && auth->hasPermission(QStringLiteral("approve-order-cancellation"));
    };
    // A local-only order is marked cancelled so the sync engine never
    // posts it; one already being sent or sent cannot be taken back here.
    p.cancelStoredOrder = [](const QString& number) -> std::optional<QString> {
        // The returned text is the message for a cancellation that did not go through; nullopt
        // means there is nothing to report. That covers a successful cancel, and also a missing
        // order service or an unknown order number, where there is no stored order to cancel.
        auto* orders = registry().find<LocalOrderService>();
        if (!orders)
            return std::nullopt;
        const auto stored = orders->getOfflineOrder(number);
        // Two layers of optional: an empty outer one means the read failed, an empty inner one
        // means that no order has this number. Only the first is an error.
        if (!stored)
            return QStringLiteral("The saved order could not be read. Please try again.");
        if (!stored->has_value())
            return std::nullopt;
        const OfflineOrder& order = **stored;
        // Checked before the update, because marking an order cancelled here would not recall what
        // is being sent or has already reached the server.
        if (order.isSyncing() || order.isSynced())
            return QStringLiteral("This order has already been sent to the server. Cancel it from Orders.");
        if (!orders->updateOfflineOrder(number, QStringLiteral("cancelled")))
            return QStringLiteral("The saved order could not be cancelled. Please try again.");
        return std::nullopt;
    };
    p.submitReturn = &ReturnsRoutes::submit;
    p.showReturnSuccess = &ReturnsRoutes::showSuccess;
    p.showOrderConfirmation = &CustomerDisplayWiring::showOrderConfirmation;
    p.beginPlacingOrder = &CustomerDisplayWiring::beginPlacingOrder;
    p.endPlacingOrder = &CustomerDisplayWiring::endPlacingOrder;
    p.display = CustomerDisplayWiring::paymentPeers();
    return p;
}
}

namespace CartActionsWiring {

CartActionsController* actionsController()
{
    if (auto* found = registry().find<CartActionsController>())
        return found;
    // The cart, payment and API pointers are fetched once, as registered at this first call,
    // unlike the lookups inside peers(). Register those services before asking for the controller.
    auto* actions = registry().put(new CartActionsController(registry().find<CartController>(), payment(),
                                       registry().find<ApiService>(), &approval(), peers(),
                                       CartPanelWiring::printServices()),
        { .permanent = true });
    // Creates the panel controller if it does not exist yet. That getter does not call back into
    // this one, so the two cannot recurse.
    if (auto* panel = CartPanelWiring::panelController()) {
        QObject::connect(panel, &CartPanelController::cancelOrderRequested, actions,
            &CartActionsController::openCancelOrder);
        QObject::connect(panel, &CartPanelController::clearCartConfirmationRequested, actions,
            &CartActionsController::openClearCart);
        QObject::connect(panel, &CartPanelController::changed, actions, &CartActionsController::refresh);
    }
    // Connected only if the selection is registered by now; later calls return early above and do
    // not add the connection.
    if (auto* selection = registry().find<ServiceSelectionController>())
        QObject::connect(selection, &ServiceSelectionController::changed, actions, &CartActionsController::refresh);
    QObject::connect(PosSettingsWiring::controller(), &PosSettingsController::buttonsChanged, actions,
        &CartActionsController::refresh);
    return actions;
}
}
