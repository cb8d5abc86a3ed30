/*
 * Runs the offline offer engine against offers saved as JSON rows in a temporary store and checks
 * which list an offer lands in and how much it takes off. A test builds offers from small JSON
 * objects, saves them, analyses a cart under a clock set by hand, and compares ids and amounts.
 * The store stays open for the whole run, while its contents, the clock and the engine are renewed
 * before each test function and data row. The clock must be installed before an analysis and
 * outlive the engine that reads it. Data-driven tests keep their cases in a function ending in
 * _data, whose rows are fetched by column name.
 */
#include "Clock.h"
#include "CompleteOfflineOffersService.h"
#include "DatabaseTestSupport.h"
#include "OfflineOfferMetaTypes.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>

#include <functional>
#include <utility>

using namespace offline;

namespace {
// The category comes last here but third in the struct, so that most carts can leave it out; 0 is
// the category of a line whose test doesn't care.
CartItemForOffer line(const QString& productId, double price, double quantity, qint64 category = 0)
{
    return { productId, QStringLiteral("Item ") + productId, category, price, quantity };
}

// On a key present in both, the value from extra wins. The merge is shallow: a nested value such
// as type_details or offer_items is replaced whole, never combined. The base is taken by value, so
// one object like tenPercent can serve many offers.
QJsonObject merged(QJsonObject base, const QJsonObject& extra)
{
    for (auto it = extra.begin(); it != extra.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// An automatic, stackable, published offer for all items unless extra says otherwise.
QJsonObject offer(int id, const char* type, const QJsonObject& extra = {})
{
    return merged({ { "id", id }, { "name", QStringLiteral("Offer %1").arg(id) },
                      { "type", QLatin1String(type) }, { "auto_apply", true }, { "stackable", true },
                      { "status", "active" }, { "publish_status", "published" } },
        extra);
}

// Text that isn't a valid JSON object gives an empty object and no error, so a typo in a literal
// shows up as an offer lacking those fields.
QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The order of the list is kept, so comparing ids also checks the order in which the engine
// returns offers.
QStringList idsOf(const QList<CompleteOffer>& offers)
{
    QStringList ids;
    for (const CompleteOffer& o : offers)
        ids << o.id;
    return ids;
}

QStringList idsOf(const QList<AppliedOffer>& offers)
{
    QStringList ids;
    for (const AppliedOffer& o : offers)
        ids << o.offer.id;
    return ids;
}

// Sets just the fields the stacking tests vary or read back; the rest keep their defaults. This
// skips the JSON and the store altogether.
AppliedOffer candidate(const char* id, double discount, bool stackable)
{
    AppliedOffer a;
    a.offer.id = QLatin1String(id);
    a.offer.stackable = stackable;
    a.discount = discount;
    return a;
}
}


// The offline offer engine over offers stored in a temporary local store,
// at a time of day set by hand.
class TestOfflineOfferEngine : public QObject {
    Q_OBJECT
    std::unique_ptr<DbFixture> f;
    // Owned here, while Clock is handed the bare pointer. It has to stay alive until
    // Clock::setInstance(nullptr) has run.
    std::unique_ptr<ManualClock> manualClock;
    // Built on the address of f->db, so it must go before the fixture does. A new one per test
    // means nothing held from an earlier test's offers can leak into the next.
    std::unique_ptr<CompleteOfflineOffersService> engine;

    // Saves each offer under its id as compact JSON text. Saving an id again replaces its earlier
    // text, which changedOffersAreReadAfresh relies on, while other stored ids stay. A failing
    // QVERIFY in this helper marks the test as failed but returns from the helper alone, so the
    // calling test goes on.
    void store(const QList<QJsonObject>& offers)
    {
        QVariantList rows;
        for (const QJsonObject& o : offers)
            rows << QVariantMap { { "id", o.value("id").toInteger() },
                { "raw_complete_json",
                    QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) } };
        QVERIFY(f->db.saveOffers(rows));
    }

    // Turns the asynchronous analysis into a plain call by running the event loop until the task
    // is done. The customer is default-built, so conditions on customer type or past orders meet a
    // blank customer.
    BoxResult<CartAnalysisResult> analyze(const QList<CartItemForOffer>& lines)
    {
        return QCoro::waitFor(engine->analyzeCart(lines, CustomerData {}));
    }

private slots:
    void initTestCase()
    {
        // One store for the whole run: opening it is the slow part.
        f = std::make_unique<DbFixture>();
        QVERIFY(f->open());
    }

    void cleanupTestCase() { f.reset(); }

    void init()
    {
        // The store is shared by the whole run, so offers left by the previous test or data row
        // have to be cleared first.
        QVERIFY(f->db.replaceOffers({}));
        // Thursday 17 December 2026, 12:00.
        manualClock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 17), QTime(12, 0)));
        // Must come before any analysis, because dates, weekdays and time windows are judged by
        // this clock. Noon on a Thursday is the moment that staleOffersAreNotApplied builds its
        // dates around.
        Clock::setInstance(manualClock.get());
        engine = std::make_unique<CompleteOfflineOffersService>(&f->db);
    }

    void cleanup()
    {
        // The order matters: the engine goes while its clock still exists, then Clock lets go of
        // the pointer, and the clock is freed last. Freeing it earlier would leave Clock pointing
        // at a dead object.
        engine.reset();
        Clock::setInstance(nullptr);
        manualClock.reset();
    }

    // An engine without a store can succeed only if it never reads, so success on an empty cart
    // shows that the cart is checked before the store is touched.
    void emptyCartReadsNothing()
    {
        CompleteOfflineOffersService withoutStore(nullptr);
        const auto result = QCoro::waitFor(withoutStore.analyzeCart({}, CustomerData {}));
        QVERIFY(result);
        QVERIFY(result->automaticOffers.isEmpty());
        QVERIFY(result->availableOffers.instantApply.isEmpty());
        QVERIFY(result->availableOffers.couponRequired.isEmpty());
        QVERIFY(result->availableOffers.actionRequired.isEmpty());
        // The same engine fails as soon as it has to read.
        QVERIFY(!QCoro::waitFor(withoutStore.analyzeCart({ line("1", 10, 1) }, CustomerData {})));
    }

    // The cart is 2 x 250 = 500 for a blank customer. Offers whose conditions a change of cart
    // could meet are listed as needing action; those failing on order amount or customer appear in
    // no list.
    void sortsOffersIntoLists()
    {
        const QJsonObject tenPercent { { "discount_percentage", 10 } };
        // Offer 1 sits exactly on its minimum of 500 and offer 2 misses it by 0.01. Offers 3, 4
        // and 10 fail on the customer, and 9 gives points and no discount, so none of these is
        // listed. Offer 5 keeps auto_apply true, yet its coupon code sends it to the coupon list.
        // Offer 13 asks for variation 5, which the plain line for item 1 doesn't satisfy.
        store({
            offer(1, "PERCENTAGE", merged(tenPercent, { { "minimum_order_amount", 500 } })),
            offer(2, "PERCENTAGE", merged(tenPercent, { { "minimum_order_amount", 500.01 } })),
            offer(3, "PERCENTAGE", merged(tenPercent, { { "customer_type", "EXISTING" } })),
            offer(4, "PERCENTAGE", merged(tenPercent, { { "min_customer_orders", 3 } })),
            offer(5, "PERCENTAGE", merged(tenPercent, { { "customer_type", "NEW" }, { "coupon_code", "NEW10" } })),
            offer(6, "PERCENTAGE", merged(tenPercent, { { "auto_apply", false } })),
            offer(7, "PERCENTAGE", merged(tenPercent, parse(R"({"offer_items":[{"item_type":"purchase","item_id":99}]})"))),
            offer(8, "FREE_ITEM", parse(R"({"offer_items":[{"item_type":"reward","item_id":1}]})")),
            offer(9, "LOYALTY_POINTS"),
            offer(10, "PERCENTAGE", merged(tenPercent, { { "customer_type", "VIP" } })),
            offer(11, "PERCENTAGE", merged(tenPercent, { { "priority", "high" } })),
            offer(12, "FIRST_ORDER", merged(tenPercent, { { "stackable", true } })),
            offer(13, "PERCENTAGE", merged(tenPercent, parse(R"({"offer_items":[{"item_type":"purchase","item_id":1,"variation_id":5}]})"))),
        });
        // Has to be set up before the analysis that logs the warning. It is also a check: the test
        // fails if no matching message arrives.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("Skipping unreadable offer 11: .*priority")));
        const auto result = analyze({ line("1", 250, 2) });
        QVERIFY(result);
        QCOMPARE(idsOf(result->automaticOffers), (QStringList { "1", "12" }));
        // 10 % of the 500 subtotal. With no offer_items, the cart's one line is the affected item.
        QCOMPARE(result->automaticOffers[0].discount, 50.0);
        QCOMPARE(result->automaticOffers[0].affectedItemIds, QStringList { "1" });
        QCOMPARE(idsOf(result->availableOffers.couponRequired), QStringList { "5" });
        QCOMPARE(idsOf(result->availableOffers.instantApply), QStringList { "6" });
        // 7 lacks item 99, 8 lacks a purchase item to earn its reward, and 13 lacks the variation.
        QCOMPARE(idsOf(result->availableOffers.actionRequired), (QStringList { "7", "8", "13" }));
    }

    // The limit is inclusive: 500 meets a minimum of 500, 499.99 does not.
    void minimumOrder_data()
    {
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<bool>("listed");
        QTest::newRow("499.99") << 499.99 << false;
        QTest::newRow("500") << 500.0 << true;
    }

    // A single unit priced at the wanted subtotal makes the cart total equal the column value
    // without any arithmetic.
    void minimumOrder()
    {
        QFETCH(double, subtotal);
        QFETCH(bool, listed);
        store({ offer(1, "FIXED_AMOUNT", { { "discount_amount", 20 }, { "minimum_order_amount", 500 } }) });
        const auto result = analyze({ line("1", subtotal, 1) });
        QVERIFY(result);
        QCOMPARE(result->automaticOffers.size(), listed ? 1 : 0);
    }

    // Each row gives just the fields that differ from the default offer in discounts(), the cart,
    // and the expected amount. Most rows probe a limit: a cap, the cart's value, the units held,
    // or whole sets.
    void discounts_data()
    {
        QTest::addColumn<QByteArray>("offerJson");
        QTest::addColumn<QList<CartItemForOffer>>("lines");
        QTest::addColumn<double>("discount"); // 0: listed nowhere

        using Lines = QList<CartItemForOffer>;
        // 2 x 300 + 1 x 200 = 800, so 10 % is 80.
        const Lines eightHundred { line("1", 300, 2), line("2", 200, 1) };
        // 10 % of 800 is 80, which max_discount_amount cuts to 50.
        QTest::newRow("10 % capped at 50") << QByteArray(R"({"type":"PERCENTAGE","discount_percentage":10,"max_discount_amount":50})") << eightHundred << 50.0;
        QTest::newRow("10 % under its cap") << QByteArray(R"({"type":"TIME_BASED","discount_percentage":10,"max_discount_amount":90})") << eightHundred << 80.0;
        // The same 80 against the same cap of 50, but for this type the cap has no effect. Without
        // offer_items both lines count.
        QTest::newRow("category ignores the cap") << QByteArray(R"({"type":"CATEGORY_DISCOUNT","discount_percentage":10,"max_discount_amount":50})") << eightHundred << 80.0;
        // Just the category 3 line counts: 2 x 300 = 600, and 10 % of that is 60. The 200 of
        // category 4 stays out.
        QTest::newRow("category lines only") << QByteArray(R"({"type":"CATEGORY_DISCOUNT","discount_percentage":10,"offer_items":[{"item_type":"purchase","category_id":3,"item_id":3}]})") << Lines { line("1", 300, 2, 3), line("2", 200, 1, 4) } << 60.0;
        QTest::newRow("variation item's lines still eligible") << QByteArray(R"({"type":"PERCENTAGE","discount_percentage":10,"offer_items":[{"item_type":"purchase","item_id":1,"variation_id":5},{"item_type":"purchase","item_id":2}]})") << Lines { line("1", 100, 1), line("2", 50, 1), line("3", 70, 1) } << 15.0;
        // 500 is cut to the 300 the cart is worth.
        QTest::newRow("fixed beyond the subtotal") << QByteArray(R"({"type":"FIXED_AMOUNT","discount_amount":500})") << Lines { line("1", 300, 1) } << 300.0;
        QTest::newRow("minimum order amount") << QByteArray(R"({"type":"MINIMUM_ORDER","discount_amount":75})") << Lines { line("1", 100, 1) } << 75.0;
        // No discount takes off more than it is taken from.
        QTest::newRow("minimum order beyond the cart") << QByteArray(R"({"type":"MINIMUM_ORDER","discount_amount":75})") << Lines { line("1", 30, 1) } << 30.0;
        // 150 % of 800 would be 1200; the result stops at 800.
        QTest::newRow("150 % is the whole base") << QByteArray(R"({"type":"PERCENTAGE","discount_percentage":150})") << eightHundred << 800.0;
        // Multiplying 1e308 by 800 overflows a double to infinity, so the limit has to hold for an
        // overflowing percentage too, giving the base of 800 and not a skipped offer.
        QTest::newRow("1e308 % is the whole base") << QByteArray(R"({"type":"FIRST_ORDER","discount_percentage":1e308})") << eightHundred << 800.0;
        QTest::newRow("150 % of the category lines") << QByteArray(R"({"type":"CATEGORY_DISCOUNT","discount_percentage":150,"offer_items":[{"item_type":"purchase","category_id":3,"item_id":3}]})") << Lines { line("1", 300, 2, 3), line("2", 200, 1, 4) } << 600.0;
        // The parts cost 100 + 2 x 80 = 260. A price of -100 would yield 360 off, so the discount
        // stops at 260. Item A has no quantity and counts as one.
        QTest::newRow("combo below nothing") << QByteArray(R"({"type":"COMBO","type_details":{"combo_price":-100,"combo_items":[{"item_id":"A"},{"item_id":"B","quantity":2}]}})") << Lines { line("A", 100, 1), line("B", 80, 2) } << 260.0;
        QTest::newRow("tier of 150 %") << QByteArray(R"({"type":"TIERED_DISCOUNT","type_details":{"tiers":[{"threshold":100,"discount_type":"percentage","discount_value":150}]}})") << Lines { line("1", 700, 1) } << 700.0;
        QTest::newRow("fixed tier beyond the cart") << QByteArray(R"({"type":"TIERED_DISCOUNT","type_details":{"tiers":[{"threshold":0,"discount_type":"fixed","discount_value":1000}]}})") << Lines { line("1", 400, 1) } << 400.0;
        // Sets are counted by the buy quantity alone, not by buy plus get: 3 units make 3 sets,
        // each freeing one unit, so all 3 are free.
        QTest::newRow("bogo 1+1 on 3 units") << QByteArray(R"({"type":"BOGO","type_details":{"buy_quantity":1,"get_quantity":1}})") << Lines { line("1", 100, 3) } << 300.0;
        // 5 units hold 2 whole sets of 2, and each set frees one unit: 2 x 100 = 200. The fifth
        // unit earns nothing.
        QTest::newRow("bogo 2+1 on 5 units") << QByteArray(R"({"type":"BOGO","type_details":{"buy_quantity":2,"get_quantity":1}})") << Lines { line("1", 100, 5) } << 200.0;
        QTest::newRow("bogo 2+1 on 1 unit") << QByteArray(R"({"type":"BOGO","type_details":{"buy_quantity":2,"get_quantity":1}})") << Lines { line("1", 100, 1) } << 0.0;
        // Missing details act as buy 1, get 1, so both units are free: 2 x 100.
        QTest::newRow("bogo without details") << QByteArray(R"({"type":"BOGO"})") << Lines { line("1", 100, 2) } << 200.0;
        const QByteArray buyTwo = R"({"type":"BUY_X_GET_Y","type_details":{"buy_quantity":2,"get_quantity":1},
            "offer_items":[{"item_type":"purchase","item_id":1},{"item_type":"reward","item_id":2}]})";
        // 4 units of item 1 make 2 sets, earning 2 units of item 2 at 40, so 80.
        QTest::newRow("buy 2 get 1, reward in the cart") << buyTwo << Lines { line("1", 100, 4), line("2", 40, 2) } << 80.0;
        // Two reward units are earned but one is in the cart, so 40.
        QTest::newRow("buy 2 get 1, one reward unit in the cart") << buyTwo << Lines { line("1", 100, 4), line("2", 40, 1) } << 40.0;
        QTest::newRow("buy 2 get 1, reward not in the cart") << buyTwo << Lines { line("1", 100, 4) } << 0.0;
        // With no reward item named, the purchase item is its own reward: 5 units hold 2 sets, so
        // 2 units at 100 are free.
        QTest::newRow("buy 2 get 1 of the same") << QByteArray(R"({"type":"BUY_X_GET_Y","type_details":{"buy_quantity":2,"get_quantity":1},"offer_items":[{"item_type":"purchase","item_id":1}]})") << Lines { line("1", 100, 5) } << 200.0;
        const QByteArray freeTwo = R"({"type":"FREE_ITEM","offer_items":[{"item_type":"purchase","item_id":1},{"item_type":"reward","item_id":2,"quantity":2}]})";
        QTest::newRow("free item") << freeTwo << Lines { line("1", 100, 1), line("2", 30, 2) } << 60.0;
        // The offer gives 2 units, the cart holds 1, so one unit at 30 is taken off.
        QTest::newRow("free item, one unit in the cart") << freeTwo << Lines { line("1", 100, 1), line("2", 30, 1) } << 30.0;
        const QByteArray combo = R"({"type":"COMBO","type_details":{"combo_price":250,"combo_items":[{"item_id":"A","quantity":1},{"item_id":"B","quantity":2}]}})";
        // Bought singly the parts cost 100 + 2 x 80 = 260, and the combo price is 250, so the
        // discount is the difference of 10.
        QTest::newRow("combo") << combo << Lines { line("A", 100, 1), line("B", 80, 2) } << 10.0;
        QTest::newRow("combo short of B") << combo << Lines { line("A", 100, 1), line("B", 80, 1) } << 0.0;
        // 260 - 300 is negative, and a combo that saves nothing is not listed. BUNDLE is worked
        // out like COMBO.
        QTest::newRow("combo dearer than its parts") << QByteArray(R"({"type":"BUNDLE","type_details":{"combo_price":300,"combo_items":[{"item_id":"A"},{"item_id":"B","quantity":2}]}})") << Lines { line("A", 100, 1), line("B", 80, 2) } << 0.0;
        const QByteArray tiers = R"({"type":"TIERED_DISCOUNT","type_details":{"tiers":[
            {"threshold":500,"discount_type":"percentage","discount_value":10},
            {"threshold":1000,"discount_type":"fixed","discount_value":150}]}})";
        // 1200 passes both thresholds, and the 1000 tier alone applies: a flat 150, not 150 plus
        // the 10 % of the lower tier.
        QTest::newRow("tier 1000") << tiers << Lines { line("1", 1200, 1) } << 150.0;
        // 700 reaches the 500 tier but not the 1000 one: 10 % of 700 is 70.
        QTest::newRow("tier 500") << tiers << Lines { line("1", 700, 1) } << 70.0;
        QTest::newRow("below every tier") << tiers << Lines { line("1", 400, 1) } << 0.0;
        QTest::newRow("loyalty points") << QByteArray(R"({"type":"LOYALTY_POINTS","discount_amount":50})") << Lines { line("1", 100, 1) } << 0.0;
        // An offer that frees units frees at most what the cart holds of them.
        QTest::newRow("bogo get 1e6") << QByteArray(R"({"type":"BOGO","type_details":{"buy_quantity":1,"get_quantity":1e6}})") << Lines { line("1", 100, 3), line("2", 50, 1) } << 350.0;
        // 2 sets would earn 2,000,000 units; the cart holds 5, so 5 x 100 = 500.
        QTest::newRow("buy 2 get 1e6 of the same") << QByteArray(R"({"type":"BUY_X_GET_Y","type_details":{"buy_quantity":2,"get_quantity":1000000},"offer_items":[{"item_type":"purchase","item_id":1}]})") << Lines { line("1", 100, 5) } << 500.0;
        // The limit is the reward item's units over both of its lines: (1 + 2) x 40 = 120.
        QTest::newRow("buy 2 get 1e6, reward on two lines") << QByteArray(R"({"type":"BUY_X_GET_Y","type_details":{"buy_quantity":2,"get_quantity":1000000},
            "offer_items":[{"item_type":"purchase","item_id":1},{"item_type":"reward","item_id":2}]})") << Lines { line("1", 100, 4), line("2", 40, 1), line("2", 40, 2) } << 120.0;
        QTest::newRow("free item, 1e6 of it") << QByteArray(R"({"type":"FREE_ITEM","offer_items":[{"item_type":"purchase","item_id":1},{"item_type":"reward","item_id":2,"quantity":1000000}]})") << Lines { line("1", 100, 1), line("2", 30, 2) } << 60.0;
        // Two mentions ask for two units, but the single unit in the cart can be given once, so 30
        // and not 60.
        QTest::newRow("free item named twice") << QByteArray(R"({"type":"FREE_ITEM","offer_items":[{"item_type":"purchase","item_id":1},{"item_type":"reward","item_id":2},{"item_type":"reward","item_id":2}]})") << Lines { line("1", 100, 1), line("2", 30, 1) } << 30.0;
        // Weighed lines: money on the weight, sets on whole units.
        QTest::newRow("10 % of 0.4 kg") << QByteArray(R"({"type":"PERCENTAGE","discount_percentage":10})") << Lines { line("1", 500, 0.4) } << 20.0;
        // 2.5 rounds down to 2 whole units, each a set that frees one: 2 x 100 = 200, not 250.
        QTest::newRow("bogo on 2.5 kg") << QByteArray(R"({"type":"BOGO","type_details":{"buy_quantity":1,"get_quantity":1}})") << Lines { line("1", 100, 2.5) } << 200.0;
        // 0.9 holds no whole unit, so there is no set and no discount.
        QTest::newRow("bogo on 0.9 kg") << QByteArray(R"({"type":"BOGO","type_details":{"buy_quantity":1,"get_quantity":1}})") << Lines { line("1", 100, 0.9) } << 0.0;
    }

    // Lays the row's JSON over a default automatic offer, so the row's type replaces PERCENTAGE
    // and its offer lands in automaticOffers whenever it gives a discount.
    void discounts()
    {
        QFETCH(QByteArray, offerJson);
        QFETCH(QList<CartItemForOffer>, lines);
        QFETCH(double, discount);
        store({ merged(offer(1, "PERCENTAGE"), QJsonDocument::fromJson(offerJson).object()) });
        const auto result = analyze(lines);
        QVERIFY2(result, qPrintable(result.error));
        // An expected 0 means more than a zero amount: the offer must be missing from every list,
        // not shown with nothing to give.
        if (discount == 0) {
            QVERIFY(result->automaticOffers.isEmpty());
            QVERIFY(result->availableOffers.instantApply.isEmpty());
            QVERIFY(result->availableOffers.couponRequired.isEmpty());
            QVERIFY(result->availableOffers.actionRequired.isEmpty());
            return;
        }
        QCOMPARE(result->automaticOffers.size(), 1);
        // QCOMPARE allows doubles a tiny relative difference, so rounding in the percentage sums
        // doesn't fail a row.
        QCOMPARE(result->automaticOffers[0].discount, discount);
    }

    // Each row breaks type_details in one way: a missing field, a number given as text, a wrong
    // JSON type, or a buy quantity of 0, by which no sets can be counted. The test's cart is worth
    // 400 and holds item 1, so thresholds and purchase items are met and the details are what
    // stops the offer.
    void unworkableOfferIsSkipped_data()
    {
        QTest::addColumn<QByteArray>("offerJson");
        QTest::newRow("tier without discount type") << QByteArray(R"({"type":"TIERED_DISCOUNT","type_details":{"tiers":[{"threshold":100,"discount_value":10}]}})");
        QTest::newRow("threshold as text") << QByteArray(R"({"type":"TIERED_DISCOUNT","type_details":{"tiers":[{"threshold":"100","discount_type":"fixed","discount_value":10}]}})");
        QTest::newRow("combo items not a list") << QByteArray(R"({"type":"COMBO","type_details":{"combo_items":"A"}})");
        QTest::newRow("buy 0") << QByteArray(R"({"type":"BOGO","type_details":{"buy_quantity":0}})");
        QTest::newRow("buy x get y, buy 0") << QByteArray(R"({"type":"BUY_X_GET_Y","type_details":{"buy_quantity":0},"offer_items":[{"item_type":"purchase","item_id":1}]})");
    }

    // One offer that cannot be worked out is skipped; the others still apply.
    void unworkableOfferIsSkipped()
    {
        QFETCH(QByteArray, offerJson);
        store({ offer(1, "FIXED_AMOUNT", { { "discount_amount", 5 } }),
            merged(offer(2, "PERCENTAGE"), QJsonDocument::fromJson(offerJson).object()) });
        // Parentheses are escaped because the pattern is a regular expression. The warning must
        // name the offer by id and name and point at a type detail.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("Skipping unworkable offer 2 \\(Offer 2\\): type detail")));
        const auto result = analyze({ line("1", 200, 2) });
        QVERIFY2(result, qPrintable(result.error));
        QCOMPARE(idsOf(result->automaticOffers), QStringList { "1" });
        QCOMPARE(result->automaticOffers[0].discount, 5.0);
    }

    // Two units at 1e308 exceed the largest double, about 1.8e308, so the line total becomes
    // infinite. One row meets this through a percentage, the other through the value of the free
    // units.
    void nonFiniteDiscountIsSkipped_data()
    {
        QTest::addColumn<QByteArray>("offerJson");
        QTest::addColumn<double>("price");
        QTest::newRow("10 % of an endless line") << QByteArray(R"({"type":"PERCENTAGE","discount_percentage":10})") << 1e308;
        QTest::newRow("bogo of an endless price") << QByteArray(R"({"type":"BOGO"})") << 1e308;
    }

    void nonFiniteDiscountIsSkipped()
    {
        QFETCH(QByteArray, offerJson);
        QFETCH(double, price);
        store({ offer(1, "FIXED_AMOUNT", { { "discount_amount", 5 } }),
            merged(offer(2, "PERCENTAGE"), QJsonDocument::fromJson(offerJson).object()) });
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("Skipping offer 2 \\(Offer 2\\): its discount is no finite amount")));
        const auto result = analyze({ line("1", price, 2) });
        QVERIFY2(result, qPrintable(result.error));
        // The fixed 5 of offer 1 stays finite even on an infinite cart, so one bad amount doesn't
        // cost the customer the rest.
        QCOMPARE(idsOf(result->automaticOffers), QStringList { "1" });
    }

    // An amount stored as text is accepted if it reads as a number: "12.50" becomes 12.5, while
    // "abc" makes the whole offer unreadable. A tier threshold is stricter and refuses text, as
    // unworkableOfferIsSkipped shows.
    void unreadableOfferIsSkipped()
    {
        store({ offer(1, "FIXED_AMOUNT", { { "discount_amount", "abc" } }),
            offer(2, "FIXED_AMOUNT", { { "discount_amount", "12.50" } }) });
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("Skipping unreadable offer 1: .*discount_amount")));
        const auto result = analyze({ line("1", 100, 1) });
        QVERIFY(result);
        QCOMPARE(idsOf(result->automaticOffers), QStringList { "2" });
        QCOMPARE(result->automaticOffers[0].discount, 12.5);
    }

    // One engine serves the whole test, so whatever it keeps between analyses must give way after
    // a save or a replace.
    void changedOffersAreReadAfresh()
    {
        store({ offer(1, "FIXED_AMOUNT", { { "discount_amount", 10 } }) });
        const QList<CartItemForOffer> cart { line("1", 100, 1) };
        QCOMPARE(analyze(cart)->automaticOffers.at(0).discount, 10.0);
        // The repeat on an unchanged store must give the same answer as the first read.
        QCOMPARE(analyze(cart)->automaticOffers.at(0).discount, 10.0);
        store({ offer(1, "FIXED_AMOUNT", { { "discount_amount", 15 } }) });
        QCOMPARE(analyze(cart)->automaticOffers.at(0).discount, 15.0);
        store({ offer(1, "FIXED_AMOUNT", { { "discount_amount", 15 }, { "status", "inactive" } }) });
        QVERIFY(analyze(cart)->automaticOffers.isEmpty());
        // Puts an active offer back first, so that the empty result after replaceOffers comes from
        // the emptied store and not from the inactive status.
        store({ offer(1, "FIXED_AMOUNT", { { "discount_amount", 15 } }) });
        QVERIFY(f->db.replaceOffers({}));
        QVERIFY(analyze(cart)->automaticOffers.isEmpty());
    }

    // Analyses run on the engine's thread in the order asked, each on the
    // offers stored when it was asked; one made at once meanwhile reads the
    // store itself, and a queued one never reads older texts back over it.
    void analysesJudgeTheOffersStoredWhenAsked()
    {
        QList<std::function<void()>> held;
        // Collects the jobs instead of running them, which lets the test change the store between
        // asking and running. The list is captured by reference and must outlive every call that
        // hands over a job.
        engine->setJobRunner([&](std::function<void()> job) { held << std::move(job); });
        const QList<CartItemForOffer> cart { line("1", 100, 1) };
        // Gives -1 for a failed analysis or one without automatic offers, a value no expected
        // discount here can equal.
        const auto discountOf = [](const BoxResult<CartAnalysisResult>& r) {
            return r && !r->automaticOffers.isEmpty() ? r->automaticOffers.at(0).discount : -1.0;
        };
        store({ offer(1, "FIXED_AMOUNT", { { "discount_amount", 10 } }) });
        // The call itself queues the job; nothing has to wait on the task first. That is what
        // fixes the offers it will judge.
        auto first = engine->analyzeCart(cart, CustomerData {});
        auto second = engine->analyzeCart(cart, CustomerData {});
        QCOMPARE(discountOf(engine->analyzeNow(cart, {})), 10.0); // the first not run yet
        // Changes the amount while two jobs are still waiting: they must keep 10, and the third,
        // asked after this save, must see 15.
        store({ offer(1, "FIXED_AMOUNT", { { "discount_amount", 15 } }) });
        auto third = engine->analyzeCart(cart, CustomerData {});
        QCOMPARE(held.size(), 3);
        // Empties held before the first job runs, so a job handed over during the loop couldn't
        // change the list being walked.
        for (const auto& job : std::exchange(held, {}))
            job();
        // Waiting is possible only now: with the runner holding the jobs, a wait before the loop
        // would never end.
        QCOMPARE(discountOf(QCoro::waitFor(std::move(first))), 10.0);
        QCOMPARE(discountOf(QCoro::waitFor(std::move(second))), 10.0);
        QCOMPARE(discountOf(QCoro::waitFor(std::move(third))), 15.0);
        // The older jobs have run by now with the text for 10; the engine must still answer with
        // the newer 15.
        QCOMPARE(discountOf(engine->analyzeNow(cart, {})), 15.0);
    }

    void storedRowWithData()
    {
        // A row holding the offer as JSON text under "data" is read through it.
        const QJsonObject inner = offer(4, "FIXED_AMOUNT", { { "discount_amount", 7 } });
        // Saves the row directly because store() would write the offer itself as the row. The
        // offer is encoded twice: first to text, then as a string value inside the outer object.
        QVERIFY(f->db.saveOffers({ QVariantMap { { "id", 4 },
            { "raw_complete_json",
                QString::fromUtf8(QJsonDocument(QJsonObject { { "data",
                    QString::fromUtf8(QJsonDocument(inner).toJson(QJsonDocument::Compact)) } })
                        .toJson(QJsonDocument::Compact)) } } }));
        const auto result = analyze({ line("1", 100, 1) });
        QVERIFY(result);
        QCOMPARE(idsOf(result->automaticOffers), QStringList { "4" });
    }

    // Judged at 12:00 on 17 December 2026: a start at 12:30 is half an hour ahead and an end at
    // 11:00 an hour past, so the time of day counts as well as the date.
    void staleOffersAreNotApplied_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("listed");
        QTest::newRow("current") << QByteArray(R"({"start_date":"2026-12-01T00:00:00","end_date":"2026-12-31T00:00:00"})") << true;
        QTest::newRow("inactive") << QByteArray(R"({"status":"inactive"})") << false;
        QTest::newRow("unpublished") << QByteArray(R"({"publish_status":"draft"})") << false;
        QTest::newRow("not yet started") << QByteArray(R"({"start_date":"2026-12-17T12:30:00"})") << false;
        QTest::newRow("ended") << QByteArray(R"({"end_date":"2026-12-17T11:00:00"})") << false;
        QTest::newRow("ended, not automatic") << QByteArray(R"({"end_date":"2026-12-01T00:00:00","auto_apply":false})") << false;
    }

    void staleOffersAreNotApplied()
    {
        QFETCH(QByteArray, extra);
        QFETCH(bool, listed);
        store({ merged(offer(1, "FIXED_AMOUNT", { { "discount_amount", 10 } }),
            QJsonDocument::fromJson(extra).object()) });
        const auto result = analyze({ line("1", 100, 1) });
        QVERIFY(result);
        // Adds up both lists because the last row has auto_apply off; if the end date were
        // ignored, that offer would turn up under instantApply and not among the automatic ones.
        const int count = int(result->automaticOffers.size() + result->availableOffers.instantApply.size());
        QCOMPARE(count, listed ? 1 : 0);
    }

    // A window over midnight belongs to the day it opened on.
    void timeWindowFollowsTheClock_data()
    {
        // The window runs from 22:00 to 02:00. Hours after midnight are checked against the
        // previous day's name, hours from 22:00 against the current day's.
        QTest::addColumn<QJsonArray>("days");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<bool>("listed");
        const QJsonArray both { "Thursday", "Friday" };
        const QJsonArray thursday { "Thursday" };
        const QDate thu(2026, 12, 17);
        const QDate fri = thu.addDays(1);
        QTest::newRow("both days, 23:30") << both << QDateTime(thu, QTime(23, 30)) << true;
        QTest::newRow("both days, Friday 01:59") << both << QDateTime(fri, QTime(1, 59)) << true;
        QTest::newRow("both days, 12:00") << both << QDateTime(thu, QTime(12, 0)) << false;
        QTest::newRow("Thursday, Thursday 23:30") << thursday << QDateTime(thu, QTime(23, 30)) << true;
        QTest::newRow("Thursday, Friday 01:30") << thursday << QDateTime(fri, QTime(1, 30)) << true;
        // The end is inclusive to the minute: 02:00 still counts, 02:01 in the next row does not.
        QTest::newRow("Thursday, Friday 02:00") << thursday << QDateTime(fri, QTime(2, 0)) << true;
        QTest::newRow("Thursday, Friday 02:01") << thursday << QDateTime(fri, QTime(2, 1)) << false;
        // Thursday 01:30 lies in the window that opened on Wednesday, which isn't a valid day.
        QTest::newRow("Thursday, Thursday 01:30") << thursday << QDateTime(thu, QTime(1, 30)) << false;
        QTest::newRow("Thursday, Friday 22:30") << thursday << QDateTime(fri, QTime(22, 30)) << false;
        // Days may also be given as numbers in text, with "4" for Thursday. Midnight on Friday is
        // still Thursday's window.
        QTest::newRow("by number, Friday 00:00") << QJsonArray { "4" } << QDateTime(fri, QTime(0, 0)) << true;
    }

    void timeWindowFollowsTheClock()
    {
        QFETCH(QJsonArray, days);
        QFETCH(QDateTime, at);
        QFETCH(bool, listed);
        store({ offer(1, "FIXED_AMOUNT",
            { { "discount_amount", 10 }, { "valid_time_start", "22:00" }, { "valid_time_end", "02:00" },
                { "valid_days", days } }) });
        // Moves the clock that init() already installed, so the engine sees the new time without
        // being rebuilt.
        manualClock->setNow(at);
        const auto result = analyze({ line("1", 100, 1) });
        QVERIFY(result);
        QCOMPARE(result->automaticOffers.size(), listed ? 1 : 0);
    }

    // The stackable offers compete as one sum against the single best non-stackable offer. On a
    // tie the non-stackable one wins: 100 equals 60 + 40 and n is chosen, whereas 90 loses to
    // both. Between equal non-stackable offers the later in the list wins.
    void stacking_data()
    {
        QTest::addColumn<QList<AppliedOffer>>("candidates");
        QTest::addColumn<QStringList>("chosen");
        QTest::newRow("none") << QList<AppliedOffer> {} << QStringList {};
        QTest::newRow("stackable only") << QList<AppliedOffer> { candidate("a", 60, true), candidate("b", 40, true) } << QStringList { "a", "b" };
        QTest::newRow("100 against 60 + 40") << QList<AppliedOffer> { candidate("a", 60, true), candidate("n", 100, false), candidate("b", 40, true) } << QStringList { "n" };
        QTest::newRow("90 against 60 + 40") << QList<AppliedOffer> { candidate("a", 60, true), candidate("n", 90, false), candidate("b", 40, true) } << QStringList { "a", "b" };
        QTest::newRow("two 70s") << QList<AppliedOffer> { candidate("first", 70, false), candidate("later", 70, false) } << QStringList { "later" };
        QTest::newRow("the higher non-stackable") << QList<AppliedOffer> { candidate("high", 80, false), candidate("low", 70, false) } << QStringList { "high" };
    }

    // The choice is a static function of the candidates, so neither the store nor the clock plays
    // a part.
    void stacking()
    {
        QFETCH(QList<AppliedOffer>, candidates);
        QFETCH(QStringList, chosen);
        QCOMPARE(idsOf(CompleteOfflineOffersService::selectBestOfferCombination(candidates)), chosen);
    }

    // 60 + 40 ties with 100, so offer 2 wins alone. Offers 1 and 3 would have applied by
    // themselves, but losing the choice must not move them to a list where they could be picked by
    // hand.
    void unchosenAutomaticOfferIsListedNowhere()
    {
        store({ offer(1, "FIXED_AMOUNT", { { "discount_amount", 60 } }),
            offer(2, "FIXED_AMOUNT", { { "discount_amount", 100 }, { "stackable", false } }),
            offer(3, "FIXED_AMOUNT", { { "discount_amount", 40 } }) });
        const auto result = analyze({ line("1", 500, 1) });
        QVERIFY(result);
        QCOMPARE(idsOf(result->automaticOffers), QStringList { "2" });
        QVERIFY(result->availableOffers.instantApply.isEmpty());
        QVERIFY(result->availableOffers.couponRequired.isEmpty());
        QVERIFY(result->availableOffers.actionRequired.isEmpty());
    }
};

// Creates an application object without a GUI, enough for the event loop the waits need. The moc
// file is included at the end because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestOfflineOfferEngine)
#include "tst_offline_offer_engine.moc"
