/*
 * Builds the controllers of the cart screen and the order success screen and hands them to QML as
 * property maps. cartScreenProperties() gathers the panel, the pricing section and the slot
 * controllers; their getters look in the registry first and create a controller only when none is
 * there. The controllers reach payment, printing, customers and offers mainly through callbacks
 * that look the service up when they run. Signal connections, by contrast, are made once at
 * creation, so the service selection, customers and offers should be registered before the cart
 * screen is first built.
 */
#include "CartPanelWiring.h"

#include "OffersController.h"
#include "OffersPanelController.h"

#include "AddressPanelController.h"
#include "ApprovalFlow.h"
#include "ApprovalHost.h"
#include "AppNavigator.h"
#include "AuthController.h"
#include "BarcodeWiring.h"
#include "CartActionsWiring.h"
#include "CartController.h"
#include "CartPanelController.h"
#include "CartPeers.h"
#include "CustomersController.h"
#include "CustomerForms.h"
#include "CustomerSelectionController.h"
#include "CustomersWiring.h"
#include "CustomerDisplayWiring.h"
#include "OrdersController.h"
#include "DeliveryStepController.h"
#include "LocalOrderService.h"
#include "ManagerBillPrint.h"
#include "OrderSuccessController.h"
#include "PaymentController.h"
#include "PrintTrackingService.h"
#include "PricingSectionController.h"
#include "PrinterManager.h"
#include "PrinterProvider.h"
#include "PullWiring.h"
#include "TerminalOtpApprovals.h"
#include "ReceiptRules.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"
#include "StoreInfoManager.h"
#include "ApiService.h"

#include <QtQml/qqmlextensionplugin.h>

// References the statically linked QML plugin from code, so that the linker keeps it and its types
// are registered.
Q_IMPORT_QML_PLUGIN(Brelvo_OffersPlugin)

