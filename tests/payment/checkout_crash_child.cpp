// Child process of the checkout crash test: checkouts in a loop over the
// real local database in the HOME it is given, the sync engine posting to
// the fake back office named on the command line.
//
//   checkout_crash_child --office <api base URL> [--clock-offset <seconds>]
//                        [--pause-at <step>] [--recover] [--mode pay|fire|due]
//
// Modes: "pay" checks out cash; "fire" sends carts of several kitchen lines
// to the kitchen with F5 while offline, each KOT "printed" as a line
// "KOT <number> <copy> <line>..." (each new cart is told as "cart <line>...");
// "due" bills offline dues to customer 41 and, when recovering, prints the
// customer's cached due as "DUE <total> <count>".
//
// Each cart holds one marker (its only item). A checkout that returns
// success prints "paid <marker>". Every checkout step prints
// "GAP <step>"; with --pause-at the child waits for a line on stdin at that
// step, so the parent can kill it there. With --recover it runs the
// start-up recovery, pushes until nothing is pending and prints "CLEAN"
// (or "PENDING <n>" when a pass left some).
#include "AppPaths.h"
#include "CheckoutCart.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "LocalOrderResponseService.h"
#include "LocalOrderService.h"
#include "LocalOrderStore.h"
#include "NetworkChangeSource.h"
#include "NetworkConnectivityService.h"
#include "OffsetClock.h"
#include "OrderPostCallback.h"
#include "CheckoutContext.h"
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

#include <QCoro/QCoroTask>

namespace {

// A one-item cart kept in the preferences store, as the real cart keeps
// itself across a restart.
class StoredCart : public CheckoutCart {
public:
    explicit StoredCart(Preferences& preferences)
        : m_preferences(preferences)
    {
    }
    QString marker() const { return m_preferences.getString(QStringLiteral("crash_cart")); }
    void fill(const QString& marker) { m_preferences.setString(QStringLiteral("crash_cart"), marker); }

    bool isEmpty() const override { return marker().isEmpty(); }
    QByteArray orderPayloadItemsJson(bool) override
    {
        return QJsonDocument(QJsonArray { QJsonObject { { "item_name", marker() }, { "quantity", 1 } } })
            .toJson(QJsonDocument::Compact);
    }
    void recalculatePackagingCharge(const QString&) override { }
    CartFigures figures() const override
    {
        CartFigures f;
        f.totalAmount = f.grandTotal = f.grandTotalWithOffers = f.collectedTotal = 100;
        f.subtotal = 100;
        return f;
    }
    QList<CheckoutCartLine> lines() const override
    {
        CheckoutCartLine line;
        line.id = QStringLiteral("1");
        line.name = marker();
        line.quantity = 1;
        line.totalPrice = 100;
        return { line };
    }
    void clearCart() override
    {
        m_preferences.remove(QStringLiteral("crash_cart"));
        emit cleared();
    }

private:
    Preferences& m_preferences;
};

// A cart of kitchen lines kept in the preferences store with its kitchen
// statuses and KOT tracking, as the real cart keeps itself.
class StoredKitchenCart : public CheckoutCart, public KitchenCart {
public:
    explicit StoredKitchenCart(Preferences& preferences)
        : m_preferences(preferences)
    {
    }
    QJsonArray stored() const { return m_preferences.getObject(QStringLiteral("crash_kitchen")).value("lines").toArray(); }
    void store(const QJsonArray& lines, const QJsonObject& tracking)
    {
        m_preferences.setValue(QStringLiteral("crash_kitchen"), QJsonObject { { "lines", lines }, { "tracking", tracking } });
    }
    QJsonObject tracking() const { return m_preferences.getObject(QStringLiteral("crash_kitchen")).value("tracking").toObject(); }
    // Two or three lines over the Grill and the Bar.
    QStringList fill(int run)
    {
        QJsonArray lines;
        QStringList names;
        const int count = 2 + int(QRandomGenerator::global()->bounded(2));
        for (int i = 0; i < count; ++i) {
            const qint64 id = 1 + QRandomGenerator::global()->bounded(1 << 30);
            const QString name = QStringLiteral("L-%1-%2-%3").arg(QCoreApplication::applicationPid()).arg(run).arg(id);
            lines.append(QJsonObject { { "id", QString::number(id) }, { "name", name },
                { "kitchen", i % 2 ? "Bar" : "Grill" }, { "status", 0 } });
            names << name;
        }
        store(lines, {});
        return names;
    }

