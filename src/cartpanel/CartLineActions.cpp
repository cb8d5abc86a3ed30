/*
 * Changes single cart lines: quantity, removal, instruction and the employee who served them.
 * Lines are addressed by key and looked up in the registered CartController, because an index may
 * no longer fit after a wait. Decrement and removal share changeLine, which applies the change
 * directly when the server has no such order and otherwise fetches the order and may need a
 * manager's approval first. Served-by changes run the other way round: the line changes at once,
 * then the server is told, and a refusal puts the old employee back.
 */
#include "CartLineActions.h"

#include "ApiService.h"
#include "AppConfig.h"
#include "AppSnackbar.h"
#include "AuthController.h"
#include "CartController.h"
#include "CartLineView.h"
#include "CartPeers.h"
#include "DatabaseService.h"
#include "ManagerApproval.h"
#include "OpenItemController.h"
#include "OrderStates.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

#include <QQmlEngine>

namespace {
// Shown both when the order cannot be fetched and when the answer cannot be read as an order.
const QString kCheckFailed = QStringLiteral(
    "Could not check whether this change needs a manager's approval. Please try again.");
const QString kNoApproval
    = QStringLiteral("This change needs a manager's approval, which this terminal cannot ask for.");

// The whole id must be a number: "42" gives 42, while "42a" or an empty id gives no value, and
// such a line matches no order item.
std::optional<qint64> productIdOf(const CartItem& line)
{
    bool ok = false;
    const qint64 id = line.id.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// The first order item of the line's product; two lines of one product
// with different choices both match it.
const orderdetails::OrderItem* matchOf(const OrderDetails& details, const CartItem& line)
{
    const auto product = productIdOf(line);
    // Needed because two empty optionals compare equal: a line without a numeric id would
    // otherwise match an order item that has no itemId.
    if (!product)
        return nullptr;
    for (const orderdetails::OrderItem& item : details.orderItems) {
        if (item.itemId == product)
            return &item;
    }
    // On a match the pointer returned above points into details.orderItems, so it is valid only
    // while the caller keeps details alive and unchanged.
    return nullptr;
}
}

CartLineActionPeers CartLineActionPeers::fromStore()
{
    CartLineActionPeers peers;
    // Looked up on each call, so a change of user is noticed. Without an AuthController the answer
    // is false, and the approval rules apply.
    peers.canCancelOrders = [] {
        auto* auth = ServiceRegistry::instance().find<AuthController>();
        return auth && auth->hasPermission(QStringLiteral("cancel-order"));
    };
    peers.outletType = [] { return StoreInfoManager::outletType(); };
    peers.isQsrMode = [] { return StoreInfoManager::isQsrMode(); };
    return peers;
}

CartLineActions::CartLineActions(CartLineActionPeers peers, QObject* parent)
    : CartLineActions(std::move(peers), EmployeeSource::fromRegistry(), parent)
{
}

CartLineActions::CartLineActions(CartLineActionPeers peers, EmployeeSource employees, QObject* parent)
    : QObject(parent)
    , m_peers(std::move(peers))
    , m_api(std::make_unique<ApiService>())
    , m_picker(new ServedByPicker(std::move(employees), this))
{
}

CartLineActions::~CartLineActions() = default;

// Hands QML the one registered instance, creating it on first use. C++ ownership keeps the QML
// engine from deleting an object that the registry still holds.
CartLineActions* CartLineActions::create(QQmlEngine*, QJSEngine*)
{
    auto* actions = ServiceRegistry::instance().find<CartLineActions>();
    if (!actions)
        actions = ServiceRegistry::instance().put(
            new CartLineActions(CartLineActionPeers::fromStore()), { .permanent = true });
    QQmlEngine::setObjectOwnership(actions, QQmlEngine::CppOwnership);
    return actions;
}

CartController* CartLineActions::cart() const
{
    return ServiceRegistry::instance().find<CartController>();
}

int CartLineActions::indexOf(const QString& key) const
{
    const CartController* c = cart();
    return c ? c->indexOfLine(key) : -1;
}

// Returns a copy, which stays usable across waits and cart changes; changes to it do not reach the
// cart.
std::optional<CartItem> CartLineActions::lineOf(const QString& key) const
{
    const int index = indexOf(key);
    return index < 0 ? std::nullopt : std::optional<CartItem>(cart()->items()[index]);
}

// Only the key is taken from the QML map; everything shown comes from the line as the cart holds
// it now. An unknown key gives an empty map.
QVariantMap CartLineActions::view(const QVariant& line) const
{
    const auto item = lineOf(line.toMap().value(QStringLiteral("key")).toString());
    if (!item)
        return {};
    CartLineView::Context context;
    context.outletType = m_peers.outletType ? m_peers.outletType() : QString();
    context.qsrMode = m_peers.isQsrMode && m_peers.isQsrMode();
    context.currency = AppConfig::currencySymbol();
    return CartLineView::describe(*item, context);
}

void CartLineActions::increment(const QString& key)
{
    const int index = indexOf(key);
    if (index < 0)
        return;
    const CartItem& line = cart()->items()[index];
    if (CartLineView::isRewardLine(line))
        return;
    // Returned goods go back on the shelf; only sales draw on stock.
    if (!line.isReturn && !cart()->checkStockForAdd(line.id, 1))
        return;
    cart()->updateLine(index, [](CartItem& l) { l.quantity += 1; });
}

void CartLineActions::decrement(const QString& key)
{
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine frame. Captures would die with the temporary lambda at the end of this statement,
    // while the coroutine may still be waiting.
    [](CartLineActions* self, QString k) -> QCoro::Task<> { co_await self->decrementLine(k); }(this, key);
}

void CartLineActions::remove(const QString& key)
{
    [](CartLineActions* self, QString k) -> QCoro::Task<> { co_await self->deleteLine(k); }(this, key);
}

QCoro::Task<> CartLineActions::decrementLine(QString key)
{
    co_await changeLine(key, false);
}

QCoro::Task<> CartLineActions::deleteLine(QString key)
{
    co_await changeLine(key, true);
}

// The rules in order: a user who may cancel orders never needs approval, a paid order always does,
// and otherwise only an item with a non-empty kotNo and a kitchenStatus above 0. An item not found
// in an unpaid order needs none.
bool CartLineActions::itemRequiresApproval(const OrderDetails& details, const CartItem& line) const
{
    if (m_peers.canCancelOrders && m_peers.canCancelOrders())
        return false;
    if (details.paymentStatus == PaymentStatus::Paid)
        return true;
    const orderdetails::OrderItem* item = matchOf(details, line);
    return item && !item->kotNo.value_or(QString()).isEmpty() && item->kitchenStatus.value_or(0) > 0;
}

void CartLineActions::performDecrement(const CartItem& line)
{
    if (CartController* c = cart())
        c->removeFromCart(line.id, line.customizations);
}

// Pass a copy of the line, not a reference into the cart: the loop reads line.quantity on each
// round while performDecrement changes the cart.
void CartLineActions::performDelete(const CartItem& line)
{
    // One call per started unit: 2.5 takes three.
    for (int i = 0; double(i) < line.quantity; ++i)
        performDecrement(line);
}

void CartLineActions::refuse(const QString& message)
{
    AppSnackbar::instance().showTitled(QStringLiteral("error"), QStringLiteral("Error"), message, 3000);
}

// Lowers a line by one, or removes it when wholeLine is true. The steps go from cheap to costly:
// local checks, then the order from the server, then the manager. A failed step leaves the
// quantity unchanged. Reward lines are ignored.
QCoro::Task<> CartLineActions::changeLine(QString key, bool wholeLine)
{
    QPointer<CartLineActions> self(this);
    const auto found = lineOf(key);
    if (!found || CartLineView::isRewardLine(*found))
        co_return;
    const CartItem line = *found;
    auto apply = [this, wholeLine](const CartItem& l) {
        if (wholeLine)
            performDelete(l);
        else
            performDecrement(l);
    };
    auto* table = ServiceRegistry::instance().find<CartTableBinding>();
    const QString orderNumber = table ? table->orderNumber() : QString();
    // Without an order number and with nothing fired for this product, the line exists only in
    // this cart, so it changes without a request.
    if (orderNumber.isEmpty() && !cart()->hasKOTFired(line.id)) {
        apply(line);
        co_return;
    }
    bool numeric = false;
    const qint64 orderId = table ? table->orderId().toLongLong(&numeric) : 0;
    if (!numeric || orderId == 0) {
        // The back office does not have the order yet: nothing to approve.
        apply(line);
        co_return;
    }

    const ApiOutcome<QJsonObject> answer = co_await m_api->getOrderDetails(orderId);
    if (!self)
        co_return;
    // Without the order as the back office holds it, the need for approval
    // is unknown: the change waits rather than slipping through.
    if (!answer || answer->isEmpty()) {
        refuse(kCheckFailed);
        co_return;
    }
    const auto details = OrderDetails::fromJson(*answer);
    if (!details) {
        refuse(kCheckFailed);
        co_return;
    }
    if (!itemRequiresApproval(*details, line)) {
        apply(line);
        co_return;
    }

    const double quantity = line.quantity;
    // Taking one from a quantity of 1 or less empties the line, so it is asked for as a removal: 1
    // gives remove_item with 0, while 3 gives reduce_quantity with 2.
    const bool removal = wholeLine || quantity <= 1;
    const double newQuantity = removal ? 0 : quantity - 1;
    const QString requestType = removal ? QStringLiteral("remove_item") : QStringLiteral("reduce_quantity");
    const orderdetails::OrderItem* match = matchOf(*details, line);
    std::optional<qint64> orderItemId = line.orderItemId ? std::optional<qint64>(*line.orderItemId) : std::nullopt;
    // Copies the server's item id and kitchen status onto the cart line before the approval is
    // asked for. The index is looked up again because the fetch may have taken a while. For the
    // request, an id the line already had wins over the matched one.
    if (match) {
        const int index = indexOf(key);
        const auto matchId = match->id;
        const auto kitchen = match->kitchenStatus;
        if (index >= 0)
            cart()->updateLine(index, [&](CartItem& l) {
                l.orderItemId = matchId ? std::optional<int>(int(*matchId)) : std::nullopt;
                l.kitchenStatus = kitchen ? std::optional<int>(int(*kitchen)) : std::nullopt;
            });
        if (!orderItemId)
            orderItemId = matchId;
    }
    orderdetails::OrderItem request;
    request.id = orderItemId;
    request.itemId = productIdOf(line);
    request.itemName = line.name;
    request.quantity = quantity;
    request.price = line.flatPrice;

    auto* approval = ServiceRegistry::instance().find<ManagerApproval>();
    if (!approval) {
        refuse(kNoApproval);
        co_return;
    }
    const bool approved = co_await approval->approveLineChange(*details, requestType, request, newQuantity);
    if (!self || !approved || !cart())
        co_return;

    // The approval may have brought the cart into line already: find the
    // line again and change only what is still to change.
    const CartItem* current = nullptr;
    // Compares product, return flag and choices rather than the key or index, so the line is
    // recognised by its content after the wait.
    for (const CartItem& l : cart()->items()) {
        if (l.id == line.id && l.isReturn == line.isReturn
            && CartController::compareCustomizations(l.customizations, line.customizations)) {
            current = &l;
            break;
        }
    }
    if (removal) {
        if (!current)
            co_return;
        performDelete(line);
        if (wholeLine)
            co_return;
        // A decrement that emptied the line also drops its entry from the original items, so that
        // record no longer lists a product the cart has lost.
        QHash<QString, QJsonObject> original = cart()->originalItems();
        original.remove(CartController::getItemKey(line));
        cart()->setOriginalItems(original);
        co_return;
    }
    // A quantity below the one asked about means the approval has already lowered it. With 3
    // before and 2 now, another decrement would wrongly leave 1.
    if (!current || current->quantity < quantity)
        co_return;
    performDecrement(line);
    QHash<QString, QJsonObject> original = cart()->originalItems();
    const QString lineKey = CartController::getItemKey(line);
    // Moves the recorded original quantity to the approved one, so the two agree. A line without
    // an entry was not part of the original items and gets none.
    if (original.contains(lineKey)) {
        original[lineKey].insert(QStringLiteral("quantity"), newQuantity);
        cart()->setOriginalItems(original);
    }
}

void CartLineActions::saveInstruction(const QString& key, const QString& text)
{
    const int index = indexOf(key);
    if (index >= 0)
        cart()->updateLine(index, [text = text.trimmed()](CartItem& l) {
            l.customizations.insert(QStringLiteral("instruction"), text);
        });
}

void CartLineActions::assignServedBy(const QString& key, int employeeId, const QString& name)
{
    // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle.
    // It takes its arguments by value, so the caller's references need not outlive this call.
    applyServedBy(key, employeeId, name);
}

void CartLineActions::clearServedBy(const QString& key)
{
    applyServedBy(key, std::nullopt, std::nullopt);
}

// Opens the picker with the line's present employee, or 0 when it has none. The callbacks keep the
// key, not an index, so a choice made after the line has gone finds nothing and changes nothing.
QCoro::Task<> CartLineActions::pickServedBy(QString key, std::function<bool()> stillWanted)
{
    const auto line = lineOf(key);
    if (!line)
        co_return;
    // Named first: GCC 12 destroys the temporaries of a co_await expression twice.
    auto showing = m_picker->show(line->servedByEmployeeId.value_or(0), [this, key] { clearServedBy(key); },
        [this, key](int id, const QString& name) { assignServedBy(key, id, name); }, std::move(stillWanted));
    co_await std::move(showing);
}

// Sets the employee on the line first and tells the server afterwards. No employee clears the
// choice, and the empty value is sent on as well.
QCoro::Task<> CartLineActions::applyServedBy(
    QString key, std::optional<int> employeeId, std::optional<QString> employeeName)
{
    QPointer<CartLineActions> self(this);
    const int index = indexOf(key);
    if (index < 0)
        co_return;
    // Keeps the old employee for the rollback below, and the order item id as it was before the
    // wait.
    const CartItem before = cart()->items()[index];
    cart()->updateLine(index, [&](CartItem& l) {
        l.servedByEmployeeId = employeeId;
        l.servedByEmployeeName = employeeName;
    });
    auto* table = ServiceRegistry::instance().find<CartTableBinding>();
    const QString orderId = table ? table->orderId() : QString();
    // A new line or an order the back office lacks keeps the choice on the
    // line; the order payload carries it.
    if (!before.orderItemId || orderId.isEmpty() || orderId == QLatin1String("0"))
        co_return;
    const QString itemId = QString::number(*before.orderItemId);
    // Chosen before the wait: GCC 12 evaluates both arms of a conditional inside
    // a co_await expression.
    std::optional<qint64> servedBy;
    if (employeeId)
        servedBy = *employeeId;
    auto updating = m_api->updateOrderItemServedBy(orderId, itemId, servedBy);
    const ApiResponse answer = co_await std::move(updating);
    if (answer.success || !self)
        co_return;
    // The server was not reached, so the choice stays on the line and the update is stored with
    // the database. Only a real refusal leads to the rollback.
    if (answer.isConnectivityError) {
        if (auto* database = ServiceRegistry::instance().find<DatabaseService>())
            database->savePendingServedByUpdate({ { QStringLiteral("order_id"), orderId },
                { QStringLiteral("order_item_id"), itemId },
                { QStringLiteral("served_by_employee_id"),
                    employeeId ? QVariant(*employeeId) : QVariant() } });
        co_return;
    }
    // Looked up again, since lines may have been added or removed during the request; the old
    // index could now name another line.
    const int now = indexOf(key);
    if (now < 0)
        co_return;
    cart()->updateLine(now, [&](CartItem& l) {
        l.servedByEmployeeId = before.servedByEmployeeId;
        l.servedByEmployeeName = before.servedByEmployeeName;
    });
    refuse(answer.message);
}

// Each call makes a new controller. With no parent and JavaScript ownership, the QML engine frees
// it once nothing refers to it any more.
OpenItemController* CartLineActions::openItemController()
{
    auto* controller = new OpenItemController(OpenItemRules::fromStore(), OpenItemSources::fromDatabase());
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::JavaScriptOwnership);
    return controller;
}
