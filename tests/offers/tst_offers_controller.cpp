/*
 * Drives the offers controller against a fake back office, a clock moved by hand and stored
 * offline offers, then checks the cart, the notices and the order payload. A test sets the fake
 * answers, fills the cart, and either moves the clock until the controller's watcher starts an
 * analysis or calls analyze() to run one at once. With a customer selected the analysis asks the
 * back office and falls back to the stored offers when it gets no usable answer; without one it
 * goes straight to the stored offers. Answers must be set before the request that needs them.
 */
#include "CompleteOfflineOffersService.h"
#include "OfflineOfferConversion.h"
#include "OffersForCart.h"
#include "OffersPanelController.h"
#include "OffersRig.h"
#include "OffersService.h"
#include "ServiceRegistry.h"
#include "OfflineOfferMetaTypes.h"

#include <QJsonArray>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <utility>

#include <QCoro/QCoroTask>

namespace {
// Wraps the data in the envelope of a successful answer. With empty data it is a valid analysis
// that found no offers, which differs from status false, where the controller turns to the offline
// engine.
QJsonObject offersControllerAnswer(const QJsonObject& data)
{
    return QJsonObject { { "status", true }, { "data", data } };
}

// Keeps the list's order, so comparing the result checks the sequence of the offers as well as
// which ones are there.
QList<qint64> offersControllerIds(const QList<CartOffer>& offers)
{
    QList<qint64> ids;
    for (const CartOffer& o : offers)
        ids << o.id;
    return ids;
}

// Writes each reward line as id, count and offer name, for example "11 x2 Offer 21", in cart
// order. Sold lines are left out, so an empty result means that no free line is in the cart.
QStringList offersControllerRewardLines(const CartController& cart)
{
    QStringList lines;
    for (const CartItem& line : cart.items()) {
        if (line.isRewardItem())
            lines << QStringLiteral("%1 x%2 %3")
                         .arg(line.id)
                         .arg(line.quantity)
                         .arg(line.customizations.value("offerName").toString());
    }
    return lines;
}

// A stored offer as the offline engine reads it.
QJsonObject offersControllerStored(int id, const char* type, const QJsonObject& extra = {})
{
    // The defaults make an offer that is active, published, stackable and applied without the
    // cashier. A test names just the fields in which its offer differs.
    QJsonObject o { { "id", id }, { "name", QStringLiteral("Offer %1").arg(id) }, { "type", QLatin1String(type) },
        { "auto_apply", true }, { "stackable", true }, { "status", "active" }, { "publish_status", "published" } };
    // insert() replaces a key that is already there, so extra wins over the defaults: {
    // "auto_apply", false } turns an automatic offer into a listed one.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Stands in for the engine's verdict, so the conversion can be tested without running the engine.
// The default discount of 100 is the total benefit that automaticFreeItems() expects.
offline::AppliedOffer offersControllerApplied(const QJsonObject& stored, double discount = 100)
{
    offline::AppliedOffer applied;
    // The parsed offer is dereferenced at once, so the stored record must be one that fromJson()
    // can read.
    applied.offer = *CompleteOffer::fromJson(stored);
    applied.discount = discount;
    return applied;
}

// A saved order with one sold line of two Espressos, whose price is text. The caller chooses the
// applied offers, the part that the restore test is about.
QJsonObject offersControllerOrder(const QJsonArray& appliedOffers)
{
    return QJsonObject { { "data", QJsonObject { { "id", 9 }, { "status", 1 },
        { "order_items", QJsonArray { QJsonObject { { "item_id", 11 }, { "item_name", "Espresso" },
            { "quantity", 2 }, { "price", "120" } } } },
        { "applied_offers", appliedOffers } } } };
}
}

// The table the cart loads its order from.
class OffersControllerTable : public CartTableBinding {
public:
    // Matches the order that restoredOfferShowsOnce() serves under /admin/pos-order/show/9. With
    // another id the cart would ask for an order the fake has no answer for.
    QString id = QStringLiteral("9");
    QString orderId() const override { return id; }
    QString orderNumber() const override { return QStringLiteral("B-9"); }
    QString orderStatus() const override { return QStringLiteral("1"); }
    QString floorValue() const override { return {}; }
    int paymentStatus() const override { return 0; }
    QCoro::Task<> updateOrderNumber(QString) override { co_return; }
    // Keeps the new id, so that orderId() follows what the cart writes back. The other updates
    // finish at once and store nothing.
    QCoro::Task<> updateOrderId(QString value) override
    {
        id = value;
        co_return;
    }
    QCoro::Task<> resetAll() override { co_return; }
};

using OfflineLines = QList<offline::CartItemForOffer>;

// The offers controller over the real cart, register and offline engine:
// when it analyses, online and offline, what reaches the cart, coupons and
// the order payload's offer data.
class TestOffersController : public QObject {
    Q_OBJECT
    std::unique_ptr<OffersRig> rig;
    // Points to the controller registered by the rig, and stays null in the tests that need no
    // terminal. cleanup() clears it before the rig goes, so it never points into a destroyed rig.
    OffersController* offers = nullptr;

    CartController& cart() { return *rig->cart(); }
    // Counts the requests the fake has received since init(). The count does not go back within a
    // test, so a second analysis shows as 2.
    int analyses() const { return int(rig->fake.requestsTo("/cart/analyze").size()); }
    // Runs an analysis to its end without waiting for the watcher's delay. That delay passes when
    // a test moves rig->clock.
    void analyze() { QCoro::waitFor(offers->analyzeCart()); }

    // The record conversions need no terminal.
    static bool offersControllerPureCase()
    {
        // The entries must match the slot names exactly. For these tests rig and offers stay null,
        // so their bodies must not call cart(), analyses() or analyze().
        static const QSet<QByteArray> pure { "preparedItems", "variationIdOfTheSize", "automaticFreeItems",
            "listedOffers" };
        return pure.contains(QByteArray(QTest::currentTestFunction()));
    }

private slots:
    // Qt Test calls this before each data row as well as each plain test, so no row sees the cart,
    // the requests or the stored offers of another.
    void init()
    {
        if (offersControllerPureCase())
            return;
        rig = std::make_unique<OffersRig>();
        // These three products are the whole catalogue. Item 99, used by some offers below, is
        // missing on purpose to show what happens to a reward that cannot be found.
        rig->serveProducts({ OffersRig::item(11, "Espresso", "120.00"), OffersRig::item(12, "Croissant", "90.00"),
            OffersRig::item(13, "Cookie", "40.00") });
        // The default online answer holds no offers. A test that does not replace it sees an
        // analysis that succeeds and applies nothing.
        rig->fake.on("POST", "/cart/analyze", FakeResponse::json(offersControllerAnswer({})));
        offers = rig->registerOffers();
        QVERIFY(offers);
        // The catalogue loads asynchronously. Free lines are built from its products, so a test
        // that started earlier could miss a reward for want of its product.
        QTRY_COMPARE(offers->allProducts().size(), 3);
        // Clears notices from the set-up, so each test starts from an empty snackbar.
        AppSnackbar::instance().reset();
    }
    void cleanup()
    {
        offers = nullptr;
        rig.reset();
        AppSnackbar::instance().reset();
    }