    bool isEmpty() const override { return stored().isEmpty(); }
    QByteArray orderPayloadItemsJson(bool) override
    {
        QJsonArray items;
        for (const QJsonValue& v : stored()) {
            const QJsonObject line = v.toObject();
            items.append(QJsonObject { { "item_id", line.value("id").toString().toLongLong() },
                { "item_name", line.value("name") }, { "quantity", 1 } });
        }
        return QJsonDocument(items).toJson(QJsonDocument::Compact);
    }
    void recalculatePackagingCharge(const QString&) override { }
    CartFigures figures() const override
    {
        CartFigures f;
        f.totalAmount = f.grandTotal = f.grandTotalWithOffers = f.collectedTotal = f.subtotal = 100;
        return f;
    }
    QList<CheckoutCartLine> lines() const override
    {
        QList<CheckoutCartLine> out;
        for (const QJsonValue& v : stored()) {
            const QJsonObject stored = v.toObject();
            CheckoutCartLine line;
            line.id = stored.value("id").toString();
            line.name = stored.value("name").toString();
            line.quantity = 1;
            line.numericPrice = line.totalPrice = 50;
            line.kitchenName = stored.value("kitchen").toString();
            line.kitchenId = stored.value("kitchen").toString() == QLatin1String("Bar") ? 2 : 1;
            line.kitchenStatus = stored.value("status").toInt();
            out << line;
        }
        return out;
    }
    void clearCart() override
    {
        m_preferences.remove(QStringLiteral("crash_kitchen"));
        emit cleared();
    }

