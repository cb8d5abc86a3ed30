/*
 * Runs the delivery orders QML screen against a real controller whose HTTP requests are answered
 * by a scripted fake, then clicks and types in the window as a user would. Each test registers its
 * listing answer first, then makes the controller, loads the screen and waits for the state it
 * needs, because the first listing is requested without the test asking for it. Checks are made on
 * three sides: the items in the window, the controller's state and the requests that reached the
 * fake. The helpers find items by object name, so those names in the QML are part of what the
 * tests depend on.
 */
#include "CourierQuotesSession.h"
#include "DeliveryFixture.h"
#include "QmlScreenHarness.h"
#include "ScreenGrabs.h"
#include "VisualItems.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
const QUrl kScreen(QStringLiteral("qrc:/Brelvo/Delivery/qml/DeliveryOrdersScreen.qml"));
// Used both to script the listing answer and to look up the listing requests that were sent, so
// the two cannot drift apart.
const QString kListing = QStringLiteral("/pos/orders/delivery-orders");

// Screenshots for a person to look at, beside the test binary.
void savePng(QmlScreenHarness& harness, const QString& name)
{
    // A failed QVERIFY returns from this helper only. The test is marked as failed, but the
    // calling function carries on with its next line. The same holds for the click and typing
    // helpers below.
    QVERIFY(saveScreenGrab(harness, QStringLiteral("delivery"), name));
}

// Opacity is not inherited in an item's own value, so a fully visible child of a transparent
// parent is caught only by walking up the parents. A null item counts as not shown, which means
// that !shown(...) also passes when no item has that name.
bool shown(QQuickItem* item)
{
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() == 0)
            return false;
    // Size is checked on the item itself only. Being clipped or scrolled out of the window does
    // not make it count as hidden.
    return item && item->width() > 0 && item->height() > 0;
}

// A missing item gives a marker text instead of a crash, so the QCOMPARE fails with a message that
// tells it apart from an item whose text is empty.
QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

void clickItem(QmlScreenHarness& harness, QQuickItem* item)
{
    QVERIFY(item);
    // The click lands on whatever accepts the mouse at the centre point. That is why a label
    // inside a button can be passed in, and why the layout must have settled before the position
    // is worked out.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
}

void click(QmlScreenHarness& harness, const QString& objectName)
{
    QQuickItem* item = harness.findInWindow(objectName);
    // The name is given as the failure message, since a bare null check would not say which item
    // was missing.
    QVERIFY2(item, qPrintable(objectName));
    clickItem(harness, item);
}

void typeText(QmlScreenHarness& harness, const QString& objectName, const QString& text)
{
    QQuickItem* input = harness.findInWindow(objectName);
    QVERIFY2(input, qPrintable(objectName));
    // Keys are sent to the window, not to an item, so the field must have active focus first. The
    // field is not cleared: new characters join the text already in it.
    input->forceActiveFocus();
    // toLatin1() gives 0 for characters outside Latin-1, so only plain text can be typed this way.
    for (const QChar c : text)
        QTest::keyClick(harness.window(), c.toLatin1());
}

// Three different cases: order 1 has nothing booked, order 2 carries an AWB code and so shows as
// booked, and order 3 is a normal order already in transit.
QJsonArray aggregatorRows()
{
    return { DeliveryFixture::row(1, "D-101", "hyperlocal"),
        DeliveryFixture::row(2, "D-102", "hyperlocal", { { "shiprocket_awb_code", "AWB7781" } }),
        DeliveryFixture::row(3, "D-103", "normal",
            { { "customer", QJsonObject { { "name", "Tom Baker" } } },
                { "shiprocket_status", "in_transit" } }) };
}

QQuickItem* load(QmlScreenHarness& h, DeliveryOrdersController& c)
{
    // The screen gets a bare pointer, so the controller has to outlive it. The tests declare the
    // controller before the harness, and locals are destroyed in reverse order.
    QQuickItem* root = h.load(kScreen, { { "controller", QVariant::fromValue(&c) } });
    if (root)
        h.settle();
    // Null when the screen failed to load. Callers check it with QVERIFY2 so that the QML warnings
    // are printed as the reason.
    return root;
}
}

