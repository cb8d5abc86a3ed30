// The offers panel on screen over a real offers controller whose lists the
// fixture sets: loading, empty, a lone recommendation, three offer types
// with a best and an applied offer, twenty offers, the card's modes and the
// coupon entry. Set BRELVO_SCREENSHOTS to a folder to keep the PNGs.
#include "OffersPanelController.h"
#include "OffersRig.h"
#include "QmlScreenHarness.h"
#include "VisualItems.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {

// The controller with its lists set directly, as an analysis would.
class OffersPanelScreenController : public OffersController {
public:
    using OffersController::OffersController;
    using OffersController::setAppliedOffers;
    using OffersController::setAvailableOffers;
    using OffersController::setBestOffer;
    using OffersController::setLoading;
    using OffersController::setRecommendations;
};

// The panel opened over a grey page, as the cart panel opens it.
const QByteArray kOffersPanelPage = R"(
import QtQuick
import Brelvo.Offers
Item {
    id: page
    required property OffersPanelController controller
    Rectangle { anchors.fill: parent; color: "#ECEFF1" }
    function openPanel() { offersPanel.open() }
    OffersPanel {
        id: offersPanel
        controller: page.controller
    }
}
)";

// The total benefit is set equal to the savings, so a card shows no "Total Value" row unless a
// test raises the benefit afterwards. Without a name the offer is called after its id, and savings
// of 12.5 give the display text "Save 12.5".
CartOffer offersScreenOffer(qint64 id, const QString& type, double savings, const QString& name = QString())
{
    CartOffer o;
    o.id = id;
    o.name = name.isEmpty() ? QStringLiteral("Offer %1").arg(id) : name;
    o.type = type;
    o.savingsAmount = savings;
    o.totalBenefit = savings;
    o.displayText = QStringLiteral("Save %1").arg(savings);
    return o;
}

} // namespace

