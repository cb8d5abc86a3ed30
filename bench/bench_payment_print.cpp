// A payment started on the cart panel, against the real local order store
// and loopback printers: (1) the time from pressing Cash until the cart is
// cleared while the last order's KOT and bill are still printing (the
// payment must not wait on printing), and (2) the time from pressing Cash
// until the order's KOT has fully reached its loopback kitchen printer.

#include "CartItem.h"
#include "CartPrintFlow.h"
#include "CheckoutCart.h"
#include "LocalOrderResponseService.h"
#include "LocalOrderService.h"
#include "LocalOrderStore.h"
#include "LoopbackWait.h"
#include "ManagerBillPrint.h"
#include "PaymentController.h"
#include "Preferences.h"
#include "PrintingRig.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>

namespace {

// Three lines for the Grill; refilled after each payment.
class PanelCart : public CheckoutCart {
public:
    bool isEmpty() const override { return m_empty; }
    QByteArray orderPayloadItemsJson(bool) override
    {
        QJsonArray items;
        for (const CheckoutCartLine& line : lines())
            items.append(QJsonObject { { "item_id", line.id.toInt() }, { "item_name", line.name },
                { "quantity", line.quantity }, { "total_price", line.totalPrice } });
        return QJsonDocument(items).toJson(QJsonDocument::Compact);
    }
    void recalculatePackagingCharge(const QString&) override { }
    CartFigures figures() const override
    {
        CartFigures f;
        f.totalAmount = f.grandTotal = f.grandTotalWithOffers = f.collectedTotal = 420;
        f.subtotal = 400;
        return f;
    }
    QList<CheckoutCartLine> lines() const override
    {
        QList<CheckoutCartLine> out;
        if (m_empty)
            return out;
        for (int i = 0; i < 3; ++i) {
            CheckoutCartLine line;
            line.id = QString::number(100 + i);
            line.name = QStringLiteral("Dish %1").arg(i);
            line.quantity = 1 + i;
            line.numericPrice = 140;
            line.totalPrice = 140.0 * (1 + i);
            line.kitchenId = 1;
            line.kitchenName = QStringLiteral("Grill");
            out << line;
        }
        return out;
    }
    void clearCart() override
    {
        m_empty = true;
        emit cleared();
    }
    void refill() { m_empty = false; }

private:
    bool m_empty = false;
};

void report(const char* what, QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%s, %lld payments: median %.2f ms, p95 %.2f ms, max %.2f ms\n", what,
        qlonglong(ms.size()), ms.at(ms.size() / 2), ms.at(qMin(ms.size() - 1, qsizetype(ms.size() * 0.95))),
        ms.last());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int payments = argc > 1 ? QByteArray(argv[1]).toInt() : 100;
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}"));

    PrintingRig rig;
    LoopbackPrinter bill, grill;
    if (!bill.start() || !grill.start())
        return 1;
    rig.save({ loopbackPrinter("counter", bill), loopbackPrinter("grill", grill, PrinterPurpose::kot, "Grill") });
    rig.start();

    LocalOrderResponseService::setDatabase(&rig.db.db);
    LocalOrderService localOrders(&rig.db.db, QStringLiteral("9"));
    Preferences preferences(QDir(rig.db.env.root()).filePath(QStringLiteral("bench_prefs.json")));
    PanelCart cart;
    PaymentController::Services services;
    services.cart = &cart;
    services.localOrders = new LocalOrderStore(&localOrders);
    services.preferences = &preferences;
    PaymentController payment(std::move(services));

    OrderPrintServices print;
    print.resolveOrderData = [&payment] { return payment.resolveOrderDataForPrint(); };
    print.printKotsByKitchen = [&rig](QVariantMap map, bool full) {
        return rig.manager->printKOTsByKitchen(std::move(map), std::nullopt, full);
    };
    print.printBill = [&rig](QVariantMap order) {
        BillPrintCall call = [&rig](QVariantMap data) -> QCoro::Task<void> {
            const PrintJobResult result = co_await rig.manager->printCustomerReceipt(std::move(data));
            if (!result.success)
                throw std::runtime_error(result.message.toStdString());
        };
        return printBillThroughManager(rig.manager.get(), call, std::move(order));
    };
    print.context = [] { return KotMapContext {}; };
    print.showError = [](const QString& title, const QString& message) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(message));
    };
    CartPrintFlow flow(print);

    // How the cart panel pays: it prints, so the controller neither fetches
    // order data nor opens the success screen.
    auto pay = [&] {
        cart.refill();
        payment.setPrintingHandledByCaller(true);
        payment.setSuppressSuccessNavigation(true);
        return payment.handleCashPayment();
    };

    // Lets the clock run until the orders' KOTs and bills are out.
    auto printed = [&](int orders) {
        for (int step = 0; step < 200; ++step) {
            if (closedAll({ { &grill, orders }, { &bill, orders } }, 20))
                return true;
            rig.time.clock.advance(100);
        }
        return false;
    };

    QList<double> cleared;
    QElapsedTimer timer;
    QObject::connect(&cart, &CheckoutCart::cleared, [&] { cleared << timer.nsecsElapsed() / 1e6; });
    for (int n = 0; n < payments; ++n) {
        timer.start();
        if (QCoro::waitFor(pay()) != PaymentController::Outcome::Placed)
            return 2;
        // The last order's bill waits its 800 ms behind its KOT while this
        // payment is made; then it prints, and this order's print starts.
        if (n > 0 && !printed(n))
            return 3;
        flow.printBoth();
    }
    if (!printed(payments))
        return 3;
    QObject::disconnect(&cart, &CheckoutCart::cleared, nullptr, nullptr);
    report("payment to cart cleared, the last order still printing", cleared);

    QList<double> kotBytes;
    for (int n = 0; n < payments; ++n) {
        timer.start();
        if (QCoro::waitFor(pay()) != PaymentController::Outcome::Placed)
            return 4;
        QCoro::waitFor(flow.printKOT());
        if (!closedAll({ { &grill, payments + n + 1 } }))
            return 5;
        kotBytes << timer.nsecsElapsed() / 1e6;
    }
    report("payment to the KOT's last byte at the loopback kitchen printer", kotBytes);
    LocalOrderResponseService::setDatabase(nullptr);
    return 0;
}
