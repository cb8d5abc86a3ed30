// Child process of the checkout crash test: checkouts in a loop over the
// real local database in the HOME it is given, the sync engine posting to
// the fake back office named on the command line.
//
//   checkout_crash_child --office <api base URL> [--clock-offset <seconds>]
//                        [--pause-at <step>] [--recover] [--mode pay|fire|due|panel]
//                        [--printer-port <port>]
//
// Modes: "pay" checks out cash; "fire" sends carts of several kitchen lines
// to the kitchen with F5 while offline, each KOT "printed" as a line
// "KOT <number> <copy> <line>..." (each new cart is told as "cart <line>...");
// "due" bills offline dues to customer 41 and, when recovering, prints the
// customer's cached due as "DUE <total> <count>"; "panel" pays through the
// cart panel's action (a card tapped now and then, Bill pressed, and now
// and then pressed again within 50 ms while the cart still shows:
// "SECOND-TAP") with the bill printer on the loopback port given. A bill
// the printer took and print tracking recorded prints "billed <serial>";
// recovering prints each stored order as "RECEIPT <marker> <serial> <n>",
// n its bills marked printed in the print records.
//
// Every mode runs on the terminal's own cart, started as the program
// starts: the composition root's rows, then a login whose cart restore
// recovers a checkout, firing or due cut short; "panel" pays through the
// program's own cart panel action with the bill printer provider over the
// loopback printer.
//
// Each cart holds one marker (its only item). In "pay" mode a cart is sold
// one of three ways, kept with the cart across a restart: a new cash sale
// (Pay pressed a second time while the first still runs now and then,
// which must be refused: "SECOND-REFUSED", else "SECOND-RAN"), the payment of an order
// the back office already holds (placed under a key kept with the cart and
// bound to it, told as "bound <marker> <order id>"), or a hold ("held
// <marker>"). A checkout or bound payment that returns success prints
// "paid <marker>". Every checkout step prints
// "GAP <step>"; with --pause-at the child waits for a line on stdin at that
// step, so the parent can kill it there. With --recover it runs the
// start-up recovery, pushes until nothing is pending and prints "CLEAN"
// (or "PENDING <n>" when a pass left some).
#include "ApiService.h"
#include "CartController.h"
#include "CartItem.h"
#include "CartPeers.h"
#include "CheckoutWiring.h"
#include "Customer.h"
#include "CustomersController.h"
#include "ServiceRegistry.h"
#include "SecureAppStorage.h"
#include "StoreInfoManager.h"
#include "TerminalRestart.h"
#include "AppPaths.h"
#include "CheckoutCart.h"
#include "ClientOrderKey.h"
#include "DotEnv.h"
#include "Clock.h"
#include "CrashChildOptions.h"
#include "DatabaseService.h"
#include "LocalOrderResponseService.h"
#include "LocalOrderService.h"
#include "LocalOrderStore.h"
#include "NetworkChangeSource.h"
#include "NetworkConnectivityService.h"
#include "OrderPostCallback.h"
#include "CartActionsController.h"
#include "CartActionsWiring.h"
#include "PrinterProvider.h"
#include "CheckoutContext.h"
#include "ManagerBillPrint.h"
#include "PrintOrderData.h"
#include "PrintTrackingService.h"
#include "PrinterManager.h"
#include "PrinterStorage.h"
#include "PrintingRig.h"
#include "KotService.h"
#include "PaymentController.h"
#include "Preferences.h"
#include "SyncService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTimer>

#include <QCoro/QCoroTask>

