// Child process of the return crash test: one sale return of the demo bill
// "ORD-2026-0001" on the terminal as the program starts it (the composition
// root's rows for the cart, the staff session and checkout, then a login
// whose cart restore brings back a cart cut short), over the preferences in
// the HOME it is given, sent to the fake back office named on the command
// line.
//
//   return_crash_child --office <api base URL> [--retry]
//
// The first run opens the return lookup, looks the bill up, ticks one
// "Linen Shirt" on the item sheet and confirms it, then presses "Process
// Return" and answers the refund dialog with cash; the parent kills it once
// the back office holds the return and before it answers. With --retry the
// child is the terminal started again: the cashier presses "Process Return"
// for the return lines the cart brought back. It prints "LINES <n>" (the
// return lines in the cart before the press), then "recorded" or "FAILED",
// then "KEPT <open acts> <bills>": what is still kept of the return.
#include "ApiService.h"
#include "AppPaths.h"
#include "CartActionsController.h"
#include "CartActionsWiring.h"
#include "CartController.h"
#include "CrashChildOptions.h"
#include "DatabaseService.h"
#include "DotEnv.h"
#include "MoneyLedger.h"
#include "Preferences.h"
#include "ReturnController.h"
#include "ReturnItemSheetController.h"
#include "ReturnsRoutes.h"
#include "SecureAppStorage.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"
#include "TerminalRestart.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonObject>
#include <QTextStream>

#include <QCoro/QCoroTask>

#include <algorithm>

namespace {

int returnLinesIn(const CartController& cart)
{
    return int(std::count_if(cart.items().begin(), cart.items().end(), [](const CartItem& l) { return l.isReturn; }));
}

// The selling screen's "Return" button, the bill's number looked up, the
// first line ticked on the sheet and confirmed into the cart.
QCoro::Task<bool> takeTheShirtBack(ReturnController& returns)
{
    returns.openLookup(false);
    auto lookingUp = returns.runLookup(QStringLiteral("ORD-2026-0001"));
    const bool found = co_await std::move(lookingUp);
    if (!found || !returns.sheet())
        co_return false;
    returns.sheet()->setSelected(0, true);
    returns.sheet()->confirm();
    co_return true;
}

// "Process Return", the refund dialog answered with cash; done once the
// submit it starts has ended.
bool processReturn(CartActionsController& actions, ReturnController& returns)
{
    // The button is there only while the cart has return lines.
    if (!actions.returnEnabled())
        return false;
    actions.pressReturn(false);
    if (!actions.refundDialogOpen())
        return false;
    QEventLoop submitted;
    bool started = false;
    QObject::connect(&returns, &ReturnController::submittingChanged, &submitted, [&] {
        started = started || returns.isSubmitting();
        if (started && !returns.isSubmitting())
            submitted.quit();
    });
    actions.answerRefund(QStringLiteral("cash"));
    submitted.exec();
    return returns.lastResult().has_value();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    AppPaths::setApplicationIdentity();

    CrashChildOptions child(CrashChildOptions::Steps::no);
    child.options().addOption({ QStringLiteral("retry"), QStringLiteral("start again and retry the return") });
    child.process(app);
    const bool retrying = child.options().isSet(QStringLiteral("retry"));

    ServiceRegistry& registry = ServiceRegistry::instance();
    DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(child.office()));
    registry.put(new ApiService);
    auto* database = registry.put(new DatabaseService);
    Preferences& preferences = Preferences::instance();
    SecureAppStorage::instance().initialize();
    StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantId", 1 }, { "branchId", 3 },
        { "tenantName", "Crash Outfitters" }, { "device", QJsonObject { { "id", 9 } } } });
    registerCheckoutRows(preferences);
    QTextStream out(stdout);
    QString reason;
    if (!logIn(&reason)) {
        out << "FAILED login " << reason << Qt::endl;
        return 4;
    }
    auto* cart = registry.find<CartController>();
    ReturnController* returns = ReturnsRoutes::controller();
    CartActionsController* actions = CartActionsWiring::actionsController();
    if (!cart || !returns || !actions)
        return 2;
    if (!retrying && !QCoro::waitFor(takeTheShirtBack(*returns))) {
        out << "FAILED lookup" << Qt::endl;
        return 5;
    }
    out << "LINES " << returnLinesIn(*cart) << Qt::endl;
    const bool recorded = processReturn(*actions, *returns);
    out << (recorded ? "recorded" : "FAILED") << Qt::endl;
    const QList<MoneyActEntry> acts = MoneyLedger(database).forOrder(7001, QStringLiteral("return"));
    out << "KEPT " << std::count_if(acts.begin(), acts.end(), [](const MoneyActEntry& act) { return act.isOpen(); })
        << ' ' << (preferences.contains(ReturnController::ReturnBillPreference) ? 1 : 0) << Qt::endl;
    registry.reset();
    return recorded ? 0 : 1;
}
