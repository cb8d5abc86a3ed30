// The payment controller as the composition root registers it: over the
// real cart controller and the registered local order service.
#include "CartController.h"
#include "CartItem.h"
#include "CheckoutKeyStore.h"
#include "CheckoutWiring.h"
#include "PaymentTestKit.h"
#include "RealCheckout.h"
#include "ServiceRegistry.h"
#include "TerminalRestart.h"

// Runs the registered cart and payment controllers together, with the checkout key in the
// preferences as the link between a cart and the order stored for it. The tests fill the cart with
// an open item, then pay in cash or clear the cart, and read the outcome from the stored orders,
// the cart and the key. The restart tests register everything a second time over the same fixture
// database, so only what was stored carries over. Registration comes before the login there, and
// the controllers are looked up again after it.
class TestCheckoutWiring : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after each test and each data row, also when a check failed and returned
    // early, so the next one starts from a reset registry.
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
        // The payload holds its items as JSON text inside the JSON, so they are parsed a second
        // time.
        const QJsonArray items = QJsonDocument::fromJson(stored.value("items").toString().toUtf8()).array();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().toObject().value("item_id").toInt(), 900);
        QCOMPARE(items.first().toObject().value("item_name").toString(), "Wrap");
        QCOMPARE(stored.value("total").toString(), "40.0");
        QCOMPARE(stored.value("order_type").toInt(), 10);
        QVERIFY(cart->items().isEmpty());
        // A placed sale ends its checkout: the next cart must not begin under a key that already
        // has a stored order.
        QVERIFY(f.preferences->getString(CheckoutKeyStore::PreferenceKey).isEmpty());
        // The cart is already empty here, so the receipt has to come from the snapshot and not
        // from the live lines.
        QCOMPARE(payment->receiptSnapshot()->value("items").toArray().first().toObject().value("item_name").toString(), "Wrap");
    }

    // Emptied by anyone, the cart's checkout is over: its key goes.
    void aCartEmptiedElsewhereDropsItsKey()
    {
        PaymentFixture f;
        ServiceRegistry& registry = ServiceRegistry::instance();
        auto* cart = registry.put(new CartController);
        // Nothing is paid in this test: registering the controller is enough to tie the clearing
        // of the cart to the key in these preferences.
        CheckoutWiring::registerPaymentController(*f.preferences);
        QVERIFY(cart->addOpenItemToCart(
            CartItem::fromOpenItem("900", "Wrap", std::nullopt, std::nullopt, 40)));
        // Written after the item is added, as a checkout begun and not finished would leave it.
        f.preferences->setString(CheckoutKeyStore::PreferenceKey, "k-left");
        cart->clearCartItems();
        QVERIFY(f.preferences->getString(CheckoutKeyStore::PreferenceKey).isEmpty());
    }

    void aSaleKilledAfterItsSaveIsOneOrderAfterTheLogin_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("after the save") << "after-save";
        QTest::newRow("after the stamp") << "after-stamp";
        QTest::newRow("after the token") << "after-token";
        // The cart's lines emptied: its checkout forgets the key there.
        QTest::newRow("as the lines empty") << "lines-emptied";
    }

    // Killed once the sale was saved, the terminal starts in its own order:
    // checkout registered over an empty cart, the cart back at the login.
    // The restored cart's order is stored, so it is cleared at the login and
    // a Pay on what shows adds no second order.
    void aSaleKilledAfterItsSaveIsOneOrderAfterTheLogin()
    {
        QFETCH(QString, step);
        PaymentFixture f;
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put(new LocalOrderService(&f.db, QStringLiteral("9")));
        registerCheckoutRows(Preferences::instance());
        auto* cart = registry.find<CartController>();
        QString reason;
        QVERIFY2(logIn(&reason), qPrintable(reason));
        QVERIFY(cart->addOpenItemToCart(CartItem::fromOpenItem("900", "Wrap", std::nullopt, std::nullopt, 40)));
        KillAtStep kill(*registry.find<PaymentController>(), step);
        // Connected after the item was added, and checked for an empty cart, so only the emptying
        // during the payment takes the kill.
        QObject::connect(cart, &CartController::itemsChanged, cart, [&] {
            if (step == QLatin1String("lines-emptied") && cart->items().isEmpty())
                kill.take();
        });
        QCOMPARE(QCoro::waitFor(registry.find<PaymentController>()->handleCashPayment()),
            PaymentController::Outcome::Placed);
        // Without this a step that never came would let the row pass with no kill at all.
        QVERIFY(kill.reached());

        QVERIFY(kill.restart());
        registry.put(new LocalOrderService(&f.db, QStringLiteral("9")));
        registerCheckoutRows(Preferences::instance());
        cart = registry.find<CartController>();
        QVERIFY(cart->items().isEmpty());
        // In the first three rows the key has to outlast the start over an empty cart: it is what
        // ties the restored cart to its stored order at the login.
        if (step != QLatin1String("lines-emptied"))
            QVERIFY(!Preferences::instance().getString(CheckoutKeyStore::PreferenceKey).isEmpty());
        QVERIFY2(logIn(&reason), qPrintable(reason));
        QVERIFY(cart->items().isEmpty());
        QVERIFY(Preferences::instance().getString(CheckoutKeyStore::PreferenceKey).isEmpty());
        if (!cart->items().isEmpty())
            QCoro::waitFor(registry.find<PaymentController>()->handleCashPayment());
        QCOMPARE(f.orders->getAllOfflineOrders()->size(), 1);
    }

    // A sale killed before its save: the restored cart still sells, under
    // the key its checkout began with.
    void aCartRestoredBeforeItsSaleKeepsItsKey()
    {
        PaymentFixture f;
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put(new LocalOrderService(&f.db, QStringLiteral("9")));
        registerCheckoutRows(Preferences::instance());
        QVERIFY(logIn());
        auto* cart = registry.find<CartController>();
        QVERIFY(cart->addOpenItemToCart(CartItem::fromOpenItem("900", "Wrap", std::nullopt, std::nullopt, 40)));
        Preferences::instance().setString(CheckoutKeyStore::PreferenceKey, "k-begun");

        // No order was saved here, so after the restart the login must bring the line back instead
        // of clearing it.
        registry.reset();
        Preferences::resetShared();
        registry.put(new LocalOrderService(&f.db, QStringLiteral("9")));
        registerCheckoutRows(Preferences::instance());
        QVERIFY(logIn());
        cart = registry.find<CartController>();
        QCOMPARE(cart->items().size(), 1);
        auto* payment = registry.find<PaymentController>();
        QCOMPARE(QCoro::waitFor(payment->handleCashPayment()), PaymentController::Outcome::Placed);
        // The payment took up the key it found stored; a new one would differ from k-begun.
        QCOMPARE(f.storedPayload(payment->orderSerialNo()).value("client_order_key").toString(), "k-begun");
        QCOMPARE(f.orders->getAllOfflineOrders()->size(), 1);
    }
};

// The guiless main runs the tests on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCheckoutWiring)
#include "tst_checkout_wiring.moc"
