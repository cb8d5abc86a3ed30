// Catalogue index figures at 5,000, 20,000 and 50,000 products over 40
// categories: the build from the store, one 50-product page, one search
// keystroke over all loaded products, one exact code lookup.
#include "AppPaths.h"
#include "CatalogueStore.h"
#include "DatabaseService.h"
#include "MenuCatalogueIndex.h"
#include "SecureStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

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

void indexBuild(benchmark::State& state)
{
    Data& d = Data::get(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(d.index->rebuild().ok());
}
BENCHMARK(indexBuild)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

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
