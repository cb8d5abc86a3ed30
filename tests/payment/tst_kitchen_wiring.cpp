// KOT firing as the composition root wires it: over the real cart
// controller, the registered local orders and KOT numbering.
#include "CartController.h"
#include "CartItem.h"
#include "CheckoutWiring.h"
#include "KotService.h"
#include "PaymentService.h"
#include "PaymentTestKit.h"
#include "ServiceRegistry.h"

class TestKitchenWiring : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { ServiceRegistry::instance().reset(); }

    // A retail outlet prints no KOT, yet the lines count as sent.
    void firingTheRealCartStoresTheOrderWithItsKots()
    {
        PaymentFixture f;
        StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantId", 3 }, { "branchId", 3 },
            { "outletType", "grocery_store" }, { "device", QJsonObject { { "id", 9 }, { "terminalIndex", 1 } } } });
        ServiceRegistry& registry = ServiceRegistry::instance();
        auto* cart = registry.put(new CartController);
        auto* orders = registry.put(new LocalOrderService(&f.db, QStringLiteral("9")));
        registry.put((new KotService(&f.db))->init());
        CheckoutWiring::registerPaymentController(*f.preferences);
        auto* payment = registry.find<PaymentController>();
        QVERIFY(payment && registry.find<PaymentService>());
        QVERIFY(cart->addOpenItemToCart(CartItem::fromOpenItem("900", "Wrap", std::nullopt, std::nullopt, 40)));

        QVERIFY(QCoro::waitFor(payment->handleFireKOT()));
        const QString number = payment->orderSerialNo();
        const auto order = **orders->getOfflineOrder(number);
        QVERIFY(order.kotFired);
        QVERIFY(order.itemKotMapping->contains("\"900\""));
        QCOMPARE(orders->getKotItemStatuses(number)->keys(), QList<qint64> { 900 });
        QVERIFY(cart->items().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestKitchenWiring)
#include "tst_kitchen_wiring.moc"
