/*
 * Joins checkout to the rest of the terminal. An adapter over the cart and a context object over
 * order type, customer, offers and table binding give checkout plain values. The payment
 * controller's registration packs both with a set of callbacks, then fills the kitchen hooks that
 * are still empty. The cart, local order service, API client, sync engine, network service and
 * database are found once, at registration, so they must be in the registry by then; the remaining
 * callbacks look their service up when they run. After a login the cart is restored first, and
 * only then are interrupted checkouts and kitchen firings recovered.
 */
#include "CheckoutWiring.h"

#include "DiningSectionsController.h"
#include "ApiService.h"
#include "AuthController.h"
#include "CartController.h"
#include "CartPeers.h"
#include "OrdersController.h"
#include "CashDrawerManager.h"
#include "ContactController.h"
#include "CustomersController.h"
#include "DatabaseService.h"
#include "KitchenWiring.h"
#include "LocalOrderService.h"
#include "LocalOrderStore.h"
#include "NetworkConnectivityService.h"
#include "OffersController.h"
#include "CartOffersManager.h"
#include "PaymentController.h"
#include "PrinterProvider.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"
#include "StoreInfoManager.h"
#include "SyncService.h"

#include <QPointer>

#include <QCoro/QCoroTask>

#include <stdexcept>

namespace {
// A free coroutine that takes the pointer by value, so its frame owns a copy. A coroutine lambda
// would read its captures from the closure, which may be gone by the time it resumes.
QCoro::Task<void> syncOfflineOrdersOf(QPointer<SyncService> sync)
{
    if (sync)
        co_await sync->syncOfflineOrders();
}
}

// The cart must not be null here, though it may be destroyed later: the methods test m_cart again
// on each call. With this object as the connection's context, the connection ends when either side
// is destroyed.
CartCheckout::CartCheckout(CartController* cart, QObject* parent)
    : CheckoutCart(parent)
    , m_cart(cart)
{
    // However the cart was emptied (payment, the clear-cart button, a
    // cancelled order), its checkout is over.
    connect(cart, &CartController::itemsChanged, this, [this] {
        // Fires on each change that leaves the cart empty. clearCart() and clearAllData() also
        // emit the signal, so one checkout can produce it more than once and receivers must bear
        // repeats.
        if (isEmpty())
            emit cleared();
    });
}

// A destroyed cart counts as empty, so callers need no separate check for it.
bool CartCheckout::isEmpty() const
{
    return !m_cart || m_cart->items().isEmpty();
}

// Turns both ways of failing, a cart that is gone and an error text from the cart, into an
// exception. Whatever bytes came back beside an error are dropped.
QByteArray CartCheckout::orderPayloadItemsJson(bool includeAllItems)
{
    if (!m_cart)
        throw std::runtime_error("the cart is not available");
    QString error;
    const QByteArray items = m_cart->getOrderPayloadItemsJson(includeAllItems, &error);
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    return items;
}

void CartCheckout::recalculatePackagingCharge(const QString& serviceKey)
{
    if (m_cart)
        m_cart->recalculatePackagingCharge(serviceKey);
}

// A snapshot by value that does not follow later cart changes. Without a cart it holds the default
// figures, so a caller cannot tell that case from the figures alone.
CartFigures CartCheckout::figures() const
{
    CartFigures f;
    if (!m_cart)
        return f;
    const CartController& c = *m_cart;
    f.totalAmount = c.totalAmount();
    f.subtotal = c.subtotal();
    f.grandTotal = c.grandTotal();
    f.grandTotalWithOffers = c.grandTotalWithOffers();
    // Taken from the cart's rounded total and kept apart from grandTotal, so the two may differ.
    f.collectedTotal = c.roundedGrandTotal();
    f.totalTax = c.totalTax();
    f.taxBreakdown = c.taxBreakdown();
    f.totalItemCount = c.totalItemCount();
    f.discountAmount = c.discountAmount();
    f.discountType = c.discountType();
    f.discountValue = c.discountValue();
    f.isMembershipDiscount = c.isMembershipDiscount();
    f.membershipPlanName = c.membershipPlanName();
    f.loyaltyRedeemPoints = c.loyaltyRedeemPoints();
    f.loyaltyRedeemError = c.loyaltyError();
    f.loyaltyDiscountAmount = c.loyaltyDiscountAmount();
    f.offerDiscountTotal = c.totalOfferDiscount();
    f.deliveryFee = c.deliveryCharge();
    f.deliveryClassification = c.deliveryClassification();
    f.deliverySpeed = c.deliverySpeed();
    f.packagingCharge = c.packagingCharge();
    // Assigned only when the cart has a service charge; otherwise the field keeps its default.
    if (const auto charge = c.serviceCharge())
        f.serviceCharge = CartFigures::ServiceCharge { charge->amount, charge->tax, charge->label };
    f.orderCookingInstruction = c.orderCookingInstruction();
    f.servedByEmployeeId = c.servedByEmployeeId();
    return f;
}

