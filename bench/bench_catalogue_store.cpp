// Stored catalogue figures: one 50-product page of a category at 1,000, 5,000
// and 20,000 products with two variations and two add-ons each, and a full
// save of 20,000 products over a store that already holds them.
#include "AppPaths.h"
#include "CatalogueStore.h"
#include "DatabaseService.h"
#include "SecureStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <map>

namespace {

constexpr int kCategories = 40;

StoredProduct product(int id)
{
    StoredProduct p;
    p.id = id;
    p.categoryId = id % kCategories;
    p.name = QStringLiteral("Product %1 masala special").arg(id);
    p.description = QStringLiteral("House favourite with a long enough description to be real");
    p.basePrice = 120.5 + id % 300;
    p.imageUrl = QStringLiteral("https://cdn.example.com/items/%1.jpg").arg(id);
    p.isAvailable = true;
    p.isVeg = id % 2;
    p.sortOrder = id % 17;
    p.kitchenId = 3;
    p.kitchenName = QStringLiteral("Main kitchen");
    p.barcode = QStringLiteral("89012345%1").arg(id, 5, 10, QLatin1Char('0'));
    p.pluCode = QStringLiteral("P%1").arg(id);
    p.taxType = QStringLiteral("inclusive");
    p.taxGroup = QVariantMap { { QStringLiteral("id"), 2 }, { QStringLiteral("rate"), 5 } };
    p.extrasJson = QVariantMap { { QStringLiteral("data"), QVariantList {} } };
    p.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    return p;
}

Box::EntryList children(int id, const char* priceKey, const char* flagKey)
{
    Box::EntryList rows;
    for (int n = 1; n <= 2; ++n)
        rows.append({ QStringLiteral("%1_%2").arg(id).arg(n),
            QVariantMap { { QStringLiteral("id"), n }, { QStringLiteral("product_id"), id },
                { QStringLiteral("name"), QStringLiteral("Option %1").arg(n) },
                { QLatin1String(priceKey), 10.0 * n }, { QLatin1String(flagKey), 1 } } });
    return rows;
}

// One database per catalogue size, filled once.
struct Data {
    QTemporaryDir dir;
    FileSecureStore secure { dir.path() };
    DatabaseService db;
    CatalogueStore store { &db };
    QList<StoredProduct> products;

    explicit Data(int count)
    {
        AppPaths::setSupportDirOverride(dir.path());
        SecureStore::setInstance(&secure);
        db.initialize();
        Box::EntryList rows, variations, addons;
        for (int id = 1; id <= count; ++id) {
            products.append(product(id));
            rows.append({ id, products.last().toDatabase() });
            variations += children(id, "price_modifier", "is_default");
            addons += children(id, "price", "is_available");
        }
        (*db.box(QStringLiteral("products")))->replaceAll(rows);
        (*db.box(QStringLiteral("product_variations")))->replaceAll(variations);
        (*db.box(QStringLiteral("product_addons")))->replaceAll(addons);
    }
    static Data& get(int count)
    {
        static std::map<int, std::unique_ptr<Data>> all;
        auto& d = all[count];
        if (!d)
            d = std::make_unique<Data>(count);
        return *d;
    }
};

void getProductsPage50(benchmark::State& state)
{
    Data& d = Data::get(int(state.range(0)));
    qsizetype size = 0;
    for (auto _ : state) {
        const auto page = d.store.getProducts(7, 50, 0);
        size = page->size();
        benchmark::DoNotOptimize(page);
    }
    state.counters["products"] = double(size);
}
BENCHMARK(getProductsPage50)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// One product row read into its record, the bulk of a page's cost.
void readProductRow(benchmark::State& state)
{
    const QVariantMap row = product(7).toDatabase();
    for (auto _ : state)
        benchmark::DoNotOptimize(StoredProduct::fromDatabase(row));
}
BENCHMARK(readProductRow)->Unit(benchmark::kMicrosecond);

void saveProducts(benchmark::State& state)
{
    Data& d = Data::get(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(d.store.saveProducts(d.products).ok());
}
BENCHMARK(saveProducts)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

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