namespace {

// The terminal's own cart, as registered and restored at the login; how
// its sale is made ("sale", "bound" or "hold") and the order it is bound to
// are kept beside it under its marker, so a restart finds them.
class TerminalCart {
public:
    explicit TerminalCart(Preferences& preferences)
        : m_preferences(preferences)
    {
    }
    CartController* cart() const { return ServiceRegistry::instance().find<CartController>(); }
    bool isEmpty() const { return !cart() || cart()->items().isEmpty(); }
    QString marker() const { return isEmpty() ? QString() : cart()->items().first().name; }
    void fill(const QString& marker, const QString& kind)
    {
        m_preferences.setValue(SaleKey, QJsonObject { { "marker", marker }, { "kind", kind } });
        cart()->addOpenItemToCart(CartItem::fromOpenItem(QStringLiteral("1"), marker, std::nullopt, std::nullopt, 100));
    }
    // Two or three kitchen lines over the Grill and the Bar.
    QStringList fillKitchen(int run)
    {
        QStringList names;
        const int count = 2 + int(QRandomGenerator::global()->bounded(2));
        for (int i = 0; i < count; ++i) {
            const qint64 id = 1 + QRandomGenerator::global()->bounded(1 << 30);
            const QString name = QStringLiteral("L-%1-%2-%3").arg(QCoreApplication::applicationPid()).arg(run).arg(id);
            CartItem line = CartItem::fromOpenItem(QString::number(id), name, std::nullopt, std::nullopt, 50);
            line.kitchenId = i % 2 ? 2 : 1;
            line.kitchenName = i % 2 ? QStringLiteral("Bar") : QStringLiteral("Grill");
            cart()->addOpenItemToCart(line);
            names << name;
        }
        return names;
    }
    QByteArray orderPayloadItemsJson() const
    {
        CartCheckout lines(cart());
        return lines.orderPayloadItemsJson(true);
    }
    void enterLinesAsOriginal()
    {
        CartCheckout lines(cart());
        lines.enterLinesAsOriginal(false);
    }
    QString kind() const { return sale().value("kind").toString(); }
    QString boundId() const { return sale().value("bound_id").toString(); }
    QString boundKey() const { return sale().value("bound_key").toString(); }
    void note(const QString& field, const QString& value)
    {
        QJsonObject s = sale();
        s.insert(field, value);
        m_preferences.setValue(SaleKey, s);
    }

private:
    // Only the sale of the cart on screen counts.
    QJsonObject sale() const
    {
        const QJsonObject s = m_preferences.getObject(SaleKey);
        return !isEmpty() && s.value("marker").toString() == marker() ? s : QJsonObject();
    }
    static inline const QString SaleKey = QStringLiteral("crash_sale");
    Preferences& m_preferences;
};

// The table binding: the order the back office holds for the cart.
class SaleBinding : public CartTableBinding {
public:
    explicit SaleBinding(const TerminalCart& cart)
        : m_cart(cart)
    {
    }
    QString orderId() const override { return m_cart.boundId(); }
    QString orderNumber() const override
    {
        return m_cart.boundId().isEmpty() ? QString() : QStringLiteral("SN-") + m_cart.boundId();
    }
    QString orderStatus() const override { return {}; }
    QString floorValue() const override { return {}; }
    int paymentStatus() const override { return 0; }
    QCoro::Task<> updateOrderNumber(QString) override { co_return; }
    QCoro::Task<> updateOrderId(QString) override { co_return; }
    QCoro::Task<> resetAll() override { co_return; }

private:
    const TerminalCart& m_cart;
};

// The order a bound cart pays: placed at the back office under a key kept
// with the cart, so a restart finds the same order. False when not placed.
QCoro::Task<bool> bindToBackOfficeOrder(ApiService& api, TerminalCart& cart, QTextStream& out)
{
    QString key = cart.boundKey();
    if (key.isEmpty()) {
        key = newClientOrderKey();
        cart.note(QStringLiteral("bound_key"), key);
    }
    const QString marker = cart.marker();
    QVariantMap payload { { QStringLiteral("client_order_key"), key },
        { QStringLiteral("items"), QString::fromUtf8(cart.orderPayloadItemsJson()) },
        { QStringLiteral("order_status"), 4 } };
    const ApiOutcome<DiningOrderResponse> placed = co_await api.placeDeliveryAndTakeAwayOrder(payload);
    if (!placed || !placed->id)
        co_return false;
    cart.note(QStringLiteral("bound_id"), QString::number(*placed->id));
    out << "bound " << marker << ' ' << *placed->id << Qt::endl;
    co_return true;
}

QCoro::Task<int> fire(PaymentController& payment, TerminalCart& cart, QTextStream& out)
{
    for (int i = 0;; ++i) {
        if (cart.isEmpty())
            out << "cart " << cart.fillKitchen(i).join(' ') << Qt::endl;
        try {
            auto firing = payment.handleFireKOT();
            if (co_await std::move(firing))
                out << "fired" << Qt::endl;
        } catch (const std::exception& e) {
            out << "FAILED " << e.what() << Qt::endl;
        }
        co_await Clock::instance().sleep(5);
    }
}

QCoro::Task<int> due(PaymentController& payment, TerminalCart& cart, QTextStream& out)
{
    for (int i = 0;; ++i) {
        if (cart.isEmpty())
            cart.fill(QStringLiteral("D-%1-%2-%3")
                          .arg(QCoreApplication::applicationPid())
                          .arg(i)
                          .arg(QRandomGenerator::system()->generate(), 0, 36),
                QStringLiteral("due"));
        // A due goes on Ravi's account; each finished order selects the walk-in again.
        if (auto* customers = ServiceRegistry::instance().find<CustomersController>()) {
            Customer ravi;
            ravi.id = 41;
            ravi.name = QStringLiteral("Ravi");
            ravi.phone = QStringLiteral("98");
            customers->setSelectedCustomer(ravi);
        }
        const QString marker = cart.marker();
        auto billing = payment.handleDueBill();
        if (co_await std::move(billing) == PaymentController::Outcome::Placed)
            out << "paid " << marker << Qt::endl;
        co_await Clock::instance().sleep(5);
    }
}

QCoro::Task<int> sell(PaymentController& payment, TerminalCart& cart, ApiService& api, QTextStream& out)
{
    QRandomGenerator* dice = QRandomGenerator::system();
    for (int i = 0;; ++i) {
        if (cart.isEmpty()) {
            // Holds are few: an online one keeps the cart 3 s before clearing it.
            const quint32 roll = dice->bounded(20);
            cart.fill(QStringLiteral("M-%1-%2-%3")
                          .arg(QCoreApplication::applicationPid())
                          .arg(i)
                          .arg(dice->generate(), 0, 36),
                roll < 14 ? QStringLiteral("sale") : roll < 19 ? QStringLiteral("bound") : QStringLiteral("hold"));
        }
        const QString marker = cart.marker();
        const QString kind = cart.kind();
        if (kind == QLatin1String("bound") && cart.boundId().isEmpty()) {
            auto binding = bindToBackOfficeOrder(api, cart, out);
            const bool bound = co_await std::move(binding);
            if (!bound) {
                co_await Clock::instance().sleep(20);
                continue;
            }
        }
        // The bound order holds the cart's lines, as when it is opened at the till.
        if (kind == QLatin1String("bound"))
            cart.enterLinesAsOriginal();
        PaymentController::Outcome outcome = PaymentController::Outcome::Failed;
        try {
            if (kind == QLatin1String("hold")) {
                auto holding = payment.handlePayLater();
                outcome = co_await std::move(holding);
                if (outcome == PaymentController::Outcome::Placed)
                    out << "held " << marker << Qt::endl;
                // An online hold clears the cart after its pause.
                while (outcome == PaymentController::Outcome::Placed && !cart.isEmpty())
                    co_await Clock::instance().sleep(50);
            } else {
                auto first = payment.handleCashPayment();
                // Now and then a second press within a few milliseconds; only
                // one made while the first still runs is a double tap (the
                // button of an emptied cart is not there to press).
                if (dice->bounded(3) == 0) {
                    co_await Clock::instance().sleep(int(dice->bounded(5)));
                    if (payment.paymentRunning()) {
                        auto again = payment.handleCashPayment();
                        const auto second = co_await std::move(again);
                        out << (second == PaymentController::Outcome::Refused ? "SECOND-REFUSED" : "SECOND-RAN")
                            << Qt::endl;
                    }
                }
                outcome = co_await std::move(first);
                if (outcome == PaymentController::Outcome::Placed)
                    out << "paid " << marker << Qt::endl;
            }
        } catch (const std::exception& e) {
            out << "FAILED " << e.what() << Qt::endl;
        }
        // Let the sync pump and the network run between two sales.
        co_await Clock::instance().sleep(5);
    }
}

// The cart panel's payment action, as a cashier uses it.
QCoro::Task<int> payAtPanel(CartActionsController& actions, TerminalCart& cart, QTextStream& out)
{
    QRandomGenerator* dice = QRandomGenerator::system();
    for (;;) {
        // Short: the bill prints it on one line.
        if (cart.isEmpty())
            cart.fill(QStringLiteral("P%1").arg(dice->generate(), 0, 36), QStringLiteral("sale"));
        const QString marker = cart.marker();
        if (dice->bounded(2) == 0)
            actions.tapCard(QStringLiteral("card"));
        auto first = actions.doPaymentAndPrint(QStringLiteral("bill"));
        if (dice->bounded(3) == 0) {
            // Half of them at once, the others within 50 ms.
            co_await Clock::instance().sleep(dice->bounded(2) ? 0 : int(dice->bounded(50)));
            // The button shows only while the cart has lines.
            if (!cart.isEmpty()) {
                actions.pressPrintMode(QStringLiteral("bill"));
                out << "SECOND-TAP" << Qt::endl;
            }
        }
        if (co_await std::move(first))
            out << "paid " << marker << Qt::endl;
        co_await Clock::instance().sleep(5);
    }
}

// Each stored order's marker, serial and bills marked printed.
void tellReceipts(LocalOrderService& orders, PrintTrackingService& tracking, QTextStream& out)
{
    const auto all = orders.getAllOfflineOrders();
    for (const OfflineOrder& order : all ? *all : QList<OfflineOrder>()) {
        const QJsonValue items = QJsonDocument::fromJson(order.orderPayload.toUtf8()).object().value("items");
        const QJsonArray lines
            = items.isArray() ? items.toArray() : QJsonDocument::fromJson(items.toString().toUtf8()).array();
        const auto history = tracking.getPrintHistory(order.localOrderNumber);
        int printed = 0;
        for (const PrintRecord& record : history ? *history : QList<PrintRecord>())
            printed += record.isReceipt() && record.isSuccess() ? 1 : 0;
        out << "RECEIPT " << lines.at(0).toObject().value("item_name").toString() << ' '
            << order.localOrderNumber << ' ' << printed << Qt::endl;
    }
}

// Bills the print records newly mark printed, each told once as
// "billed <serial>": the record is written a moment after the printer took
// the bytes, so a few looks are made after each print.
void watchBills(PrinterManager& printers, LocalOrderService& orders, PrintTrackingService& tracking, QTextStream& out)
{
    auto told = std::make_shared<QSet<QString>>();
    auto look = [&orders, &tracking, &out, told] {
        const auto all = orders.getAllOfflineOrders();
        bool found = false;
        for (const OfflineOrder& order : all ? *all : QList<OfflineOrder>()) {
            if (told->contains(order.localOrderNumber))
                continue;
            const auto history = tracking.getPrintHistory(order.localOrderNumber);
            for (const PrintRecord& record : history ? *history : QList<PrintRecord>()) {
                if (record.isReceipt() && record.isSuccess()) {
                    told->insert(order.localOrderNumber);
                    out << "billed " << order.localOrderNumber << Qt::endl;
                    found = true;
                    break;
                }
            }
        }
        return found;
    };
    QObject::connect(&printers, &PrinterManager::printerEvent, &printers, [&printers, look](const PrinterEvent& e) {
        if (e.type != PrinterEventType::printCompleted)
            return;
        auto tries = std::make_shared<int>(200);
        auto* timer = new QTimer(&printers);
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, look] {
            if (look() || --*tries <= 0)
                timer->deleteLater();
        });
        timer->start();
    });
}