// The tests set the controller's lists, open the page with load() and then look up items by object
// name in the window. What is changed after load() reaches the screen through the panel's
// bindings, so those checks either settle the harness first or use the QTRY macros.
class TstOffersPanelScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<OffersRig> rig;
    std::unique_ptr<OffersPanelScreenController> offers;
    std::unique_ptr<OffersPanelController> panel;
    // The window's QML works on the panel through a raw pointer, so the harness has to go before
    // the panel, the controller and the rig. Declared last and reset first in cleanup(), it does.
    std::unique_ptr<QmlScreenHarness> harness;

    // The page declares its controller as a required property, so the panel is handed over at
    // creation; without it the page could not be made. The panel starts closed and is opened by
    // calling the page's function by name, then awaited, because it need not be visible in the
    // same turn of the event loop.
    void load()
    {
        harness = std::make_unique<QmlScreenHarness>();
        QVERIFY(harness->loadInline(kOffersPanelPage, { { "controller", QVariant::fromValue(panel.get()) } }));
        QVERIFY(QMetaObject::invokeMethod(harness->root(), "openPanel"));
        QTRY_VERIFY(shown("offersPanel"));
    }
    // Walks from the item up through its parents, and one hidden ancestor is enough to answer no.
    // An item that is not in the window also counts as not shown, so a test can ask about a
    // section that was never created.
    bool shown(const QString& objectName) const
    {
        QQuickItem* item = harness->findInWindow(objectName);
        for (QQuickItem* i = item; i; i = i->parentItem())
            if (!i->isVisible())
                return false;
        return item != nullptr;
    }
    // A missing item gives a text with its name in it instead of an empty string. A comparison
    // then fails and says which item is absent, and an expected empty text cannot match by
    // accident.
    QString textOf(const QString& objectName) const
    {
        QQuickItem* item = harness->findInWindow(objectName);
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(objectName);
    }
    // The visible texts of the items of that name, in window order.
    QStringList textsOf(const QString& objectName) const
    {
        QStringList texts;
        // Depth first with an explicit list: the front item is taken, and its children are put in
        // front of what is left.
        QList<QQuickItem*> pending { harness->window()->contentItem() };
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeFirst();
            // The children of a hidden item are never queued, so one hidden parent drops its whole
            // subtree from the result.
            if (!item->isVisible())
                continue;
            if (item->objectName() == objectName)
                texts << item->property("text").toString();
            // Prepending keeps the children of one item together: with A holding a1 and a2 beside
            // B, the walk goes A, a1, a2, B. Appending would give A, B, a1, a2 and mix the texts
            // of different sections. The order is that of childItems(), not of the coordinates on
            // screen.
            pending = item->childItems() + pending;
        }
        return texts;
    }
    // Clicks the middle of the item, mapped to the scene because the mouse event is given to the
    // window. An item of 100 by 40 is hit at (50, 20) from its own corner. Only one item is looked
    // up by the name, so a test with several cards has to reduce them before it clicks a card's
    // button.
    void click(const QString& objectName)
    {
        QQuickItem* item = harness->findInWindow(objectName);
        QVERIFY2(item && item->isVisible(), qPrintable(objectName));
        QTest::mouseClick(harness->window(), Qt::LeftButton, {},
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    // Settles before the picture is taken, so a transition still running is not caught halfway. It
    // also fails on QML warnings gathered so far, which makes each kept state a check for binding
    // errors as well.
    void keep(const QString& name)
    {
        harness->settle();
        QVERIFY(!harness->grabAndKeep("offers_panel_" + name).isNull());
        QVERIFY2(harness->warnings().isEmpty(), qPrintable(harness->warningReport()));
    }

private slots:
    void init()
    {
        rig = std::make_unique<OffersRig>();
        offers = std::make_unique<OffersPanelScreenController>(&rig->api);
        panel = std::make_unique<OffersPanelController>(offers.get());
    }
    void cleanup()
    {
        harness.reset();
        panel.reset();
        offers.reset();
        rig.reset();
    }

    void states_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("sections");
        // The status text does not depend on the content: the applied offer is still named while
        // its section is replaced by the loading one.
        QTest::newRow("loading") << "loading" << "1 offer applied" << QStringList { "offersLoading" };
        // "empty" matches no branch in states(), so the panel is opened with the lists as init()
        // left them.
        QTest::newRow("empty") << "empty" << "No active offers" << QStringList { "offersEmpty" };
        QTest::newRow("recommendation only") << "recommendation" << "No active offers"
                                             << QStringList { "offersView", "recommendationsList" };
        QTest::newRow("three types") << "types" << "1 offer applied"
                                     << QStringList { "offersView", "appliedOffersSection", "bestOfferSection",
                                            "availableOffersSection", "appliedTypesSection" };
        QTest::newRow("20 offers") << "twenty" << "20 offers available"
                                   << QStringList { "offersView", "availableOffersSection" };
    }
    void states()
    {
        QFETCH(QString, state);
        QFETCH(QString, status);
        QFETCH(QStringList, sections);
        const CartOffer applied = offersScreenOffer(1, "free_item", 0, "Free Cookie");
        if (state == "loading") {
            offers->setAppliedOffers({ applied });
            offers->setLoading(true);
        } else if (state == "recommendation") {
            offers->setRecommendations({ Recommendation { "volume_discount", "Buy 3 for a lower price", 40.5 } });
        } else if (state == "types") {
            const CartOffer best = offersScreenOffer(2, "percentage", 12.5, "Weekend 10%");
            // The best offer is in this list too. The two combos stand on either side of the
            // tiered offer, so they come out side by side only if the panel groups by type: offers
            // 3, 4, 5 are shown as 3, 5, 4.
            offers->setAvailableOffers({ best, offersScreenOffer(3, "combo", 30, "Lunch Combo"),
                offersScreenOffer(4, "tiered", 8, "Tiered Saver"), offersScreenOffer(5, "combo", 20, "Snack Combo") });
            offers->setBestOffer(best);
            offers->setAppliedOffers({ applied });
        } else if (state == "twenty") {
            QList<CartOffer> list;
            // The loop value serves as id and as savings, so the offers run from "Offer 1" to
            // "Offer 20" and share one type.
            for (int i = 1; i <= 20; ++i)
                list << offersScreenOffer(i, "fixed_amount", i);
            offers->setAvailableOffers(list);
        }
        load();
        QCOMPARE(textOf("offersPanelTitle"), QStringLiteral("Offers & Coupons"));
        QCOMPARE(textOf("offersStatusText"), status);
        QVERIFY(shown("couponEntry")); // whatever the content
        // Both directions are checked: a section named in the data row must be shown, and one that
        // is not named must be hidden. A new section has to be added to this list, or nothing
        // checks that it stays away.
        for (const char* section : { "offersLoading", "offersEmpty", "offersView", "appliedOffersSection",
                 "bestOfferSection", "availableOffersSection", "recommendationsList", "appliedTypesSection" })
            QVERIFY2(shown(section) == sections.contains(QLatin1String(section)), section);
        if (state == "recommendation") {
            QCOMPARE(textOf("recommendationTitle"), QStringLiteral("Volume Discount Available"));
            QCOMPARE(textOf("recommendationSavings"), QStringLiteral("Potential savings: ₹40.50"));
        } else if (state == "types") {
            // The header keeps its text in a property called title, so textOf(), which reads text,
            // would not find it.
            QCOMPARE(harness->findInWindow("appliedOffersHeader")->property("title").toString(),
                QStringLiteral("Applied Offers (1)"));
            // The best offer shows once; groups by first member, headed with two types.
            QCOMPARE(textsOf("offerCardName"),
                (QStringList { "Free Cookie", "Weekend 10%", "Lunch Combo", "Snack Combo", "Tiered Saver" }));
            // The only percentage offer is the best one and has left the groups, so its type has
            // no heading here.
            QCOMPARE(textsOf("offerGroupTitle"), (QStringList { "Combo Offers", "Special Offers" }));
            // The panel gives the bare words APPLIED and BEST, and the symbol in front is added on
            // screen. The order also shows that the applied section comes before the best offer.
            QCOMPARE(textsOf("offerCardBadgeText"), (QStringList { "\u2714 APPLIED", "\u2B50 BEST" }));
            QCOMPARE(textsOf("appliedTypeTitle"), QStringList { "Free Items" });
        } else if (state == "twenty") {
            QCOMPARE(textsOf("offerCardName").size(), 20);
            QVERIFY(textsOf("offerGroupTitle").isEmpty()); // one type: no heading
        }
        // The row's tag becomes part of the picture's name, with blanks replaced: "20 offers" is
        // kept as "offers_panel_20_offers".
        keep(QString(QTest::currentDataTag()).replace(' ', '_'));
    }

    // The cards are kept by offer: the re-analysis after each cart change
    // hands the same lists over again and remakes no card, and an offer
    // applied moves to the applied section while the other cards stay the
    // same items.
    void cardsKeptByOffer()
    {
        const CartOffer weekend = offersScreenOffer(2, "percentage", 12.5, "Weekend 10%");
        const CartOffer lunch = offersScreenOffer(3, "combo", 30, "Lunch Combo");
        const CartOffer snack = offersScreenOffer(5, "combo", 20, "Snack Combo");
        const CartOffer tiered = offersScreenOffer(4, "tiered", 8, "Tiered Saver");
        offers->setAvailableOffers({ weekend, lunch, tiered, snack });
        offers->setBestOffer(weekend);
        load();
        harness->settle();
        // Finds a card by the id in its offer map, whatever section it is in. Hidden items are
        // searched as well, so a card counts as kept even where it is not visible.
        const auto cardOf = [this](qint64 id) -> QQuickItem* {
            QList<QQuickItem*> pending { harness->window()->contentItem() };
            while (!pending.isEmpty()) {
                QQuickItem* item = pending.takeFirst();
                if (item->objectName() == QLatin1String("offerCard")
                    && item->property("offer").toMap().value("id").toLongLong() == id)
                    return item;
                pending += item->childItems();
            }
            return nullptr;
        };
        // A QPointer turns null when its item is deleted. A plain pointer could compare equal to a
        // new card that was given the same address. The positions follow the ids: 2, 3, 4, 5 are
        // at 0, 1, 2, 3.
        QList<QPointer<QQuickItem>> cards;
        for (qint64 id : { 2, 3, 4, 5 })
            cards << QPointer<QQuickItem>(cardOf(id));
        // A card that was not found would be null, and comparing null with null later would pass
        // without proving anything.
        QVERIFY(!cards.contains(nullptr));
        // Analysed again, nothing changed.
        offers->setAvailableOffers({ weekend, lunch, tiered, snack });
        offers->setBestOffer(weekend);
        harness->settle();
        // The items themselves are compared, not their texts, since a card that was remade would
        // look just the same.
        QCOMPARE(cardOf(2), cards.at(0).data());
        QCOMPARE(cardOf(3), cards.at(1).data());
        QCOMPARE(cardOf(5), cards.at(3).data());
        // The lunch combo applied: it leaves its group for the applied
        // section, and the groups change places (a group follows its first
        // member); every other card stays.
        offers->setAppliedOffers({ lunch });
        harness->settle();
        // Without offer 3 the list reads 4, 5, so the tiered group now leads and the snack combo
        // follows. Before, offer 3 put the combos first.
        QTRY_COMPARE(textsOf("offerCardName"),
            (QStringList { "Lunch Combo", "Weekend 10%", "Tiered Saver", "Snack Combo" }));
        // Offer 3 is left out of these comparisons: it changed section, and its card there may be
        // a new item.
        QCOMPARE(cardOf(2), cards.at(0).data());
        QCOMPARE(cardOf(4), cards.at(2).data());
        QCOMPARE(cardOf(5), cards.at(3).data());
        QCOMPARE(textsOf("appliedTypeTitle"), QStringList { "Combo Offers" });
        QVERIFY2(harness->warnings().isEmpty(), qPrintable(harness->warningReport()));
    }

    // The recommendations are kept by kind: another change to the offers
    // remakes no card, and the next analysis changes a kind's card in place,
    // adds one for a new kind and takes the card of a kind it drops.
    void recommendationsKeepTheirCards()
    {
        offers->setRecommendations({ Recommendation { "free_delivery", "Add ₹50 more for free delivery", 0 },
            Recommendation { "volume_discount", "Buy 3 for a lower price", 40.5 } });
        load();
        harness->settle();
        QQuickItem* const root = harness->window()->contentItem();
        // Looks a card up by the type in its row map, so the search does not depend on where the
        // card stands in the list.
        const auto cardOf = [root](const QString& kind) { return visualItemWith(root, "row", "type", kind); };
        const QPointer<QQuickItem> delivery = cardOf("free_delivery");
        const QPointer<QQuickItem> volume = cardOf("volume_discount");
        QVERIFY(delivery && volume);

        // Only the available offers change here, so the recommendations must not be rebuilt
        // although the panel they belong to has changed.
        offers->setAvailableOffers({ offersScreenOffer(3, "combo", 30, "Lunch Combo") });
        harness->settle();
        QCOMPARE(cardOf("free_delivery"), delivery.data());
        QCOMPARE(cardOf("volume_discount"), volume.data());

        // One call covers three cases: combo is new and comes first, free_delivery moves from
        // first to second place with another message, and volume_discount is dropped.
        offers->setRecommendations({ Recommendation { "combo", "Add a drink for the lunch combo", 15 },
            Recommendation { "free_delivery", "Add ₹20 more for free delivery", 0 } });
        harness->settle();
        // The same item although its place went from 0 to 1, which shows that cards are matched by
        // kind and not by position.
        QCOMPARE(cardOf("free_delivery"), delivery.data());
        QCOMPARE(textsOf("recommendationTitle"), (QStringList { "Combo Offer Available", "Free Delivery Available" }));
        // Read from the pointer taken before the change, so it is the old card that has to carry
        // the new message.
        QCOMPARE(delivery->property("row").toMap().value("message").toString(),
            QStringLiteral("Add ₹20 more for free delivery"));
        // The pointer turns null once the dropped card is really deleted. That can come after the
        // card has left the list, hence the wait.
        QTRY_VERIFY(!volume);
        QVERIFY2(harness->warnings().isEmpty(), qPrintable(harness->warningReport()));
    }

    // The card's free-items mode, its savings rows and its buttons: Apply
    // Offer moves the offer to the applied section, Remove Offer back.
    void cardModesAndActions()
    {
        ServiceRegistry::instance().put(new CartController);
        CartOffer bogo = offersScreenOffer(8, "bogo", 4, "Two Lattes");
        bogo.freeItems = { CartOfferFreeItem { 0, QStringLiteral("Latte"), 1 },
            CartOfferFreeItem { 0, QStringLiteral("Muffin"), 3 } };
        CartOffer welcome = offersScreenOffer(9, "first_order", 50, "First Visit");
        // The benefit is raised above the savings of 50, which gives this card its second row,
        // "Total Value".
        welcome.totalBenefit = 60;
        welcome.userMessage = QStringLiteral("Welcome! Enjoy your first order");
        offers->setAvailableOffers({ bogo, welcome });
        load();
        QCOMPARE(textsOf("offerCardFreeLine"), (QStringList { "Latte ", "Muffin x3" }));
        // The first label belongs to the bogo card, the other two to the first-order card. The
        // bogo offer's savings of 4 get no row, because its free items take their place.
        QCOMPARE(textsOf("offerCardRowLabel"), (QStringList { "You Get", "Welcome Discount", "Total Value" }));
        QCOMPARE(textsOf("offerCardRowValue"), (QStringList { "2 free items", "₹50.00", "₹60.00" }));
        keep("cards");

        // Down to one offer, so that "offerCardAction" names a single button when it is clicked.
        offers->setAvailableOffers({ welcome });
        QTRY_COMPARE(textsOf("offerCardName"), QStringList { "First Visit" });
        click("offerCardAction");
        QTRY_COMPARE(offers->appliedOffers().size(), 1);
        QTRY_COMPARE(textOf("offersStatusText"), QStringLiteral("1 offer applied"));
        // The button has the same object name in both sections. Waiting for its new text makes
        // sure the second click lands on Remove Offer and not on a card about to leave.
        QTRY_COMPARE(textsOf("offerCardAction"), QStringList { "Remove Offer" });
        keep("applied_card");
        click("offerCardAction");
        QTRY_VERIFY(offers->appliedOffers().isEmpty());
    }

    // A listed offer behind a coupon code applies only through its code:
    // its Apply Offer takes the cashier to the coupon field.
    void couponOfferGoesToTheCouponField()
    {
        QVERIFY(rig->openStore());
        // The offer comes from the rig's store through the offline service, not from a setter, so
        // its coupon code passes through a real analysis before the panel sees it.
        ServiceRegistry::instance().put(new CompleteOfflineOffersService(rig->database));
        QVERIFY(rig->storeOffers({ QJsonObject { { "id", 5 }, { "name", "Save 25" }, { "type", "FIXED_AMOUNT" },
            { "discount_amount", 25 }, { "coupon_code", "SAVE25" }, { "status", "active" },
            { "publish_status", "published" } } }));
        ServiceRegistry::instance().put(new CartController)->addToCart(OffersRig::product("201", "Espresso", "120.00"));
        // Waits for the analysis to end, so the list is filled before the page is loaded.
        QCoro::waitFor(offers->analyzeCart());
        load();
        QTRY_COMPARE(textsOf("offerCardName"), QStringList { "Save 25" });
        // The field must not have the focus beforehand, or the check after the click would prove
        // nothing.
        QVERIFY(!harness->findInWindow("couponField")->hasActiveFocus());
        click("offerCardAction");
        QTRY_VERIFY(harness->findInWindow("couponField")->hasActiveFocus());
        // Had the click applied the offer directly, it would be listed here and its 25 would count
        // in the cart's discount.
        QVERIFY(offers->appliedOffers().isEmpty());
        QCOMPARE(ServiceRegistry::instance().find<CartController>()->totalOfferDiscount(), 0.0);
        keep("coupon_offer");
    }

    // Blanks stay; a code goes trimmed and the field empties at once; while
    // loading the button waits with a spinner and Enter still sends.
    void couponEntry()
    {
        // The code is refused on purpose of the checks below: they look at what is sent and at the
        // field, not at an applied offer.
        rig->fake.on("POST", "/cart/offers/validate-coupon",
            FakeResponse::json({ { "success", false }, { "message", "Unknown coupon" } }, 422));
        // The cart needs a priced item, since a coupon for an empty cart is refused without a
        // request.
        ServiceRegistry::instance().put(new CartController)->addToCart(OffersRig::product("201", "Espresso", "2.50"));
        load();
        QQuickItem* field = harness->findInWindow("couponField");
        QCOMPARE(field->property("placeholderText").toString(), QStringLiteral("Enter coupon code"));
        // Set as a property rather than typed, so the click on the button is the only action under
        // test.
        field->setProperty("text", "   ");
        click("couponApply");
        QCOMPARE(field->property("text").toString(), QStringLiteral("   "));
        QVERIFY(rig->fake.requestsTo("/cart/offers/validate-coupon").isEmpty());

        // Loading is switched on by hand and no request is under way, so the state lasts until the
        // end of the test.
        offers->setLoading(true);
        QTRY_VERIFY(!harness->findInWindow("couponApply")->isEnabled());
        QVERIFY(shown("couponSpinner"));
        QVERIFY(shown("offersLoading"));
        keep("coupon_loading");
        field->setProperty("text", "  SAVE10 ");
        // A key event goes to the item with the focus. The button is disabled now, so Enter in the
        // field is the way left to send the code.
        field->forceActiveFocus();
        QTest::keyClick(harness->window(), Qt::Key_Return);
        // Compared without waiting: the field is emptied when the code is sent, not when the
        // answer arrives.
        QCOMPARE(field->property("text").toString(), QString());
        // Exactly one request, so the click on the blank field has not sent anything late either.
        QTRY_COMPARE(rig->fake.requestsTo("/cart/offers/validate-coupon").size(), 1);
        QCOMPARE(rig->fake.requestsTo("/cart/offers/validate-coupon").first().json().value("coupon_code").toString(),
            QStringLiteral("SAVE10"));
    }
};

QTEST_MAIN(TstOffersPanelScreen)
#include "tst_offers_panel_screen.moc"
