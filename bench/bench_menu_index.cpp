// Catalogue index figures at 5,000, 20,000 and 50,000 products over 40
// categories: the build from the stored rows (a worker's work), what a
// rebuild costs the GUI thread (the rows copied, the built index swapped in),
// one 50-product page, one search keystroke over all loaded products, one
// exact code lookup; and the menu controller at 20,000 products: a switch to
// a category not shown before, and one search keystroke with All Items fully
// loaded.
#include "AppPaths.h"
#include "CatalogueStore.h"
#include "DatabaseService.h"
#include "CatalogueMenuStore.h"
#include "MenuCatalogueIndex.h"
#include "MenuViewModel.h"
#include "NetworkConnectivityService.h"
#include "Preferences.h"
#include "SecureStore.h"
#include "ServiceRegistry.h"

#include <benchmark/benchmark.h>

#include <QCoro/QCoroTask>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>

#include <map>

namespace {

constexpr int kCategories = 40;

QVariantMap productRow(int id)
{
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("category_id"), id % kCategories },
        { QStringLiteral("name"), QStringLiteral("Product %1 masala special").arg(id) },
        { QStringLiteral("description"),
            QStringLiteral("House favourite with a long enough description to be real") },
        { QStringLiteral("base_price"), 120.5 + id % 300 },
        { QStringLiteral("image_url"),
            QStringLiteral("https://cdn.example.com/items/%1.jpg").arg(id) },
        { QStringLiteral("is_available"), 1 },
        { QStringLiteral("is_veg"), id % 2 },
        { QStringLiteral("is_weight_based"), 0 },
        { QStringLiteral("unit_type"), 1 },
        { QStringLiteral("sort_order"), id % 17 },
        { QStringLiteral("kitchen_id"), 3 },
        { QStringLiteral("kitchen_name"), QStringLiteral("Main kitchen") },
        { QStringLiteral("barcode"),
            QStringLiteral("89012345%1").arg(id, 5, 10, QLatin1Char('0')) },
        { QStringLiteral("hsn_sac_code"), QStringLiteral("996331") },
        { QStringLiteral("tax_type"), QStringLiteral("inclusive") },
        { QStringLiteral("extras_json"),
            QVariantMap { { QStringLiteral("data"), QVariantList {} },
                { QStringLiteral("spice_level"), 2 } } },
        { QStringLiteral("created_at"), QStringLiteral("2026-03-01T09:00:00.000") },
        { QStringLiteral("last_synced_at"), QStringLiteral("2026-03-01T09:00:00.000") },
    };
}

// One database per catalogue size, filled once, with its index.
struct Data {
    QTemporaryDir dir;
    FileSecureStore secure { dir.path() };
    DatabaseService db;
    CatalogueStore store { &db };
    std::unique_ptr<MenuCatalogueIndex> index;

