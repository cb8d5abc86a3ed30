/*
 * Checks what picking a customer sets off: the loyalty and membership requests, the cart's
 * discount and redemption, and the delayed offers refresh with its notice. Each test builds a
 * Bench, which puts a real cart, a stub offers engine and the customers controller into the
 * registry over a fake back office. The test scripts answers, fills the cart, calls pick(), and
 * then compares requests, cart state and collected notices. Network results are polled with QTRY
 * macros, while the offers delay moves only when the test advances the manual clock.
 */
#include "AppSnackbar.h"
#include "CartController.h"
#include "CartPeers.h"
#include "CustomersRig.h"
#include "Preferences.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <stdexcept>

namespace {
// The loyalty cache is keyed by the id as text, and some tests write that key out as "7", so a new
// value here must be changed there too.
const qint64 kBenefitsMember = 7;

QString benefitsMembershipPath(qint64 id)
{
    return QStringLiteral("/admin/customer-memberships/customer/%1").arg(id);
}

QString benefitsLoyaltyPath(qint64 id)
{
    return QStringLiteral("/admin/customers/%1/loyalty/summary").arg(id);
}

// The status flag goes into the JSON body and is separate from the HTTP result, so false makes a
// refusal inside an ordinary answer. A held response waits until the test calls releaseHeld().
FakeResponse benefitsFlagged(const QJsonValue& data, bool status = true, bool held = false)
{
    FakeResponse r = FakeResponse::json(QJsonObject { { "status", status }, { "data", data } });
    r.held = held;
    return r;
}

// Name, percent and minimum are JSON values, so a row can send 10 as a number or "12.5" as text,
// and both forms get tested.
QJsonObject benefitsPlan(const QString& status, const QJsonValue& name, const QJsonValue& percent,
    const QJsonValue& minimum)
{
    return QJsonObject { { "status", status },
        { "plan", QJsonObject { { "name", name }, { "discount_percentage", percent },
                      { "min_order_amount", minimum } } } };
}

Product benefitsProduct(const QString& id, const QString& price)
{
    Product p;
    p.id = id;
    p.name = QStringLiteral("Item ") + id;
    p.status = QStringLiteral("5");
    p.flatPrice = price;
    p.currencyPrice = QStringLiteral("₹") + price;
    return p;
}

// The offers engine as the register sees it: counts it reports, or a throw.
class BenefitsOffersStub : public CartOffers {
public:
    int applied = 0;
    int available = 0;
    bool fail = false;
    int analyses = 0;
    QCoro::Task<> analyzeCart() override
    {
        // Counted before the throw, so a test can wait for a failing refresh in the same way as
        // for a good one.
        ++analyses;
        if (fail)
            throw std::runtime_error("engine down");
        // Makes the function a coroutine even though it awaits nothing. The throw above is
        // therefore kept in the task and reaches the caller when it awaits, not at the call
        // itself.
        co_return;
    }
    void clearAllOffers() override { }
    void setSuppressOfferNotifications(bool) override { }
    int appliedOfferCount() const override { return applied; }
    int availableOfferCount() const override { return available; }
};
}

Q_DECLARE_METATYPE(QJsonArray)

// A picked customer's loyalty figures, membership discount and offers
// refresh, over the real cart against a fake back office.
class TestCustomerBenefits : public QObject {
    Q_OBJECT

    struct Bench {
        // Declared first and so destroyed last: its destructor resets the registry that holds the
        // cart, offers and customers services pointed to below.
        CustomersRig rig;
        CartController* cart = nullptr;
        CustomersController* customers = nullptr;
        BenefitsOffersStub* offers = nullptr;
        QStringList notices; // "title|message", each notice once

