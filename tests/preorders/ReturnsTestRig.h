#pragma once

// A terminal with the real cart and a return controller whose back office
// is a fake seeded with the demo outlet's returns.

#include "AppSnackbar.h"
#include "BackOfficeTestKit.h"
#include "CartController.h"
#include "DatabaseService.h"
#include "DemoReturns.h"
#include "Preferences.h"
#include "MoneyLedger.h"
#include "ReturnController.h"
#include "ServiceRegistry.h"

#include <QJsonArray>
#include <QJsonObject>

#include <QCoro/QCoroTask>

#include <memory>

struct ReturnsTestRig {
    BackOfficeRig office;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<CartController> cart;
    std::unique_ptr<ReturnController> returns;
    DatabaseService* db = nullptr;

    bool start()
    {
        if (!office.start(QStringLiteral("k")))
            return false;
        DemoReturns::seed(*office.fake);
        forgetStoredCart();
        // The money-act ledger keeps the return's key.
        db = ServiceRegistry::instance().put(new DatabaseService);
        api = std::make_unique<ApiService>();
        startCart();
        returns = std::make_unique<ReturnController>(api.get(), cart.get());
        AppSnackbar::instance().reset();
        return true;
    }
    void stop()
    {
        returns.reset();
        cart.reset();
        api.reset();
        ServiceRegistry::instance().reset();
        DatabaseService().closeDatabase();
        db = nullptr;
        office.stop();
        forgetStoredCart();
        AppSnackbar::instance().reset();
    }
    FakeBackOffice& fake() { return *office.fake; }
    // The latest return of the bill in the ledger.
    std::optional<MoneyActEntry> returnAct(qint64 billId) const
    {
        return MoneyLedger(db).latest(billId, QStringLiteral("return"));
    }
    // The terminal started again: only what is on disk is left of the cart
    // and the return.
    void restart()
    {
        returns.reset();
        startCart();
        QCoro::waitFor(cart->loadCartFromStorage());
        returns = std::make_unique<ReturnController>(api.get(), cart.get());
    }
    // As the registry starts it: every change of its lines is stored.
    void startCart()
    {
        cart = std::make_unique<CartController>();
        cart->onInit();
    }
    static void forgetStoredCart()
    {
        Preferences::instance().update(QJsonObject(),
            { QStringLiteral("cart_data"), QStringLiteral("cart_timestamp"), ReturnController::ReturnKeysPreference,
                ReturnController::ReturnBillPreference });
    }

    // An ordinary line beside the return lines.
    void addOrdinaryLine()
    {
        QVERIFY(cart->addOpenItemToCart(CartItem::fromOpenItem("900", "Tote Bag", std::nullopt, std::nullopt, 12)));
    }
    int returnLines() const
    {
        return int(std::count_if(cart->items().begin(), cart->items().end(), [](const CartItem& l) { return l.isReturn; }));
    }
    int ordinaryLines() const { return int(cart->items().size()) - returnLines(); }
};

