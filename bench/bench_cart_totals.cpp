// One recompute of every figure the cart panel reads, for 100 lines with 3
// offer discounts and 2 reward lines against a 20,000-product catalogue.
#include "CartController.h"
#include "CartPeers.h"
#include "ServiceRegistry.h"
#include "TaxedCatalogue.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QTemporaryDir>

namespace {
int g_figure = -1; // one figure alone, for the breakdown

void BM_RecomputeFigures(benchmark::State& state)
{
    g_figure = int(state.range(0));
    auto* menu = new TaxedCatalogue(20000, 50);
    ServiceRegistry::instance().put<CartMenu>(menu);
    CartController cart;
    for (int i = 0; i < 100; ++i)
        cart.addToCart(menu->products.value(QString::number(i * 197)));
    cart.addRewardItemToCart(menu->products.value(QStringLiteral("5")), 1, QStringLiteral("Free tea"));
    cart.addRewardItemToCart(menu->products.value(QStringLiteral("6")), 2, QStringLiteral("Free cake"));
    cart.applyOfferDiscount(1, QStringLiteral("A"), 10);
    cart.applyOfferDiscount(2, QStringLiteral("B"), 20);
    cart.applyOfferDiscount(3, QStringLiteral("C"), 5);
    for (auto _ : state) {
        // A line change makes every figure compute afresh, except in the
        // case that reads the kept figures again (-2).
        if (g_figure != -2)
            cart.updateLine(0, [](CartItem&) { });
        if (g_figure >= 0) {
            switch (g_figure) {
            case 0: benchmark::DoNotOptimize(cart.subtotal()); break;
            case 1: benchmark::DoNotOptimize(cart.grandTotal()); break;
            case 2: benchmark::DoNotOptimize(cart.taxBreakdown()); break;
            case 3: benchmark::DoNotOptimize(cart.serviceCharge()); break;
            default: benchmark::DoNotOptimize(cart.totalAmount()); break;
            }
            continue;
        }
        benchmark::DoNotOptimize(cart.subtotal());
        benchmark::DoNotOptimize(cart.grandTotal());
        benchmark::DoNotOptimize(cart.taxBreakdown());
        benchmark::DoNotOptimize(cart.serviceCharge());
        benchmark::DoNotOptimize(cart.grandTotalWithOffers());
        benchmark::DoNotOptimize(cart.roundedGrandTotal());
    }
    ServiceRegistry::instance().reset();
}
// -2: every figure read again with nothing changed; -1: every figure after
// a line change; 0 subtotal, 1 grand total, 2 tax breakdown, 3 service
// charge, 4 line amounts alone.
BENCHMARK(BM_RecomputeFigures)->Unit(benchmark::kMicrosecond)->DenseRange(-2, 4);
}

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