// Lines keep the cart's order. The cart works out each line's modifier lines, since the item alone
// is not enough to build a checkout line.
QList<CheckoutCartLine> CartCheckout::lines() const
{
    QList<CheckoutCartLine> out;
    if (!m_cart)
        return out;
    for (const CartItem& item : m_cart->items())
        out.append(CheckoutCartLine::of(item, m_cart->billModifierLines(item)));
    return out;
}

// Does not wait for the cart's clearing: cleared is emitted as soon as it has been started, and
// also when there is no cart. clearAllData() is the variant that waits.
void CartCheckout::clearCart()
{
    if (m_cart)
        m_cart->startClearCart();
    emit cleared();
}

// Both this object and the cart can be destroyed while the coroutine is suspended. Local guarded
// pointers are therefore used in place of members, and each is tested again after a wait.
QCoro::Task<void> CartCheckout::clearAllData()
{
    QPointer<CartCheckout> self(this);
    QPointer<CartController> cart = m_cart;
    if (cart) {
        co_await cart->clearAllData();
        if (cart)
            co_await cart->clearCart();
    }
    if (self)
        emit cleared();
}

// Compares keys only: a line whose key is in the original map is not new, whatever quantity was
// stored with it. An empty cart gives false.
bool CartCheckout::hasLinesBeyondOriginal() const
{
    if (!m_cart)
        return false;
    const auto& original = m_cart->originalItems();
    for (const CartItem& item : m_cart->items()) {
        if (!original.contains(CartController::getItemKey(item)))
            return true;
    }
    return false;
}

// Works on a copy of the original map and writes it back in one call. Keys that no longer have a
// line in the cart stay in the map.
void CartCheckout::enterLinesAsOriginal(bool onlyNew)
{
    if (!m_cart)
        return;
    QHash<QString, QJsonObject> original = m_cart->originalItems();
    for (const CartItem& item : m_cart->items()) {
        const QString key = CartController::getItemKey(item);
        // With onlyNew, recorded entries keep their stored quantity and price, and of two lines
        // sharing a key the first wins. Without it, existing entries are overwritten and the last
        // such line wins.
        if (onlyNew && original.contains(key))
            continue;
        bool whole = false;
        // An id that is a whole number is stored as a JSON number, others as text: "42" becomes
        // 42, while "A42" stays "A42".
        const qint64 itemId = item.id.toLongLong(&whole);
        original.insert(key,
            QJsonObject { { QStringLiteral("quantity"), item.quantity },
                { QStringLiteral("price"), item.flatPrice },
                { QStringLiteral("itemId"), whole ? QJsonValue(itemId) : QJsonValue(item.id) } });
    }
    m_cart->setOriginalItems(original);
}

// Falls back to TAKEAWAY without a selection controller. Types other than DINE_IN pass through
// unchanged.
QString TerminalCheckoutContext::selectedService() const
{
    auto* selection = ServiceRegistry::instance().find<ServiceSelectionController>();
    if (!selection)
        return QStringLiteral("TAKEAWAY");
    const QString type = selection->orderType();
    // The selector's "DINE_IN" is checkout's "DINEIN".
    return type == QLatin1String("DINE_IN") ? QStringLiteral("DINEIN") : type;
}

namespace {
// The navigator sits above this library: reached by its registered name.
void navigate(const char* how, const QString& route)
{
    // The method is called by name, so the compiler does not check it: the navigator needs an
    // invokable method of that name taking a QString and a QVariant. Without a navigator nothing
    // happens.
    if (QObject* navigator = ServiceRegistry::instance().lookup(QStringLiteral("appNavigator")))
        QMetaObject::invokeMethod(navigator, how, Q_ARG(QString, route), Q_ARG(QVariant, QVariant()));
}
}

std::optional<qint64> TerminalCheckoutContext::deliveryAddressId() const
{
    auto* selection = ServiceRegistry::instance().find<ServiceSelectionController>();
    return selection ? selection->deliveryAddressId() : std::nullopt;
}

QString TerminalCheckoutContext::deliveryAddress() const
{
    auto* selection = ServiceRegistry::instance().find<ServiceSelectionController>();
    return selection ? selection->deliveryAddress().value_or(QString()) : QString();
}

