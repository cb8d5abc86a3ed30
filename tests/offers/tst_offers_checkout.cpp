// The back office's checkout check before a cash payment, over the real
// cart and the payment controller as the composition root registers them.
#include "AppSnackbar.h"
#include "CartController.h"
#include "CartItem.h"
#include "FakeReachability.h"
#include "OffersController.h"
#include "PaymentTestKit.h"
#include "RealCheckout.h"
#include "ServiceRegistry.h"

#include <QJsonArray>
#include <QtTest>

#include <QCoro/QCoroTask>

namespace {
// Builds an answer with its body and content type set by hand, for a reply that is not JSON, such
// as the HTML error page in verdicts_data().
FakeResponse offersCheckoutRaw(int status, const QByteArray& body, const QByteArray& type)
{
    FakeResponse r;
    r.status = status;
    r.body = body;
    r.contentType = type;
    return r;
}

// Puts the list under data.errors and keeps "Validation failed" as the outer message, so a row can
// tell whether the notice shown came from an entry's reason or from that general text.
QJsonObject offersCheckoutErrors(const QJsonArray& errors)
{
    return QJsonObject { { "status", false }, { "message", "Validation failed" },
        { "data", QJsonObject { { "errors", errors } } } };
}

const QJsonObject kOffersCheckoutInventory { { "reason", "Insufficient inventory" } };
}

// Each test builds its own PaymentFixture, puts one "Wrap" in the real cart, pays by cash and
// looks at what the fake back office received and how the payment ended.
class TestOffersCheckout : public QObject {
    Q_OBJECT

private slots:
    // The fixture is a local of each test and is already gone here, while the registry and the
    // snackbar outlive it. Without the reset the next row would start with the previous row's
    // services and notice.
    void cleanup()
    {
        ServiceRegistry::instance().reset();
        AppSnackbar::instance().reset();
    }