    // Only the controller's own watcher runs here: the cart's own asks go
    // nowhere without a registered CartOffers.
    void oneAnalysisAfterTheLastChange()
    {
        // The analysis goes to the back office because a customer is selected;
        // walkInCustomerNeverAsksTheBackOffice() shows the other case.
        rig->selectCustomer(41, "Asha");
        const Product espresso = OffersRig::product("11", "Espresso", "120.00");
        cart().addToCart(espresso);
        // Each pause of 200 ms is shorter than the watcher's 500 ms, so the next change starts the
        // wait afresh.
        rig->clock.advance(200);
        cart().addToCart(espresso);
        rig->clock.advance(200);
        cart().addToCart(OffersRig::product("12", "Croissant", "90.00"));
        // By now 899 ms have passed since the first change but 499 since the last. A wait that was
        // not restarted would already have sent a request.
        rig->clock.advance(499);
        QCOMPARE(analyses(), 0);
        rig->clock.advance(1);
        QTRY_COMPARE(analyses(), 1);
        QTRY_VERIFY(!offers->isLoading());
        // An online analysis shows loading the moment it starts: none follows.
        QSignalSpy loading(offers, &OffersController::isLoadingChanged);
        rig->clock.advance(2000);
        QCOMPARE(loading.size(), 0);
        QCOMPARE(analyses(), 1);
        const QJsonArray items = rig->fake.requestsTo("/cart/analyze").first().json().value("items").toArray();
        // Three additions give two items, as the second Espresso joins the first one's line.
        QCOMPARE(items.size(), 2);
        QCOMPARE(rig->fake.requestsTo("/cart/analyze").first().json().value("customer_id").toInt(), 41);
    }

    // A change that comes while the back office is analysing is analysed too.
    void aChangeDuringAnAnalysisIsAnalysed()
    {
        rig->selectCustomer(41, "Asha");
        FakeResponse held = FakeResponse::json(offersControllerAnswer({}));
        held.held = true; // the change below comes while the first analysis waits
        rig->fake.on("POST", "/cart/analyze", held);
        cart().addToCart(OffersRig::product("11", "Espresso", "120.00"));
        rig->clock.advance(500);
        // The request must have arrived before the cart changes, so that the change falls inside
        // the running analysis.
        QTRY_COMPARE(analyses(), 1);
        QVERIFY(offers->isLoading());
        cart().addToCart(OffersRig::product("12", "Croissant", "90.00"));
        // Set while the first request is still held, this answer serves the second analysis.
        // releaseHeld() then lets the first one finish.
        rig->fake.on("POST", "/cart/analyze", FakeResponse::json(offersControllerAnswer({})));
        rig->fake.releaseHeld();
        QTRY_VERIFY(!offers->isLoading());
        // The change gets an analysis of its own after the usual delay. The last request holds
        // both lines, which shows that the Croissant was not lost.
        rig->clock.advance(500);
        QTRY_COMPARE(analyses(), 2);
        QCOMPARE(rig->fake.requestsTo("/cart/analyze").last().json().value("items").toArray().size(), 2);
    }

    // Tries both ways in, the watcher after its 500 ms and a direct call. Neither sends a request
    // when no customer is selected, and loading is off at the end.
    void walkInCustomerNeverAsksTheBackOffice()
    {
        cart().addToCart(OffersRig::product("11", "Espresso", "120.00"));
        rig->clock.advance(500);
        analyze();
        QCOMPARE(analyses(), 0);
        QVERIFY(!offers->isLoading());
    }

    // The back office takes item ids as numbers, and "tea-x" is none. The whole cart then goes to
    // the offline engine, instead of being sent online without that line.
    void aLineWithoutANumericIdFallsBackOffline()
    {
        rig->selectCustomer(41, "Asha");
        QVERIFY(rig->storeOffers({ offersControllerStored(21, "BOGO") }));
        cart().addToCart(OffersRig::product("11", "Espresso", "120.00"));
        cart().addToCart(OffersRig::product("tea-x", "Tea", "30.00"));
        analyze();
        QCOMPARE(analyses(), 0);
        // Offer 21 exists in the offline store alone, so its presence proves that the fallback
        // ran.
        QCOMPARE(offersControllerIds(offers->appliedOffers()), QList<qint64> { 21 });
    }

    // The text is the weight of one unit times the quantity, in kg unless a unit is given: 0.250 x
    // 2 gives "0.5 kg".
    void preparedItems_data()
    {
        QTest::addColumn<QJsonObject>("customizations");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("weightInfo");
        QTest::newRow("0.250 as text x 2") << QJsonObject { { "weight", "0.250" } } << 2.0 << "0.5 kg";
        QTest::newRow("1 x 3") << QJsonObject { { "weight", 1 } } << 3.0 << "3 kg";
        QTest::newRow("grams") << QJsonObject { { "weight", 250 }, { "unit", "g" } } << 1.0 << "250 g";
        // A weight that is no number counts as 0 and the item is still sent.
        QTest::newRow("unreadable") << QJsonObject { { "weight", "abc" } } << 1.0 << "0 kg";
        // A box weight beside the weight leaves the item without weight text.
        QTest::newRow("boxed") << QJsonObject { { "weight", 1 }, { "boxWeight", 1 } } << 1.0 << QString();
    }
    void preparedItems()
    {
        QFETCH(QJsonObject, customizations);
        QFETCH(double, quantity);
        QFETCH(QString, weightInfo);
        CartItem line = CartItem::fromProduct(OffersRig::product("11", "Loose tea", "400.00"));
        line.customizations = customizations;
        line.quantity = quantity;
        // The copy differs from the sold line in its customizations alone, so the reward flag is
        // what keeps it out of the prepared items.
        CartItem reward = line;
        reward.customizations = QJsonObject { { "isRewardItem", true }, { "offerName", "Free" } };
        const QList<QJsonObject> items = OffersController::prepareCartItemsForAnalysis({ line, reward });
        QCOMPARE(items.size(), 1);
        // The product id is the text "11". toInteger() gives 0 for JSON text, so the match proves
        // that the id was turned into a number.
        QCOMPARE(items[0].value("item_id").toInteger(), 11);
        QCOMPARE(items[0].value("weight_info").toString(), weightInfo);
    }

    // Covers three lookups on the same two variations: a size that matches by name, a value under
    // another key, and a size that matches nothing.
    void variationIdOfTheSize()
    {
        CartItem line = CartItem::fromProduct(OffersRig::product("11", "Latte", "150.00"));
        line.variations = QJsonObject { { "Size", QJsonArray { QJsonObject { { "name", "Small" }, { "id", 16 } },
                                                     QJsonObject { { "name", "Large" }, { "id", 17 } } } } };
        line.customizations = QJsonObject { { "size", "Large" } };
        QCOMPARE(OffersController::variationIdOf(line), std::optional<qint64>(17));
        // Without a "size" key, another customization whose value equals a variation's name
        // decides: "Small" under "milk" gives 16.
        line.customizations = QJsonObject { { "milk", "Small" } };
        QCOMPARE(OffersController::variationIdOf(line), std::optional<qint64>(16));
        // A size that no variation carries gives no id. It does not fall back to the first
        // variation, which would price the wrong size.
        line.customizations = QJsonObject { { "size", "Huge" } };
        QCOMPARE(OffersController::variationIdOf(line), std::nullopt);
    }