// The id is read from the controller even when no customer record is selected; name and phone are
// filled only from a record. A missing phone becomes an empty string.
SelectedCustomer TerminalCheckoutContext::customer() const
{
    SelectedCustomer c;
    auto* customers = ServiceRegistry::instance().find<CustomersController>();
    if (!customers)
        return c;
    c.id = customers->getSelectedCustomerId();
    const std::optional<Customer> selected = customers->selectedCustomer();
    if (selected) {
        c.name = selected->name;
        c.phone = selected->phone.value_or(QString());
    }
    // Walk-in holds in two cases: no record is selected, or the controller says the selected one
    // is the walking customer.
    c.isWalkIn = !selected || customers->isWalkingCustomerSelected();
    return c;
}

// Keeps two cases apart: no value means there is no offers controller, while a value with an empty
// id list means that no offer is applied.
std::optional<AppliedOffers> TerminalCheckoutContext::offers() const
{
    auto* offers = ServiceRegistry::instance().find<OffersController>();
    if (!offers)
        return std::nullopt;
    AppliedOffers applied;
    for (const CartOffer& offer : offers->appliedOffers())
        applied.appliedOfferIds << offer.id;
    applied.totalOfferDiscount = offers->totalDiscount();
    return applied;
}

TableBinding TerminalCheckoutContext::tableBinding() const
{
    TableBinding b;
    auto* table = ServiceRegistry::instance().find<CartTableBinding>();
    if (!table)
        return b;
    b.orderId = table->orderId();
    b.orderNumber = table->orderNumber();
    b.paymentStatus = table->paymentStatus();
    b.tableNumber = table->tableNumber();
    b.tableValue = table->tableValue();
    b.seatScreen = table->seatScreen();
    b.seatLabel = table->seatLabel();
    b.statusCode = table->statusCode();
    if (b.statusCode == 0) {
        // An order loaded without its code: its status name may still say it.
        const QString status = table->orderStatus().trimmed();
        bool code = false;
        // The flag separates a real number from failed parsing, as toInt() gives 0 for both "0"
        // and "paid". So "12" gives 12, " Draft " is trimmed, fails as a number and gives 34, and
        // "paid" stays 0.
        b.statusCode = status.toInt(&code);
        if (!code)
            b.statusCode = status.compare(QLatin1String("draft"), Qt::CaseInsensitive) == 0 ? 34 : 0;
    }
    return b;
}