QCoro::Task<int> recover(
    SyncService& sync, LocalOrderService& orders, QTextStream& out, DatabaseService& db, DatabaseService* dues)
{
    if (dues) {
        const auto rows = dues->getCachedCustomers();
        const QVariantMap row = rows && !rows->isEmpty() ? rows->first().toMap() : QVariantMap();
        out << "DUE " << row.value("total_due").toDouble() << ' ' << row.value("due_order_count").toInt() << Qt::endl;
    }
    for (int pass = 0; pass < 5; ++pass) {
        auto push = sync.syncOfflineOrders();
        co_await std::move(push);
        // Payments queued while their answer was lost.
        co_await sync.syncPendingPaymentUpdates();
        const auto left = orders.getPendingOrdersCount();
        const auto payments = db.getPendingPaymentUpdates();
        const qsizetype owed = (left ? *left : 1) + (payments ? payments->size() : 1);
        if (owed == 0) {
            out << "CLEAN" << Qt::endl;
            co_return 0;
        }
        out << "PENDING " << owed << Qt::endl;
        co_await Clock::instance().sleep(100);
    }
    co_return 0;
}

// The bill printer on loopback, with print tracking, as an earlier run set
// it up: the print manager and the printer provider registered as the
// program registers them. Gaps before the bill's bytes go out, and once
// the printer took them but before the print is recorded.
template <typename Gap>
PrintTrackingService* registerBillPrinter(DatabaseService& db, const QString& port, Gap gap)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    auto* tracking = new PrintTrackingService(&db);
    tracking->setSyncServiceProvider([] { return ServiceRegistry::instance().find<SyncService>(); });
    registry.put(tracking);
    PrinterStorage::create()->saveConnectedPrinters({ ThermalPrinter { .id = QStringLiteral("bill"),
        .deviceName = QStringLiteral("Bill printer"),
        .address = QStringLiteral("127.0.0.1"),
        .connectionType = PrinterConnectionType::network,
        .port = port,
        .purpose = PrinterPurpose::receipt,
        .isDefault = true } });
    auto platform = std::make_unique<PrinterPlatform>();
    platform->connector = std::make_unique<ScanConnector>();
    platform->bluetooth = std::make_unique<SwitchBridge>();
    platform->queue = std::make_unique<NoPrinterQueue>();
    auto* manager = registry.put(new PrinterManager(std::move(platform)));
    manager->setTrackingServices([] { return ServiceRegistry::instance().find<PrintTrackingService>(); },
        [] { return ServiceRegistry::instance().find<SyncService>(); });
    QObject::connect(manager, &PrinterManager::printerEvent, [gap](const PrinterEvent& e) {
        if (e.type == PrinterEventType::printStarted)
            gap(QStringLiteral("bill-print-started"));
        else if (e.type == PrinterEventType::printCompleted)
            gap(QStringLiteral("bill-bytes-sent"));
    });
    auto* provider = registry.put<PrinterProvider>(new PrinterProvider(manager));
    QCoro::waitFor(provider->init());
    return tracking;
}

