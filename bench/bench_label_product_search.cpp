// The product picker's search over 20,000 products, one filter per
// keystroke as the operator types "masala" (goal: 2 ms a keystroke, the
// menu's search), and the list order kept.
#include "LabelProductFilter.h"

#include <benchmark/benchmark.h>

namespace {

// The first word changes with every product and the second every eight, so the pairs repeat after
// 64 products and 15 of those 64 names contain "Masala". The number at the end keeps names
// distinct.
QList<labelprint::LabelProductFilter::ProductPtr> catalogue()
{
    QList<labelprint::LabelProductFilter::ProductPtr> out;
    const QStringList words { "Masala", "Chai", "Basmati", "Rice", "Cashew", "Ghee", "Tea", "Dal" };
    for (int i = 0; i < 20000; ++i) {
        auto p = std::make_shared<Product>();
        p->id = QString::number(i);
        p->name = QStringLiteral("%1 %2 %3").arg(words.at(i % 8), words.at((i / 8) % 8)).arg(i);
        p->pluCode = QString::number(100000 + i);
        // Padded to ten digits after the prefix: product 42 gets 8900000000042.
        p->barcode = QStringLiteral("890%1").arg(i, 10, 10, QLatin1Char('0'));
        if (i % 3 == 0)
            p->sku = QStringLiteral("SKU-%1").arg(i);
        out << p;
    }
    return out;
}

// The catalogue and setProducts stay outside the timed loop. One iteration is six searches, "m" up
// to "masala", so divide the reported time by the keystrokes counter to compare it with the goal.
void BM_LabelProductSearchKeystroke(benchmark::State& state)
{
    const auto products = catalogue();
    labelprint::LabelProductFilter filter;
    filter.setProducts(products);
    const QString typed = QStringLiteral("masala");
    qsizetype found = 0;
    for (auto _ : state) {
        for (qsizetype n = 1; n <= typed.size(); ++n) {
            const QList<int> hits = filter.filter(typed.left(n));
            found = hits.size();
            // Hits are positions in the product list, so ascending order means list order was
            // kept.
            if (!std::is_sorted(hits.cbegin(), hits.cend()))
                state.SkipWithError("order lost");
            benchmark::DoNotOptimize(hits.constData());
        }
    }
    state.counters["keystrokes"] = double(typed.size());
    // Holds the hits for the whole word, the last prefix searched.
    state.counters["found"] = double(found);
}
BENCHMARK(BM_LabelProductSearchKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