        explicit Bench(bool online)
        {
            // The snackbar is one instance for the whole process, so a notice left by an earlier
            // test is cleared before this one starts collecting.
            AppSnackbar::instance().reset();
            // Reachability is settled before the controllers are created, so they start out online
            // or offline as the test asked.
            rig.reach(online);
            // Cart and offers go into the registry ahead of the customers controller, so both are
            // there when it starts.
            cart = ServiceRegistry::instance().put(new CartController);
            // Registered under the CartOffers interface, so a lookup by that type finds the stub;
            // the cast back gives the tests its counters and switches.
            offers = static_cast<BenefitsOffersStub*>(ServiceRegistry::instance().put<CartOffers>(
                static_cast<CartOffers*>(new BenefitsOffersStub)));
            customers = ServiceRegistry::instance().put(new CustomersController(&rig.api));
            // The start's walk-in selection follows the default customer's answer.
            QTRY_VERIFY(customers->getSelectedCustomerId() != 0);
            // Connected only after the walk-in selection, so start-up notices are not collected.
            // With customers as the context object, the connection ends when that controller is
            // destroyed.
            QObject::connect(&AppSnackbar::instance(), &AppSnackbar::noticeChanged, customers, [this] {
                const AppSnackbar& s = AppSnackbar::instance();
                // A signal with nothing showing is ignored, and a serial already seen is not added
                // again, so repeated signals for one notice leave one entry.
                if (s.showing() && s.serial() != lastSerial) {
                    lastSerial = s.serial();
                    notices << s.title() + QLatin1Char('|') + s.message();
                }
            });
        }
        ~Bench() { AppSnackbar::instance().reset(); }
        // Selects a customer with just an id and a name, through the same controller call for
        // members, walk-in and offline-made customers.
        void pick(qint64 id, const QString& name = QStringLiteral("Asha Rao"))
        {
            Customer c;
            c.id = id;
            c.name = name;
            customers->setSelectedCustomer(c);
        }
        // Starts at -1 so that a first notice with serial 0 would still count as new.
        int lastSerial = -1;
    };

private slots:
    // Runs before each test and each data row, so loyalty figures cached in the preferences by one
    // row cannot reach the next.
    void init() { Preferences::resetShared(); }

    void membershipPlans_data()
    {
        QTest::addColumn<QJsonArray>("entries");
        QTest::addColumn<QString>("cartPrice"); // empty: no line
        QTest::addColumn<double>("returned"); // a returned line of this price; 0: none
        QTest::addColumn<QString>("notice");
        QTest::addColumn<double>("appliedPercent"); // 0: not applied

        const QJsonArray gold { benefitsPlan("active", "Gold", 10, 500) };
        // 500 - 463.20 leaves 36.80, announced as 37.
        QTest::newRow("below the minimum: locked, shortfall rounded up")
            << gold << "463.20" << 0.0
            << "Membership Benefit Locked|Add ₹37 more to unlock Gold — 10% off" << 0.0;
        // 500 - 463.80 leaves 36.20. Rounding to the nearest would say 36, which the row above
        // could not reveal.
        QTest::newRow("a shortfall of 36.2 rounded up, not to the nearest")
            << gold << "463.80" << 0.0
            << "Membership Benefit Locked|Add ₹37 more to unlock Gold — 10% off" << 0.0;
        // If the return were added, 563.80 would pass the minimum and apply the discount; if it
        // were subtracted, 363.80 would ask for ₹137. Still asking for ₹37 shows that it is left
        // out.
        QTest::newRow("a returned line counts for nothing")
            << gold << "463.80" << 100.0
            << "Membership Benefit Locked|Add ₹37 more to unlock Gold — 10% off" << 0.0;
        // The limit itself counts: a total equal to the minimum is enough.
        QTest::newRow("at the minimum: applied") << gold << "500.00" << 0.0
                                                 << "Membership Discount Applied|Gold — 10% off on this order" << 10.0;
        QTest::newRow("no minimum applies on an empty cart")
            << QJsonArray { benefitsPlan("active", "Gold", 10, 0) } << "" << 0.0
            << "Membership Discount Applied|Gold — 10% off on this order" << 10.0;
        // Only the announced text loses the fraction. Percent and minimum are both sent as text
        // here, so parsing is covered as well.
        QTest::newRow("12.5 announced as 12, applied at 12.5")
            << QJsonArray { benefitsPlan("active", "Gold", "12.5", "0") } << "" << 0.0
            << "Membership Discount Applied|Gold — 12% off on this order" << 12.5;
        // The first five entries fail in turn: expired, not an object, no name, 0 percent, and a
        // plan that is text. Bronze is the first usable one and wins with 5, although Gold after
        // it offers 10; order decides, not size.
        QTest::newRow("inactive, nameless and 0 % skipped; first usable wins")
            << QJsonArray { benefitsPlan("expired", "Gold", 10, 0), QJsonValue("junk"),
                   benefitsPlan("active", "", 10, 0), benefitsPlan("active", "Silver", "0", 0),
                   QJsonObject { { "status", "active" }, { "plan", "Gold" } },
                   benefitsPlan("active", "Bronze", "5", "0"), benefitsPlan("active", "Gold", 10, 0) }
            << "" << 0.0 << "Membership Discount Applied|Bronze — 5% off on this order" << 5.0;
        QTest::newRow("no usable plan") << QJsonArray { benefitsPlan("cancelled", "Gold", 10, 0) }
                                        << "" << 0.0 << "" << 0.0;
    }
    void membershipPlans()
    {
        QFETCH(QJsonArray, entries);
        QFETCH(QString, cartPrice);
        QFETCH(double, returned);
        QFETCH(QString, notice);
        QFETCH(double, appliedPercent);
        Bench b(true);
        b.rig.fake.on("GET", benefitsMembershipPath(kBenefitsMember), benefitsFlagged(entries));
        // The cart is filled before the pick, so the minimum is judged against these goods when
        // the answer arrives.
        if (!cartPrice.isEmpty())
            b.cart->addToCart(benefitsProduct("1", cartPrice));
        if (returned > 0)
            b.cart->loadReturnItems({ QJsonObject { { "item_id", 2 }, { "item_name", "Returned" },
                { "order_item_id", 5 }, { "selected_qty", 1 }, { "unit_price", returned } } });
        b.pick(kBenefitsMember);
        QTRY_COMPARE(b.rig.fake.requestsTo(benefitsMembershipPath(kBenefitsMember)).size(), 1);
        // Filtered to membership notices, so a notice on another subject cannot upset the
        // comparison. The row with no expected notice skips the wait and is checked at the end.
        if (!notice.isEmpty())
            QTRY_COMPARE(b.notices.filter("Membership"), QStringList { notice });
        QTRY_COMPARE(b.customers->membershipDiscountApplied(), appliedPercent > 0);
        QCOMPARE(b.cart->isMembershipDiscount(), appliedPercent > 0);
        // The cart holds the percentage itself, not an amount of money, so the fractional row must
        // read exactly 12.5.
        if (appliedPercent > 0)
            QCOMPARE(b.cart->discountValue(), appliedPercent);
        else
            QVERIFY(b.notices.filter("Membership Discount").isEmpty());
    }