// Sales or KOT firings on the terminal as the program starts it: the
// services the checkout finds registered, the composition root's rows for
// the cart, the staff session and checkout, then the login, whose cart
// restore recovers a checkout or firing cut short.
int atTheTerminal(
    const QString& office, const QString& pauseAt, bool recovering, const QString& mode, const QString& printerPort)
{
    const bool firing = mode == QLatin1String("fire");
    const bool dues = mode == QLatin1String("due");
    const bool panel = mode == QLatin1String("panel");
    // Fired and billed offline: saved first, the sync engine pushes them.
    const bool offline = firing || dues;
    ServiceRegistry& registry = ServiceRegistry::instance();
    auto* db = registry.put(new DatabaseService);
    if (!db->initialize())
        return 2;
    LocalOrderResponseService::setDatabase(db);
    LocalOrderResponseService::loadCounters();
    auto* orders = registry.put(new LocalOrderService(db, QStringLiteral("9")));
    auto* net = registry.put(new NetworkConnectivityService(new ManualNetworkChangeSource()));
    // The sync engine keeps a connection of its own.
    auto* syncNet = offline ? new NetworkConnectivityService(new ManualNetworkChangeSource(), {}, net) : net;
    if (offline)
        QCoro::waitFor(net->applyConnections({ ConnectionKind::None }));
    auto* sync = new SyncService(syncNet, db);
    SyncService::Timing timing;
    timing.orderSpacingMs = 0;
    sync->setTiming(timing);
    registry.put(sync);
    auto* nam = new QNetworkAccessManager(sync);
    postOrdersAndTransactionsTo(*sync, *nam, office);
    sync->updatePaymentStatusOnServer = [nam, office](QVariantMap body) -> QCoro::Task<bool> {
        try {
            co_await postOrderAsJson(*nam, office + QStringLiteral("/frontend/customer/order/payment-update"), body);
            co_return true;
        } catch (const std::exception&) {
            co_return false;
        }
    };
    DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(office));
    auto* api = registry.put(new ApiService);
    Preferences& preferences = Preferences::instance();
    TerminalCart cart(preferences);
    registry.put<CartTableBinding>(new SaleBinding(cart));
    if (firing || dues) {
        auto* kots = registry.put(new KotService(db));
        kots->init();
    }
    if (dues) {
        const auto rows = db->getCachedCustomers();
        if (rows && rows->isEmpty())
            db->saveCustomers({ QVariantMap { { "id", 41 }, { "name", "Ravi" }, { "total_due", 0 }, { "due_order_count", 0 } } });
    }
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 3;
    QTextStream out(stdout);
    auto gap = [&](const QString& step) {
        out << "GAP " << step << Qt::endl;
        if (step == pauseAt)
            in.readLine();
    };
    // The outlet this terminal was set up for: branch 3, device 9.
    SecureAppStorage::instance().initialize();
    StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantId", 1 }, { "branchId", 3 },
        { "tenantName", "Crash Kitchen" }, { "device", QJsonObject { { "id", 9 } } } });
    PrintTrackingService* tracking = panel ? registerBillPrinter(*db, printerPort, gap) : nullptr;
    registerCheckoutRows(preferences);
    auto* payment = registry.find<PaymentController>();
    if (!payment)
        return 2;

    if (firing) {
        KitchenServices kitchen = payment->kitchenServices();
        kitchen.printTrackingEnabled = [] { return false; };
        kitchen.kotPrintEnabled = [] { return true; };
        // The kitchen printer: a KOT is printed once its line is out.
        kitchen.printKots = [&out](QVariantMap data, int copy) -> QCoro::Task<QList<KitchenPrintResult>> {
            QStringList names;
            for (const QVariant& item : data.value("order_items").toList())
                names << item.toMap().value("item_name").toString();
            out << "KOT " << data.value("kot_number").toString() << ' ' << copy << ' ' << names.join(' ') << Qt::endl;
            co_return QList<KitchenPrintResult> { { true, data.value("kitchen_name").toString(), "loopback" } };
        };
        payment->setKitchenServices(std::move(kitchen));
    }
    QObject::connect(payment, &PaymentController::checkoutStep, gap);
    QObject::connect(sync, &SyncService::orderStepStored,
        [&](const QString& order, const QString& step) { out << "STEP " << order << ' ' << step << Qt::endl; });

    QString reason;
    if (!logIn(&reason)) {
        out << "FAILED login " << reason << Qt::endl;
        return 4;
    }
    int code = 0;
    if (recovering) {
        // A cart filled but not yet fired when the terminal died is still on
        // screen after the restart: the cashier presses F5 for it again,
        // also while the firing cut short resumes.
        if (firing && !cart.isEmpty() && QCoro::waitFor(payment->handleFireKOT()))
            out << "fired" << Qt::endl;
        code = QCoro::waitFor(recover(*sync, *orders, out, *db, dues ? db : nullptr));
        if (tracking)
            tellReceipts(*orders, *tracking, out);
    } else if (panel) {
        // Paid and cleared: the cart panel goes on to the bill.
        QObject::connect(cart.cart(), &CartController::itemsChanged, [&] {
            if (cart.isEmpty())
                gap(QStringLiteral("panel-cart-cleared"));
        });
        watchBills(*registry.find<PrinterManager>(), *orders, *tracking, out);
        code = QCoro::waitFor(payAtPanel(*CartActionsWiring::actionsController(), cart, out));
    } else if (firing) {
        code = QCoro::waitFor(fire(*payment, cart, out));
    } else if (dues) {
        code = QCoro::waitFor(due(*payment, cart, out));
    } else {
        code = QCoro::waitFor(sell(*payment, cart, *api, out));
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
    QCommandLineParser& options = child.options();
    options.addOption({ QStringLiteral("mode"), QStringLiteral("pay, fire, due or panel"), QStringLiteral("mode"),
        QStringLiteral("pay") });
    options.addOption({ QStringLiteral("printer-port"), QStringLiteral("bill printer"), QStringLiteral("port") });
    child.process(app);
    return atTheTerminal(child.office(), child.pauseAt(), child.recovering(), options.value(QStringLiteral("mode")),
        options.value(QStringLiteral("printer-port")));
}