    // Checks where each part of an online answer goes: auto_apply_offers into the cart, offers
    // into the list to choose from, and best_offer and recommendations into their own properties.
    void onlineAnswerReplacesTheOffers()
    {
        rig->selectCustomer(41, "Asha");
        cart().addToCart(OffersRig::product("11", "Espresso", "120.00"));
        // A free line left from an earlier analysis. The new answer does not grant it, so it has
        // to be gone afterwards.
        cart().addRewardItemToCart(OffersRig::product("13", "Cookie", "0"), 1, "Old offer");
        const QJsonObject automatic { { "id", 5 }, { "name", "Ten off" }, { "type", "percentage" },
            { "savings_amount", 12 }, { "stackable", true } };
        // Listed but not automatic, so its 30 must stay out of the total, which is 12 and not 42.
        const QJsonObject best { { "id", 6 }, { "name", "Best" }, { "type", "fixed_amount" }, { "savings_amount", 30 } };
        rig->fake.on("POST", "/cart/analyze", FakeResponse::json(offersControllerAnswer({
            { "auto_apply_offers", QJsonArray { automatic } }, { "offers", QJsonArray { best } }, { "best_offer", best },
            { "recommendations", QJsonArray { QJsonObject { { "type", "free_delivery" }, { "message", "Add 80 more" },
                { "potential_savings", 40 } } } } })));
        // The serial is read before the analysis and compared after it, which catches a new notice
        // even if its text were the same as the old one.
        const int serial = AppSnackbar::instance().serial();
        analyze();
        QCOMPARE(analyses(), 1);
        QVERIFY(offersControllerRewardLines(cart()).isEmpty());
        QCOMPARE(offersControllerIds(offers->appliedOffers()), QList<qint64> { 5 });
        QCOMPARE(cart().totalOfferDiscount(), 12.0);
        QCOMPARE(offers->totalDiscount(), 12.0);
        QCOMPARE(offersControllerIds(offers->availableOffers()), QList<qint64> { 6 });
        QCOMPARE(offers->bestOffer()->id, 6);
        QCOMPARE(offers->recommendations().first().type, QStringLiteral("free_delivery"));
        QCOMPARE(AppSnackbar::instance().serial(), serial); // no notice
        QVERIFY(!offers->suppressNotifications());

        // Emptied, the next analysis leaves nothing behind.
        QCoro::waitFor(cart().clearCart());
        analyze();
        QVERIFY(offers->appliedOffers().isEmpty() && offers->availableOffers().isEmpty());
        QVERIFY(!offers->bestOffer() && offers->recommendations().isEmpty());
        QCOMPARE(offers->totalDiscount(), 0.0);
    }

    // An answer with status false counts as no analysis. The request is still made, and then the
    // stored BOGO offer gives one free Espresso for the one sold.
    void unusableAnswerFallsBackOffline()
    {
        rig->selectCustomer(41, "Asha");
        QVERIFY(rig->storeOffers({ offersControllerStored(21, "BOGO") }));
        rig->fake.on("POST", "/cart/analyze", FakeResponse::json({ { "status", false } }));
        cart().addToCart(OffersRig::product("11", "Espresso", "120.00"));
        analyze();
        QCOMPARE(analyses(), 1);
        QCOMPARE(offersControllerRewardLines(cart()), QStringList { "11 x1 Offer 21" });
        QVERIFY(!offers->isLoading());
    }

    // A silent back office: the analysis ends at the standard limit and
    // the offline engine runs; a coupon check ends there too, so Apply
    // comes back; the item check answers a failure.
    void silentBackOfficeEndsAtTheStandardLimit()
    {
        rig->selectCustomer(41, "Asha");
        QVERIFY(rig->storeOffers({ offersControllerStored(21, "BOGO") }));
        FakeResponse silent;
        silent.neverAnswer = true;
        rig->fake.on("POST", "/cart/analyze", silent);
        rig->fake.on("POST", "/cart/offers/validate-coupon", silent);
        rig->fake.on("POST", "/cart/check-item", silent);
        cart().addToCart(OffersRig::product("11", "Espresso", "120.00"));
        // The task is kept instead of awaited, because the test itself must move the clock to end
        // it.
        auto analysis = offers->analyzeCart();
        QTRY_COMPARE(analyses(), 1);
        QVERIFY(offers->isLoading());
        // One millisecond before the limit the analysis is still waiting; the next one ends it.
        // The pair of steps pins the limit exactly.
        rig->clock.advance(ApiService::kStandardTimeoutMs - 1);
        QVERIFY(!analysis.isReady());
        rig->clock.advance(1);
        QCoro::waitFor(std::move(analysis));
        QVERIFY(!offers->isLoading());
        QCOMPARE(offersControllerRewardLines(cart()), QStringList { "11 x1 Offer 21" });

        // The coupon check has no offline fallback, so the timeout ends in a notice. Loading must
        // go off again here too.
        auto coupon = offers->validateCoupon(QStringLiteral("SAVE10"));
        QTRY_COMPARE(rig->fake.requestsTo("/cart/offers/validate-coupon").size(), 1);
        QVERIFY(offers->isLoading());
        rig->clock.advance(ApiService::kStandardTimeoutMs);
        QCoro::waitFor(std::move(coupon));
        QVERIFY(!offers->isLoading());
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Invalid Coupon"));

        const ApiService api;
        OffersService service(api);
        auto check = service.checkItemAvailability(3, 41, 11, 1);
        QTRY_COMPARE(rig->fake.requestsTo("/cart/check-item").size(), 1);
        rig->clock.advance(ApiService::kStandardTimeoutMs);
        // The timeout comes back as a response with success false and a message, not as an
        // exception, so the caller can test it like any other failure.
        const ApiResponse checked = QCoro::waitFor(std::move(check));
        QVERIFY(!checked.success);
        QVERIFY(checked.message.startsWith(QStringLiteral("Failed to check item availability: ")));
    }