// The delivery orders screen as QML: both modes, the list states, the
// weight confirmation and the quotes dialog, without a QML warning.
class TestDeliveryDeskScreens : public QObject {
    Q_OBJECT

private slots:
    void aggregatorCardsAndOverlay()
    {
        DeliveryFixture f;
        // The counts disagree with the rows on purpose of the check below: the rows hold two
        // hyperlocal orders and one normal, yet the tabs must read 3 and 0, which proves the
        // labels use the server's counts.
        f.fake->on("GET", kListing,
            DeliveryFixture::listing(aggregatorRows(), 2, 3,
                QJsonObject { { "hyperlocal", 3 }, { "normal", 0 }, { "all", 3 } }));
        f.fake->on("GET", "/admin/shiprocket/rates/pos-order/1", DeliveryFixture::ok(DeliveryFixture::rates()));
        f.fake->on("POST", "/admin/shiprocket/book-delivery/pos-order/1", DeliveryFixture::ok());
        auto c = f.controller();
        QmlScreenHarness h;
        QVERIFY2(load(h, *c), qPrintable(h.warningReport()));
        QTRY_COMPARE(c->orderCount(), 3);
        // Rates come from a request of their own after the listing, so the price on the button can
        // be read only once order 1 has stopped loading.
        QTRY_VERIFY(!c->bookingRows().value(1).loading);
        h.settle();
        QCOMPARE(textOf(h.findInWindow("tabLabel:hyperlocal")), QStringLiteral("Hyperlocal (3)"));
        QCOMPARE(textOf(h.findInWindow("tabLabel:normal")), QStringLiteral("Normal (0)"));
        QVERIFY(!shown(h.findInWindow("partnerHeader")));
        QCOMPARE(textOf(h.findInWindow("pageText")), QStringLiteral("Page 2 of 3"));
        QQuickItem* first = h.findInWindow("card:#D-101");
        QCOMPARE(textOf(visualItem(first, "bookButtonLabel")), QStringLiteral("Book $45.50"));
        QCOMPARE(textOf(visualItem(first, "chipText")), QStringLiteral("Not Booked"));
        QQuickItem* booked = h.findInWindow("card:#D-102");
        QCOMPARE(textOf(visualItem(booked, "bookButtonLabel")), QStringLiteral("Cancel Delivery"));
        QCOMPARE(textOf(visualItem(booked, "chipText")), QStringLiteral("Booked"));
        savePng(h, "aggregator_full");

        // Cancelling asks first; keeping it changes nothing.
        clickItem(h, visualItem(booked, "bookButtonLabel"));
        h.settle();
        QVERIFY(shown(h.findInWindow("questionCard")));
        QCOMPARE(textOf(h.findInWindow("questionText")),
            QStringLiteral("Cancel this delivery on ShipRocket? You can book a new one (Normal or Quick) right after."));
        savePng(h, "aggregator_cancel_question");
        click(h, "questionNo");
        h.settle();
        QVERIFY(!shown(h.findInWindow("questionCard")));
        QVERIFY(f.fake->requestsTo("/admin/shiprocket/cancel-delivery/pos-order/2").isEmpty());
        // The refusal is scripted only now, after the check that answering No sent nothing to this
        // address.
        f.fake->on("POST", "/admin/shiprocket/cancel-delivery/pos-order/2",
            DeliveryFixture::refused("Already picked up"));
        clickItem(h, visualItem(h.findInWindow("card:#D-102"), "bookButtonLabel"));
        h.settle();
        click(h, "questionYes"); // "Yes, Cancel"
        QTRY_COMPARE(f.fake->requestsTo("/admin/shiprocket/cancel-delivery/pos-order/2").size(), 1);
        QTRY_COMPARE(f.snackTitle(), QStringLiteral("Cancellation Failed"));
        h.settle();
        // Found again instead of using the earlier pointer, which would dangle if the card had
        // been remade. After a refusal the order must still count as booked, so the button still
        // offers to cancel.
        booked = h.findInWindow("card:#D-102");
        QCOMPARE(textOf(visualItem(booked, "bookButtonLabel")), QStringLiteral("Cancel Delivery"));

        // The cards are drawn again on every change of the rows.
        clickItem(h, visualItem(h.findInWindow("card:#D-101"), "bookButtonLabel"));
        h.settle();
        QVERIFY(shown(h.findInWindow("weightCard")));
        QCOMPARE(textOf(h.findInWindow("weightField")), QStringLiteral("0.8"));
        QVERIFY(!shown(h.findInWindow("speedSection")));
        QVERIFY(!shown(h.findInWindow("recheckButton")));
        QCOMPARE(textOf(h.findInWindow("weightFee")), QStringLiteral("$45.50"));
        // The field starts at 0.8, so the 5 makes it 0.85 and the x is rejected. The controller
        // follows each accepted key without a separate commit.
        typeText(h, "weightField", QStringLiteral("5x"));
        QCOMPARE(c->weightModal().weightKg, 0.85);
        savePng(h, "aggregator_overlay_hyperlocal");
        click(h, "confirmBookButton");
        QTRY_VERIFY(!c->weightModal().open);
        QCOMPARE(f.fake->requestsTo("/admin/shiprocket/book-delivery/pos-order/1").size(), 1);
    }

