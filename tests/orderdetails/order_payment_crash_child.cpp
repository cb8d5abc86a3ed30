// Child process of the order payment crash test: the order page's payment
// card of order 71 as the program's route builds it, over the real local
// database in the HOME it is given, against the fake back office named on
// the command line.
//
//   order_payment_crash_child --office <api base URL> [--again]
//
// It opens the order, prints "CARD <ref>" (the payment the card shows as
// queued, "-" for none), presses "Pay Now" and "By Cash", and once the
// press has ended prints "NOTICE <title> / <message>" and "WAITING <n>"
// (the payment updates left in the local queue). The first run then waits
// for the parent to kill it; with --again it is the terminal started again
// and ends.
#include "ApiService.h"
#include "AppPaths.h"
#include "AppSnackbar.h"
#include "CrashChildOptions.h"
#include "DatabaseService.h"
#include "DotEnv.h"
#include "OrderPaymentSection.h"
#include "OrdersController.h"
#include "OrdersRoutes.h"
#include "ServiceRegistry.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTextStream>

#include <QCoro/QCoroTask>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    AppPaths::setApplicationIdentity();

    CrashChildOptions child(CrashChildOptions::Steps::no);
    child.options().addOption({ QStringLiteral("again"), QStringLiteral("the terminal started again") });
    child.process(app);
    const bool again = child.options().isSet(QStringLiteral("again"));

    ServiceRegistry& registry = ServiceRegistry::instance();
    DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(child.office()));
    registry.put(new ApiService);
    auto* database = new DatabaseService;
    QTextStream out(stdout);
    if (const BoxStatus opened = database->initialize(); !opened) {
        out << "FAILED database " << opened.error << Qt::endl;
        return 3;
    }
    registry.put(database);
    auto* orders = registry.put(new OrdersController);
    QCoro::waitFor(orders->fetchOrderDetails(71));
    if (!orders->hasSelectedOrder()) {
        out << "FAILED order " << orders->detailsError() << Qt::endl;
        return 4;
    }
    auto* section = OrdersRoutes::orderDetailsProperties({}).value(QStringLiteral("payments")).value<OrderPaymentSection*>();
    if (!section)
        return 2;
    const QString ref = section->card().value(QStringLiteral("queued")).toString();
    out << "CARD " << (ref.isEmpty() ? QStringLiteral("-") : ref) << Qt::endl;

    QEventLoop paid;
    bool started = false;
    QObject::connect(section, &OrderPaymentSection::busyChanged, &paid, [&] {
        started = started || section->paying();
        if (started && !section->paying())
            paid.quit();
    });
    section->payNow();
    section->choose(QStringLiteral("cash"));
    paid.exec();
    out << "NOTICE " << AppSnackbar::instance().title() << " / " << AppSnackbar::instance().message() << Qt::endl;
    out << "WAITING " << database->getPendingPaymentUpdates()->size() << Qt::endl;
    if (!again)
        return app.exec(); // until killed
    registry.reset();
    return 0;
}