    // The loaded order's lines start no analysis of the watcher; the one the
    // cart asks for at the end shows the order's offer, once.
    void restoredOfferShowsOnce()
    {
        rig->selectCustomer(41, "Asha");
        // The table and the cart's link to the offers must both be registered before
        // setTableInfo(), which reads the order id and asks for an analysis once the lines are in.
        ServiceRegistry::instance().put<CartTableBinding>(new OffersControllerTable);
        ServiceRegistry::instance().put<CartOffers>(static_cast<CartOffers*>(new OffersForCart));
        // With the online analysis refused, offer 50 can come from nowhere but the saved order, as
        // no offer is stored offline either.
        rig->fake.on("POST", "/cart/analyze", FakeResponse::json({ { "status", false } }));
        rig->fake.on("GET", "/admin/pos-order/show/9", FakeResponse::json(offersControllerOrder(
            { QJsonObject { { "offer_id", 50 }, { "offer_name", "Festive" }, { "discount_amount", 50 } } })));
        QCoro::waitFor(cart().setTableInfo());
        QCOMPARE(cart().items().size(), 1);
        // One request is expected although loading the order changed the cart. A second one would
        // mean that the watcher had also reacted to the restored lines.
        QTRY_COMPARE(analyses(), 1);
        QTRY_COMPARE(offersControllerIds(offers->appliedOffers()), QList<qint64> { 50 });
        QTRY_VERIFY(!offers->isLoading());
        QSignalSpy loading(offers, &OffersController::isLoadingChanged);
        // A further second goes by, twice the watcher's delay, so a late analysis would show up as
        // a change of loading or a second request.
        rig->clock.advance(1000);
        QCOMPARE(loading.size(), 0);
        QCOMPARE(analyses(), 1);
        const CartOffer restored = offers->appliedOffers().first();
        QCOMPARE(restored.userMessage, QStringLiteral("Restored from saved order"));
        QCOMPARE(restored.name, QStringLiteral("Festive"));
        QCOMPARE(cart().totalOfferDiscount(), 50.0);
        QCOMPARE(offers->totalDiscount(), 50.0);
        analyze(); // merged once: never a second time, and never lost
        QCOMPARE(cart().offerDiscounts().size(), 1);
        QCOMPARE(cart().offerDiscounts().first().offerId, 50);
        QCOMPARE(offersControllerIds(offers->appliedOffers()), QList<qint64> { 50 });
        QCOMPARE(offers->totalDiscount(), 50.0);
        // Removed by the cashier, it stays removed.
        offers->removeOffer(restored);
        // The order's saved offers must not be merged again after the removal, or each analysis
        // would bring back what the cashier took off.
        analyze();
        QVERIFY(cart().offerDiscounts().isEmpty());
        QVERIFY(offers->appliedOffers().isEmpty());
    }

    // Applying puts the 12 into the cart's discount and the controller's total; removing takes it
    // out of both and moves the offer to the available ones.
    void removedOfferIsAvailableAgain()
    {
        cart().addToCart(OffersRig::product("11", "Espresso", "120.00"));
        CartOffer ten;
        ten.id = 7;
        ten.name = "Ten off";
        ten.type = "percentage";
        ten.savingsAmount = 12;
        QCoro::waitFor(offers->applyOffer(ten));
        QCOMPARE(cart().totalOfferDiscount(), 12.0);
        QVERIFY(offers->isOfferApplied(ten));
        offers->removeOffer(ten);
        // The second removal must change nothing: the offer stays listed once and the total stays
        // at 0 instead of falling below it.
        offers->removeOffer(ten);
        QVERIFY(offers->appliedOffers().isEmpty());
        QCOMPARE(offersControllerIds(offers->availableOffers()), QList<qint64> { 7 });
        QCOMPARE(cart().totalOfferDiscount(), 0.0);
        QCOMPARE(offers->totalDiscount(), 0.0);
    }

    // Free products of the automatic free-item offers.
    void automaticFreeItems_data()
    {
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<OfflineLines>("lines");
        QTest::addColumn<QStringList>("freeItems");
        // Five Espressos at 120 in one line, shared by the rows that differ in the offer and not
        // in the cart.
        const OfflineLines five { { "11", "Espresso", 1, 120, 5 } };
        // One free unit for each one sold, of the same product: 5 sold give 5.
        QTest::newRow("bogo without quantities") << offersControllerStored(1, "BOGO") << five << QStringList { "11 Espresso x5" };
        // Without a buy quantity, 2 is taken. Five units hold two full pairs, so two are free and
        // the fifth unit earns nothing.
        QTest::newRow("buy x get y with only get 1")
            << offersControllerStored(2, "BUY_X_GET_Y", { { "type_details", QJsonObject { { "get_quantity", 1 } } } })
            << five << QStringList { "11 Espresso x2" };
        // Counted line by line: 7 Espressos hold two groups of 3, so 2 x 2 = 4 are free, and 2
        // Croissants hold none. Pooled together, the 9 units would give three groups and 6 free.
        QTest::newRow("buy 3 get 2 on 7 and 2")
            << offersControllerStored(3, "BUY_X_GET_Y",
                   { { "type_details", QJsonObject { { "buy_quantity", 3 }, { "get_quantity", 2 } } } })
            << OfflineLines { { "11", "Espresso", 1, 120, 7 }, { "12", "Croissant", 1, 90, 2 } }
            << QStringList { "11 Espresso x4" };
        // The free product is the reward item and not the one bought: 4 Espressos make two groups
        // of 2, each giving one Cookie.
        QTest::newRow("buy 2 get 1 of the reward item")
            << offersControllerStored(4, "BUY_X_GET_Y",
                   { { "type_details", QJsonObject { { "buy_quantity", 2 }, { "get_quantity", 1 } } },
                       { "offer_items", QJsonArray { QJsonObject { { "item_type", "purchase" }, { "item_id", 11 } },
                                            QJsonObject { { "item_type", "reward" }, { "item_id", 13 } } } } })
            << OfflineLines { { "11", "Espresso", 1, 120, 4 } } << QStringList { "13 Cookie x2" };
        // Two pairs at 3e9 each would be 6e9 units. The count stops at 2147483647, the largest
        // int, instead of wrapping round to a wrong or negative number.
        QTest::newRow("get beyond an int held at the largest count")
            << offersControllerStored(7, "BUY_X_GET_Y",
                   { { "type_details", QJsonObject { { "get_quantity", 3e9 } } } })
            << five << QStringList { "11 Espresso x2147483647" };
        // Each line earns 2e9 Cookies, which still fits an int, but both go into one free item and
        // make 4e9. The limit therefore has to hold for the sum as well as for each line.
        QTest::newRow("two lines of one reward beyond an int together")
            << offersControllerStored(8, "BUY_X_GET_Y",
                   { { "type_details",
                         QJsonObject { { "buy_quantity", 1 }, { "get_quantity", 2e9 } } },
                       { "offer_items",
                           QJsonArray {
                               QJsonObject { { "item_type", "reward" }, { "item_id", 13 } } } } })
            << OfflineLines { { "11", "Espresso", 1, 120, 1 }, { "12", "Croissant", 1, 90, 1 } }
            << QStringList { "13 Cookie x2147483647" };
        // Only whole units earn a free one, so the 0.6 is dropped and 2.6 is not rounded up to 3.
        QTest::newRow("weighed 2.6 kg counts 2 units")
            << offersControllerStored(5, "BOGO") << OfflineLines { { "11", "Espresso", 1, 120, 2.6 } }
            << QStringList { "11 Espresso x2" };
        // A product that is not in the catalogue still gets an entry, with a name made from its
        // id. Its count is the offer's own quantity of 1, whatever the five units sold.
        QTest::newRow("unknown reward product")
            << offersControllerStored(6, "FREE_ITEM",
                   { { "offer_items", QJsonArray { QJsonObject { { "item_type", "reward" }, { "item_id", 99 },
                                                   { "quantity", 1 } } } } })
            << five << QStringList { "99 Item #99 x1" };
    }
    void automaticFreeItems()
    {
        QFETCH(QJsonObject, stored);
        QFETCH(OfflineLines, lines);
        QFETCH(QStringList, freeItems);
        const QList<Product> catalogue { OffersRig::product("11", "Espresso", "120.00"),
            OffersRig::product("12", "Croissant", "90.00"), OffersRig::product("13", "Cookie", "40.00") };
        // The catalogue is passed in, which is why this test runs without the rig.
        const CartOffer offer
            = OfflineOfferConversion::automaticOffer(offersControllerApplied(stored), lines, catalogue);
        QStringList seen;
        for (const CartOfferFreeItem& item : offer.freeItems)
            seen << QStringLiteral("%1 %2 x%3").arg(item.itemId).arg(item.name).arg(item.quantity);
        QCOMPARE(seen, freeItems);
        QCOMPARE(offer.userMessage, QStringLiteral("Applied automatically"));
        // Free lines are the whole gain of these offers, so no money is taken off. The engine's
        // figure of 100 is kept as the total benefit, where it cannot be deducted a second time.
        QCOMPARE(offer.savingsAmount, 0.0);
        QCOMPARE(offer.totalBenefit, 100.0);
    }

