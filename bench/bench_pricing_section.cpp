// The pricing rows for 100 taxed lines with applied offers: every row text
// the section reads after a line change (the cart's figures computed
// afresh), and the same rows read again with nothing changed.
#include "CartController.h"
#include "CartPeers.h"
#include "PricingSectionController.h"
#include "ServiceRegistry.h"
#include "TaxedCatalogue.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QLoggingCategory>

namespace {
// Everything the section shows, read once.
void readRows(const PricingSectionController& p)
{
    // DoNotOptimize keeps the compiler from dropping a call whose result is otherwise unused.
    benchmark::DoNotOptimize(p.subtotalText());
    benchmark::DoNotOptimize(p.discountLabel());
    benchmark::DoNotOptimize(p.offerRows());
    benchmark::DoNotOptimize(p.showLoyalty());
    benchmark::DoNotOptimize(p.taxRows());
    benchmark::DoNotOptimize(p.totalTaxText());
    benchmark::DoNotOptimize(p.deliveryFeeField());
    benchmark::DoNotOptimize(p.surfaceCard());
    benchmark::DoNotOptimize(p.airCard());
    benchmark::DoNotOptimize(p.packagingChargeField());
    benchmark::DoNotOptimize(p.serviceChargeLabel());
    benchmark::DoNotOptimize(p.serviceChargeText());
    benchmark::DoNotOptimize(p.grandTotalText());
    benchmark::DoNotOptimize(p.showRoundedTotal());
    benchmark::DoNotOptimize(p.roundedTotalText());
    benchmark::DoNotOptimize(p.savingsText());
    benchmark::DoNotOptimize(p.showReturn());
}

// Sets up a full cart outside the timed loop, then times reading the rows. The argument decides
// whether a line update comes before each read, and the cost of that update is then part of the
// time.
void BM_PricingRows(benchmark::State& state)
{
    const bool change = state.range(0) != 0;
    auto* menu = new TaxedCatalogue(100, 100);
    // Registered before the cart is built, so the menu is there when lines are added.
    ServiceRegistry::instance().put<CartMenu>(menu);
    CartController cart;
    // Products are looked up by the index as text, "0" to "99", which gives the cart 100 separate
    // lines.
    for (int i = 0; i < 100; ++i)
        cart.addToCart(menu->products.value(QString::number(i)));
    cart.applyOfferDiscount(1, QStringLiteral("Monsoon"), 40);
    cart.applyOfferDiscount(2, QStringLiteral("Combo"), 25);
    cart.recalculatePackagingCharge(QStringLiteral("delivery"));
    cart.setAutoDeliveryFee(45);

    // The surface price equals the automatic delivery fee of 45 set on the cart, and surface is
    // also the selected speed below.
    DeliverySpeedQuote surface { 45, 3, std::nullopt };
    DeliverySpeedQuote air { 95, 1, std::nullopt };
    PricingPeers peers;
    peers.selectedService = [] { return QStringLiteral("DELIVERY"); };
    peers.orderTypeLabel = [] { return QStringLiteral("delivery"); };
    // The amounts 40 and 25 repeat the discounts applied to the cart, so the offer rows and the
    // cart's figures describe the same 65 off.
    peers.appliedOffers = [] {
        return QList<AppliedOffer> { { QStringLiteral("Monsoon"), QStringLiteral("percentage"), 40, 10.0 },
            { QStringLiteral("Combo"), QStringLiteral("combo"), 25, std::nullopt } };
    };
    peers.surfaceQuote = [surface] { return std::optional(surface); };
    peers.airQuote = [air] { return std::optional(air); };
    peers.selectedDeliverySpeed = [] { return std::optional(QStringLiteral("surface")); };
    // Holds a pointer to the cart, which is declared earlier and therefore destroyed later.
    PricingSectionController pricing(&cart, peers);

    for (auto _ : state) {
        // The edit changes nothing in the line; calling updateLine is what makes the figures be
        // computed again.
        if (change)
            cart.updateLine(0, [](CartItem&) { });
        readRows(pricing);
    }
    // The function runs again for the other argument, and that run registers its own menu.
    ServiceRegistry::instance().reset();
}
// 1: after a line change (figures computed afresh); 0: read again.
BENCHMARK(BM_PricingRows)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The diagnostics lines are not what is measured.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    // Takes the benchmark library's own options out of the arguments before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
