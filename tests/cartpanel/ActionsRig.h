/*
 * Builds the cart actions controller with its surroundings and lets a test play the remaining
 * neighbours through plain fields. An order goes from the cart through the payment controller into
 * the local order store, and the sync service posts it to the fake back office over loopback. The
 * callbacks read the rig's fields when they run, so a test can change service, bound or settings
 * after the controller is made. A test calls make first, then starts an action and runs the
 * returned task with finish.
 */
#pragma once

#include "ApiService.h"
#include "AppSnackbar.h"
#include "CartActionsController.h"
#include "CartRig.h"
#include "CheckoutWiring.h"
#include "DatabaseService.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "LocalOrderResponseService.h"
#include "LocalOrderService.h"
#include "LocalOrderStore.h"
#include "NetworkChangeSource.h"
#include "NetworkConnectivityService.h"
#include "OrderPostCallback.h"
#include "PaymentController.h"
#include "StoreInfoManager.h"
#include "SyncService.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Approvals as a test answers them: nothing (the check cannot be made), yes or no.
class ScriptedApproval : public OrderCancelApproval {
public:
    std::optional<bool> needed = false;
    bool managerApproves = false;
    int requests = 0;
    std::optional<bool> requiresApproval(const QJsonObject&) override { return needed; }
    QCoro::Task<bool> requestCancellation(QJsonObject) override
    {
        // Counted before the answer is given, so a request the manager turns down shows up too.
        ++requests;
        co_return managerApproves;
    }
};

// The order-type selection and the table binding as checkout reads them.
class RigContext : public CheckoutContext {
public:
    // Both must be set before checkout reads them: calling an empty std::function throws. The
    // rig's constructor does so before it creates the payment controller.
    std::function<QString()> service;
    std::function<TableBinding()> table;
    QString selectedService() const override { return service(); }
    TableBinding tableBinding() const override { return table(); }
};

// The cart panel's action area over the real cart, the real payment
// controller and local order store, the sync engine posting to a fake back
// office, and a hand-moved clock. Neighbours are recorded.
struct ActionsRig {
    CartRig cartRig;
    QTemporaryDir folder;
    FakeBackOffice office;
    DatabaseService db;
    std::unique_ptr<LocalOrderService> orders;
    std::unique_ptr<Preferences> preferences;
    ApiService api;
    CartCheckout checkout { cartRig.cart };
    NetworkConnectivityService net { new ManualNetworkChangeSource() };
    std::unique_ptr<SyncService> sync;
    QNetworkAccessManager nam;
    std::unique_ptr<PaymentController> payment;
    ScriptedApproval approval;
    RigContext context;
    std::unique_ptr<CartActionsController> actions;

    // What the neighbours read and were asked.
    LoadedOrderState bound;
    QString service = QStringLiteral("TAKEAWAY");
    QString outlet = QStringLiteral("restaurant");
    QHash<QString, bool> settings; // empty: no POS settings controller
    qint64 validationMs = 0; // how long the checkout's offer validation takes
    bool canApprove = false;
    int confirmations = 0;
    int clears = 0;
    int tableResets = 0;
    QStringList tableStatuses;
    QStringList storedCancels;
    std::optional<QString> storedCancelRefusal;