    // The estimates are worked out on an amount of 500: 10 % is 50, and a cap of 30 cuts it down.
    // An offer with a coupon code asks for the code instead of a tap.
    void listedOffers_data()
    {
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<double>("estimate");
        QTest::addColumn<QString>("message");
        QTest::newRow("10 % capped at 30")
            << offersControllerStored(1, "PERCENTAGE", { { "discount_percentage", 10 }, { "maximum_discount_amount", 30 } })
            << 30.0 << "Tap to apply";
        QTest::newRow("10 % uncapped") << offersControllerStored(2, "PERCENTAGE", { { "discount_percentage", 10 } })
                                       << 50.0 << "Tap to apply";
        QTest::newRow("coupon") << offersControllerStored(3, "FIXED_AMOUNT",
            { { "discount_amount", 25 }, { "coupon_code", "SAVE25" } }) << 25.0 << "Enter coupon: SAVE25";
        // The offer names no discount amount, so its estimate is 0.
        QTest::newRow("empty coupon") << offersControllerStored(4, "FIXED_AMOUNT", { { "coupon_code", "" } })
                                      << 0.0 << "Tap to apply";
    }
    void listedOffers()
    {
        QFETCH(QJsonObject, stored);
        QFETCH(double, estimate);
        QFETCH(QString, message);
        const CartOffer offer = OfflineOfferConversion::listedOffer(*CompleteOffer::fromJson(stored), 500);
        QCOMPARE(offer.savingsAmount, estimate);
        QCOMPARE(offer.totalBenefit, estimate);
        QCOMPARE(offer.userMessage, message);
    }

    // Through the engine: automatic offers reach the cart, the others are listed.
    void offlineAnalysisWritesTheCart()
    {
        // Four kinds of result in one analysis: 21 applies by itself, 22 and 23 wait for the
        // cashier, and 24 is automatic but rewards item 99, which the catalogue does not have.
        QVERIFY(rig->storeOffers({ offersControllerStored(21, "BOGO"),
            offersControllerStored(22, "PERCENTAGE", { { "discount_percentage", 10 }, { "auto_apply", false } }),
            offersControllerStored(23, "FIXED_AMOUNT", { { "discount_amount", 25 }, { "coupon_code", "SAVE25" },
                { "auto_apply", false } }),
            offersControllerStored(24, "FREE_ITEM", { { "offer_items", QJsonArray { QJsonObject {
                { "item_type", "reward" }, { "item_id", 99 } } } } }) }));
        const Product espresso = OffersRig::product("11", "Espresso", "120.00");
        cart().addToCart(espresso);
        cart().addToCart(espresso);
        analyze();
        QCOMPARE(offersControllerRewardLines(cart()), QStringList { "11 x2 Offer 21" });
        // The missing product's offer added nothing, so it is not applied.
        QCOMPARE(offersControllerIds(offers->appliedOffers()), QList<qint64> { 21 });
        QCOMPARE(offersControllerIds(offers->availableOffers()), (QList<qint64> { 22, 23 }));
        // 10 % of the two Espressos sold, 240, is 24. The two free ones just added do not raise
        // the amount.
        QCOMPARE(offers->availableOffers()[0].savingsAmount, 24.0);
        QCOMPARE(offers->availableOffers()[1].userMessage, QStringLiteral("Enter coupon: SAVE25"));
        // A second analysis of the same cart replaces the free line. If it added to it, the line
        // would read x4.
        analyze();
        QCOMPARE(offersControllerRewardLines(cart()), QStringList { "11 x2 Offer 21" });
    }

    // The engine judges off the GUI thread: its answer for a cart that
    // changed meanwhile is dropped, and the analysis after the change puts
    // the changed cart's offers in.
    void anAnswerForACartThatChangedIsDropped()
    {
        QVERIFY(rig->storeOffers({ offersControllerStored(21, "BOGO") }));
        QList<std::function<void()>> held;
        auto* engine = ServiceRegistry::instance().find<CompleteOfflineOffersService>();
        // Jobs that would run on another thread are collected here instead, so the test decides
        // when the engine judges and can change the cart before that.
        engine->setJobRunner([&](std::function<void()> job) { held << std::move(job); });
        // Runs collected jobs and then the event loop that delivers their answers, until no job is
        // left and no analysis is pending. The limit of 50 turns turns an analysis that never ends
        // into a failed check instead of a hang.
        const auto runHeld = [&] {
            for (int turn = 0; turn < 50 && (held.isEmpty() == false || offers->analysisPending()); ++turn) {
                // The list is emptied before the jobs run, so a job that queues another does not
                // change the list being walked.
                for (const auto& job : std::exchange(held, {}))
                    job();
                QCoreApplication::processEvents();
            }
        };
        cart().addToCart(OffersRig::product("11", "Espresso", "120.00"));
        auto first = offers->analyzeCart();
        QCOMPARE(held.size(), 1); // asked, not judged yet
        cart().addToCart(OffersRig::product("12", "Croissant", "90.00"));
        // The engine now answers for a cart of one Espresso, while the cart already has a
        // Croissant too.
        for (const auto& job : std::exchange(held, {}))
            job();
        QCoro::waitFor(std::move(first));
        // The stale answer would have added "11 x1 Offer 21". Nothing may be written, as the
        // offers were judged on lines that are no longer the whole cart.
        QCOMPARE(offersControllerRewardLines(cart()), QStringList());
        QVERIFY(offers->appliedOffers().isEmpty());
        QVERIFY(offers->analysisPending()); // the change's own analysis follows
        rig->clock.advance(OffersController::kReanalysisDelayMs);
        runHeld();
        QVERIFY(!offers->analysisPending());
        // BOGO gives a free unit for each sold line, so the fresh analysis covers both, while the
        // offer itself is applied once.
        QCOMPARE(offersControllerRewardLines(cart()),
            (QStringList { "11 x1 Offer 21", "12 x1 Offer 21" }));
        QCOMPARE(offersControllerIds(offers->appliedOffers()), QList<qint64> { 21 });
    }