    explicit Data(int products)
    {
        AppPaths::setSupportDirOverride(dir.path());
        SecureStore::setInstance(&secure);
        db.initialize();
        Box::EntryList rows;
        for (int id = 1; id <= products; ++id)
            rows.append({ id, productRow(id) });
        (*db.box(QStringLiteral("products")))->replaceAll(rows);
        index = std::make_unique<MenuCatalogueIndex>(&store);
        while (!index->isCurrent())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    static Data& get(int products)
    {
        static std::map<int, std::unique_ptr<Data>> all;
        auto& d = all[products];
        if (!d)
            d = std::make_unique<Data>(products);
        return *d;
    }
};

MenuCatalogueIndexData::Rows rowsOf(Data& d)
{
    MenuCatalogueIndexData::Rows rows;
    for (const auto& [key, value] : (*d.db.box(QStringLiteral("products")))->entries())
        rows.emplace_back(key.toInt(), value);
    return rows;
}

// The whole build, as the GUI thread ran it before it moved to a worker.
void indexBuild(benchmark::State& state)
{
    Data& d = Data::get(int(state.range(0)));
    const auto rows = rowsOf(d);
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) {
        auto built = MenuCatalogueIndexData::build(rows, now);
        state.PauseTiming();
        built.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(indexBuild)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The GUI thread's own CPU time, so a turn preempted on a loaded machine
// does not count as work.
qint64 guiThreadNs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// What a rebuild costs the GUI thread now: the rebuild call (the rows
// copied for the worker) plus the longest single event-loop turn until the
// new index is in (the swap); CPU time of the GUI thread. The time is the sum.
void indexRebuildGuiThread(benchmark::State& state)
{
    Data& d = Data::get(int(state.range(0)));
    double callMs = 0, turnMs = 0;
    for (auto _ : state) {
        qint64 start = guiThreadNs();
        benchmark::DoNotOptimize(d.index->rebuild().ok());
        const qint64 call = guiThreadNs() - start;
        qint64 longest = 0;
        while (!d.index->isCurrent()) {
            start = guiThreadNs();
            QCoreApplication::processEvents();
            longest = std::max(longest, guiThreadNs() - start);
        }
        state.SetIterationTime(double(call + longest) / 1e9);
        callMs = std::max(callMs, double(call) / 1e6);
        turnMs = std::max(turnMs, double(longest) / 1e6);
    }
    state.counters["max_call_ms"] = callMs;
    state.counters["max_turn_ms"] = turnMs;
}
BENCHMARK(indexRebuildGuiThread)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

void page50(benchmark::State& state)
{
    Data& d = Data::get(int(state.range(0)));
    const int offset = int(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(d.index->page(7, offset, 50));
}
BENCHMARK(page50)
    ->ArgsProduct({ { 5000, 20000, 50000 }, { 0, 100 } })
    ->Unit(benchmark::kMicrosecond);

// All Items scrolled to the end: every available product is loaded, and a
// keystroke searches them all.
void searchKeystroke(benchmark::State& state)
{
    Data& d = Data::get(int(state.range(0)));
    qsizetype hits = 0;
    for (auto _ : state) {
        const auto found = d.index->search(QStringLiteral("product 19"));
        hits = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = double(hits);
}
BENCHMARK(searchKeystroke)->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void codeLookup(benchmark::State& state)
{
    Data& d = Data::get(int(state.range(0)));
    const QString code = QStringLiteral("8901234501234");
    for (auto _ : state)
        benchmark::DoNotOptimize(d.index->findByCode(code));
}
BENCHMARK(codeLookup)->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kNanosecond);

// The controller over the stored catalogue, offline, with its 40
// categories shown and its products paged from the store.
struct Controller {
    Data& data;
    std::unique_ptr<CatalogueMenuStore> store;
    std::unique_ptr<Preferences> preferences;
    MenuViewModel* menu = nullptr;

    explicit Controller(int products)
        : data(Data::get(products))
    {
        Box::EntryList categories;
        for (int id = 0; id < kCategories; ++id)
            categories.append({ id + 1,
                QVariantMap { { QStringLiteral("id"), id + 1 },
                    { QStringLiteral("name"), QStringLiteral("Category %1").arg(id) },
                    { QStringLiteral("sort_order"), id }, { QStringLiteral("is_active"), 1 },
                    { QStringLiteral("created_at"),
                        QStringLiteral("2026-03-01T09:00:00.000") } } });
        (*data.db.box(QStringLiteral("categories")))->replaceAll(categories);
        auto& registry = ServiceRegistry::instance();
        registry.put<NetworkConnectivityService>(new NetworkConnectivityService(
            new ManualNetworkChangeSource({ ConnectionKind::None })));
        store = std::make_unique<CatalogueMenuStore>(&data.store);
        registry.put<MenuLocalStore>(new ForwardingStore(store.get()));
        preferences = std::make_unique<Preferences>(data.dir.filePath(QStringLiteral("p.json")));
        menu = new MenuViewModel(preferences.get());
        QCoro::waitFor(menu->fetchCategories());
        QCoro::waitFor(menu->fetchProducts());
    }

    // The registry owns what it holds; the store stays the controller's.
    struct ForwardingStore : MenuLocalStore {
        MenuLocalStore* inner;
        explicit ForwardingStore(MenuLocalStore* s)
            : inner(s)
        {
        }
        QCoro::Task<> ready() override { return inner->ready(); }
        QCoro::Task<BoxResult<QList<Category>>> categories() override
        {
            return inner->categories();
        }
        QCoro::Task<BoxStatus> saveCategories(QList<Category> c) override
        {
            return inner->saveCategories(std::move(c));
        }
        QCoro::Task<BoxResult<QList<ProductPtr>>> products(
            std::optional<qint64> category, int offset, int limit) override
        {
            return inner->products(category, offset, limit);
        }
        QCoro::Task<BoxResult<ProductPtr>> productById(qint64 id) override
        {
            return inner->productById(id);
        }
        QCoro::Task<BoxStatus> saveProducts(QList<Product> p) override
        {
            return inner->saveProducts(std::move(p));
        }
        QList<ProductPtr> wholeMenu() const override { return inner->wholeMenu(); }
        ProductPtr findByCode(const QString& code) const override
        {
            return inner->findByCode(code);
        }
    };

    static Controller& get()
    {
        static Controller c(20000);
        return c;
    }
};

// First page read, converted and client-filtered for a category not shown
// before (the page cache is emptied outside the timing).
void controllerCategorySwitch(benchmark::State& state)
{
    Controller& c = Controller::get();
    int category = 1;
    for (auto _ : state) {
        state.PauseTiming();
        c.menu->clearPageCache();
        category = category % (kCategories - 1) + 1;
        state.ResumeTiming();
        c.menu->selectCategory(QString::number(category));
        benchmark::DoNotOptimize(c.menu->filteredProducts().size());
    }
    state.counters["shown"] = double(c.menu->filteredProducts().size());
}
BENCHMARK(controllerCategorySwitch)->Unit(benchmark::kMicrosecond);

// One keystroke of the search with All Items scrolled to its end.
void controllerSearchKeystroke(benchmark::State& state)
{
    Controller& c = Controller::get();
    c.menu->selectCategory(QStringLiteral("0"));
    while (c.menu->pageHasMore(QStringLiteral("all")))
        QCoro::waitFor(c.menu->loadMoreProducts());
    c.menu->setSearchQuery(QStringLiteral("product 19"));
    for (auto _ : state) {
        c.menu->searchProducts();
        benchmark::DoNotOptimize(c.menu->searchResults().size());
    }
    state.counters["loaded"] = double(c.menu->filteredProducts().size());
    state.counters["hits"] = double(c.menu->searchResults().size());
}
BENCHMARK(controllerSearchKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