    QList<KitchenCartLine> kitchenLines() const override
    {
        QList<KitchenCartLine> out;
        for (const CheckoutCartLine& line : lines())
            out << KitchenCartLine { line, line.id + QStringLiteral("_{}"), {}, {}, 0 };
        return out;
    }
    std::optional<double> firedQuantity(const QString& productId) const override
    {
        const QJsonValue fired = tracking().value(productId);
        return fired.isDouble() ? std::optional<double>(fired.toDouble()) : std::nullopt;
    }
    void updateKOTTracking(const QString& productId, const QString&, double fired) override
    {
        QJsonObject t = tracking();
        t.insert(productId, fired);
        store(stored(), t);
    }
    void setKitchenStatus(int index, int status) override
    {
        QJsonArray all = stored();
        QJsonObject line = all.at(index).toObject();
        line.insert("status", status);
        all.replace(index, line);
        store(all, tracking());
    }
    QHash<QString, QJsonObject> originalItems() const override { return {}; }
    void setOriginalItems(const QHash<QString, QJsonObject>&) override { }
    void saveCart() override { }

private:
    Preferences& m_preferences;
};

// Dues go to customer 41.
class DueCustomer : public CheckoutContext {
public:
    SelectedCustomer customer() const override { return { 41, QStringLiteral("Ravi"), QStringLiteral("98"), false }; }
};

QCoro::Task<int> fire(PaymentController& payment, StoredKitchenCart& cart, QTextStream& out)
{
    for (int i = 0;; ++i) {
        if (cart.isEmpty())
            out << "cart " << cart.fill(i).join(' ') << Qt::endl;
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

QCoro::Task<int> due(PaymentController& payment, StoredCart& cart, QTextStream& out)
{
    for (int i = 0;; ++i) {
        if (cart.isEmpty())
            cart.fill(QStringLiteral("D-%1-%2-%3")
                          .arg(QCoreApplication::applicationPid())
                          .arg(i)
                          .arg(QRandomGenerator::system()->generate(), 0, 36));
        const QString marker = cart.marker();
        auto billing = payment.handleDueBill();
        if (co_await std::move(billing) == PaymentController::Outcome::Placed)
            out << "paid " << marker << Qt::endl;
        co_await Clock::instance().sleep(5);
    }
}

QCoro::Task<int> sell(PaymentController& payment, StoredCart& cart, QTextStream& out)
{
    for (int i = 0;; ++i) {
        if (cart.isEmpty())
            cart.fill(QStringLiteral("M-%1-%2-%3")
                          .arg(QCoreApplication::applicationPid())
                          .arg(i)
                          .arg(QRandomGenerator::system()->generate(), 0, 36));
        const QString marker = cart.marker();
        bool paid = false;
        try {
            auto checkout = payment.checkoutNewOrder({ true, PaymentMethod::Cash }, QStringLiteral("cash"));
            paid = co_await std::move(checkout);
        } catch (const std::exception& e) {
            out << "FAILED " << e.what() << Qt::endl;
        }
        if (paid)
            out << "paid " << marker << Qt::endl;
        // Let the sync pump and the network run between two sales.
        co_await Clock::instance().sleep(5);
    }
}

QCoro::Task<int> recover(SyncService& sync, LocalOrderService& orders, QTextStream& out, DatabaseService* dues)
{
    if (dues) {
        const auto rows = dues->getCachedCustomers();
        const QVariantMap row = rows && !rows->isEmpty() ? rows->first().toMap() : QVariantMap();
        out << "DUE " << row.value("total_due").toDouble() << ' ' << row.value("due_order_count").toInt() << Qt::endl;
    }
    for (int pass = 0; pass < 5; ++pass) {
        auto push = sync.syncOfflineOrders();
        co_await std::move(push);
        const auto left = orders.getPendingOrdersCount();
        if (left && *left == 0) {
            out << "CLEAN" << Qt::endl;
            co_return 0;
        }
        out << "PENDING " << (left ? *left : -1) << Qt::endl;
        co_await Clock::instance().sleep(100);
    }
    co_return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    AppPaths::setApplicationIdentity();

    QCommandLineParser options;
    options.addOption({ QStringLiteral("office"), QStringLiteral("API base URL"), QStringLiteral("url") });
    options.addOption({ QStringLiteral("clock-offset"), QStringLiteral("seconds"),
        QStringLiteral("seconds"), QStringLiteral("0") });
    options.addOption({ QStringLiteral("pause-at"), QStringLiteral("step"), QStringLiteral("step") });
    options.addOption({ QStringLiteral("recover"), QStringLiteral("push what is left and stop") });
    options.addOption({ QStringLiteral("mode"), QStringLiteral("pay, fire or due"), QStringLiteral("mode"),
        QStringLiteral("pay") });
    options.process(app);
    const QString office = options.value(QStringLiteral("office"));
    const QString pauseAt = options.value(QStringLiteral("pause-at"));

    OffsetClock clock(options.value(QStringLiteral("clock-offset")).toLongLong());
    Clock::setInstance(&clock);

    DatabaseService db;
    if (!db.initialize())
        return 2;
    LocalOrderResponseService::setDatabase(&db);
    LocalOrderResponseService::loadCounters();
    LocalOrderService orders(&db, QStringLiteral("9"));
    NetworkConnectivityService net(new ManualNetworkChangeSource());
    SyncService sync(&net, &db);
    SyncService::Timing timing;
    timing.orderSpacingMs = 0;
    sync.setTiming(timing);
    QNetworkAccessManager nam;
    postOrdersAndTransactionsTo(sync, nam, office);

    Preferences preferences(QDir(DatabaseService::folderPath()).filePath(QStringLiteral("crash_prefs.json")));
    preferences.load();
    StoredCart cart(preferences);
    StoredKitchenCart kitchenCart(preferences);
    const QString mode = options.value(QStringLiteral("mode"));
    KotService kots(&db);
    kots.init();
    DueCustomer dueCustomer;
    if (mode == QLatin1String("due")) {
        const auto rows = db.getCachedCustomers();
        if (rows && rows->isEmpty())
            db.saveCustomers({ QVariantMap { { "id", 41 }, { "name", "Ravi" }, { "total_due", 0 }, { "due_order_count", 0 } } });
    }

    PaymentController::Services services;
    services.cart = mode == QLatin1String("fire") ? static_cast<CheckoutCart*>(&kitchenCart) : &cart;
    if (mode == QLatin1String("due"))
        services.context = &dueCustomer;
    services.localOrders = new LocalOrderStore(&orders);
    services.preferences = &preferences;
    services.syncOfflineOrders = [&sync] { return sync.syncOfflineOrders(); };
    services.isOffline = [&net] { return !net.isConnected(); };
    if (mode != QLatin1String("pay"))
        services.isOffline = [] { return true; }; // fired and billed offline; the sync engine still pushes
    PaymentController payment(std::move(services));
    QTextStream out(stdout);
    KitchenServices kitchen;
    kitchen.cart = &kitchenCart;
    kitchen.localOrders = &orders;
    kitchen.kot = &kots;
    kitchen.database = &db;
    kitchen.printTrackingEnabled = [] { return false; };
    // The kitchen printer: a KOT is printed once its line is out.
    kitchen.printKots = [&out](QVariantMap data, int copy) -> QCoro::Task<QList<KitchenPrintResult>> {
        QStringList names;
        for (const QVariant& item : data.value("order_items").toList())
            names << item.toMap().value("item_name").toString();
        out << "KOT " << data.value("kot_number").toString() << ' ' << copy << ' ' << names.join(' ') << Qt::endl;
        co_return QList<KitchenPrintResult> { { true, data.value("kitchen_name").toString(), "loopback" } };
    };
    payment.setKitchenServices(kitchen);

    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 3;
    QObject::connect(&payment, &PaymentController::checkoutStep, [&](const QString& step) {
        out << "GAP " << step << Qt::endl;
        if (step == pauseAt)
            in.readLine();
    });
    QObject::connect(&sync, &SyncService::orderStepStored,
        [&](const QString& order, const QString& step) { out << "STEP " << order << ' ' << step << Qt::endl; });

    // A due or firing cut short is finished before the cart is recovered.
    QCoro::waitFor(payment.recoverInterruptedKitchenWork());
    payment.recoverInterruptedCheckout();
    if (options.isSet(QStringLiteral("recover")))
        return QCoro::waitFor(recover(sync, orders, out, mode == QLatin1String("due") ? &db : nullptr));
    if (mode == QLatin1String("fire"))
        return QCoro::waitFor(fire(payment, kitchenCart, out));
    if (mode == QLatin1String("due"))
        return QCoro::waitFor(due(payment, cart, out));
    return QCoro::waitFor(sell(payment, cart, out));
}
