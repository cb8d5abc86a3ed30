// The payment controller as the composition root registers it: over the
// real cart controller and the registered local order service.
#include "CartController.h"
#include "CartItem.h"
#include "CheckoutKeyStore.h"
#include "CheckoutWiring.h"
#include "PaymentTestKit.h"
#include "RealCheckout.h"
#include "ServiceRegistry.h"

class TestCheckoutWiring : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { ServiceRegistry::instance().reset(); }

    void cashPaysTheRealCart()
    {
        PaymentFixture f;
        const RealCheckout checkout = registerRealCheckout(f);
        auto* cart = checkout.cart;
        auto* payment = checkout.payment;
        QVERIFY(payment);
        QVERIFY(cart->addOpenItemToCart(
            CartItem::fromOpenItem("900", "Wrap", std::nullopt, std::nullopt, 40)));

        QCOMPARE(QCoro::waitFor(payment->handleCashPayment()), PaymentController::Outcome::Placed);
        const QJsonObject stored = f.storedPayload(payment->orderSerialNo());
        const QJsonArray items = QJsonDocument::fromJson(stored.value("items").toString().toUtf8()).array();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().toObject().value("item_id").toInt(), 900);
        QCOMPARE(items.first().toObject().value("item_name").toString(), "Wrap");
        QCOMPARE(stored.value("total").toString(), "40.0");
        QCOMPARE(stored.value("order_type").toInt(), 10);
        QVERIFY(cart->items().isEmpty());
        QVERIFY(f.preferences->getString(CheckoutKeyStore::PreferenceKey).isEmpty());
        QCOMPARE(payment->receiptSnapshot()->value("items").toArray().first().toObject().value("item_name").toString(), "Wrap");
    }

    // Emptied by anyone, the cart's checkout is over: its key goes.
    void aCartEmptiedElsewhereDropsItsKey()
    {
        PaymentFixture f;
        ServiceRegistry& registry = ServiceRegistry::instance();
        auto* cart = registry.put(new CartController);
        CheckoutWiring::registerPaymentController(*f.preferences);
        QVERIFY(cart->addOpenItemToCart(
            CartItem::fromOpenItem("900", "Wrap", std::nullopt, std::nullopt, 40)));
        f.preferences->setString(CheckoutKeyStore::PreferenceKey, "k-left");
        cart->clearCartItems();
        QVERIFY(f.preferences->getString(CheckoutKeyStore::PreferenceKey).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCheckoutWiring)
#include "tst_checkout_wiring.moc"
