// The offers panel's view of a real offers controller whose lists the
// fixture sets: status text, content, sections, groups, applied types, the
// offer card's modes, recommendations and the coupon entry.
#include "OfferCardView.h"
#include "OffersPanelController.h"
#include "OffersRig.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The controller with its lists set directly, as an analysis would.
class OffersPanelFixtureController : public OffersController {
public:
    using OffersController::OffersController;
    using OffersController::setAppliedOffers;
    using OffersController::setAvailableOffers;
    using OffersController::setBestOffer;
    using OffersController::setLoading;
    using OffersController::setRecommendations;
};

// Savings and benefit default to 0, so an offer made with only an id and a type has no amount to
// show on its card. The name follows the id: id 7 is named "Offer 7".
CartOffer offersPanelOffer(qint64 id, const QString& type, double savings = 0, double benefit = 0)
{
    CartOffer o;
    o.id = id;
    o.name = QStringLiteral("Offer %1").arg(id);
    o.type = type;
    o.savingsAmount = savings;
    o.totalBenefit = benefit;
    return o;
}

// Ids run from 1 to n, so the list has no duplicates, and n = 0 gives an empty list. A second list
// used beside it needs ids outside that range.
QList<CartOffer> offersPanelOffers(int n, const QString& type)
{
    QList<CartOffer> list;
    for (int i = 1; i <= n; ++i)
        list << offersPanelOffer(i, type);
    return list;
}

// Joins each row of a card as "label=value" in card order, so one comparison checks labels,
// values, order and number of rows together. A card without rows gives an empty list.
QStringList offersPanelLabels(const QVariantMap& card)
{
    QStringList labels;
    for (const QVariant& row : card.value("rows").toList())
        labels << row.toMap().value("label").toString() + "=" + row.toMap().value("value").toString();
    return labels;
}

} // namespace

// Apart from the coupon test, nothing here waits for the event loop: a test sets a list on the
// controller and reads the panel in the next statement, so the panel has to answer from the
// controller's current state. The card tests go straight to OfferCardView::build and need no
// controller.
class TstOffersPanel : public QObject {
    Q_OBJECT

    std::unique_ptr<OffersRig> rig;
    // The panel is built on a raw pointer to this controller, and this controller on the address
    // of the rig's api, so each must outlive the one made from it. cleanup() therefore resets them
    // in reverse order, as the order of declaration would too.
    std::unique_ptr<OffersPanelFixtureController> offers;
    std::unique_ptr<OffersPanelController> panel;

private slots:
    void init()
    {
        rig = std::make_unique<OffersRig>();
        offers = std::make_unique<OffersPanelFixtureController>(&rig->api);
        panel = std::make_unique<OffersPanelController>(offers.get());
    }
    void cleanup()
    {
        panel.reset();
        offers.reset();
        rig.reset();
    }

    void statusText_data()
    {
        QTest::addColumn<int>("applied");
        QTest::addColumn<int>("available");
        QTest::addColumn<QString>("text");
        QTest::newRow("one applied") << 1 << 0 << "1 offer applied";
        QTest::newRow("three applied") << 3 << 0 << "3 offers applied";
        QTest::newRow("two available") << 0 << 2 << "2 offers available";
        // Applied offers take precedence: the 4 available ones are not mentioned once 1 is
        // applied.
        QTest::newRow("1 applied, 4 available") << 1 << 4 << "1 offer applied";
        QTest::newRow("none") << 0 << 0 << "No active offers";
    }
    void statusText()
    {
        QFETCH(int, applied);
        QFETCH(int, available);
        QFETCH(QString, text);
        QList<CartOffer> a = offersPanelOffers(applied, "percentage");
        QList<CartOffer> b;
        // Ids from 100 up keep these offers distinct from the applied ones, which count from 1.
        // With shared ids the panel could take an available offer for one already applied.
        for (int i = 0; i < available; ++i)
            b << offersPanelOffer(100 + i, "percentage");
        offers->setAppliedOffers(a);
        offers->setAvailableOffers(b);
        // first() needs a non-empty list, so the rows with 0 available set no best offer.
        if (available)
            offers->setBestOffer(b.first()); // counted among the available
        QCOMPARE(panel->statusText(), text);
    }

    void contentFollowsTheController()
    {
        QSignalSpy changed(panel.get(), &OffersPanelController::changed);
        QCOMPARE(panel->content(), QStringLiteral("empty"));
        // A recommendation alone is enough to leave "empty"; no offer has been set yet.
        offers->setRecommendations({ Recommendation { "combo", "Add a drink", 0 } });
        QCOMPARE(panel->content(), QStringLiteral("offers"));
        offers->setAppliedOffers(offersPanelOffers(1, "percentage"));
        // Loading outranks what is already there: the applied offer and the recommendation stay
        // set, yet the content turns to "loading".
        offers->setLoading(true);
        QCOMPARE(panel->content(), QStringLiteral("loading"));
        // Three setters were called, so at least three signals are due. The lower bound lets a
        // setter signal more than once.
        QVERIFY(changed.size() >= 3);
    }

