// Child process of the checkout crash test: checkouts in a loop over the
// real local database in the HOME it is given, the sync engine posting to
// the fake back office named on the command line.
//
//   checkout_crash_child --office <api base URL> [--clock-offset <seconds>]
//                        [--pause-at <step>] [--recover]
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

QCoro::Task<int> recover(SyncService& sync, LocalOrderService& orders, QTextStream& out)
{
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

    PaymentController::Services services;
    services.cart = &cart;
    services.localOrders = new LocalOrderStore(&orders);
    services.preferences = &preferences;
    services.syncOfflineOrders = [&sync] { return sync.syncOfflineOrders(); };
    services.isOffline = [&net] { return !net.isConnected(); };
    PaymentController payment(std::move(services));

    QTextStream out(stdout);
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

    payment.recoverInterruptedCheckout();
    if (options.isSet(QStringLiteral("recover")))
        return QCoro::waitFor(recover(sync, orders, out));
    return QCoro::waitFor(sell(payment, cart, out));
}
