// Save and restore of a 200-line cart through the preferences store, and a
// quantity change on a 100-line cart until its save has run.
#include "CartController.h"
#include "Preferences.h"
#include "ServiceRegistry.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

namespace {
void fill(CartController& cart)
{
    for (int i = 0; i < 200; ++i) {
        Product p;
        p.id = QString::number(1000 + i);
        p.name = QStringLiteral("Product %1 masala special").arg(i);
        p.description = QStringLiteral("House favourite with a long enough description");
        p.status = QStringLiteral("5");
        p.flatPrice = QString::number(120.5 + i, 'f', 2);
        p.currencyPrice = QStringLiteral("₹") + p.flatPrice;
        p.cover = QStringLiteral("https://cdn.example.com/items/%1-cover.jpg").arg(i);
        p.taxGroup = QJsonObject { { QStringLiteral("taxes"),
            QJsonArray { QJsonObject { { QStringLiteral("name"), QStringLiteral("GST") },
                { QStringLiteral("tax_rate"), 5 }, { QStringLiteral("type"), 10 } } } } };
        if (i % 3 == 0)
            cart.addToCartWithCustomizations(p,
                QJsonObject { { QStringLiteral("size"), QStringLiteral("Large") },
                    { QStringLiteral("extras"), QJsonArray { QStringLiteral("Cheese") } } },
                p.flatPrice);
        else
            cart.addToCart(p);
    }
}

void BM_SaveCart(benchmark::State& state)
{
    CartController cart;
    fill(cart);
    for (auto _ : state)
        cart.saveCartToStorage();
}
BENCHMARK(BM_SaveCart)->Unit(benchmark::kMillisecond);

void BM_RestoreCart(benchmark::State& state)
{
    CartController cart;
    fill(cart);
    cart.saveCartToStorage();
    for (auto _ : state) {
        CartController restored;
        QCoro::waitFor(restored.loadCartFromStorage());
        benchmark::DoNotOptimize(restored.items().size());
    }
}
BENCHMARK(BM_RestoreCart)->Unit(benchmark::kMillisecond);

// One unit up or down on the first of 100 customised lines, as the cart
// panel's buttons do, until the save the change leaves behind has run.
void BM_QuantityChange(benchmark::State& state)
{
    auto* cart = ServiceRegistry::instance().put<CartController>(new CartController);
    const QJsonObject choices { { "variations",
                                    QJsonArray { QJsonObject { { "name", "Size" },
                                        { "values", QJsonArray { "Large" } } } } },
        { "extras", QJsonArray { QJsonObject { { "name", "Cheese" }, { "price", 20 } } } },
        { "instruction", "less spicy" } };
    auto dish = [](int i) {
        Product p;
        p.id = QString::number(1000 + i);
        p.name = QStringLiteral("Dish %1").arg(i);
        p.status = QStringLiteral("5");
        p.flatPrice = QString::number(80 + i % 9 * 10) + QStringLiteral(".00");
        p.currencyPrice = QStringLiteral("₹") + p.flatPrice;
        return p;
    };
    for (int i = 0; i < 100; ++i)
        cart->addToCartWithCustomizations(dish(i), choices, QStringLiteral("120"));
    QCoreApplication::processEvents();
    const Product first = dish(0);
    int round = 0;
    for (auto _ : state) {
        if (round++ % 2 == 0)
            cart->addToCartWithCustomizations(first, choices, QStringLiteral("120"));
        else
            cart->removeFromCart(first.id, choices);
        QCoreApplication::processEvents();
    }
    ServiceRegistry::instance().reset();
}
BENCHMARK(BM_QuantityChange)->Unit(benchmark::kMillisecond)->UseRealTime();
}

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    Preferences::resetShared();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
