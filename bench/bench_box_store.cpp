// Box store figures: opening every start-up box over a full catalogue and a
// backlog of offline orders, one durable write, and reading one menu page.
#include "AppPaths.h"
#include "DatabaseService.h"
#include "SecureStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>

namespace {

constexpr int kProducts = 20000;
constexpr int kOrders = 5000;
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
            QStringLiteral("{\"spice\":2,\"tags\":[\"chef\",\"new\"]}") },
        { QStringLiteral("created_at"), QStringLiteral("2026-03-01T09:00:00.000") },
        { QStringLiteral("last_synced_at"), QStringLiteral("2026-03-01T09:00:00.000") },
    };
}

QVariantMap orderRow(int n)
{
    QVariantList items;
    for (int i = 0; i < 4; ++i)
        items.append(QVariantMap { { QStringLiteral("product_id"), i + 1 },
            { QStringLiteral("name"), QStringLiteral("Item %1").arg(i) },
            { QStringLiteral("quantity"), 2 }, { QStringLiteral("price"), 99.0 } });
    return {
        { QStringLiteral("local_order_number"),
            QStringLiteral("POS-1-260301-%1").arg(n, 5, 10, QLatin1Char('0')) },
        { QStringLiteral("order_type"), QStringLiteral("takeaway") },
        { QStringLiteral("total"), 396.0 },
        { QStringLiteral("sync_status"), QStringLiteral("pending") },
        { QStringLiteral("order_data"), items },
        { QStringLiteral("created_at"), QStringLiteral("2026-03-01T12:00:00.000") },
    };
}

// One database shared by the benchmarks, filled once.
struct Data {
    QTemporaryDir dir;
    FileSecureStore secure { dir.path() };
    DatabaseService db;

    Data()
    {
        AppPaths::setSupportDirOverride(dir.path());
        SecureStore::setInstance(&secure);
        db.initialize();
        Box::EntryList products, orders;
        for (int id = 1; id <= kProducts; ++id)
            products.append({ id, productRow(id) });
        for (int n = 1; n <= kOrders; ++n)
            orders.append(
                { QStringLiteral("POS-1-260301-%1").arg(n, 5, 10, QLatin1Char('0')), orderRow(n) });
        (*db.box(QStringLiteral("products")))->replaceAll(products);
        (*db.box(QStringLiteral("offline_orders")))->replaceAll(orders);
    }
    static Data& get()
    {
        static Data data;
        return data;
    }
};

void openAllBoxes(benchmark::State& state)
{
    Data& d = Data::get();
    for (auto _ : state) {
        d.db.closeDatabase();
        benchmark::DoNotOptimize(d.db.initialize().ok());
    }
    state.counters["products"] = double((*d.db.box(QStringLiteral("products")))->size());
    state.counters["offline_orders"]
        = double((*d.db.box(QStringLiteral("offline_orders")))->size());
}
BENCHMARK(openAllBoxes)->Unit(benchmark::kMillisecond)->Iterations(5);

void durableWrite(benchmark::State& state)
{
    Data& d = Data::get();
    Box* orders = *d.db.box(QStringLiteral("offline_orders"));
    int n = 100000;
    for (auto _ : state) {
        ++n;
        benchmark::DoNotOptimize(
            orders->put(QStringLiteral("POS-1-260302-%1").arg(n), orderRow(n)).ok());
    }
}
BENCHMARK(durableWrite)->Unit(benchmark::kMicrosecond);

// The store-side cost of one menu page: walk the products of a category,
// sort by sort order and name, copy the 50 rows of the page.
void readProductPage(benchmark::State& state)
{
    Data& d = Data::get();
    Box* products = *d.db.box(QStringLiteral("products"));
    for (auto _ : state) {
        struct Kept {
            BoxKey key;
            int sortOrder;
            QString name;
        };
        QList<Kept> kept;
        for (const auto& [key, value] : products->entries()) {
            const QVariantMap row = value.toMap();
            if (row.value(QStringLiteral("is_available")).toInt() != 1
                || row.value(QStringLiteral("category_id")).toInt() != 7)
                continue;
            kept.append({ key, row.value(QStringLiteral("sort_order")).toInt(),
                row.value(QStringLiteral("name")).toString() });
        }
        std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
            return a.sortOrder != b.sortOrder ? a.sortOrder < b.sortOrder : a.name < b.name;
        });
        QList<QVariantMap> page;
        for (qsizetype i = 100; i < std::min<qsizetype>(150, kept.size()); ++i)
            page.append(products->get(kept[i].key).toMap());
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(readProductPage)->Unit(benchmark::kMillisecond);

// Just the 50 rows of a page by key, once the page's keys are known.
void read50ProductsByKey(benchmark::State& state)
{
    Data& d = Data::get();
    Box* products = *d.db.box(QStringLiteral("products"));
    for (auto _ : state) {
        QList<QVariantMap> page;
        for (int id = 5001; id <= 5050; ++id)
            page.append(products->get(id).toMap());
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(read50ProductsByKey)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Data::get().db.closeDatabase();
    SecureStore::setInstance(nullptr);
    return 0;
}