    ActionsRig()
    {
        office.listen();
        // The office must be listening by now, because its address goes into the configuration
        // text here and to the sync service below.
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(office.apiBase()));
        StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantId", 3 }, { "branchId", 3 },
            { "device", QJsonObject { { "id", 9 }, { "terminalIndex", 1 } } } });
        db.initializeOnFirstUse();
        LocalOrderService::resetNumbering();
        LocalOrderResponseService::resetState();
        LocalOrderResponseService::setDatabase(&db);
        orders = std::make_unique<LocalOrderService>(&db, QStringLiteral("9"));
        preferences = std::make_unique<Preferences>(QDir(folder.path()).filePath(QStringLiteral("prefs.json")));
        sync = std::make_unique<SyncService>(&net, &db);
        SyncService::Timing timing;
        // No spacing between orders, so a sync of several does not have to wait between posts.
        timing.orderSpacingMs = 0;
        sync->setTiming(timing);
        postOrdersAndTransactionsTo(*sync, nam, office.apiBase());
        // The id is 5000 plus the number of /orders requests recorded when the answer is made, and
        // the serial number is the same number as text. With two recorded, the answer is id 5002
        // and serial "5002".
        office.on("POST", "/orders", [this](const RecordedRequest&) {
            const qint64 id = 5000 + office.requestsTo(QStringLiteral("/orders")).size();
            return FakeResponse::envelope(QJsonObject { { "id", id }, { "order_serial_no", QString::number(id) } });
        });
        office.on("POST", "/transactions", FakeResponse::envelope(QJsonObject { { "success", true } }));
        context.service = [this] { return service; };
        // The binding is built anew from bound at each call, so checkout sees an order bound or
        // reset after the rig was set up.
        context.table = [this] {
            TableBinding t;
            t.orderId = bound.orderId;
            t.orderNumber = bound.orderNumber;
            t.paymentStatus = bound.paymentStatus;
            t.statusCode = bound.statusCode;
            return t;
        };
        PaymentController::Services s;
        s.context = &context;
        s.cart = &checkout;
        s.localOrders = new LocalOrderStore(orders.get());
        s.preferences = preferences.get();
        s.api = &api;
        // Validation passes in the end, but it sleeps on the shared clock first. With a
        // validationMs above zero a test has to advance that clock before checkout can go on.
        s.validateCheckout = [this]() -> QCoro::Task<bool> {
            co_await Clock::instance().sleep(validationMs);
            co_return true;
        };
        payment = std::make_unique<PaymentController>(std::move(s));
    }
    ~ActionsRig()
    {
        // The actions hold a raw pointer to the payment controller, so they go first. The response
        // service is static and outlives the rig: it has to let go of db before the database
        // closes, and its state, the numbering and the store info are reset so the next test
        // starts afresh.
        actions.reset();
        payment.reset();
        LocalOrderResponseService::setDatabase(nullptr);
        LocalOrderResponseService::resetState();
        LocalOrderService::resetNumbering();
        db.closeDatabase();
        StoreInfoManager::reset();
    }

    CartActionPeers peers()
    {
        CartActionPeers p;
        p.boundOrder = [this] { return bound; };
        p.selectedService = [this] { return service; };
        p.deliveryAddress = [] { return QStringLiteral("12 MG Road"); };
        p.outletType = [this] { return outlet; };
        p.isQsrMode = [] { return false; };
        p.isRestaurantOrBar = [this] { return outlet == QLatin1String("restaurant"); };
        p.posSetting = [this](const QString& key) -> std::optional<bool> {
            // With no settings at all the answer is nullopt for each key. Once a test sets one
            // key, the others read as false instead, so setting one key also changes what the rest
            // report.
            if (settings.isEmpty())
                return std::nullopt;
            return settings.value(key, false);
        };
        p.clearAllData = [this]() -> QCoro::Task<> {
            // Clears the payment's split lines and order ids as well as the cart, but leaves bound
            // alone; resetTableBinding is what empties that.
            ++clears;
            payment->setSplitLines({});
            payment->clearOrderIds();
            co_await cartRig.cart->clearCart();
        };
        p.showOrderConfirmation = [this](const QString&, const QString&) { ++confirmations; };
        p.resetTableBinding = [this]() -> QCoro::Task<> {
            ++tableResets;
            bound = {};
            co_return;
        };
        p.setTableStatus = [this](const QString& status) { tableStatuses << status; };
        p.canApproveOrders = [this] { return canApprove; };
        p.cancelStoredOrder = [this](const QString& number) -> std::optional<QString> {
            // The number is recorded even when storedCancelRefusal makes the call a refusal, so a
            // test can check both the attempt and its outcome.
            storedCancels << number;
            return storedCancelRefusal;
        };
        return p;
    }

    CartActionsController& make(OrderPrintServices print = {}, CartActionPeers p = {})
    {
        // A missing boundOrder is taken to mean that no peers were passed, and the whole set is
        // replaced. To change a single peer, start from peers(), alter it and pass the result; a
        // set holding just that one callback would be lost.
        if (!p.boundOrder)
            p = peers();
        if (!print.resolveOrderData)
            print.resolveOrderData = [this] { return payment->resolveOrderDataForPrint(); };
        // The returned reference holds until the next make or the end of the rig, as the new
        // controller replaces the one before.
        actions = std::make_unique<CartActionsController>(
            cartRig.cart, payment.get(), &api, &approval, std::move(p), std::move(print));
        return *actions;
    }

    void addLine(const QString& id = QStringLiteral("101"), const QString& price = QStringLiteral("100.00"))
    {
        cartRig.cart->addToCart(CartRig::product(id, QStringLiteral("Dish ") + id, price));
    }
    int storedOrders()
    {
        const auto all = orders->getAllOfflineOrders();
        // -1 means the list could not be had, which keeps a failed read apart from an empty
        // store's 0.
        return all ? int(all->size()) : -1;
    }
    QString notice() const { return AppSnackbar::instance().message(); }
    QString noticeTitle() const { return AppSnackbar::instance().title(); }
};

// Runs a task to its end, letting loopback network answers arrive; the
// clock does not move.
template <typename T> std::optional<T> finish(QCoro::Task<T> task)
{
    std::optional<T> out;
    bool done = false;
    // The lambda captures nothing on purpose. It is a temporary that is gone after this statement,
    // while its coroutine may still be suspended; parameters are kept in the coroutine frame,
    // captures would not be.
    [](QCoro::Task<T> t, std::optional<T>& result, bool& flag) -> QCoro::Task<> {
        result = co_await std::move(t);
        flag = true;
    }(std::move(task), out, done);
    // The wait has QTest's default time limit. An empty result means the task did not end in time,
    // so for a bool task nullopt and false say different things.
    if (!QTest::qWaitFor([&] { return done; }))
        return std::nullopt;
    return out;
}

inline bool finish(QCoro::Task<> task)
{
    bool done = false;
    [](QCoro::Task<> t, bool& flag) -> QCoro::Task<> {
        co_await std::move(t);
        flag = true;
    }(std::move(task), done);
    // There is no value to hand back, so the result tells whether the task ended in time.
    return QTest::qWaitFor([&] { return done; });
}