namespace {

// "DINE_IN" of the selector is the cart screen's "DINEIN".
QString selectedService()
{
    // Without a selection the order counts as takeaway.
    auto* selection = registry().find<ServiceSelectionController>();
    const QString type = selection ? selection->orderType() : QStringLiteral("TAKEAWAY");
    return type == QLatin1String("DINE_IN") ? QStringLiteral("DINEIN") : type;
}

QString orderTypeLabel()
{
    // Works on the already converted name: DINE_IN becomes DINEIN in selectedService() and dine_in
    // here. DELIVERY gives delivery, and any other value falls through to takeaway.
    const QString service = selectedService();
    if (service == QLatin1String("DELIVERY"))
        return QStringLiteral("delivery");
    return service == QLatin1String("DINEIN") ? QStringLiteral("dine_in") : QStringLiteral("takeaway");
}

// The delivery screens' view of the customer register; a screen opened
// before the composition root ran (a test) makes the register itself.
DeliveryCustomers& deliveryCustomers()
{
    if (auto* found = registry().find<DeliveryCustomers>())
        return *found;
    // Registration has to put a DeliveryCustomers in the registry, as the next lookup is
    // dereferenced without a check.
    CustomersWiring::registerCustomers();
    return *registry().find<DeliveryCustomers>();
}

// The terminal's approval controller and code dialog, shared by the
// discount and the order and line approvals.
TerminalOtpApprovals& otpApprovals()
{
    // One instance for the whole run, made at first use. Both the approval flow and the pricing
    // section receive its address, so they share the same approval state.
    static TerminalOtpApprovals approvals;
    return approvals;
}

// Collects what a kitchen ticket needs beyond the order itself. It is read afresh for each print,
// and a field whose service is not registered keeps its default.
KotMapContext printContext()
{
    KotMapContext c;
    c.branchName = StoreInfoManager::branchName();
    c.tenantName = StoreInfoManager::tenantName();
    c.deviceId = StoreInfoManager::deviceId();
    c.branchId = StoreInfoManager::branchId();
    if (auto* auth = registry().find<AuthController>()) {
        c.userName = auth->userName();
        // The user name is copied even when there is no user record; only the id needs one.
        if (auth->user())
            c.userId = auth->user()->id;
    }
    if (auto* table = registry().find<CartTableBinding>())
        c.tableOrderId = table->orderId();
    if (auto* payment = registry().find<PaymentController>())
        c.orderSerialNo = payment->orderSerialNo();
    if (auto* cart = registry().find<CartController>())
        c.orderCookingInstruction = cart->orderCookingInstruction();
    c.selectedService = selectedService();
    return c;
}

QCoro::Task<std::optional<QJsonObject>> resolveOrderData()
{
    auto* payment = registry().find<PaymentController>();
    // Without a payment controller there is no order to print, which the caller sees as nullopt.
    if (!payment)
        co_return std::nullopt;
    std::optional<QJsonObject> data = co_await payment->resolveOrderDataForPrint();
    co_return data;
}

QCoro::Task<QList<PrintJobResult>> printKots(QVariantMap map, bool fullKot)
{
    auto* manager = registry().find<PrinterManager>();
    // Thrown inside a coroutine, so the error surfaces where the returned task is awaited, not at
    // the call itself.
    if (!manager)
        throw PrinterStateError();
    QList<PrintJobResult> results = co_await manager->printKOTsByKitchen(std::move(map), std::nullopt, fullKot);
    co_return results;
}

// Gives the success screen its view of the order just placed. The plain getters fall back to empty
// or zero values when their service is missing; the optional ones return nullopt, so that unknown
// stays distinct from empty.
OrderSuccessPeers successPeers()
{
    OrderSuccessPeers p;
    p.orderSerialNo = [] {
        auto* payment = registry().find<PaymentController>();
        return payment ? payment->orderSerialNo() : QString();
    };
    p.finalTotal = [] {
        auto* payment = registry().find<PaymentController>();
        return payment ? payment->finalTotal() : 0.0;
    };
    p.orderIds = [] {
        auto* payment = registry().find<PaymentController>();
        return payment ? payment->orderIds() : QList<qint64>();
    };
    p.unfiredItemIds = [] {
        auto* payment = registry().find<PaymentController>();
        return payment ? payment->unfiredItemIds() : QSet<QString>();
    };
    p.cartHasKotTracking = [] {
        auto* cart = registry().find<CartController>();
        return cart && !cart->kotTracking().isEmpty();
    };
    p.clearCart = []() -> QCoro::Task<> {
        if (auto* cart = registry().find<CartController>())
            co_await cart->clearCart();
    };
    p.printHistory = [](const QString& serial) -> std::optional<QList<QPair<QString, QString>>> {
        auto* tracking = registry().find<PrintTrackingService>();
        // Both a missing tracking service and a failed read give nullopt; an order that has no
        // print records gives an empty list.
        if (!tracking)
            return std::nullopt;
        const auto records = tracking->getPrintHistory(serial);
        if (!records)
            return std::nullopt;
        QList<QPair<QString, QString>> rows;
        for (const PrintRecord& r : *records)
            rows << qMakePair(r.printType, r.printStatus);
        return rows;
    };
    p.kotItemStatuses = [](const QString& orderId) -> std::optional<QMap<qint64, int>> {
        auto* orders = registry().find<LocalOrderService>();
        if (!orders)
            return std::nullopt;
        const auto statuses = orders->getKotItemStatuses(orderId);
        // A failed read must not look like an order without kitchen items, so it is passed on as
        // nullopt and not as an empty map.
        if (!statuses)
            return std::nullopt;
        return *statuses;
    };
    p.sendBill = [](qint64 orderId) -> QCoro::Task<QVariantMap> {
        auto* api = registry().find<ApiService>();
        // Reports the missing client as an answer map with success set to false, so the caller can
        // check one key whether or not a request was made.
        if (!api)
            co_return QVariantMap { { QStringLiteral("success"), false } };
        QVariantMap answer = co_await api->sendBill(orderId);
        co_return answer;
    };
    // A named customer's phone and e-mail; none for the walk-in customer.
    p.selectedCustomer = []() -> std::optional<QVariantMap> {
        auto* customers = registry().find<CustomersController>();
        const std::optional<Customer> selected = customers ? customers->selectedCustomer() : std::nullopt;
        // The order of the tests matters: selected is empty when customers is null, so the second
        // test never dereferences a null pointer.
        if (!selected || customers->isWalkingCustomerSelected())
            return std::nullopt;
        // A missing phone or e-mail becomes an empty string, so both keys are present for a named
        // customer.
        return QVariantMap { { QStringLiteral("phone"), selected->phone.value_or(QString()) },
            { QStringLiteral("email"), selected->email.value_or(QString()) } };
    };
    p.clearPaymentState = []() -> QCoro::Task<> {
        if (auto* payment = registry().find<PaymentController>())
            co_await payment->clearAllData();
        co_return;
    };
    p.refreshOrders = [] {
        if (auto* orders = registry().find<OrdersController>())
            orders->refreshOrders(); // not waited for
    };
    p.goToMenu = [] {
        if (auto* navigator = registry().find<AppNavigator>())
            navigator->replaceAll(QStringLiteral("/menu"));
    };
    p.displayNumber = [](const QString& serial) { return ReceiptRules::displayNumberFor(serial, {}); };
    return p;
}
}