    void membershipFollowsTheCartAcrossItsMinimum()
    {
        Bench b(true);
        b.rig.fake.on("GET", benefitsMembershipPath(kBenefitsMember),
            benefitsFlagged(QJsonArray { benefitsPlan("active", "Gold", 10, 500) }));
        // The total starts at 463.20, reaches exactly 500.00 with item 2, rises to 510.00 with
        // item 3, falls back to 500.00 and then to 463.20, and ends at 500.00 again.
        b.cart->addToCart(benefitsProduct("1", "463.20"));
        b.pick(kBenefitsMember);
        QTRY_COMPARE(b.notices.size(), 1);
        b.cart->addToCart(benefitsProduct("2", "36.80"));
        // Checked without polling: the discount must follow a cart change before addToCart()
        // returns.
        QVERIFY(b.cart->isMembershipDiscount());
        b.cart->addToCart(benefitsProduct("3", "10.00")); // still above: nothing new
        b.cart->removeFromCart("3");
        b.cart->removeFromCart("2");
        QVERIFY(!b.cart->isMembershipDiscount());
        b.cart->addToCart(benefitsProduct("2", "36.80"));
        // The pick gives the first notice, and the five cart changes after it give three more.
        // Only crossing the minimum is announced, so adding and removing item 3 leaves no trace.
        QCOMPARE(b.notices,
            (QStringList { "Membership Benefit Locked|Add ₹37 more to unlock Gold — 10% off",
                "Membership Discount Applied|Gold — 10% off on this order",
                "Membership Benefit Locked|Add ₹37 more to unlock Gold — 10% off",
                "Membership Discount Applied|Gold — 10% off on this order" }));
    }

