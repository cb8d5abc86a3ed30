// F5 to KOT bytes: a cart of six lines fired offline (local save, KOT
// numbers, token, one print-count request per kitchen to a loopback back
// office, one after another as the firing asks them) until every kitchen's
// loopback printer has its KOT. Prints the time per firing for 1 and 6
// kitchens.
//
//   bench_kot_firing [firings per case, default 60]

#include "KitchenTestKit.h"
#include "LoopbackWait.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

struct Figures {
    double median = 0;
    double p95 = 0;
    double max = 0;
    double commits = 0; // box store commits per firing
};

// One case: `kitchens` loopback KOT printers, `firings` carts of six lines.
std::optional<Figures> run(int kitchens, int firings)
{
    KitchenFixture f;
    f.office.on("GET", "/api/print-records/count", FakeResponse::envelope(QJsonObject { { "count", 0 } }));
    std::vector<std::unique_ptr<LoopbackPrinter>> devices;
    QList<ThermalPrinter> saved;
    for (int k = 0; k < kitchens; ++k) {
        devices.push_back(std::make_unique<LoopbackPrinter>());
        if (!devices.back()->start())
            return std::nullopt;
        ThermalPrinter p = loopbackPrinter(QStringLiteral("k%1").arg(k), *devices.back(), PrinterPurpose::kot,
            QStringLiteral("Kitchen %1").arg(k));
        p.isDefault = false;
        saved << p;
    }
    PrinterStorage::create()->saveConnectedPrinters(saved);
    auto platform = std::make_unique<PrinterPlatform>();
    platform->connector.reset(new ScanConnector);
    platform->bluetooth.reset(new SwitchBridge);
    platform->queue = std::make_unique<NoPrinterQueue>();
    f.printers = std::make_unique<PrinterManager>(std::move(platform));
    QCoro::waitFor(f.printers->initialize());
    auto& payment = f.makeKitchenController(f.offlineServices());

    QList<double> ms;
    const quint64 commitsBefore = BoxStore::instance().commits();
    for (int n = 0; n < firings; ++n) {
        f.cart.cartLines.clear();
        for (int i = 0; i < 6; ++i)
            f.cart.cartLines << kitchenLine(QString::number(100 * n + i + 1), QStringLiteral("Dish %1").arg(i), 1 + i % 2,
                120, QStringLiteral("Kitchen %1").arg(i % kitchens));
        f.cart.empty = false;
        QElapsedTimer timer;
        timer.start();
        if (!QCoro::waitFor(payment.handleFireKOT()))
            return std::nullopt;
        QList<QPair<LoopbackPrinter*, int>> wanted;
        for (const auto& device : devices)
            wanted << qMakePair(device.get(), n + 1);
        if (!closedAll(wanted))
            return std::nullopt;
        ms << timer.nsecsElapsed() / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    return Figures { ms.at(ms.size() / 2), ms.at(qMin(ms.size() - 1, qsizetype(ms.size() * 0.95))), ms.last(),
        double(BoxStore::instance().commits() - commitsBefore) / firings };
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int firings = argc > 1 ? QByteArray(argv[1]).toInt() : 60;
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}"));
    for (const int kitchens : { 1, 6 }) {
        const std::optional<Figures> figures = run(kitchens, firings);
        if (!figures) {
            std::fprintf(stderr, "%d kitchen(s): a firing did not reach every printer\n", kitchens);
            return 1;
        }
        std::printf("F5 to KOT bytes, %d kitchen(s), %d firings: median %.2f ms, p95 %.2f ms, max %.2f ms "
                    "(%.2f ms per kitchen at the median), %.1f box store commits per firing\n",
            kitchens, firings, figures->median, figures->p95, figures->max, figures->median / kitchens,
            figures->commits);
    }
    return 0;
}