// Run this after the services it finds directly: a hook whose service is missing now is left unset
// and is not filled in later. The preferences are kept by address and must outlive the controller.
void CheckoutWiring::registerPaymentController(Preferences& preferences)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    auto* cart = registry.find<CartController>();
    // Static because the controller is given a bare pointer to it. It declares no fields of its
    // own; each call reads the registry afresh.
    static TerminalCheckoutContext context;
    PaymentController::Services s;
    s.cart = cart ? new CartCheckout(cart) : nullptr;
    s.context = &context;
    s.localOrders = new LocalOrderStore(registry.find<LocalOrderService>());
    s.preferences = &preferences;
    s.api = registry.find<ApiService>();
    s.validateCheckout = CartOffersManager::checkoutValidator();
    // The payment's prompt push may outlive the engine and the network
    // service at a shutdown: it finds them gone instead of calling through.
    if (const QPointer<SyncService> sync = registry.find<SyncService>()) {
        s.syncOfflineOrders = [sync] { return syncOfflineOrdersOf(sync); };
        s.syncItemStocks = [sync] {
            if (sync)
                sync->syncItemStocks();
        };
    }
    if (const QPointer<NetworkConnectivityService> net = registry.find<NetworkConnectivityService>())
        s.isOffline = [net] { return !net || !net->isConnected(); };
    // The drawer manager is registered after the printer provider starts:
    // looked up at each kick.
    s.openCashDrawer = []() -> QCoro::Task<bool> {
        auto* drawer = ServiceRegistry::instance().find<CashDrawerManager>();
        // No drawer manager is reported as a drawer that did not open, not as an error.
        if (!drawer)
            co_return false;
        auto opening = drawer->openCashDrawer();
        const bool opened = co_await std::move(opening);
        co_return opened;
    };
    s.printOrderReceipt = [](QJsonObject order) -> QCoro::Task<void> {
        // A missing printer is an exception that reaches whoever awaits the print. The order was
        // taken by value, so it outlives the suspension.
        auto* printers = ServiceRegistry::instance().find<PrinterProvider>();
        if (!printers)
            throw std::runtime_error("No printer configured");
        // The quick bill opens the drawer itself, 500 ms after the payment.
        auto printing
            = printers->printOrderReceipt(order.toVariantMap(), true, BillDrawer::OpenedByCheckout);
        co_await std::move(printing);
    };
    if (auto* database = registry.find<DatabaseService>()) {
        // False covers both a database that is gone and a record that could not be saved.
        s.queuePaymentUpdate = [database = QPointer<DatabaseService>(database)](
                                   const QCborMap& update) {
            return database && database->savePendingPaymentRecord(update).ok();
        };
        s.store = [database = QPointer<DatabaseService>(database)] { return database.data(); };
        s.neighbours.markTableFree = [database = QPointer<DatabaseService>(database)](qint64 table) {
            return database && database->setDiningTableOccupiedLocally(table, false).ok();
        };
        s.deductItemStock = [database = QPointer<DatabaseService>(database)](
                                qint64 itemId, double quantity) {
            // The stock setting is read at each deduction, so a change to it applies without
            // registering again.
            if (database && StoreInfoManager::inventoryStockCheckEnabled())
                database->deductItemStockLocal(itemId, quantity);
        };
    }
    // Customers, offers, orders and dining sections are looked up at each
    // use; those not built are skipped (and logged where checkout says so).
    s.neighbours.resetOrderType = [] {
        if (auto* selection = ServiceRegistry::instance().find<ServiceSelectionController>())
            selection->resetToDinein();
    };
    s.neighbours.clearOffers = [] {
        // CartOffers is a registration of its own, separate from the OffersController that
        // offers() reads.
        if (auto* offers = ServiceRegistry::instance().find<CartOffers>())
            offers->clearAllOffers();
    };
    s.neighbours.clearPhoneField = [] {
        if (auto* contact = ServiceRegistry::instance().find<ContactController>())
            contact->clearPhoneField();
    };
    s.neighbours.resetCustomer = [] {
        if (auto* customers = ServiceRegistry::instance().find<CartCustomers>())
            customers->resetToWalkingCustomer();
    };
    s.neighbours.refreshOrders = [] {
        if (auto* orders = ServiceRegistry::instance().find<OrdersController>())
            orders->refreshOrders(); // not waited for
    };
    s.neighbours.openMenu = [] { navigate("replaceAll", QStringLiteral("/menu")); };
    // Kept aside because the next statement moves the services away, and the adapter still needs
    // its parent.
    CheckoutCart* adapter = s.cart;
    auto* payment = registry.put<PaymentController>(new PaymentController(std::move(s)),
        { .qmlName = QStringLiteral("paymentController") });
    // The adapter was made before its owner existed. As a child it is now deleted together with
    // the payment controller.
    if (adapter)
        adapter->setParent(payment);
    // The table binding writes and the success screen, added to whatever
    // the kitchen side set.
    KitchenWiring::attach(*payment);
    // Read after the attach, so this copy holds the hooks set there. Each hook below is filled
    // only while empty, which lets the kitchen side's choice win.
    KitchenServices kitchen = payment->kitchenServices();
    auto table = [] { return ServiceRegistry::instance().find<CartTableBinding>(); };
    if (!kitchen.updateBindingOrderId)
        kitchen.updateBindingOrderId = [table](const QString& id) {
            if (auto* binding = table())
                binding->updateOrderId(id);
        };
    if (!kitchen.updateBindingOrderNumber)
        kitchen.updateBindingOrderNumber = [table](const QString& number) {
            if (auto* binding = table())
                binding->updateOrderNumber(number);
        };
    if (!kitchen.resetBinding)
        kitchen.resetBinding = [table] {
            if (auto* binding = table())
                binding->resetAll();
        };
    if (!kitchen.reloadSectionTables)
        kitchen.reloadSectionTables = [] {
            DiningSectionsController::ensureRegistered().fetchAllSectionTables(); // runs on
        };
    if (!kitchen.openOrderSuccess)
        kitchen.openOrderSuccess = [] { navigate("push", QStringLiteral("/orderSuccess")); };
    // The hooks were filled in a copy; without this call the controller would not get them.
    payment->setKitchenServices(std::move(kitchen));
}

QCoro::Task<> CheckoutWiring::loadCartAfterLogin()
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    // If the restore throws, the exception leaves here and neither recovery runs.
    if (auto* cart = registry.find<CartController>())
        co_await cart->loadCartAfterLogin();
    // Only now: before the restore the cart reads as empty, and the
    // recoveries would drop the checkout key and the firing journal.
    if (auto* payment = registry.find<PaymentController>()) {
        payment->recoverInterruptedCheckout();
        KitchenWiring::recover(*payment);
    }
}

// The callbacks capture nothing and find the cart when called, so they stay usable if the cart is
// registered later or removed. Clearing is only started, not waited for.
void CheckoutWiring::wireCartSession(AuthSessionServices& services)
{
    services.loadCartAfterLogin = &CheckoutWiring::loadCartAfterLogin;
    services.clearCart = [] {
        if (auto* cart = ServiceRegistry::instance().find<CartController>())
            cart->startClearCart();
    };
    services.saveCartToStorage = [] {
        if (auto* cart = ServiceRegistry::instance().find<CartController>())
            cart->saveCartToStorage();
    };
}
