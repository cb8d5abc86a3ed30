// A scanned code to its cart line at 1,000, 10,000 and 50,000 products:
// an ordinary barcode answered by the store's barcode index, and a weighed
// code whose PLU only the last, trailing-zero test matches, against the last
// product of the catalogue (where a walk of All Items would cost most);
// and the stored cart's write that every add makes.
#include "AppPaths.h"
#include "BarcodeController.h"
#include "CartController.h"
#include "CatalogueStore.h"
#include "DatabaseService.h"
#include "MenuCatalogueIndex.h"
#include "Preferences.h"
#include "SecureStore.h"
#include "ServiceRegistry.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <vector>


namespace {

StoredProduct benchScanProduct(int id, int products)
{
    StoredProduct p;
    p.id = id;
    p.categoryId = id % 40;
    p.name = QStringLiteral("Product %1 loose").arg(id);
    p.basePrice = 120 + id % 300;
    p.isAvailable = true;
    p.sortOrder = id % 17;
    p.unitType = id % 3 == 0 ? 2 : 1;
    p.barcode = QStringLiteral("89012345%1").arg(id, 5, 10, QLatin1Char('0'));
    // Six-digit PLUs; the last product's only a trailing-zero match finds.
    p.pluCode = id == products ? QStringLiteral("777000000") : QString::number(100000 + id);
    p.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    return p;
}

// One store, index and cart per catalogue size, filled once.
struct ScanData {
    QTemporaryDir dir;
    FileSecureStore secure { dir.path() };
    DatabaseService db;
    CatalogueStore store { &db };
    std::unique_ptr<MenuCatalogueIndex> index;
    CartController* cart = nullptr;
    std::unique_ptr<BarcodeController> scanner;

    explicit ScanData(int products)
    {
        AppPaths::setSupportDirOverride(dir.path());
        // The stored cart goes to this size's folder, not a removed one.
        Preferences::resetShared();
        SecureStore::setInstance(&secure);
        db.closeDatabase();
        db.initialize();
        QList<StoredProduct> rows;
        for (int id = 1; id <= products; ++id)
            rows.append(benchScanProduct(id, products));
        store.saveProducts(rows);
        index = std::make_unique<MenuCatalogueIndex>(&store);
        index->rebuild();
        while (!index->isCurrent())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ServiceRegistry::instance().reset();
        cart = ServiceRegistry::instance().put(new CartController);
        scanner = std::make_unique<BarcodeController>(
            cart, BarcodeCatalogue { [this] { return &store; }, [this] { return index.get(); } });
        scanner->textInputHasFocus = {};
        scanner->setListening(true);
    }
    static ScanData& get(int products)
    {
        // One database open at a time.
        static std::unique_ptr<ScanData> current;
        static int currentSize = 0;
        if (!current || currentSize != products) {
            current.reset();
            current = std::make_unique<ScanData>(products);
            currentSize = products;
        }
        return *current;
    }
    void scan(const QString& code)
    {
        scanner->resetDebounce();
        scanner->processBarcode(code);
    }
};

double scanThreadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double scanMedian(std::vector<double> ms)
{
    if (ms.empty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// Each run timed on its own, so the counters give the median (wall and
// this thread's CPU), not the mean.
template <typename Work> void scanTimed(benchmark::State& state, Work&& work)
{
    std::vector<double> wallMs, cpuMs;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const double cpu = scanThreadCpuMs();
        work();
        cpuMs.push_back(scanThreadCpuMs() - cpu);
        wallMs.push_back(double(wall.nsecsElapsed()) / 1e6);
    }
    state.counters["p50_ms"] = scanMedian(wallMs);
    state.counters["p50_cpu_ms"] = scanMedian(cpuMs);
}

const QString kScanIndexHitCode = QStringLiteral("8901234500777");

void scanIndexHit(benchmark::State& state)
{
    ScanData& d = ScanData::get(int(state.range(0)));
    scanTimed(state, [&d] { d.scan(kScanIndexHitCode); });
    state.counters["lines"] = d.cart->lineCount();
}

void scanTrailingZeroPlu(benchmark::State& state)
{
    ScanData& d = ScanData::get(int(state.range(0)));
    scanTimed(state, [&d] { d.scan(QStringLiteral("#W77700000250048000")); });
    state.counters["lines"] = d.cart->lineCount();
}

// The one durable write of the stored cart that every add above makes,
// alone: the part of a scan the catalogue's size has nothing to do with.
void storedCartWrite(benchmark::State& state)
{
    ScanData& d = ScanData::get(int(state.range(0)));
    d.scan(kScanIndexHitCode);
    Preferences& preferences = Preferences::instance();
    const QJsonValue lines = preferences.value(QStringLiteral("cart_data"));
    qint64 at = 0;
    scanTimed(state, [&] {
        preferences.setValues(
            { { QStringLiteral("cart_data"), lines }, { QStringLiteral("cart_timestamp"), double(++at) } });
    });
}
BENCHMARK(scanIndexHit)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(scanTrailingZeroPlu)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(scanIndexHit)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(scanTrailingZeroPlu)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(scanIndexHit)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(scanTrailingZeroPlu)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(storedCartWrite)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false\n*.warning=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
