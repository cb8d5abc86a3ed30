// Child process of the pre-order crash test: pre-orders made offline from
// the terminal's own cart in a loop, over the real local database in the
// HOME it is given, and now and then a balance collected offline on one of
// them; the sync engine posts to the fake back office named on the command
// line once it may go online.
//
//   preorder_crash_child --office <api base URL> [--clock-offset <seconds>]
//                        [--pause-at <step>] [--recover]
//
// Each cart holds one dish of a menu of three, so carts are often
// identical; each create carries its own marker in its notes. A create that
// stored the pre-order prints "paid <marker>" (the notes stored); a
// collection recorded prints "collected <transaction no>". Every local
// write prints "GAP <step>" ("after-save", "after-update", "after-queue",
// and "cart-cleared" when the stored cart is gone);
// with --pause-at the child waits for a line on stdin there, so the parent
// can kill it. The terminal starts as the program starts it: the
// composition root's rows for the cart, the staff session, checkout and
// pre-orders, then a login whose cart restore brings back a cart cut short;
// a restored cart is confirmed again, as a cashier would. With --recover it
// goes online, pushes until nothing is pending (no order to place, no
// change queued, no collection the ledger holds as queued) and prints
// "CLEAN" (or "PENDING <n>").
#include "ApiService.h"
#include "AppPaths.h"
#include "CartController.h"
#include "CartItem.h"
#include "Clock.h"
#include "CompositionRoot.h"
#include "CoreWiring.h"
#include "CrashChildOptions.h"
#include "DatabaseService.h"
#include "DotEnv.h"
#include "LocalOrderResponseService.h"
#include "LocalOrderService.h"
#include "MoneyLedger.h"
#include "NetworkChangeSource.h"
#include "NetworkConnectivityService.h"
#include "PaymentController.h"
#include "PendingPreOrderUpdateQueue.h"
#include "PreOrderController.h"
#include "Preferences.h"
#include "SecureAppStorage.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"
#include "SyncService.h"
#include "TerminalRestart.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>

#include <QCoro/QCoroTask>