    // The cards are kept by order id: a card's rates landing after the list
    // changes that card and makes no other again.
    void lateRatesRemakeNoOtherCard()
    {
        DeliveryFixture f;
        f.fake->on("GET", kListing,
            DeliveryFixture::listing(aggregatorRows(), 2, 3,
                QJsonObject { { "hyperlocal", 3 }, { "normal", 0 }, { "all", 3 } }));
        FakeResponse rates = DeliveryFixture::ok(DeliveryFixture::rates());
        // The answer is kept back until releaseHeld(), which lets the test look at the cards while
        // the rates are still on their way.
        rates.held = true;
        f.fake->on("GET", "/admin/shiprocket/rates/pos-order/1", rates);
        auto c = f.controller();
        QmlScreenHarness h;
        QVERIFY2(load(h, *c), qPrintable(h.warningReport()));
        QTRY_COMPARE(c->orderCount(), 3);
        // The request must have reached the fake before the release, or there would be nothing
        // held to let go.
        QTRY_COMPARE(f.fake->requestsTo("/admin/shiprocket/rates/pos-order/1").size(), 1);
        h.settle();
        // QPointer turns null when its item is destroyed, so these two record whether the cards
        // survive the update.
        const QPointer<QQuickItem> waiting = h.findInWindow("card:#D-101");
        const QPointer<QQuickItem> other = h.findInWindow("card:#D-102");
        QVERIFY(waiting && other);
        QVERIFY(c->bookingRows().value(1).loading);

        f.fake->releaseHeld();
        QTRY_VERIFY(!c->bookingRows().value(1).loading);
        h.settle();
        QVERIFY(waiting && other);
        // Surviving is not enough: the item now found under the name must also be the same one,
        // not a second card made beside it.
        QCOMPARE(h.findInWindow("card:#D-102"), other.data());
        QCOMPARE(textOf(visualItem(waiting, "bookButtonLabel")), QStringLiteral("Book $45.50"));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warningReport()));
    }

    void normalOverlayAsksBeforeChangingSpeed()
    {
        DeliveryFixture f;
        f.fake->on("GET", kListing, DeliveryFixture::listing({ DeliveryFixture::row(5, "D-105", "normal") }));
        f.fake->on("GET", "/admin/shiprocket/rates/pos-order/5", DeliveryFixture::ok(DeliveryFixture::rates()));
        f.fake->on("POST", "/admin/shiprocket/book-delivery/pos-order/5", DeliveryFixture::ok());
        auto c = f.controller();
        QmlScreenHarness h;
        QVERIFY2(load(h, *c), qPrintable(h.warningReport()));
        QTRY_VERIFY(c->bookingRows().value(5).rate.has_value());
        // Opened through the controller, because the way from the card's button to the overlay is
        // covered by the aggregator test.
        c->openBooking(5);
        h.settle();
        QCOMPARE(textOf(h.findInWindow("customerChoice")), QStringLiteral("Customer chose Air at checkout."));
        QVERIFY(shown(h.findInWindow("recheckButton")));
        savePng(h, "aggregator_overlay_air");

        click(h, "speed:surface");
        h.settle();
        QVERIFY(!shown(h.findInWindow("customerChoice")));
        // The surcharge is the difference between the new price and what was paid: 55.00 - 40.00 =
        // 15.00.
        QCOMPARE(textOf(h.findInWindow("speedChangeText")),
            QStringLiteral("The customer chose Air and paid $40.00 for delivery. Surface costs the customer "
                           "$55.00. Collect $15.00 more from the customer."));
        savePng(h, "aggregator_overlay_speed_change");
        // With the speed changed, confirming does not book yet but raises the question first.
        click(h, "confirmBookButton");
        h.settle();
        QCOMPARE(textOf(h.findInWindow("questionTitle")), QStringLiteral("Change delivery speed?"));
        QVERIFY(textOf(h.findInWindow("questionText"))
                    .endsWith(QStringLiteral("\n\nConfirm that the customer agrees, then book.")));
        savePng(h, "aggregator_speed_question");
        click(h, "questionNo"); // "Go back"
        h.settle();
        QVERIFY(c->weightModal().open);
        QVERIFY(f.fake->requestsTo("/admin/shiprocket/book-delivery/pos-order/5").isEmpty());
        // Going back does not count as consent, so the second confirm has to ask again. Only Yes
        // sends the booking, and just once.
        click(h, "confirmBookButton");
        h.settle();
        click(h, "questionYes");
        QTRY_VERIFY(!c->weightModal().open);
        QCOMPARE(f.fake->requestsTo("/admin/shiprocket/book-delivery/pos-order/5").size(), 1);
    }

    void listStates()
    {
        DeliveryFixture f;
        FakeResponse silent;
        // An answer that never comes keeps the first load running, so the loading state can be
        // checked without a race.
        silent.neverAnswer = true;
        f.fake->on("GET", kListing, silent);
        auto c = f.controller();
        QmlScreenHarness h;
        QVERIFY2(load(h, *c), qPrintable(h.warningReport()));
        QVERIFY(shown(h.findInWindow("deliveryLoading")));
        savePng(h, "state_loading");

        f.fake->on("GET", kListing, FakeResponse::failure(500, QStringLiteral("Server down")));
        // Runs the event loop until the fetch has finished, so the error state is in place before
        // the screen is read.
        QCoro::waitFor(c->fetchOrders());
        h.settle();
        QVERIFY(!shown(h.findInWindow("deliveryLoading")));
        QVERIFY(shown(h.findInWindow("deliveryError")));
        QCOMPARE(textOf(h.findInWindow("errorTitle")), QStringLiteral("Unable to Load"));
        QVERIFY(textOf(h.findInWindow("errorMessage")).startsWith(QStringLiteral("Failed to load order listing (HTTP 500)")));
        savePng(h, "state_error");

        f.fake->on("GET", kListing, DeliveryFixture::listing({}));
        click(h, "retryButton");
        QTRY_VERIFY(shown(h.findInWindow("deliveryEmpty")));
        QCOMPARE(textOf(h.findInWindow("deliveryEmpty")), QStringLiteral("No delivery orders found"));
        QVERIFY(!shown(h.findInWindow("deliveryPages")));
        savePng(h, "state_empty");

        // Over cards, a running reload shows no spinner and a failed one no
        // error panel.
        f.fake->on("GET", kListing, DeliveryFixture::listing({ DeliveryFixture::row(1, "D-101", "hyperlocal",
            { { "shiprocket_status", "delivered" } }) }));
        QCoro::waitFor(c->fetchOrders());
        f.fake->on("GET", kListing, silent);
        // Not waited for, since this answer never arrives. The isLoading() check below proves the
        // screen is being read during a running load.
        c->reload();
        h.settle();
        QVERIFY(c->isLoading());
        QVERIFY(!shown(h.findInWindow("deliveryLoading")));
        QVERIFY(shown(h.findInWindow("card:#D-101")));
        f.fake->on("GET", kListing, FakeResponse::failure(500, QStringLiteral("Server down")));
        QCoro::waitFor(c->fetchOrders());
        h.settle();
        QVERIFY(!shown(h.findInWindow("deliveryError")));
        QVERIFY(shown(h.findInWindow("card:#D-101")));
    }

    void searchField()
    {
        DeliveryFixture f;
        f.fake->on("GET", kListing, DeliveryFixture::listing({}));
        auto c = f.controller();
        QmlScreenHarness h;
        QVERIFY2(load(h, *c), qPrintable(h.warningReport()));
        QTRY_VERIFY(!c->isLoading());
        QVERIFY(!shown(h.findInWindow("searchClear")));
        typeText(h, "deliverySearch", QStringLiteral("D-7"));
        QVERIFY(shown(h.findInWindow("searchClear")));
        QCOMPARE(c->searchQuery(), QString()); // typing does not search
        QTest::keyClick(h.window(), Qt::Key_Return);
        QCOMPARE(c->searchQuery(), QStringLiteral("D-7"));
        // The search has to finish before the field is cleared, so that the two requests stay
        // separate and in order.
        QTRY_VERIFY(!c->isLoading());
        click(h, "searchClear");
        QCOMPARE(c->searchQuery(), QString());
        QTRY_VERIFY(!c->isLoading());
        // The last request belongs to the clearing and must leave the parameter out altogether.
        // The one before it belongs to the search and carries D-7.
        const auto requests = f.fake->requestsTo(kListing);
        QCOMPARE(requests.last().query.hasQueryItem("order_serial_no"), false);
        QCOMPARE(requests.at(requests.size() - 2).query.queryItemValue("order_serial_no"), QStringLiteral("D-7"));
    }

    void partnerCardsAndQuotes()
    {
        DeliveryFixture f(QStringLiteral("hubrise"));
        // One row for each kind of card: delivered by the marketplace, waiting for a quote,
        // already with a driver, and one with no delivery fields at all.
        const QJsonArray rows { DeliveryFixture::row(11, "D-111", {}, { { "is_marketplace_order", true } }),
            DeliveryFixture::row(12, "D-112", {}, { { "hubrise_delivery_status", "awaiting_quotes" } }),
            DeliveryFixture::row(13, "D-113", {},
                { { "hubrise_delivery_status", "out_for_delivery" }, { "hubrise_delivery_carrier", "Metro Riders" },
                    { "hubrise_delivery_fee", 12.5 }, { "hubrise_driver_name", "Ravi" },
                    { "hubrise_delivery_tracking_url", "https://track.example/113" } }),
            DeliveryFixture::row(14, "D-114") };
        // The count says 5 while only four rows are sent, so the header text shows that it takes
        // the server's count and not the number of cards.
        f.fake->on("GET", kListing, DeliveryFixture::listing(rows, 1, 1, QJsonObject { { "all", 5 } }));
        f.fake->on("GET", "/admin/hubrise-delivery/orders/12/status",
            DeliveryFixture::ok(QJsonObject { { "hubrise_delivery_status", "awaiting_quotes" },
                { "quotes",
                    QJsonArray { QJsonObject { { "id", 44 }, { "carrier", "Metro Riders" }, { "fee", "12.5" },
                                     { "estimated_pickup_at", "10:20" }, { "estimated_dropoff_at", "10:45" } },
                        QJsonObject { { "id", 45 }, { "carrier", "Swift Couriers" } } } } }));
        auto c = f.controller();
        QmlScreenHarness h;
        QVERIFY2(load(h, *c), qPrintable(h.warningReport()));
        QTRY_COMPARE(c->orderCount(), 4);
        h.settle();
        QCOMPARE(textOf(h.findInWindow("partnerHeader")), QStringLiteral("Delivery orders to handle (5)"));
        QVERIFY(!shown(h.findInWindow("tabLabel:hyperlocal")));
        QCOMPARE(textOf(visualItem(h.findInWindow("card:#D-111"), "chipText")), QStringLiteral("Marketplace delivers"));
        // No item at all is expected here, not merely a hidden one: a marketplace order offers no
        // courier quotes.
        QVERIFY(!visualItem(h.findInWindow("card:#D-111"), "partnerAction:Get courier quotes"));
        QCOMPARE(textOf(visualItem(h.findInWindow("card:#D-113"), "chipText")), QStringLiteral("Out for delivery"));
        QCOMPARE(textOf(visualItem(h.findInWindow("card:#D-114"), "chipText")), QStringLiteral("Not booked"));
        savePng(h, "partner_full");

        clickItem(h, visualItem(h.findInWindow("card:#D-113"), "partnerAction:Cancel"));
        h.settle();
        QCOMPARE(textOf(h.findInWindow("questionTitle")), QStringLiteral("Cancel this delivery?"));
        QCOMPARE(textOf(h.findInWindow("questionNo")), QStringLiteral("Keep it"));
        QCOMPARE(textOf(h.findInWindow("questionYes")), QStringLiteral("Cancel delivery"));
        savePng(h, "partner_cancel_question");
        click(h, "questionNo");
        h.settle();
        QVERIFY(f.fake->requestsTo("/admin/hubrise-delivery/orders/13/cancel").isEmpty());

        clickItem(h, visualItem(h.findInWindow("card:#D-112"), "partnerAction:Choose a quote"));
        QTRY_VERIFY(c->quotesDialog());
        auto* dialog = qobject_cast<CourierQuotesSession*>(c->quotesDialog());
        // The dialog opens before its quotes are in, so the count is waited for. The second quote
        // has neither fee nor times and must still be listed.
        QTRY_COMPARE(dialog->quotes().size(), 2);
        h.settle();
        QVERIFY(shown(h.findInWindow("quotesCard")));
        // The fee arrives as the string "12.5" and is shown as money with two decimals.
        QCOMPARE(textOf(h.findInWindow("quoteFee")), QStringLiteral("$12.50"));
        savePng(h, "partner_quotes");
        click(h, "quotesClose");
        // The controller drops the session on closing, so the dialog pointer must not be used from
        // here on.
        QTRY_VERIFY(!c->quotesDialog());
        h.settle();
        QVERIFY(!shown(h.findInWindow("quotesCard")));
    }
};

// Makes the application object and runs the private slots as tests. The .moc include below is
// needed because a Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestDeliveryDeskScreens)
#include "tst_delivery_desk_screens.moc"