namespace CartPanelWiring {
ApprovalFlow* approvalFlow()
{
    // The flow is registered under its base type ManagerApproval, so a cast is needed to get it
    // back. The cast gives null both when nothing is registered and when the registered approval
    // is of another kind.
    if (auto* flow = dynamic_cast<ApprovalFlow*>(registry().find<ManagerApproval>()))
        return flow;
    // An approval registered by someone else stays; it has no dialogs here.
    auto* flow = dynamic_cast<ApprovalFlow*>(registry().put<ManagerApproval>(
        new ApprovalFlow([] { return &otpApprovals(); }), { .permanent = true }));
    // Its dialogs show over the application root, whichever screen asks.
    ApprovalHost::instance().setFlow(flow);
    return flow;
}

OrderPrintServices printServices()
{
    OrderPrintServices s;
    s.resolveOrderData = &resolveOrderData;
    s.printBill = [](QVariantMap order) {
        // The print callback is set only when a provider exists. With none,
        // printBillThroughManager receives a null manager and an empty callback.
        auto* printers = registry().find<PrinterProvider>();
        BillPrintCall print;
        // Held through a QPointer because the callback can run after the provider has been
        // destroyed; it is tested again at the time of printing.
        if (printers)
            print = [printers = QPointer<PrinterProvider>(printers)](QVariantMap bill) -> QCoro::Task<void> {
                if (!printers)
                    throw std::runtime_error("No printer configured");
                // The payment opened the drawer already.
                co_await printers->printOrderReceipt(std::move(bill), false, BillDrawer::OpenedByCheckout);
            };
        return printBillThroughManager(printers ? printers->manager() : nullptr, print, std::move(order));
    };
    s.printKotsByKitchen = &printKots;
    s.context = &printContext;
    return s;
}

CartPanelController* panelController()
{
    // The lookup makes this safe to call from several places: the screen properties and the cart
    // actions both ask for the panel and get the same controller.
    if (auto* found = registry().find<CartPanelController>())
        return found;
    CartPanelPeers p;
    p.orderNumber = [] {
        auto* table = registry().find<CartTableBinding>();
        return table ? table->orderNumber() : QString();
    };
    p.tableValue = [] {
        auto* table = registry().find<CartTableBinding>();
        return table ? table->tableValue() : QString();
    };
    p.selectedService = &selectedService;
    p.orderTypeLabel = &orderTypeLabel;
    p.deliveryAddress = [] {
        auto* selection = registry().find<ServiceSelectionController>();
        return selection ? selection->deliveryAddress().value_or(QString()) : QString();
    };
    p.deliveryAddressLabel = [] {
        auto* selection = registry().find<ServiceSelectionController>();
        return selection ? selection->deliveryAddressLabel().value_or(QString()) : QString();
    };
    p.hasAnyOffer = [] {
        auto* offers = registry().find<OffersController>();
        // Offers that are merely available count as well as applied ones, hence the two refresh
        // connections further down.
        return offers && (!offers->availableOffers().isEmpty() || !offers->appliedOffers().isEmpty());
    };
    p.isQsrMode = [] { return StoreInfoManager::isQsrMode(); };
    p.outletType = [] { return StoreInfoManager::outletType(); };
    p.startCartMirror = &CustomerDisplayWiring::startCartMirror;
    p.setScannerListening = &BarcodeWiring::setListening;
    // Called for its side effect: it registers the approval before the panel controller exists, so
    // a line change can find it.
    approvalFlow(); // the lines' changes of a held order ask it
    // The cart pointer is taken once here, whereas the peers look their services up on each call.
    // The qmlName is the name given for QML beside the C++ type.
    auto* controller = registry().put(new CartPanelController(registry().find<CartController>(), p),
        { .permanent = true, .qmlName = QStringLiteral("cartPanelController") });
    // Service, address and order type come from plain callbacks that announce nothing themselves,
    // so the panel must be told to read them again.
    if (auto* selection = registry().find<ServiceSelectionController>())
        QObject::connect(selection, &ServiceSelectionController::changed, controller,
            &CartPanelController::refresh);
    // The Offers button's dot follows both lists.
    if (auto* offers = registry().find<OffersController>()) {
        QObject::connect(offers, &BaseOffersController::availableOffersChanged, controller,
            &CartPanelController::refresh);
        QObject::connect(offers, &BaseOffersController::appliedOffersChanged, controller,
            &CartPanelController::refresh);
    }
    return controller;
}

PricingSectionController* pricingController()
{
    if (auto* found = registry().find<PricingSectionController>())
        return found;
    // The pricing section uses the same service and label functions as the panel, so the two
    // cannot disagree on the order type.
    PricingPeers p;
    p.selectedService = &selectedService;
    p.orderTypeLabel = &orderTypeLabel;
    p.needsPackagingWeightPrompt = [] {
        auto* selection = registry().find<ServiceSelectionController>();
        return selection && selection->needsPackagingWeightPrompt();
    };
    p.setPackagingWeightGrams = [](int grams) {
        if (auto* selection = registry().find<ServiceSelectionController>())
            selection->setPackagingWeightGrams(grams);
    };
    p.surfaceQuote = []() -> std::optional<DeliverySpeedQuote> {
        auto* selection = registry().find<ServiceSelectionController>();
        // No selection and no quote look the same to the pricing section: both arrive as nullopt.
        return selection ? selection->surfaceQuote() : std::nullopt;
    };
    p.airQuote = []() -> std::optional<DeliverySpeedQuote> {
        auto* selection = registry().find<ServiceSelectionController>();
        return selection ? selection->airQuote() : std::nullopt;
    };
    p.selectedDeliverySpeed = []() -> std::optional<QString> {
        auto* selection = registry().find<ServiceSelectionController>();
        return selection ? selection->selectedDeliverySpeed() : std::nullopt;
    };
    p.selectDeliverySpeed = [](const QString& speed) {
        if (auto* selection = registry().find<ServiceSelectionController>())
            selection->selectDeliverySpeed(speed);
    };
    p.appliedOffers = [] {
        QList<AppliedOffer> rows;
        if (auto* offers = registry().find<OffersController>()) {
            // Free items show as their own lines; only money offers are rows here.
            for (const CartOffer& offer : offers->appliedOffers()) {
                if (offer.isDiscountOffer())
                    rows << AppliedOffer { offer.name, offer.type, offer.savingsAmount, offer.discountValue };
            }
        }
        return rows;
    };
    // The register's figures for a named customer; the walk-in has no row.
    p.loyalty = []() -> std::optional<LoyaltyFigures> {
        auto* customers = registry().find<CustomersController>();
        // The test for a missing register comes first, so the walk-in check never runs on a null
        // pointer.
        if (!customers || customers->isWalkingCustomerSelected())
            return std::nullopt;
        return LoyaltyFigures { customers->loyaltyPoints(), customers->loyaltyMinRedemptionPoints(),
            customers->loyaltyMaxRedemptionPoints() };
    };
    p.canApplyDiscount = []() -> std::optional<bool> {
        auto* auth = registry().find<AuthController>();
        // Nullopt means there is no one to ask, as opposed to false for a user who lacks the
        // permission.
        if (!auth)
            return std::nullopt;
        return auth->hasPermission(QStringLiteral("apply-discount"));
    };
    p.isQsrMode = [] { return StoreInfoManager::isQsrMode(); };
    p.outletType = [] { return StoreInfoManager::outletType(); };
    p.branchId = [] { return StoreInfoManager::branchId(); };
    // Hands out the address of the shared static, so a discount approval runs on the same object
    // as the order approvals.
    p.approvals = [] { return &otpApprovals(); };
    p.employees = EmployeeSource::fromRegistry();
    auto* pricing = registry().put(new PricingSectionController(registry().find<CartController>(), p),
        { .permanent = true, .qmlName = QStringLiteral("pricingSectionController") });
    if (auto* selection = registry().find<ServiceSelectionController>())
        QObject::connect(selection, &ServiceSelectionController::changed, pricing,
            &PricingSectionController::refresh);
    if (auto* customers = registry().find<CustomersController>()) {
        // Both signals are needed: the points can change for the same customer, and switching to
        // or from the walk-in customer adds or removes the loyalty figures.
        QObject::connect(customers, &CustomersController::loyaltyChanged, pricing,
            &PricingSectionController::refresh);
        QObject::connect(customers, &CustomersController::selectedCustomerChanged, pricing,
            &PricingSectionController::refresh);
    }
    // An offer is listed as applied after its discount reached the cart.
    if (auto* offers = registry().find<OffersController>())
        QObject::connect(offers, &OffersController::appliedOffersChanged, pricing,
            &PricingSectionController::refresh);
    return pricing;
}

DeliveryStepController* deliveryStepController()
{
    if (auto* found = registry().find<DeliveryStepController>())
        return found;
    auto* selection = registry().find<ServiceSelectionController>();
    // The controller takes the selection by reference, so it cannot be built without one. Nothing
    // is registered on this path, so a later call can still succeed once the selection exists.
    if (!selection)
        return nullptr;
    return registry().put(new DeliveryStepController(*selection, deliveryCustomers()),
        { .permanent = true });
}

AddressPanelController* addressPanelController()
{
    if (auto* found = registry().find<AddressPanelController>())
        return found;
    auto* selection = registry().find<ServiceSelectionController>();
    auto* api = registry().find<ApiService>();
    // Both services are taken by reference. If either is missing the panel is left out for now and
    // tried again at the next call.
    if (!selection || !api)
        return nullptr;
    return registry().put(new AddressPanelController(*api, *selection, deliveryCustomers()),
        { .permanent = true });
}

OffersPanelController* offersPanelController()
{
    if (auto* found = registry().find<OffersPanelController>())
        return found;
    auto* offers = registry().find<OffersController>();
    // As with the delivery step, a null result is not remembered; the panel is created on the
    // first call after the offers controller is registered.
    if (!offers)
        return nullptr;
    return registry().put(new OffersPanelController(offers), { .permanent = true });
}

// Controllers that may be unavailable are added only when they exist, so the QML side has to cope
// with a missing key. The cart actions and customer forms are inserted without a check.
QVariantMap slotControllers()
{
    QVariantMap named;
    // Creating the cart actions also creates the panel controller and connects its cancel and
    // clear-cart requests, so the header buttons have a receiver once this map is built.
    named.insert(QStringLiteral("cartActions"), QVariant::fromValue(CartActionsWiring::actionsController()));
    if (auto* flow = approvalFlow())
        named.insert(QStringLiteral("approvals"), QVariant::fromValue(flow));
    if (auto* step = deliveryStepController())
        named.insert(QStringLiteral("deliveryStep"), QVariant::fromValue(step));
    if (auto* panel = addressPanelController())
        named.insert(QStringLiteral("addressPanel"), QVariant::fromValue(panel));
    named.insert(QStringLiteral("customerForms"), QVariant::fromValue(CustomersWiring::customerForms()));
    if (auto* picker = CustomersWiring::customerSelection())
        named.insert(QStringLiteral("customerSelection"), QVariant::fromValue(picker));
    if (auto* offersPanel = offersPanelController())
        named.insert(QStringLiteral("offersPanel"), QVariant::fromValue(offersPanel));
    return named;
}

QVariantMap cartScreenProperties(const QVariant&)
{
    // Elements of a braced list are evaluated in order, so the panel comes first, then pricing,
    // then the slots. On later openings the getters return the registered controllers, and state
    // held in them carries over between visits.
    return { { QStringLiteral("controller"), QVariant::fromValue(panelController()) },
        { QStringLiteral("pricing"), QVariant::fromValue(pricingController()) },
        { QStringLiteral("slotControllers"), slotControllers() } };
}

QVariantMap orderSuccessProperties(const QVariant&)
{
    // Puts a new controller each time without looking for an old one and without marking it
    // permanent, unlike the cart's controllers, so one order's success state is not reused for the
    // next.
    auto* controller = registry().put(new OrderSuccessController(printServices(), successPeers()));
    return { { QStringLiteral("controller"), QVariant::fromValue(controller) } };
}
}