    // What the offline analysis and the cashier's Apply on a card put into
    // the real cart and the order payload, on a cart of one Croissant (90)
    // with Espresso (120) sold or returned.
    void offlineOffersOnTheCart_data()
    {
        // Each row gives the stored offers and the cart, then the expected cart and payload.
        // "discount" is what the cart and the controller show, and "payloadTotal" is what the
        // order reports.
        QTest::addColumn<QJsonArray>("stored");
        QTest::addColumn<int>("espressoSold");
        QTest::addColumn<int>("espressoReturned");
        QTest::addColumn<qint64>("apply"); // an offer's card Apply; 0: none
        QTest::addColumn<QString>("warning"); // a log line that must show
        QTest::addColumn<double>("discount");
        QTest::addColumn<QStringList>("rewards");
        QTest::addColumn<QJsonArray>("payloadIds");
        QTest::addColumn<double>("payloadTotal");
        QTest::addColumn<bool>("toCouponEntry");
        const QJsonObject byHand { { "auto_apply", false } };
        auto stored = [](int id, const char* type, QJsonObject extra) {
            return offersControllerStored(id, type, extra);
        };
        // Takes the first object by value and writes the second over it, so byHand itself stays
        // unchanged for the next row.
        auto with = [](QJsonObject a, const QJsonObject& b) {
            for (auto it = b.begin(); it != b.end(); ++it)
                a.insert(it.key(), it.value());
            return a;
        };
        // Limits an offer to bought Croissants, so that an Espresso in the cart neither counts
        // towards it nor is discounted.
        const QJsonArray croissantOnly { QJsonObject { { "item_type", "purchase" }, { "item_id", 12 } } };

        // Returned lines earn nothing.
        QTest::newRow("10 % on an exchange")
            << QJsonArray { stored(1, "PERCENTAGE", { { "discount_percentage", 10 } }) } << 0 << 2 << qint64(0)
            << QString() << 9.0 << QStringList() << QJsonArray { 1 } << 9.0 << false;
        // The one Croissant sold earns a free one and the two returned Espressos earn none. The
        // payload names the offer although its discount is 0, because its worth lies in the free
        // line.
        QTest::newRow("bogo on an exchange") << QJsonArray { stored(2, "BOGO", {}) } << 0 << 2 << qint64(0)
                                             << QString() << 0.0 << QStringList { "12 x1 Offer 2" }
                                             << QJsonArray { 2 } << 0.0 << false;
        // The sale is 90. Adding the returned 2 x 120 would make 330 and wrongly reach the minimum
        // of 300, so this row fails if returns are counted.
        QTest::newRow("minimum 300 on an exchange selling 90")
            << QJsonArray { stored(3, "FIXED_AMOUNT", { { "discount_amount", 50 }, { "minimum_order_amount", 300 } }) }
            << 0 << 2 << qint64(0) << QString() << 0.0 << QStringList() << QJsonArray() << 0.0 << false;
        // A listed offer applies the engine's worth, not its card's guide.
        QTest::newRow("10 % on Croissant only, by hand")
            << QJsonArray { stored(4, "PERCENTAGE",
                   with(byHand, { { "discount_percentage", 10 }, { "offer_items", croissantOnly } })) }
            << 2 << 0 << qint64(4) << QString() << 9.0 << QStringList() << QJsonArray { 4 } << 9.0 << false;
        // Apply on the card does not take the 25 off. It asks for the code entry instead, and the
        // cart and the payload stay without the offer.
        QTest::newRow("coupon offer without its code")
            << QJsonArray { stored(5, "FIXED_AMOUNT",
                   with(byHand, { { "discount_amount", 25 }, { "coupon_code", "SAVE25" } })) }
            << 0 << 0 << qint64(5) << QString() << 0.0 << QStringList() << QJsonArray() << 0.0 << true;
        // Free-item kinds listed offline come with their free lines.
        QTest::newRow("bogo by hand") << QJsonArray { stored(6, "BOGO", byHand) } << 1 << 0 << qint64(6) << QString()
                                      << 0.0 << QStringList { "12 x1 Offer 6", "11 x1 Offer 6" }
                                      << QJsonArray { 6 } << 0.0 << false;
        // One Croissant bought gives one Espresso. The Espresso already sold stays a paid line and
        // is not turned into the free one.
        QTest::newRow("buy a Croissant, get an Espresso by hand")
            << QJsonArray { stored(7, "BUY_X_GET_Y",
                   with(byHand, { { "type_details", QJsonObject { { "buy_quantity", 1 }, { "get_quantity", 1 } } },
                                    { "offer_items", QJsonArray { croissantOnly.first(),
                                                         QJsonObject { { "item_type", "reward" }, { "item_id", 11 } } } } })) }
            << 1 << 0 << qint64(7) << QString() << 0.0 << QStringList { "11 x1 Offer 7" } << QJsonArray { 7 } << 0.0
            << false;
        QTest::newRow("free Espresso by hand")
            << QJsonArray { stored(8, "FREE_ITEM",
                   with(byHand, { { "apply_to_all_items", true },
                                    { "offer_items", QJsonArray { QJsonObject { { "item_type", "reward" },
                                                         { "item_id", 11 }, { "quantity", 1 } } } } })) }
            << 1 << 0 << qint64(8) << QString() << 0.0 << QStringList { "11 x1 Offer 8" } << QJsonArray { 8 } << 0.0
            << false;
        // Counted as buy 2 for its free lines, one Croissant gives none: not listed.
        QTest::newRow("free lines that cannot be built are not listed")
            << QJsonArray { stored(9, "BUY_X_GET_Y",
                   with(byHand, { { "type_details", QJsonObject { { "get_quantity", 1 } } },
                                    { "offer_items", croissantOnly } })) }
            << 0 << 0 << qint64(9) << QString() << 0.0 << QStringList() << QJsonArray() << 0.0 << false;
        // No discount takes off more than the sale.
        QTest::newRow("1e308 %") << QJsonArray { stored(10, "PERCENTAGE", { { "discount_percentage", 1e308 } }) }
                                 << 0 << 0 << qint64(0) << QString() << 90.0 << QStringList() << QJsonArray { 10 }
                                 << 90.0 << false;
        // 150 % of 90 would be 135, so the discount is held at the 90 being sold and the total
        // cannot go below zero.
        QTest::newRow("150 %") << QJsonArray { stored(11, "PERCENTAGE", { { "discount_percentage", 150 } }) } << 0
                               << 0 << qint64(0) << QString() << 90.0 << QStringList() << QJsonArray { 11 } << 90.0
                               << false;
        // One offer that cannot be worked out costs only itself.
        QTest::newRow("one bad tier beside a fixed offer")
            << QJsonArray { stored(12, "TIERED_DISCOUNT",
                                { { "type_details", QJsonObject { { "tiers", QJsonArray { QJsonObject {
                                                          { "threshold", 10 }, { "discount_value", 5 } } } } } } }),
                   stored(13, "FIXED_AMOUNT", { { "discount_amount", 5 } }) }
            << 0 << 0 << qint64(0) << "Skipping unworkable offer 12" << 5.0 << QStringList() << QJsonArray { 13 }
            << 5.0 << false;
    }
    // Fills the cart, runs the offline analysis, presses Apply on a card if the row asks for it,
    // and compares the free lines, the discount and the payload. No customer is selected, so the
    // back office is not asked.
    void offlineOffersOnTheCart()
    {
        QFETCH(QJsonArray, stored);
        QFETCH(int, espressoSold);
        QFETCH(int, espressoReturned);
        QFETCH(qint64, apply);
        QFETCH(QString, warning);
        QFETCH(double, discount);
        QFETCH(QStringList, rewards);
        QFETCH(QJsonArray, payloadIds);
        QFETCH(double, payloadTotal);
        QFETCH(bool, toCouponEntry);
        QList<QJsonObject> rows;
        for (const QJsonValue& o : stored)
            rows << o.toObject();
        QVERIFY(rig->storeOffers(rows));
        // The Croissant goes in first, which is why its free line comes before the Espresso's in
        // the expected rewards.
        cart().addToCart(OffersRig::product("12", "Croissant", "90.00"));
        for (int i = 0; i < espressoSold; ++i)
            cart().addToCart(OffersRig::product("11", "Espresso", "120.00"));
        // Returned lines join the same cart as the sale, as in an exchange, so the analysis itself
        // has to tell the two apart.
        if (espressoReturned > 0)
            cart().loadReturnItems({ QJsonObject { { "item_id", 11 }, { "item_name", "Espresso" },
                { "order_item_id", 5 }, { "selected_qty", espressoReturned }, { "unit_price", 120 } } });
        // Has to be set before the analysis that logs the line. Qt Test also fails the test if the
        // message never comes, so this checks the warning as well as hiding it. The text is
        // escaped because it is matched as a pattern.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
        analyze();
        // Made after the analysis, so the card's offer is already listed when the panel looks for
        // it.
        OffersPanelController panel(offers);
        QSignalSpy toCoupon(&panel, &OffersPanelController::couponCodeNeeded);
        if (apply != 0)
            panel.applyOffer(apply);
        // The request for the code comes within applyOffer() itself, so it can be counted at once.
        // The free lines may arrive later and are polled for below.
        QCOMPARE(toCoupon.size(), toCouponEntry ? 1 : 0);
        QVERIFY(AppSnackbar::instance().title() != QLatin1String("Error"));
        QTRY_COMPARE(offersControllerRewardLines(cart()), rewards);
        QCOMPARE(cart().totalOfferDiscount(), discount);
        QCOMPARE(offers->totalDiscount(), discount);
        const QJsonObject payload = offers->getOrderPayloadData();
        // The payload must agree with the cart: a coupon that was not entered or an offer that was
        // not listed leaves no id here.
        QCOMPARE(payload.value("applied_offer_ids").toArray(), payloadIds);
        QCOMPARE(payload.value("total_offer_discount").toDouble(), payloadTotal);
    }