    // Shown once under Best Offer; once applied, only among the applied.
    void bestOfferShowsOnce()
    {
        const CartOffer best = offersPanelOffer(7, "percentage", 5);
        // The best offer is also in the available list, as a member like the others, so the panel
        // has to take it out of its group itself. Two offers of one type go in, and the group
        // keeps one card, that of offer 6.
        offers->setAvailableOffers({ offersPanelOffer(6, "percentage"), best });
        offers->setBestOffer(best);
        QCOMPARE(panel->bestCard().toMap().value("badge").toString(), QStringLiteral("BEST"));
        const QVariantList groups = panel->availableGroups();
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.first().toMap().value("cards").toList().size(), 1);
        // Neither the available list nor the best offer is cleared here. The panel alone must
        // notice that offer 7 is now applied and return an invalid variant for the best card.
        offers->setAppliedOffers({ best });
        QVERIFY(!panel->bestCard().isValid());
        QCOMPARE(panel->appliedCards().size(), 1);
        QCOMPARE(panel->appliedCards().first().toMap().value("badge").toString(), QStringLiteral("APPLIED"));
        QCOMPARE(panel->appliedCards().first().toMap().value("actionText").toString(), QStringLiteral("Remove Offer"));
    }

    void groupsAndAppliedTypes()
    {
        // Three offers of a single type make one group, and a single group goes without a heading.
        offers->setAvailableOffers(offersPanelOffers(3, "bogo"));
        QVERIFY(!panel->showGroupHeadings());
        // Five offers of four types give four groups, because the two percentage offers share one.
        // Tiered, bundle and coupon have the same title and colour but stay three separate groups:
        // the type decides the group, not its title.
        offers->setAvailableOffers({ offersPanelOffer(1, "percentage"), offersPanelOffer(2, "tiered"),
            offersPanelOffer(3, "percentage"), offersPanelOffer(4, "bundle"), offersPanelOffer(5, "coupon") });
        QVERIFY(panel->showGroupHeadings());
        QStringList titles;
        for (const QVariant& g : panel->availableGroups())
            titles << g.toMap().value("title").toString() + " " + g.toMap().value("color").toString();
        QCOMPARE(titles,
            (QStringList { "Percentage Discounts #1E88E5", "Special Offers #616161", "Special Offers #616161",
                "Special Offers #616161" }));
        // Offers 8 and 10 are counted together although the combo stands between them, so three
        // applied offers give two entries, the first being Free Items with a count of 2.
        offers->setAppliedOffers({ offersPanelOffer(8, "free_item"), offersPanelOffer(9, "combo"),
            offersPanelOffer(10, "free_item") });
        const QVariantMap first = panel->appliedTypes().first().toMap();
        QCOMPARE(first.value("title").toString(), QStringLiteral("Free Items"));
        QCOMPARE(first.value("color").toString(), QStringLiteral("#FFB300"));
        QCOMPARE(first.value("count").toInt(), 2);
        QCOMPARE(panel->appliedTypes().size(), 2);
        // The card's main colour is not the colour of its type entry: Free Items is listed with
        // #FFB300, while the first applied card has #009688.
        QCOMPARE(panel->appliedCards().first().toMap().value("mainColor").toString(), QStringLiteral("#009688"));
    }

    void card_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("savings");
        QTest::addColumn<double>("benefit");
        QTest::addColumn<int>("freeItems");
        QTest::addColumn<QStringList>("rows");
        // A bogo offer without free items has nothing to list as free, so it falls back to an
        // ordinary savings row.
        QTest::newRow("bogo without free items") << "bogo" << 50.0 << 0.0 << 0 << QStringList { "Discount Amount=₹50.00" };
        QTest::newRow("combo") << "combo" << 3.5 << 0.0 << 0 << QStringList { "Combo Savings=₹3.50" };
        // The benefit equals the savings here, so it adds no row of its own. In the next row a
        // benefit of 4 against savings of 1 does add "Total Value".
        QTest::newRow("category") << "category_discount" << 2.0 << 2.0 << 0 << QStringList { "Category Discount=₹2.00" };
        QTest::newRow("first order") << "first_order" << 1.0 << 4.0 << 0
                                     << QStringList { "Welcome Discount=₹1.00", "Total Value=₹4.00" };
        // On a type other than bogo, free items become one more row and do not change the card's
        // mode.
        QTest::newRow("percentage with a free item")
            << "percentage" << 0.0 << 0.0 << 1 << QStringList { "Bonus Items=1 item" };
        QTest::newRow("nothing") << "fixed_amount" << 0.0 << 0.0 << 0 << QStringList {};
    }
    void card()
    {
        QFETCH(QString, type);
        QFETCH(double, savings);
        QFETCH(double, benefit);
        QFETCH(int, freeItems);
        QFETCH(QStringList, rows);
        CartOffer o = offersPanelOffer(1, type, savings, benefit);
        for (int i = 0; i < freeItems; ++i)
            o.freeItems << CartOfferFreeItem { 201, "Espresso", 1 };
        const QVariantMap card = OfferCardView::build(o, false, false);
        QCOMPARE(offersPanelLabels(card), rows);
        // The free-items mode needs both a bogo type and at least one free item. Each data row
        // lacks one of the two, so the mode must stay off throughout.
        QVERIFY(!card.value("freeItemsMode").toBool());
        QCOMPARE(card.value("actionText").toString(), QStringLiteral("Apply Offer"));
    }

    void bogoShowsOnlyItsFreeItems()
    {
        // Savings, benefit and a message are all filled in, so the empty rows and the hidden
        // message below can only come from the free-items mode and not from missing data.
        CartOffer o = offersPanelOffer(1, "bogo", 9, 9);
        o.userMessage = QStringLiteral("You saved!");
        o.freeItems = { CartOfferFreeItem { 201, "Espresso", 1 }, CartOfferFreeItem { 211, "Croissant", 3 } };
        const QVariantMap card = OfferCardView::build(o, false, false);
        QVERIFY(card.value("freeItemsMode").toBool());
        // The count is of entries, not of pieces: one Espresso and three Croissants are 4 pieces
        // but read "2 free items".
        QCOMPARE(card.value("youGet").toString(), QStringLiteral("2 free items"));
        // A quantity of 1 gets no "x1", but the blank after the name stays, hence "Espresso " with
        // a trailing space.
        QCOMPARE(card.value("freeLines").toStringList(), (QStringList { "Espresso ", "Croissant x3" }));
        QVERIFY(card.value("rows").toList().isEmpty());
        QVERIFY(!card.value("showMessage").toBool());
    }

    void userMessageHiddenWhenItRepeatsTheTagLine()
    {
        CartOffer o = offersPanelOffer(1, "percentage", 2);
        // The message contains the display text in another case, "10% OFF" against "10% off", so
        // the comparison has to ignore case to find the repetition.
        o.userMessage = QStringLiteral("Enjoy 10% OFF today");
        o.displayText = QStringLiteral("10% off");
        QVERIFY(!OfferCardView::build(o, false, false).value("showMessage").toBool());
        // An empty string is contained in any string, so a missing display text has to be handled
        // apart or it would hide the message.
        o.displayText.clear();
        QVERIFY(OfferCardView::build(o, false, false).value("showMessage").toBool());
    }

    void recommendations()
    {
        // The four entries cover the known titles, a type with no title of its own ("upsell",
        // which gets the plain "Recommendation") and both savings cases: 0 gives an empty text,
        // 40.5 is written with two decimals.
        offers->setRecommendations({ Recommendation { "free_delivery", "Add 5.00 more", 0 },
            Recommendation { "volume_discount", "Buy 3", 40.5 }, Recommendation { "combo", "Pair it", 0 },
            Recommendation { "upsell", "Try", 0 } });
        const QVariantList list = panel->recommendations();
        QCOMPARE(list.at(0).toMap().value("title").toString(), QStringLiteral("Free Delivery Available"));
        QCOMPARE(list.at(0).toMap().value("savingsText").toString(), QString());
        QCOMPARE(list.at(1).toMap().value("title").toString(), QStringLiteral("Volume Discount Available"));
        QCOMPARE(list.at(1).toMap().value("savingsText").toString(), QStringLiteral("Potential savings: ₹40.50"));
        QCOMPARE(list.at(2).toMap().value("title").toString(), QStringLiteral("Combo Offer Available"));
        QCOMPARE(list.at(3).toMap().value("title").toString(), QStringLiteral("Recommendation"));
    }

    // Blanks are not sent; a code is sent trimmed, also while loading.
    void couponSentTrimmed()
    {
        // The fixture's own pair is not used here: the test runs on the controller the rig
        // registers. The panel goes first because it points to the controller.
        panel.reset();
        offers.reset();
        OffersController* real = rig->registerOffers();
        QVERIFY(real);
        OffersPanelController couponPanel(real);
        // A coupon needs a cart with an item and a total above zero. Otherwise it is refused
        // before a request is made, and the count of 2 below would never be reached.
        rig->cart()->addToCart(OffersRig::product("201", "Espresso", "2.50"));
        rig->fake.on("POST", "/cart/offers/validate-coupon",
            FakeResponse::json({ { "success", false }, { "message", "Unknown coupon" } }, 422));
        QVERIFY(!couponPanel.applyCoupon("   "));
        QVERIFY(couponPanel.applyCoupon("  WELCOME5 "));
        QVERIFY(couponPanel.isLoading());
        // The first code is still under way, since nothing has run the event loop since it was
        // sent. The second must be accepted all the same, which is why two requests are expected.
        QVERIFY(couponPanel.applyCoupon("SECOND"));
        QTRY_COMPARE(rig->fake.requestsTo("/cart/offers/validate-coupon").size(), 2);
        // Two connections: the back office may take them in either order.
        QStringList codes;
        for (const RecordedRequest& request : rig->fake.requestsTo("/cart/offers/validate-coupon"))
            codes << request.json().value("coupon_code").toString();
        codes.sort();
        QCOMPARE(codes, (QStringList { "SECOND", "WELCOME5" }));
    }
};

QTEST_MAIN(TstOffersPanel)
#include "tst_offers_panel.moc"
