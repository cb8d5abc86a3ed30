// KOT firing as the composition root wires it: over the real cart
// controller, the registered local orders and KOT numbering.
#include "CartController.h"
#include "CartItem.h"
#include "CheckoutWiring.h"
#include "KotService.h"
#include "PaymentService.h"
#include "PaymentTestKit.h"
#include "ServiceRegistry.h"
#include "TerminalRestart.h"

class TestKitchenWiring : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { ServiceRegistry::instance().reset(); }

    // A retail outlet prints no KOT, yet the lines count as sent.
    void firingTheRealCartStoresTheOrderWithItsKots()
    {
        PaymentFixture f;
        StoreInfoManager::saveStoreInfo(
            QJsonObject { { "tenantId", 3 }, { "branchId", 3 }, { "outletType", "grocery_store" },
                { "device", QJsonObject { { "id", 9 }, { "terminalIndex", 1 } } } });
        ServiceRegistry& registry = ServiceRegistry::instance();
        auto* cart = registry.put(new CartController);
        auto* orders = registry.put(new LocalOrderService(&f.db, QStringLiteral("9")));
        registry.put((new KotService(&f.db))->init());
        CheckoutWiring::registerPaymentController(*f.preferences);
        auto* payment = registry.find<PaymentController>();
        QVERIFY(payment && registry.find<PaymentService>());
        QVERIFY(cart->addOpenItemToCart(
            CartItem::fromOpenItem("900", "Wrap", std::nullopt, std::nullopt, 40)));

        QVERIFY(QCoro::waitFor(payment->handleFireKOT()));
        const QString number = payment->orderSerialNo();
        const auto order = **orders->getOfflineOrder(number);
        QVERIFY(order.kotFired);
        QVERIFY(order.itemKotMapping->contains("\"900\""));
        QCOMPARE(orders->getKotItemStatuses(number)->keys(), QList<qint64> { 900 });
        QVERIFY(cart->items().isEmpty());
    }

    // F5 killed once its order was saved: after the restart (checkout
    // registered over an empty cart, the cart back at the login) the
    // firing resumes on the restored cart, its journal kept till then, and
    // the lines reach the kitchen in the one order. A journal an older
    // version left in the preferences is honoured the same way, moved into
    // the offline orders' file and gone from the preferences.
    void aFiringKilledAfterItsSaveFiresOnceAfterTheLogin_data()
    {
        QTest::addColumn<bool>("inPreferences");
        QTest::newRow("journal in the orders' file") << false;
        QTest::newRow("journal left in the preferences") << true;
    }
    void aFiringKilledAfterItsSaveFiresOnceAfterTheLogin()
    {
        QFETCH(bool, inPreferences);
        PaymentFixture f;
        StoreInfoManager::saveStoreInfo(
            QJsonObject { { "tenantId", 3 }, { "branchId", 3 }, { "outletType", "grocery_store" },
                { "device", QJsonObject { { "id", 9 }, { "terminalIndex", 1 } } } });
        ServiceRegistry& registry = ServiceRegistry::instance();
        auto start = [&] {
            registry.put(new LocalOrderService(&f.db, QStringLiteral("9")));
            registry.put((new KotService(&f.db))->init());
            registerCheckoutRows(Preferences::instance());
        };
        start();
        QVERIFY(logIn());
        auto* cart = registry.find<CartController>();
        QVERIFY(cart->addOpenItemToCart(
            CartItem::fromOpenItem("900", "Wrap", std::nullopt, std::nullopt, 40)));
        KillAtStep kill(*registry.find<PaymentController>(), QStringLiteral("fire-after-order"));
        QVERIFY(QCoro::waitFor(registry.find<PaymentController>()->handleFireKOT()));
        QVERIFY(kill.reached());

        QVERIFY(kill.restart());
        Box* journal = *BoxStore::instance().openBox(QStringLiteral("kot_firing_journal"));
        QVERIFY(journal->contains(QStringLiteral("current")));
        if (inPreferences) {
            const QJsonObject left
                = QJsonObject::fromVariantMap(journal->get(QStringLiteral("current")).toMap());
            QVERIFY(journal->remove(QStringLiteral("current")));
            QVERIFY(Preferences::instance().setValue(QStringLiteral("kot_firing_journal"), left));
        }
        start();
        QVERIFY(logIn());
        cart = registry.find<CartController>();
        QTRY_VERIFY(cart->items().isEmpty());
        QVERIFY(!journal->contains(QStringLiteral("current")));
        QVERIFY(!Preferences::instance().contains(QStringLiteral("kot_firing_journal")));
        const auto stored = f.orders->getAllOfflineOrders();
        QCOMPARE(stored->size(), 1);
        QVERIFY(stored->first().kotFired);
        QCOMPARE(f.orders->getKotItemStatuses(stored->first().localOrderNumber)->keys(),
            QList<qint64> { 900 });
    }
};

QTEST_GUILESS_MAIN(TestKitchenWiring)
#include "tst_kitchen_wiring.moc"