    void refusedMembershipAnswers_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        // The plan has no minimum and would apply at once, so a controller that ignored the false
        // status would show a discount.
        QTest::newRow("status false") << benefitsFlagged(
            QJsonArray { benefitsPlan("active", "Gold", 10, 0) }, false);
        // Here data is the plan entry itself, without the surrounding array.
        QTest::newRow("data not a list") << benefitsFlagged(benefitsPlan("active", "Gold", 10, 0));
        QTest::newRow("server error") << FakeResponse::failure(500, "down");
    }
    void refusedMembershipAnswers()
    {
        QFETCH(FakeResponse, answer);
        Bench b(true);
        b.rig.fake.on("GET", benefitsMembershipPath(kBenefitsMember), answer);
        // Loyalty gets a good answer, and its request is awaited too: a refused membership must
        // not stop the other lookup.
        b.rig.fake.on("GET", benefitsLoyaltyPath(kBenefitsMember), benefitsFlagged(QJsonObject {}));
        QSignalSpy loyalty(b.customers, &CustomersController::loyaltyChanged);
        b.pick(kBenefitsMember);
        QTRY_COMPARE(b.rig.fake.requestsTo(benefitsLoyaltyPath(kBenefitsMember)).size(), 1);
        QTRY_COMPARE(b.rig.fake.requestsTo(benefitsMembershipPath(kBenefitsMember)).size(), 1);
        // An invalid QVariant is how the controller says that there is no active membership.
        QTRY_VERIFY(!b.customers->activeMembershipValue().isValid());
        QVERIFY(!b.cart->isMembershipDiscount());
        QVERIFY(b.notices.isEmpty());
    }

    void offlineFetchesNothingAndReadsTheCache()
    {
        Bench b(false);
        // The cache is one JSON object from customer id to points. It has to be written before the
        // pick that reads it.
        Preferences::instance().setString(CustomersController::loyaltyCacheKey(), R"({"7":240})");
        b.pick(kBenefitsMember);
        // Compared without polling, as offline figures must be there as soon as the pick returns.
        QCOMPARE(b.customers->loyaltyPoints(), 240.0);
        b.pick(9, "Never Fetched");
        // Customer 9 has no cache entry and must get 0, not the 240 left from customer 7.
        QCOMPARE(b.customers->loyaltyPoints(), 0.0);
        QVERIFY(b.rig.fake.requestsTo(benefitsMembershipPath(kBenefitsMember)).isEmpty());
        QVERIFY(b.rig.fake.requestsTo(benefitsLoyaltyPath(kBenefitsMember)).isEmpty());
        QVERIFY(!b.cart->isMembershipDiscount());
    }

    void loyaltySummary_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<double>("points");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<QVariant>("maximum");
        QTest::addColumn<bool>("cached");
        // The minimum is sent as text and must still read as 50. With no maximum given, the
        // expected value is an invalid QVariant, which is not the same as a maximum of 0.
        const QJsonObject summary { { "loyalty", QJsonObject { { "points", QJsonObject { { "available", 120 } } } } },
            { "loyalty_program", QJsonObject { { "min_redemption_points", "50" } } } };
        QTest::newRow("summary") << benefitsFlagged(summary) << 120.0 << 50.0 << QVariant() << true;
        QJsonObject capped = summary;
        capped["loyalty_program"] = QJsonObject { { "min_redemption_points", 50 }, { "max_redemption_points", "300" } };
        QTest::newRow("with a maximum") << benefitsFlagged(capped) << 120.0 << 50.0 << QVariant(300.0) << true;
        // The body still carries 120 points, but a false status means that nothing in it is used:
        // the figures go to 0 and no cache entry is written.
        QTest::newRow("refused") << benefitsFlagged(summary, false) << 0.0 << 0.0 << QVariant() << false;
        // An accepted answer without usable points counts as 0 and is cached as 0, unlike the
        // refusal above.
        QTest::newRow("no points object")
            << benefitsFlagged(QJsonObject { { "loyalty", "none" } }) << 0.0 << 0.0 << QVariant() << true;
    }
    void loyaltySummary()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(double, points);
        QFETCH(double, minimum);
        QFETCH(QVariant, maximum);
        QFETCH(bool, cached);
        Bench b(true);
        // Figures of an earlier customer, to see a refusal reset them.
        b.rig.fake.on("GET", benefitsLoyaltyPath(3), benefitsFlagged(QJsonObject {
            { "loyalty", QJsonObject { { "points", QJsonObject { { "available", 9 } } } } },
            { "loyalty_program", QJsonObject { { "min_redemption_points", 5 }, { "max_redemption_points", 8 } } } }));
        b.pick(3, "Earlier");
        // Waits for the earlier figures to arrive, so that the zeros expected later are a real
        // reset and not the starting values.
        QTRY_COMPARE(b.customers->loyaltyPoints(), 9.0);
        b.rig.fake.on("GET", benefitsLoyaltyPath(kBenefitsMember), answer);
        b.pick(kBenefitsMember);
        QTRY_COMPARE(b.rig.fake.requestsTo(benefitsLoyaltyPath(kBenefitsMember)).size(), 1);
        // Polled again after the request count, because a request can be counted before its answer
        // has been handled.
        QTRY_COMPARE(b.customers->loyaltyPoints(), points);
        QTRY_COMPARE(b.customers->loyaltyMinRedemptionPoints(), minimum);
        QCOMPARE(b.customers->loyaltyMaxRedemptionPointsValue(), maximum);
        // Reads the saved preference directly, since the points shown by the controller would not
        // tell whether they were also stored.
        const QJsonObject cache = QJsonDocument::fromJson(
            Preferences::instance().getString(CustomersController::loyaltyCacheKey()).toUtf8()).object();
        QCOMPARE(cache.contains("7"), cached);
        if (cached)
            QCOMPARE(cache.value("7").toDouble(), points);
    }

    // A redemption belongs to one customer; an offline-made one has
    // nothing to fetch.
    void everyNewCustomerClearsTheRedemption()
    {
        Bench b(false);
        b.pick(kBenefitsMember);
        // The negative id is the offline-made customer. The 9 after it shows that moving on from
        // such a customer clears the redemption as well.
        for (const qint64 id : { qint64(8), qint64(-3), qint64(9) }) {
            b.cart->addToCart(benefitsProduct("1", "100.00"));
            // Set anew in each round, because the previous pick cleared it. The check for 40
            // proves that there is something to clear before the next pick.
            b.cart->validateAndSetLoyaltyRedeem(QStringLiteral("40"), std::nullopt, 100, 0);
            QCOMPARE(b.cart->loyaltyRedeemPoints(), 40.0);
            b.pick(id);
            QCOMPARE(b.cart->loyaltyRedeemPoints(), 0.0);
        }
        QCOMPARE(b.customers->loyaltyPoints(), 0.0);
        QVERIFY(b.rig.fake.requestsTo(benefitsLoyaltyPath(-3)).isEmpty());
    }

    // An answer for a customer no longer selected changes nothing.
    void lateAnswersForAnEarlierCustomerAreDropped()
    {
        Bench b(true);
        const QJsonObject rich { { "loyalty", QJsonObject { { "points", QJsonObject { { "available", 120 } } } } } };
        const QJsonObject poor { { "loyalty", QJsonObject { { "points", QJsonObject { { "available", 30 } } } } } };
        // All four answers are held, so both customers are picked before any figure comes back.
        b.rig.fake.on("GET", benefitsLoyaltyPath(kBenefitsMember), benefitsFlagged(rich, true, true));
        // Gold has no minimum and would apply even to this empty cart, so a late answer that got
        // through would show up as a discount and a notice.
        b.rig.fake.on("GET", benefitsMembershipPath(kBenefitsMember),
            benefitsFlagged(QJsonArray { benefitsPlan("active", "Gold", 10, 0) }, true, true));
        b.rig.fake.on("GET", benefitsLoyaltyPath(8), benefitsFlagged(poor, true, true));
        b.rig.fake.on("GET", benefitsMembershipPath(8), benefitsFlagged(QJsonArray {}, true, true));
        // Records the points at each change signal. If the first customer's answer were used even
        // briefly, the list would read 120, 30 and not just 30.
        QList<double> seen;
        connect(b.customers, &CustomersController::loyaltyChanged, this,
            [&b, &seen] { seen << b.customers->loyaltyPoints(); });
        b.pick(kBenefitsMember);
        b.pick(8, "Ben");
        // All four asked; the answers go back in the order asked, so the
        // first customer's come in before the second customer's.
        QTRY_COMPARE(b.rig.fake.requestsTo(benefitsLoyaltyPath(kBenefitsMember)).size()
                + b.rig.fake.requestsTo(benefitsMembershipPath(kBenefitsMember)).size()
                + b.rig.fake.requestsTo(benefitsLoyaltyPath(8)).size()
                + b.rig.fake.requestsTo(benefitsMembershipPath(8)).size(),
            4);
        b.rig.fake.releaseHeld();
        QTRY_COMPARE(b.customers->loyaltyPoints(), 30.0);
        QTRY_COMPARE(b.rig.fake.requestsTo(benefitsMembershipPath(8)).size(), 1);
        QCOMPARE(seen, QList<double> { 30.0 });
        QVERIFY(!b.cart->isMembershipDiscount());
        QVERIFY(!b.customers->activeMembershipValue().isValid());
        QVERIFY(b.notices.isEmpty());
    }

    void offersRefreshNotices_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("applied");
        QTest::addColumn<int>("available");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QString>("notice");
        // With both counts above zero, the applied offers are announced and the available one is
        // not mentioned.
        QTest::newRow("two applied") << kBenefitsMember << 2 << 1 << false
                                     << "🎉 Customer Offers Updated!|2 offers automatically applied for Asha Rao!";
        // One offer must read "1 offer", without the plural s of the row above.
        QTest::newRow("one available") << kBenefitsMember << 0 << 1 << false
                                       << "🎉 Customer Offers Updated!|1 offer available for Asha Rao!";
        QTest::newRow("none") << kBenefitsMember << 0 << 0 << false
                              << "No Customer Offers|No special offers available for Asha Rao at this time.";
        // The counts match the "none" row, so only the walk-in customer explains the silence.
        QTest::newRow("walk-in: none shown") << qint64(2) << 0 << 0 << false << "";
        QTest::newRow("refresh throws")
            << kBenefitsMember << 0 << 0 << true
            << "Offers Update Failed|Unable to refresh offers for selected customer. Please try again.";
    }
    void offersRefreshNotices()
    {
        QFETCH(qint64, id);
        QFETCH(int, applied);
        QFETCH(int, available);
        QFETCH(bool, fail);
        QFETCH(QString, notice);
        // Offline, so no membership answer can add a notice of its own to the list being compared.
        Bench b(false);
        b.offers->applied = applied;
        b.offers->available = available;
        b.offers->fail = fail;
        // The refresh needs goods in the cart; emptyCartRefreshesNothing() covers the other case.
        b.cart->addToCart(benefitsProduct("1", "50.00"));
        // Used as a baseline because filling the cart may already have run an analysis.
        int before = b.offers->analyses;
        b.pick(3, "Earlier"); // within the start's quiet time: refresh, no notice
        // Waiting in real time would not start the refresh; the delay runs on the manual clock.
        b.rig.clock.advance(CustomersController::kOffersRefreshDelayMs);
        QTRY_VERIFY(b.offers->analyses > before);
        // Moves past the quiet time, so notices from the next pick onwards are no longer held back
        // by it.
        b.rig.clock.advance(CustomersController::kInitialQuietMs);
        QVERIFY(b.notices.isEmpty());
        // In the walk-in row a member is picked first and replaced at once. The empty list
        // expected at the end shows that the replaced pick announces nothing either.
        if (id != kBenefitsMember)
            b.pick(kBenefitsMember);
        b.pick(id, id == 2 ? QStringLiteral("Walk-in Customer") : QStringLiteral("Asha Rao"));
        before = b.offers->analyses;
        // Stops one millisecond short of the delay, where nothing may show yet; the single
        // millisecond after it must start the refresh.
        b.rig.clock.advance(CustomersController::kOffersRefreshDelayMs - 1);
        QVERIFY(b.notices.isEmpty());
        b.rig.clock.advance(1);
        QTRY_VERIFY(b.offers->analyses > before);
        // Polled, since the notice follows the analysis and can come after the counter has gone
        // up.
        QTRY_COMPARE(b.notices, notice.isEmpty() ? QStringList {} : QStringList { notice });
    }

    void emptyCartRefreshesNothing()
    {
        Bench b(false);
        // The quiet time is over before the pick, so the missing notice can only come from the
        // empty cart.
        b.rig.clock.advance(CustomersController::kInitialQuietMs);
        const int before = b.offers->analyses;
        b.pick(kBenefitsMember);
        b.rig.clock.advance(1000);
        // The analysis count is compared as well as the notices: with nothing in the cart the
        // engine must not be asked at all.
        QCOMPARE(b.offers->analyses, before);
        QVERIFY(b.notices.isEmpty());
    }
};

QTEST_MAIN(TestCustomerBenefits)
#include "tst_customer_benefits.moc"