    // The back office hears of the sold lines only, for the analysis and a coupon.
    void returnedLinesAreNotAnalysedOnline()
    {
        // The analysis goes online just for a selected customer, and this test needs the request
        // it sends.
        rig->selectCustomer(41, "Asha");
        rig->fake.on("POST", "/cart/offers/validate-coupon",
            FakeResponse::json({ { "status", false }, { "message", "Coupon expired" } }));
        cart().addToCart(OffersRig::product("12", "Croissant", "90.00"));
        cart().loadReturnItems({ QJsonObject { { "item_id", 11 }, { "item_name", "Espresso" },
            { "order_item_id", 5 }, { "selected_qty", 2 }, { "unit_price", 120 } } });
        // Called directly, with the clock standing still, so the watcher adds no request of its
        // own and each path is asked once.
        analyze();
        QCoro::waitFor(offers->validateCoupon("SAVE10"));
        for (const char* path : { "/cart/analyze", "/cart/offers/validate-coupon" }) {
            QCOMPARE(rig->fake.requestsTo(path).size(), 1);
            const QJsonArray items = rig->fake.requestsTo(path).first().json().value("items").toArray();
            QCOMPARE(items.size(), 1);
            QCOMPARE(items.first().toObject().value("item_id").toInt(), 12);
        }
        // The returned Espressos, 2 x 120, neither raise nor lower the subtotal; it stays at the
        // one Croissant sold.
        QCOMPARE(rig->fake.requestsTo("/cart/offers/validate-coupon").first().json().value("subtotal").toDouble(),
            90.0);
    }

