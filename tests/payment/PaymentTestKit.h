/*
 * Runs a payment controller on a real local database while the test steers the cart, the context,
 * the clock and the back office. PaymentFixture installs process-wide state (clock, API settings,
 * store info, order numbering) and takes it down again, so only one may live at a time. A test
 * adjusts services(), passes them to makeController(), runs tasks through settle() and reads the
 * saved order with storedPayload().
 */
#pragma once

#include "ApiService.h"
#include "CheckoutCart.h"
#include "CheckoutContext.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "LocalOrderResponseService.h"
#include "LocalOrderService.h"
#include "LocalOrderStore.h"
#include "PaymentController.h"
#include "Preferences.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"

#include <QDir>
#include <QTemporaryDir>
#include <QJsonDocument>
#include <QtTest>

#include <memory>

// A cart whose figures, item text and lines the test sets.
class FakeCart : public CheckoutCart {
public:
    CartFigures money;
    // Not derived from cartLines: a test that needs the payload and the lines to agree sets both.
    QByteArray itemsJson = "[]";
    QList<CheckoutCartLine> cartLines;
    QList<bool> itemRequests; // includeAllItems of each request
    QStringList packagingFor;
    int clears = 0;
    int fullClears = 0; // clearAllData
    // A flag of its own: a new cart without lines still reads as filled until clearCart() or the
    // test sets this.
    bool empty = false;
    bool newLines = false; // lines the loaded order does not have
    QList<bool> enteredAsOriginal; // onlyNew of each entry

    bool isEmpty() const override { return empty; }
    QByteArray orderPayloadItemsJson(bool includeAllItems) override
    {
        itemRequests << includeAllItems;
        return itemsJson;
    }
    void recalculatePackagingCharge(const QString& serviceKey) override { packagingFor << serviceKey; }
    CartFigures figures() const override { return money; }
    QList<CheckoutCartLine> lines() const override { return cartLines; }
    void clearCart() override
    {
        ++clears;
        empty = true;
        cartLines.clear();
        // Sent last, so a listener that asks the cart finds it already empty. The figures and
        // itemsJson stay as they were.
        emit cleared();
    }
    QCoro::Task<void> clearAllData() override
    {
        ++fullClears;
        // A full clear shows in both counters: one call adds 1 to fullClears and 1 to clears, so
        // clears alone does not tell the two apart.
        clearCart();
        co_return;
    }
    bool hasLinesBeyondOriginal() const override { return newLines; }
    void enterLinesAsOriginal(bool onlyNew) override
    {
        enteredAsOriginal << onlyNew;
        newLines = false;
    }
};

// Neighbours the test sets; left alone they read as absent ones.
class FakeContext : public CheckoutContext {
public:
    QString service = QStringLiteral("TAKEAWAY");
    std::optional<qint64> addressId;
    QString address;
    TableBinding table;
    QList<qint64> tables;
    SelectedCustomer selected;
    std::optional<AppliedOffers> applied;
    QString cashier;

    QString selectedService() const override { return service; }
    std::optional<qint64> deliveryAddressId() const override { return addressId; }
    QString deliveryAddress() const override { return address; }
    TableBinding tableBinding() const override { return table; }
    QList<qint64> knownTableIds() const override { return tables; }
    SelectedCustomer customer() const override { return selected; }
    std::optional<AppliedOffers> offers() const override { return applied; }
    QString cashierName() const override { return cashier; }
};

// 11 June 2026, 14:00 local time.
inline QDateTime paymentTestStart()
{
    return QDateTime(QDate(2026, 6, 11), QTime(14, 0));
}

// A signed-out terminal of branch 3, device 9, with the real local order
// store, a fake back office and the manual clock; the controller is made by
// makeController() so a test can change its services first.
struct PaymentFixture {
    // Declared first and so destroyed last: the members below never outlive the clock they may
    // have used.
    ManualClock clock { paymentTestStart() };
    std::unique_ptr<SignedOutTerminal> terminal = std::make_unique<SignedOutTerminal>();
    QTemporaryDir folder;
    FakeBackOffice office;
    DatabaseService db;
    std::unique_ptr<LocalOrderService> orders;
    std::unique_ptr<Preferences> preferences;
    ApiService api;
    FakeCart cart;
    FakeContext context;
    std::unique_ptr<PaymentController> controller;

    explicit PaymentFixture(const QJsonObject& posSettings = {})
    {
        Clock::setInstance(&clock);
        office.listen();
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(office.apiBase()));
        StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantId", 3 }, { "branchId", 3 },
            { "device", QJsonObject { { "id", 9 }, { "terminalIndex", 1 } } },
            { "posSettings", posSettings } });
        db.initializeOnFirstUse();
        // Numbering and response state are static and outlive a fixture; resetting them here and
        // in the destructor keeps one test's numbers out of the next.
        LocalOrderService::resetNumbering();
        LocalOrderResponseService::resetState();
        LocalOrderResponseService::setDatabase(&db);
        orders = std::make_unique<LocalOrderService>(&db, QStringLiteral("9"));
        preferences = std::make_unique<Preferences>(
            QDir(folder.path()).filePath(QStringLiteral("payment_prefs.json")));
        cart.money.grandTotal = 150;
        cart.money.grandTotalWithOffers = 150;
        cart.money.collectedTotal = 150;
        cart.money.subtotal = 142.86;
        cart.money.totalAmount = 150;
    }
    ~PaymentFixture()
    {
        // The controller goes first, as it works on the services and the database taken down
        // below.
        controller.reset();
        LocalOrderResponseService::setDatabase(nullptr);
        LocalOrderResponseService::resetState();
        LocalOrderService::resetNumbering();
        db.closeDatabase();
        StoreInfoManager::reset();
        Clock::setInstance(nullptr);
    }

    PaymentController::Services services(LocalOrderStore* store = nullptr)
    {
        PaymentController::Services s;
        s.cart = &cart;
        s.context = &context;
        // Without a store from the test, each call makes a new one over the same order service, so
        // they share the saved orders.
        s.localOrders = store ? store : new LocalOrderStore(orders.get());
        s.preferences = preferences.get();
        s.api = &api;
        return s;
    }
    PaymentController& makeController(PaymentController::Services s)
    {
        // The new controller is built before the old one is destroyed; a reference from an earlier
        // call is dead afterwards.
        controller = std::make_unique<PaymentController>(std::move(s));
        return *controller;
    }
    PaymentController& makeController() { return makeController(services()); }

    QJsonObject storedPayload(const QString& number)
    {
        const auto order = orders->getOfflineOrder(number);
        // A failed lookup, an unknown number and a payload that is not a JSON object all give an
        // empty object, so this alone does not tell them apart.
        return order && order->has_value()
            ? QJsonDocument::fromJson((*order)->orderPayload.toUtf8()).object()
            : QJsonObject();
    }
};

// The task's result, or nothing when it failed. (QCoro's waitFor never
// returns for a task that has already failed.)
template <typename T> std::optional<T> settle(QCoro::Task<T> task)
{
    auto caught = [](QCoro::Task<T> work) -> QCoro::Task<std::optional<T>> {
        try {
            // Needs a T other than void. A task that returns false gives an optional holding
            // false, not nullopt, so has_value() and the value are separate checks. Only
            // exceptions derived from std::exception become nullopt.
            T value = co_await std::move(work);
            co_return value;
        } catch (const std::exception&) {
            co_return std::nullopt;
        }
    };
    return QCoro::waitFor(caught(std::move(task)));
}