    // "placed" stands for two results at once: the payment's outcome and an emptied cart. A null
    // "notice" means the message is not compared, not that none may show.
    void verdicts_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<QString>("notice");
        QTest::newRow("valid") << FakeResponse::json({ { "status", true } }) << true << QString();
        // Two errors with status 422 still let the sale through, because both give the stock
        // reason.
        QTest::newRow("stock only")
            << FakeResponse::json(offersCheckoutErrors({ kOffersCheckoutInventory, kOffersCheckoutInventory }), 422)
            << true << "Some items have insufficient inventory but order will proceed";
        // The entry is bare text instead of an object with a reason, so the sale is refused under
        // a general message.
        QTest::newRow("bad entry") << FakeResponse::json(offersCheckoutErrors({ "bad" }), 422) << false
                                   << "Checkout validation failed";
        // One reason other than stock is enough to refuse the sale, even as the second entry, and
        // that reason becomes the notice.
        QTest::newRow("stock then a price")
            << FakeResponse::json(offersCheckoutErrors({ kOffersCheckoutInventory,
                QJsonObject { { "reason", "Price changed" } } }), 422)
            << false << "Price changed";
        QTest::newRow("refused without errors")
            << FakeResponse::json({ { "status", false }, { "message", "Offer expired" } }) << false << "Offer expired";
        // A reply that cannot be read as a verdict does not block the sale; the cashier is told
        // the check was incomplete.
        QTest::newRow("html 500") << offersCheckoutRaw(500, "<html>down</html>", "text/html") << true
                                  << "Unable to validate checkout completely. Order will proceed.";
    }
    void verdicts()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, placed);
        QFETCH(QString, notice);
        PaymentFixture f;
        const RealCheckout checkout = registerRealCheckout(f);
        f.office.on("POST", "/cart/validate-checkout", answer);
        QVERIFY(checkout.cart->addOpenItemToCart(CartItem::fromOpenItem("900", "Wrap", std::nullopt, std::nullopt, 40)));
        // Cleared after the item is added, so that the message compared below comes from the
        // payment.
        AppSnackbar::instance().reset();
        const auto outcome = QCoro::waitFor(checkout.payment->handleCashPayment());
        QCOMPARE(f.office.requestsTo("/cart/validate-checkout").size(), 1);
        const QJsonObject sent = f.office.requestsTo("/cart/validate-checkout").first().json();
        // One Wrap at 40 gives subtotal 40 and one item. The cart's id is the text "900"; toInt()
        // gives 0 for JSON text, so 900 proves that a number was sent.
        QCOMPARE(sent.value("subtotal").toDouble(), 40.0);
        QCOMPARE(sent.value("total_items").toInt(), 1);
        QCOMPARE(sent.value("items").toArray().first().toObject().value("item_id").toInt(), 900);
        QCOMPARE(outcome == PaymentController::Outcome::Placed, placed);
        QCOMPARE(checkout.cart->items().isEmpty(), placed); // a refused sale stays in the cart
        if (!notice.isEmpty())
            QCOMPARE(AppSnackbar::instance().message(), notice);
    }

    void offlineAsksNothing()
    {
        PaymentFixture f;
        const RealCheckout checkout = registerRealCheckout(f);
        auto* network = ServiceRegistry::instance().put(offlineProbes());
        // Waits for the probes to finish, so the network is known to be offline before the payment
        // starts.
        QCoro::waitFor(network->recheckNow());
        QVERIFY(checkout.cart->addOpenItemToCart(CartItem::fromOpenItem("900", "Wrap", std::nullopt, std::nullopt, 40)));
        AppSnackbar::instance().reset();
        QCoro::waitFor(checkout.payment->handleCashPayment());
        QVERIFY(f.office.requestsTo("/cart/validate-checkout").isEmpty());
        QCOMPARE(AppSnackbar::instance().message(),
            QStringLiteral("Creating offline order - will sync when internet is available"));
    }

    void slowCheckGoesOnAfterFiveSeconds()
    {
        PaymentFixture f;
        const RealCheckout checkout = registerRealCheckout(f);
        FakeResponse silent;
        silent.neverAnswer = true;
        f.office.on("POST", "/cart/validate-checkout", silent);
        QVERIFY(checkout.cart->addOpenItemToCart(CartItem::fromOpenItem("900", "Wrap", std::nullopt, std::nullopt, 40)));
        auto paying = checkout.payment->handleCashPayment();
        // The check must have reached the fake before the clock moves, or the five seconds could
        // pass before the wait for an answer has begun.
        QTRY_COMPARE(f.office.requestsTo("/cart/validate-checkout").size(), 1);
        f.clock.advance(5000);
        QCOMPARE(QCoro::waitFor(std::move(paying)), PaymentController::Outcome::Placed);
        QCOMPARE(AppSnackbar::instance().message(),
            QStringLiteral("Slow connection - order will be saved and synced when the internet is stable"));
    }

    // The applied offers go to the check and into the paid order.
    void paidOrderCarriesTheAppliedOffers()
    {
        PaymentFixture f;
        const RealCheckout checkout = registerRealCheckout(f);
        auto* offers = ServiceRegistry::instance().put(new OffersController(&f.api));
        f.office.on("POST", "/cart/validate-checkout", FakeResponse::json({ { "status", true } }));
        QVERIFY(checkout.cart->addOpenItemToCart(CartItem::fromOpenItem("900", "Wrap", std::nullopt, std::nullopt, 100)));
        // The ids run 7 then 3 so that a sorted list would fail the comparisons below, and the
        // amounts add up to 10 + 5.5 = 15.5.
        for (const auto& [id, amount] : { std::pair<int, double> { 7, 10 }, { 3, 5.5 } }) {
            CartOffer o;
            o.id = id;
            o.name = QStringLiteral("Offer %1").arg(id);
            o.type = "fixed_amount";
            o.savingsAmount = amount;
            QCoro::waitFor(offers->applyOffer(o));
        }
        QCOMPARE(QCoro::waitFor(checkout.payment->handleCashPayment()), PaymentController::Outcome::Placed);
        const QJsonObject sent = f.office.requestsTo("/cart/validate-checkout").first().json();
        QCOMPARE(sent.value("applied_offers").toArray(),
            (QJsonArray { QJsonObject { { "id", 7 } }, QJsonObject { { "id", 3 } } }));
        QCOMPARE(sent.value("total_offer_discount").toDouble(), 15.5);
        // The check carries each offer as an object with an id, while the stored order holds the
        // bare ids, both in the order of applying.
        const QJsonObject stored = f.storedPayload(checkout.payment->orderSerialNo());
        QCOMPARE(stored.value("offer_ids").toArray(), (QJsonArray { 7, 3 }));
    }
};

QTEST_MAIN(TestOffersCheckout)
#include "tst_offers_checkout.moc"