    // Spaces alone count as no code. The refusal comes before loading starts and before a request
    // is made, so the panel does not flicker and the back office is not bothered.
    void blankCouponIsRefusedAtOnce()
    {
        QSignalSpy loading(offers, &OffersController::isLoadingChanged);
        QCoro::waitFor(offers->validateCoupon("   "));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Invalid Coupon"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Please enter a valid coupon code"));
        QVERIFY(rig->fake.requestsTo("/cart/offers/validate-coupon").isEmpty());
        QCOMPARE(loading.count(), 0);
    }

    // A row without a title expects success in silence. The others expect the given notice and a
    // cart left without a discount.
    void couponApplies_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<double>("discount");
        QTest::newRow("id and amount") << FakeResponse::json({ { "status", true },
            { "data", QJsonObject { { "id", 12 }, { "discount_amount", 100 } } } }) << QString() << QString() << 100.0;
        // The back office's own words reach the cashier, so the reason for the refusal is not
        // lost.
        QTest::newRow("refused") << FakeResponse::json({ { "status", false }, { "message", "Coupon expired" } })
                                 << "Invalid Coupon" << "Coupon expired" << 0.0;
        // An amount sent as text is not converted. The coupon is rejected with a general error,
        // and the cart does not get an offer worth 0.
        QTest::newRow("amount as text") << FakeResponse::json({ { "status", true },
            { "data", QJsonObject { { "id", 12 }, { "discount_amount", "100" } } } })
                                        << "Error" << "Failed to validate coupon. Please try again." << 0.0;
    }
    void couponApplies()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(double, discount);
        rig->fake.on("POST", "/cart/offers/validate-coupon", answer);
        // Together the lines come to 210, so the coupon's 100 fits in the sale and is not cut. No
        // customer is selected, yet the coupon is still checked online.
        cart().addToCart(OffersRig::product("11", "Espresso", "120.00"));
        cart().addToCart(OffersRig::product("12", "Croissant", "90.00"));
        const int serial = AppSnackbar::instance().serial();
        QCoro::waitFor(offers->validateCoupon("SAVE100"));
        QCOMPARE(rig->fake.requestsTo("/cart/offers/validate-coupon").size(), 1);
        QCOMPARE(cart().totalOfferDiscount(), discount);
        QVERIFY(!offers->isLoading());
        if (title.isEmpty()) {
            QCOMPARE(AppSnackbar::instance().serial(), serial);
            // The answer holds just an id and an amount. Name, type and texts are filled in from
            // the code the cashier typed.
            const CartOffer coupon = offers->appliedOffers().first();
            QCOMPARE(coupon.name, QStringLiteral("Coupon: SAVE100"));
            QCOMPARE(coupon.type, QStringLiteral("coupon"));
            QCOMPARE(coupon.displayText, QStringLiteral("COUPON APPLIED"));
            QCOMPARE(coupon.savingsAmount, 100.0);
            QCOMPARE(coupon.userMessage, QStringLiteral("Coupon SAVE100 applied successfully"));
        } else {
            // A failed check must also leave the coupon out of the applied offers, not merely show
            // the notice.
            QCOMPARE(AppSnackbar::instance().title(), title);
            QCOMPARE(AppSnackbar::instance().message(), message);
            QVERIFY(offers->appliedOffers().isEmpty());
        }
    }

    // A coupon the analysis of a changed cart does not keep is named to the
    // cashier; one the cashier removed, one gone with the cart's lines and
    // one the back office's analysis keeps go without a word.
    void droppedCouponIsNamed_data()
    {
        // "before" says what happens between applying the coupon and the change of the cart, and
        // "online" whether a customer is selected and the back office judges the changed cart.
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("named");
        QTest::newRow("a line added") << "" << false << true;
        // The default online answer from init() has no offers, so the coupon is missing from it
        // and gets dropped.
        QTest::newRow("a line added, named customer") << "" << true << true;
        QTest::newRow("removed by the cashier") << "remove" << false << false;
        QTest::newRow("gone with the cart's lines") << "empty" << false << false;
        QTest::newRow("kept by the analysis") << "kept" << true << false;
    }
    void droppedCouponIsNamed()
    {
        QFETCH(QString, before);
        QFETCH(bool, online);
        QFETCH(bool, named);
        if (online)
            rig->selectCustomer(41, "Asha");
        rig->fake.on("POST", "/cart/offers/validate-coupon", FakeResponse::json({ { "status", true },
            { "data", QJsonObject { { "id", 12 }, { "discount_amount", 100 } } } }));
        cart().addToCart(OffersRig::product("11", "Espresso", "120.00"));
        // The code is typed with spaces round it, while the notice further down names it as
        // SAVE100, so it is trimmed on the way in.
        QCoro::waitFor(offers->validateCoupon(" SAVE100 "));
        QCOMPARE(offersControllerIds(offers->appliedOffers()), QList<qint64> { 12 });
        if (before == QLatin1String("remove"))
            offers->removeOffer(offers->appliedOffers().first());
        // The analysis of the emptied cart runs here, so the coupon is already gone when the
        // Croissant is added, and that later change has nothing to report.
        if (before == QLatin1String("empty")) {
            cart().clearCartItems();
            analyze();
        }
        // The new answer grants the same id 12 again, which is how the analysis keeps a coupon
        // instead of dropping it.
        if (before == QLatin1String("kept"))
            rig->fake.on("POST", "/cart/analyze", FakeResponse::json(offersControllerAnswer({ { "auto_apply_offers",
                QJsonArray { QJsonObject { { "id", 12 }, { "name", "Coupon: SAVE100" }, { "type", "coupon" },
                    { "savings_amount", 100 }, { "stackable", true } } } } })));
        // Read after the preparations, so a notice from applying, removing or emptying does not
        // count as one about the dropped coupon.
        const int serial = AppSnackbar::instance().serial();
        cart().addToCart(OffersRig::product("12", "Croissant", "90.00"));
        analyze();
        if (named) {
            QVERIFY(offers->appliedOffers().isEmpty());
            QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Coupon Removed"));
            QCOMPARE(AppSnackbar::instance().message(),
                QStringLiteral("Coupon SAVE100 was removed when the cart changed. Apply it again to keep the discount."));
        } else {
            QCOMPARE(AppSnackbar::instance().serial(), serial);
        }
        // Said once: the next analysis is silent.
        const int after = AppSnackbar::instance().serial();
        analyze();
        QCOMPARE(AppSnackbar::instance().serial(), after);
    }

    // The payload's offer data follows the applied offers: their ids in the order of applying, 7
    // before 3, and the sum of their savings, 40.5 + 5 = 45.5.
    void orderPayloadData()
    {
        // With nothing applied the object is empty. The keys are left out rather than sent as an
        // empty list and 0.
        QCOMPARE(offers->getOrderPayloadData(), QJsonObject());
        cart().addToCart(OffersRig::product("11", "Espresso", "120.00"));
        for (const auto& [id, amount] : { std::pair<int, double> { 7, 40.5 }, { 3, 5 } }) {
            CartOffer o;
            o.id = id;
            o.name = QStringLiteral("Offer %1").arg(id);
            o.type = "fixed_amount";
            o.savingsAmount = amount;
            QCoro::waitFor(offers->applyOffer(o));
        }
        const QJsonObject data = offers->getOrderPayloadData();
        // QJsonObject returns its keys sorted, so this comparison does not depend on the order in
        // which they were written, and it fails on an extra key.
        QCOMPARE(data.keys(), (QStringList { "applied_offer_ids", "total_offer_discount" }));
        QCOMPARE(data.value("applied_offer_ids").toArray(), (QJsonArray { 7, 3 }));
        QCOMPARE(data.value("total_offer_discount").toDouble(), 45.5);
    }

    // The quote uses the same address as the offer analysis but is a separate request. It is sent
    // even though no customer is selected.
    void deliveryQuote()
    {
        QVERIFY(!QCoro::waitFor(offers->fetchDeliveryFeeQuote(4, std::nullopt, 5, std::nullopt)));
        QCOMPARE(analyses(), 0); // an empty cart asks nothing
        cart().addToCart(OffersRig::product("11", "Espresso", "120.00"));
        // The rate of 60 is given, but the address is not serviceable, so there must be no quote.
        // Otherwise the order would be charged for a delivery that nobody makes.
        rig->fake.on("POST", "/cart/analyze", FakeResponse::json(offersControllerAnswer({ { "shipping",
            QJsonObject { { "serviceable", false }, { "rate", 60 }, { "message", "Out of area" } } } })));
        QVERIFY(!QCoro::waitFor(offers->fetchDeliveryFeeQuote(4, std::nullopt, 5, std::nullopt)));
        rig->fake.on("POST", "/cart/analyze", FakeResponse::json(offersControllerAnswer({ { "shipping",
            QJsonObject { { "serviceable", true }, { "rate", 60 }, { "provider", "Dunzo" } } } })));
        // The optional speed and packaging weight are given this time, to check that both reach
        // the request next to the address.
        const auto quote = QCoro::waitFor(offers->fetchDeliveryFeeQuote(4, QStringLiteral("air"), 5, 800));
        QVERIFY(quote);
        QCOMPARE(quote->value("rate").toDouble(), 60.0);
        const QJsonObject sent = rig->fake.requestsTo("/cart/analyze").last().json();
        QCOMPARE(sent.value("address_id").toInt(), 4);
        QCOMPARE(sent.value("packaging_weight_grams").toInt(), 800);
        QCOMPARE(sent.value("delivery_speed").toString(), QStringLiteral("air"));
        // A quote reads the shipping part of the answer and must leave the offers of the sale as
        // they were.
        QVERIFY(offers->appliedOffers().isEmpty());
    }
};

QTEST_MAIN(TestOffersController)
#include "tst_offers_controller.moc"
