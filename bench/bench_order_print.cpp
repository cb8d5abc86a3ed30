// One order through the order print service: receipt data, the bill and the
// drawer kick on the receipt printer, then the Grill and Bar KOTs, until the
// last KOT byte reaches its loopback printer. Prints the time per order.

#include "LoopbackWait.h"
#include "PrinterProvider.h"
#include "PrintingRig.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Sends the same two-item order again and again under a new number and times each one until three
// loopback printers have taken everything. The kitchen names on the items match those given to the
// two KOT printers, which is how one order reaches both. The printers must be saved before the
// provider is initialised, and the drawer is configured before the first order. The orders run
// strictly one after another, so no time includes work left from the one before.
QVariantMap order(int n)
{
    return { { "order_number", QStringLiteral("ORD-%1").arg(n) }, { "kot_number", "1" },
        { "customer_name", "Asha Rao" }, { "customer_phone", "9876543210" }, { "payment_status", 5 },
        { "pos_payment_method", 1 }, { "token", "D3-42" }, { "order_type", 20 }, { "device_id", "DEV1" },
        { "branch_id", 12 }, { "subtotal_currency_price", "₹400.00" }, { "total_currency_price", "₹420.00" },
        { "order_items",
            QVariantList { QVariantMap { { "item_name", "Paneer Tikka" }, { "quantity", 1 }, { "total_price", 280 },
                               { "kitchen_name", "Grill" }, { "instruction", "less spicy" } },
                QVariantMap { { "item_name", "Mango Lassi" }, { "quantity", 2 }, { "total_price", 120 },
                    { "kitchen_name", "Bar" } } } } };
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int orders = argc > 1 ? QByteArray(argv[1]).toInt() : 200;
    // Only warnings keep their text, which keeps other log lines away from the result.
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}"));

    PrintingRig rig;
    LoopbackPrinter receipt, grill, bar;
    if (!receipt.start() || !grill.start() || !bar.start())
        return 1;
    ThermalPrinter grillPrinter = loopbackPrinter("grill", grill, PrinterPurpose::kot, "Grill");
    ThermalPrinter barPrinter = loopbackPrinter("bar", bar, PrinterPurpose::kot, "Bar");
    grillPrinter.isDefault = barPrinter.isDefault = false;
    rig.save({ loopbackPrinter("counter", receipt), grillPrinter, barPrinter });
    PrinterProvider provider(rig.manager.get());
    QCoro::waitFor(provider.init());
    // The drawer kick is the second of the two jobs per order that the loop expects at the receipt
    // printer.
    QCoro::waitFor(rig.manager->configureCashDrawer(true, false));

    QList<double> ms;
    for (int n = 0; n < orders; ++n) {
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(provider.printOrderReceipt(order(n)));
        // The expected counts run over all orders so far: 2, 1 and 1 after the first, 400, 200 and
        // 200 after the 200th. The timer is read after this wait, so printing itself is in the
        // figure.
        if (!closedAll({ { &receipt, 2 * (n + 1) }, { &grill, n + 1 }, { &bar, n + 1 } })) {
            std::fprintf(stderr, "order %d did not reach all three printers\n", n);
            return 1;
        }
        ms.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms.at(ms.size() / 2);
    // With 200 orders this is index 190; the upper bound keeps the index inside the list.
    const double p95 = ms.at(qMin(ms.size() - 1, qsizetype(ms.size() * 0.95)));
    std::printf("printOrderReceipt to 3 loopback printers (bill, drawer kick, 2 KOTs), %d orders: "
                "median %.2f ms, p95 %.2f ms, max %.2f ms; goal 20 ms for an order's KOT\n",
        orders, median, p95, ms.last());
    return 0;
}