namespace {

CartController* preOrderCrashCart()
{
    return ServiceRegistry::instance().find<CartController>();
}

bool preOrderCrashCartEmpty()
{
    auto* cart = preOrderCrashCart();
    return !cart || cart->items().isEmpty();
}

// The sheet's entries for the cart on screen, as the selling screen hands
// them over, then the create; the cart leaves only with a stored pre-order.
QCoro::Task<bool> confirmPreOrderOfCart(PreOrderController& preOrders, PaymentController& payment, QTextStream& out)
{
    if (preOrderCrashCartEmpty())
        co_return false;
    const QString marker = QStringLiteral("N-%1-%2")
                               .arg(QCoreApplication::applicationPid())
                               .arg(QRandomGenerator::system()->generate64(), 0, 36);
    preOrders.resetForm();
    preOrders.setScheduledAt(Clock::instance().now().addDays(1));
    preOrders.setAdvanceAmount(20);
    preOrders.setAdvancePaymentMethod(1);
    preOrders.setNotes(marker);
    auto creating = preOrders.createPreOrder(payment.buildBaseOrderPayload().object());
    const PreOrderCreated created = co_await std::move(creating);
    if (!created.saved) {
        out << "FAILED " << created.error << created.refusal << Qt::endl;
        co_return false;
    }
    // A cart found stored under its key keeps the notes it was stored with.
    out << "paid " << created.receipt.value(QStringLiteral("preorder_notes")).toString() << Qt::endl;
    if (auto* cart = preOrderCrashCart())
        co_await cart->clearCart();
    co_return true;
}

// A pre-order made here and not yet on the back office, at random.
QString somePendingPreOrder(LocalOrderService& orders)
{
    QStringList numbers;
    const auto all = orders.getAllOfflineOrders();
    for (const OfflineOrder& order : all ? all.value : QList<OfflineOrder>()) {
        if (order.orderType == QLatin1String("pre_order") && !order.isSynced())
            numbers << order.localOrderNumber;
    }
    return numbers.isEmpty() ? QString() : numbers.at(int(QRandomGenerator::system()->bounded(int(numbers.size()))));
}

QCoro::Task<int> makePreOrders(
    PreOrderController& preOrders, PaymentController& payment, LocalOrderService& orders, QTextStream& out)
{
    QRandomGenerator* dice = QRandomGenerator::system();
    for (int i = 0;; ++i) {
        if (preOrderCrashCartEmpty()) {
            const QString dish = QStringLiteral("Dish-%1").arg(dice->bounded(3));
            preOrderCrashCart()->addOpenItemToCart(
                CartItem::fromOpenItem(QStringLiteral("1"), dish, std::nullopt, std::nullopt, 100));
        }
        auto confirming = confirmPreOrderOfCart(preOrders, payment, out);
        co_await std::move(confirming);
        // A customer pays part of the balance of a pre-order taken earlier.
        if (dice->bounded(2) == 0) {
            const QString number = somePendingPreOrder(orders);
            const QString transaction = QStringLiteral("TX-%1-%2-%3")
                                            .arg(QCoreApplication::applicationPid())
                                            .arg(i)
                                            .arg(dice->generate(), 0, 36);
            if (!number.isEmpty()) {
                auto collecting = preOrders.collectBalanceLocal(number, 1, transaction, 5);
                if (co_await std::move(collecting))
                    out << "collected " << transaction << Qt::endl;
            }
        }
        co_await Clock::instance().sleep(5);
    }
}

qsizetype notYetPlaced(LocalOrderService& orders)
{
    const auto all = orders.getAllOfflineOrders();
    if (!all)
        return 1;
    return std::count_if(
        all.value.cbegin(), all.value.cend(), [](const OfflineOrder& order) { return !order.isSynced(); });
}

QCoro::Task<int> pushWhatIsLeft(SyncService& sync, LocalOrderService& orders, ApiService& api, QTextStream& out)
{
    for (int pass = 0; pass < 5; ++pass) {
        auto push = sync.syncOfflineOrders();
        co_await std::move(push);
        // Collections of pre-orders placed by an earlier run learn their id here.
        if (auto* preOrders = ServiceRegistry::instance().find<PreOrderController>())
            co_await preOrders->fetchPreOrders();
        PendingPreOrderUpdateQueue queue;
        co_await queue.flush(api);
        // Every order not yet answered is owed, the one still "syncing"
        // too: the confirmed cart's create started a sync run that the
        // push above skips, and its post may not have reached the back
        // office when this run ends.
        // A collection of a pre-order only on this terminal ends in the
        // ledger with the flush that sent it: none stays queued.
        const QList<MoneyActEntry> local
            = MoneyLedger(ServiceRegistry::instance().find<DatabaseService>()).forOrder(0, QStringLiteral("balance"));
        const qsizetype stillQueued = std::count_if(local.cbegin(), local.cend(),
            [](const MoneyActEntry& act) { return act.state == MoneyActState::Queued; });
        const qsizetype owed = notYetPlaced(orders) + queue._readAll().size() + stillQueued;
        if (owed == 0) {
            out << "CLEAN" << Qt::endl;
            co_return 0;
        }
        out << "PENDING " << owed << Qt::endl;
        co_await Clock::instance().sleep(100);
    }
    co_return 0;
}

int atThePreOrderTerminal(const QString& office, const QString& pauseAt, bool recovering)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    auto* db = registry.put(new DatabaseService);
    if (!db->initialize())
        return 2;
    LocalOrderResponseService::setDatabase(db);
    LocalOrderResponseService::loadCounters();
    auto* orders = registry.put(new LocalOrderService(db, QStringLiteral("9")));
    // Offline while pre-orders are made; the recovery goes online.
    auto* net = registry.put(new NetworkConnectivityService(new ManualNetworkChangeSource()));
    if (!recovering)
        QCoro::waitFor(net->applyConnections({ ConnectionKind::None }));
    auto* sync = new SyncService(net, db);
    SyncService::Timing timing;
    timing.orderSpacingMs = 0;
    sync->setTiming(timing);
    registry.put(sync);
    CoreWiring::installPushCallbacks(*sync);
    WriteBehindQueues& queues = WriteBehindQueues::shared();
    queues.resolveLocalPreOrders = [](const QString& localOrderNumber, qint64 serverId) {
        return PendingPreOrderUpdateQueue().resolveLocal(localOrderNumber, serverId);
    };
    queues.flushPreOrders = []() -> QCoro::Task<> {
        if (auto* api = ServiceRegistry::instance().find<ApiService>())
            co_await PendingPreOrderUpdateQueue().flush(*api);
    };
    DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(office));
    auto* api = registry.put(new ApiService);
    Preferences& preferences = Preferences::instance();

    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 3;
    QTextStream out(stdout);
    auto gap = [&](const QString& step) {
        out << "GAP " << step << Qt::endl;
        if (step == pauseAt)
            in.readLine();
    };
    SecureAppStorage::instance().initialize();
    StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantId", 1 }, { "branchId", 3 },
        { "tenantName", "Crash Bakery" }, { "device", QJsonObject { { "id", 9 } } },
        { "posSettings", QJsonObject { { "pre_order_enabled", true } } } });
    registerCheckoutRows(preferences);
    for (const CompositionRoot::Registration& row : CompositionRoot::registrationTable()) {
        if (QByteArray(row.type) == "PreOrderController")
            row.registerIt(preferences);
    }
    auto* payment = registry.find<PaymentController>();
    auto* preOrders = registry.find<PreOrderController>();
    if (!payment || !preOrders)
        return 2;
    QObject::connect(preOrders, &PreOrderController::storeStep, gap);
    QObject::connect(&preferences, &Preferences::changed, [&](const QString& key) {
        if (key == QLatin1String("cart_data") && !preferences.contains(key))
            gap(QStringLiteral("cart-cleared"));
    });

    QString reason;
    if (!logIn(&reason)) {
        out << "FAILED login " << reason << Qt::endl;
        return 4;
    }
    int code = 0;
    if (recovering) {
        // The cart cut short is on screen again: the cashier confirms it.
        if (!preOrderCrashCartEmpty())
            QCoro::waitFor(confirmPreOrderOfCart(*preOrders, *payment, out));
        code = QCoro::waitFor(pushWhatIsLeft(*sync, *orders, *api, out));
    } else {
        code = QCoro::waitFor(makePreOrders(*preOrders, *payment, *orders, out));
    }
    registry.reset();
    return code;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    AppPaths::setApplicationIdentity();

    CrashChildOptions child(CrashChildOptions::Steps::yes);
    child.process(app);
    return atThePreOrderTerminal(child.office(), child.pauseAt(), child.recovering());
}
