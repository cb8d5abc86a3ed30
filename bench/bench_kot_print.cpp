// A 3-kitchen KOT job (Grill, Bar and the general kitchen) from order data
// to the bytes captured by three loopback printers, print tracking
// included. Prints the time per job and per kitchen slip.

#include "LoopbackWait.h"
#include "PrintingRig.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Six lines go round three kitchens: 0 and 3 to Grill, 1 and 4 to Bar, 2 and 5 with an empty name,
// which stands for the general kitchen. Each slip thus carries two lines, and only the Grill slip
// has an instruction.
QVariantMap kotOrder(int n)
{
    QVariantList items;
    const char* kitchens[] = { "Grill", "Bar", "" };
    for (int i = 0; i < 6; ++i) {
        items.append(QVariantMap { { "item_name", QStringLiteral("Dish %1").arg(i) },
            { "quantity", 1 + i % 3 }, { "kitchen_name", QLatin1String(kitchens[i % 3]) },
            { "instruction", i == 0 ? QStringLiteral("less spicy") : QString() },
            { "kitchen_status", 0 } });
    }
    // Only the order number follows n; the KOT number and token are the same in every job.
    return { { "order_number", QStringLiteral("ORD-%1").arg(n) }, { "kot_number", "1" },
        { "order_type", 20 }, { "token_number", "42" }, { "tenant_name", "Brelvo Cafe" },
        { "device_id", "DEV1" }, { "branch_id", 12 }, { "user_name", "Asha" },
        { "order_items", items } };
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int jobs = argc > 1 ? QByteArray(argv[1]).toInt() : 300;
    // Only messages of the warning type keep their text; others, critical ones included, are
    // formatted to nothing and stay out of the figures.
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}"));

    // Passes true when BENCH_NO_TRACKING is unset or empty. Any other value, even 0, passes false.
    PrintingRig rig(qEnvironmentVariableIsEmpty("BENCH_NO_TRACKING"));
    LoopbackPrinter grill, bar, general;
    if (!grill.start() || !bar.start() || !general.start())
        return 1;
    ThermalPrinter grillPrinter = loopbackPrinter("grill", grill, PrinterPurpose::kot, "Grill");
    ThermalPrinter barPrinter = loopbackPrinter("bar", bar, PrinterPurpose::kot, "Bar");
    // The general printer, saved without a kitchen name, is left out here and keeps the flag
    // loopbackPrinter gave it.
    grillPrinter.isDefault = barPrinter.isDefault = false;
    rig.save({ grillPrinter, barPrinter, loopbackPrinter("kitchen", general, PrinterPurpose::kot) });
    rig.start();

    QList<double> ms;
    for (int n = 0; n < jobs; ++n) {
        QElapsedTimer timer;
        timer.start();
        const QList<PrintJobResult> results
            = QCoro::waitFor(rig.manager->printKOTsByKitchen(kotOrder(n)));
        // The counts are running totals: job n is complete when each printer has had n + 1. The
        // clock is read after this wait, so it covers delivery to the slowest printer. Three
        // results are also required, one per kitchen.
        if (!closedAll({ { &grill, n + 1 }, { &bar, n + 1 }, { &general, n + 1 } }) || results.size() != 3) {
            std::fprintf(stderr, "job %d did not reach all three printers\n", n);
            return 1;
        }
        ms.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms.at(ms.size() / 2);
    // For 300 jobs this is index 285 of the sorted times; qMin keeps the index inside the list.
    const double p95 = ms.at(qMin(ms.size() - 1, qsizetype(ms.size() * 0.95)));
    // The byte count is that of the last job alone, summed over the three printers.
    std::printf("3-kitchen KOT job to loopback printers, %d jobs: median %.2f ms, p95 %.2f ms, "
                "max %.2f ms (%.2f ms per kitchen slip at the median); bytes per job %lld\n",
        jobs, median, p95, ms.last(), median / 3,
        qint64(grill.captures().last().size() + bar.captures().last().size()
            + general.captures().last().size()));
    return 0;
}
