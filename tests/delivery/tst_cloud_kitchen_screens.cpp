// The cloud-kitchen screens over the real relay controller and a fake
// relay: the orders tab empty, full and busy; the panel card's actions;
// the order page loading, failed and shown in one and two columns; the
// booking dialog's question and its booking that nothing closes.
#include "CloudKitchenFixture.h"
#include "CloudKitchenOrderDetailController.h"
#include "CloudKitchenOrderPage.h"
#include "CloudKitchenOrders.h"
#include "IncomingOrders.h"
#include "RelayIncomingSource.h"
#include "QmlScreenHarness.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
// The tab is loaded on its own, while the page below needs a CloudKitchenOrderPage handed in as
// its "page" property.
const QUrl kCloudKitchenTab(QStringLiteral("qrc:/Brelvo/Delivery/qml/CloudKitchenOrdersTab.qml"));
const QUrl kCloudKitchenPage(QStringLiteral("qrc:/Brelvo/Delivery/qml/CloudKitchenOrderDetailScreen.qml"));

// The click goes through the window and not to the item itself, so whatever lies on top at that
// point receives it, as with a real tap. A missing or hidden item fails the check here. That
// failure ends this helper and is recorded, but the calling test runs on to its next line.
void screensClick(QmlScreenHarness& harness, QQuickItem* item)
{
    QVERIFY(item && item->isVisible());
    // The centre is computed in the item's own coordinates and then mapped to the scene, so
    // nesting and scrolling are accounted for. An unscaled 100 by 40 item at scene position (10,
    // 20) is clicked at (60, 40).
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
}

QString screensText(QmlScreenHarness& harness, const QString& name)
{
    QQuickItem* item = harness.findInWindow(name);
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

// Missing and hidden both give false, so a negated check holds whether the QML destroys the item
// or hides it. An item under a hidden parent counts as hidden too.
bool screensShown(QmlScreenHarness& harness, const QString& name)
{
    QQuickItem* item = harness.findInWindow(name);
    return item && item->isVisible();
}

// The visible item of that name inside the item named within.
QQuickItem* screensIn(QmlScreenHarness& harness, const QString& within, const QString& name)
{
    // Names such as "relayAccept" repeat in each order card, so a search of the whole window could
    // return another card's button. The search therefore starts at the card, whose own name holds
    // the order id.
    QQuickItem* outer = harness.findInWindow(within);
    if (!outer)
        return nullptr;
    // Breadth first: items are taken from the front and their children added at the back, so the
    // match nearest the outer item wins, and the outer item itself can match. The walk follows
    // visual children, which is where delegates sit.
    QList<QQuickItem*> todo { outer };
    while (!todo.isEmpty()) {
        QQuickItem* item = todo.takeFirst();
        if (item->objectName() == name && item->isVisible())
            return item;
        todo += item->childItems();
    }
    return nullptr;
}

// One order for each kind of card the tab test looks at. The leading arguments are the id, the
// status and whether the order needs a manual accept; the rest is merged in as fields. Order 2 has
// no branch name on purpose, so that its card must fall back to the brand, and order 3 carries a
// shipment. Orders 1 and 5 share status 1 and differ in the manual accept.
QJsonArray screensTabOrders()
{
    return {
        CloudKitchenFixture::order(1, 1, true,
            { { "branch_name", "Wok Co" }, { "source_text", "Uber Eats" }, { "order_type", 5 }, { "items_count", 3 },
                { "collection_code", "4411" }, { "placed_at", "2025-03-03 19:05:00" } }),
        CloudKitchenFixture::order(2, 4, true,
            { { "source_text", "WEB-SITE" }, { "order_type", 10 }, { "items_count", 1 }, { "placed_at", "2025-03-03 18:40:00" },
                { "delivery_time", "2025-03-03 20:30:00" } }),
        CloudKitchenFixture::order(3, 28, true,
            { { "branch_name", "Wok Co" }, { "order_type", 5 }, { "placed_at", "2025-03-03 18:20:00" },
                { "shipment", QJsonObject { { "courier_name", "Swift Couriers" }, { "awb_code", "7781" } } } }),
        CloudKitchenFixture::order(4, 16, false, { { "branch_name", "Wok Co" }, { "placed_at", "2025-03-03 18:10:00" } }),
        CloudKitchenFixture::order(5, 1, false, { { "branch_name", "Wok Co" }, { "placed_at", "2025-03-03 18:00:00" } }),
    };
}

// The customer "asha" and the recipient " Asha " differ in case and spaces, and their phone
// numbers in the country prefix and spacing. They stand for one person written two ways, and
// pageLayouts() relies on this when it expects no "Ordered by" row.
QJsonObject screensDetail(const QJsonObject& extra = {})
{
    // Six lines, of which the second alone (i == 1, "paneer tikka 2") has quantity 2 and a weight;
    // the others have an empty weight text.
    QJsonArray items;
    for (int i = 0; i < 6; ++i)
        items << QJsonObject { { "display_name", QStringLiteral("paneer tikka %1").arg(i + 1) }, { "quantity", i == 1 ? 2 : 1 },
            { "weight_info", i == 1 ? "500 g" : "" }, { "total_currency_price", "₹320.00" }, { "kitchen_name", "Tandoor" } };
    // The amounts add up: six lines of 320.00 make 1,920.00, 5% tax on that is 96.00, and with
    // 40.00 for delivery the total is 2,056.00. The subtotal and the discount are both zero on
    // purpose, since the page treats the two differently. There is no order_serial_no, so the page
    // has to show the id.
    QJsonObject o { { "id", 5 }, { "status", 1 }, { "requires_manual_accept", true }, { "order_type", 5 },
        { "branch", QJsonObject { { "id", 12 }, { "name", "Wok Co" } } }, { "source_text", "Uber Eats" },
        { "collection_code", "4411" }, { "gst_number", "29ABCDE1234F1Z5" }, { "can_book_delivery", true },
        { "customer_name", "asha" }, { "customer_phone", "9876543210" },
        { "order_address", QJsonObject { { "recipient_name", " Asha " }, { "phone", "+91 98765 43210" },
                               { "apartment", "Flat 3" }, { "address", "4 Park Street" }, { "city", "Pune" } } },
        { "items", items }, { "subtotal_currency_price", "0.00" }, { "discount_currency_price", "₹0.00" },
        { "delivery_charge_currency_price", "₹40.00" },
        { "tax_breakdown", QJsonArray { QJsonObject { { "name", "GST 5%" }, { "formatted_rate", "5%" }, { "tax_amount", 96 },
                                            { "amount", "₹96.00" } } } },
        { "total_currency_price", "₹2,056.00" } };
    // insert() replaces a key that is already there and adds one that is not: bookingDialog() adds
    // "order_serial_no" this way, while passing a "status" would override the 1 above.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}
}

// Each test function, and each data row of one, runs between its own init() and cleanup(). The
// fixture is new every time, but the page opener, the incoming-orders panel and the snackbar are
// reached through static calls and live on between tests, so what a test leaves in them has to be
// reset.
class TestCloudKitchenScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<CloudKitchenFixture> f;
    // The ids given to the page opener, in order and with repeats kept. Comparing with a list of
    // one id therefore proves both which page was asked for and that it was asked for once.
    QList<qint64> openedPages;

private slots:
    void init()
    {
        f = std::make_unique<CloudKitchenFixture>();
        openedPages.clear();
        // Replaces the real navigation with a recording, so a tap on a card can be checked without
        // building the order page. The lambda holds a pointer to this test object, which is why
        // cleanup() takes it out again.
        CloudKitchenOrders::setPageOpener([this](qint64 id) { openedPages << id; });
        IncomingOrders::instance().reset();
    }
    // Runs after a failed test too. By then the locals of the test function, the harness and its
    // window among them, are destroyed, so no QML is left looking at the relay when the fixture
    // goes last.
    void cleanup()
    {
        CloudKitchenOrders::setPageOpener({});
        IncomingOrders::instance().reset();
        f.reset();
    }

    // Empty, full and busy, with the ring's silence button and the card
    // actions by status.
    void ordersTab()
    {
        // The followed brand has no name: its orders without one read "Brand 12".
        auto* relay = f->startRelay({}, { { 12, QString(), {} } });
        QmlScreenHarness harness;
        QVERIFY(harness.load(kCloudKitchenTab, {}, QSize(1100, 700)));
        harness.settle();
        // The count has a singular and a plural form, and the three stages of this test cover
        // them: "0 orders", "1 order" and "5 orders".
        QCOMPARE(screensText(harness, "relayCount"), QStringLiteral("0 orders"));
        QVERIFY(!screensShown(harness, "relayWaiting"));
        QVERIFY(!screensShown(harness, "relaySilence"));
        QVERIFY(screensShown(harness, "relayEmpty"));
        // The ending alone is compared: the last line counts the followed brands, here the single
        // brand 12 that startRelay() was given.
        QVERIFY(screensText(harness, "relayEmptyText").endsWith(QStringLiteral("\nFollowing 1 brand.")));
        harness.grabAndKeep(QStringLiteral("cloud-kitchen-tab-empty"));

        f->served = { screensTabOrders().at(0) };
        // Waiting for the coroutine runs the event loop until the reconcile has finished, so the
        // count can be compared directly afterwards. The refresh button further down returns
        // before its request is answered, which is why that count is polled with QTRY_COMPARE.
        QCoro::waitFor(relay->reconcile());
        harness.settle();
        QCOMPARE(screensText(harness, "relayCount"), QStringLiteral("1 order"));

        f->served = screensTabOrders();
        screensClick(harness, harness.findInWindow("relayRefresh"));
        QTRY_COMPARE(screensText(harness, "relayCount"), QStringLiteral("5 orders"));
        // Two of the five orders have status 1, but order 5 needs no manual accept, so order 1 is
        // the one that counts as waiting.
        QCOMPARE(screensText(harness, "relayWaiting"), QStringLiteral("1 waiting"));
        // Orders that a reconcile brings in do not start the ring, even when one is waiting. It
        // takes the pushed message below, for an order already in the list, to make the silence
        // button appear.
        QVERIFY(!screensShown(harness, "relaySilence"));
        relay->_handlePayload(12, QStringLiteral(R"({"message_type":"new_order","order":{"id":1,"status":1,"branch_name":"Wok Co",
            "source_text":"Uber Eats","order_type":5,"items_count":3,"collection_code":"4411","placed_at":"2025-03-03 19:05:00",
            "total_formatted":"₹540.00","order_serial_no":"A1"}})"));
        harness.settle();
        QVERIFY(screensShown(harness, "relaySilence"));

        // By status: the waiting one decides, 4 and 28 print, the canceled
        // one and the one without manual accept have neither.
        QVERIFY(screensIn(harness, "relayOrderCard_1", "relayAccept"));
        QVERIFY(screensIn(harness, "relayOrderCard_1", "relayReject"));
        // The placed time keeps its clock value and is shown in the 12-hour form without the year:
        // "2025-03-03 19:05:00" becomes "07:05 PM, 03 Mar".
        QCOMPARE(screensIn(harness, "relayOrderCard_1", "relayPlaced")->property("text").toString(),
            QStringLiteral("07:05 PM, 03 Mar"));
        QVERIFY(screensIn(harness, "relayOrderCard_2", "relayPrint"));
        // Order 2 has no branch name and brand 12 was followed without a name, so the id is the
        // last thing left to show.
        QCOMPARE(screensIn(harness, "relayOrderCard_2", "relayBrand")->property("text").toString(), QStringLiteral("Brand 12"));
        QCOMPARE(screensIn(harness, "relayOrderCard_2", "orderStatusChip")->property("text").toString(),
            QStringLiteral("Accepted"));
        QVERIFY(screensIn(harness, "relayOrderCard_3", "relayPrint"));
        // For status 28 the shipment chip takes the place of the status chip; the two are not
        // shown together.
        QVERIFY(!screensIn(harness, "relayOrderCard_3", "orderStatusChip"));
        QVERIFY(screensIn(harness, "relayOrderCard_3", "shipmentChip"));
        for (const char* card : { "relayOrderCard_4", "relayOrderCard_5" }) {
            for (const char* button : { "relayAccept", "relayReject", "relayPrint" })
                QVERIFY2(!screensIn(harness, card, button), button);
        }
        QVERIFY(!screensIn(harness, "relayOrderCard_4", "orderStatusChip"));
        // The glyphs follow the codes' names: pending and accepted, delivery and pick-up.
        QCOMPARE(
            screensIn(harness, "relayOrderCard_1", "orderStatusChip")->property("glyph").toString(),
            QStringLiteral("\u23F3"));
        QCOMPARE(
            screensIn(harness, "relayOrderCard_2", "orderStatusChip")->property("glyph").toString(),
            QStringLiteral("\u25CF"));
        QCOMPARE(
            screensIn(harness, "relayOrderCard_1", "orderTypeBadge")->property("glyph").toString(),
            QStringLiteral("\U0001F6F5"));
        QCOMPARE(
            screensIn(harness, "relayOrderCard_2", "orderTypeBadge")->property("glyph").toString(),
            QStringLiteral("\U0001F6CD"));
        harness.grabAndKeep(QStringLiteral("cloud-kitchen-tab-full"));

        // "Print" prints again each time: without a printer each press
        // reports it.
        for (int press = 0; press < 2; ++press) {
            // Without this reset the second round would pass on the message left by the first
            // press, and a button that prints once would go unnoticed.
            AppSnackbar::instance().reset();
            screensClick(harness, screensIn(harness, "relayOrderCard_2", "relayPrint"));
            QTRY_COMPARE(f->snackTitle(), QStringLiteral("Order accepted — print problem"));
        }

        screensClick(harness, harness.findInWindow("relaySilence"));
        QTRY_VERIFY(!relay->isAlerting());
        harness.settle();
        QVERIFY(!screensShown(harness, "relaySilence"));

        // Only the card being accepted turns into the ring.
        f->relay->on("POST", "/order-relay/orders/1/accept",
            FakeResponse { .body = R"({"status":false,"message":"later"})", .held = true });
        // The answer is held back, so the busy state lasts until releaseHeld() and can be examined
        // without a race.
        screensClick(harness, screensIn(harness, "relayOrderCard_1", "relayAccept"));
        QTRY_VERIFY(screensIn(harness, "relayOrderCard_1", "relayBusy"));
        QVERIFY(!screensIn(harness, "relayOrderCard_2", "relayBusy"));
        QVERIFY(screensIn(harness, "relayOrderCard_2", "relayPrint"));
        harness.grabAndKeep(QStringLiteral("cloud-kitchen-tab-busy"));
        // The ring may show before the request has reached the fake relay, so its arrival is
        // awaited before the held answer is released.
        QTRY_COMPARE(f->relay->requestsTo("/order-relay/orders/1/accept").size(), 1);
        f->relay->releaseHeld();
        // The released answer has status false, so the order was not accepted and is still
        // waiting: the ring must give way to the same Accept button.
        QTRY_VERIFY(screensIn(harness, "relayOrderCard_1", "relayAccept"));

        // Reject asks for the reason; a preset fills it.
        f->relay->on("POST", "/order-relay/orders/1/reject", f->detail(screensTabOrders().at(0).toObject()));
        screensClick(harness, screensIn(harness, "relayOrderCard_1", "relayReject"));
        QTRY_VERIFY(screensShown(harness, "rejectReasonField"));
        harness.settle();
        screensClick(harness, harness.findInWindow("rejectPreset_Brand closed"));
        // "Other" comes after "Brand closed" to show that it leaves the text in the field alone.
        // The reason sent to the relay must then be the earlier preset.
        screensClick(harness, harness.findInWindow("rejectPreset_Other"));
        QCOMPARE(screensText(harness, "rejectReasonField"), QStringLiteral("Brand closed"));
        screensClick(harness, harness.findInWindow("rejectConfirm"));
        QTRY_COMPARE(f->relay->requestsTo("/order-relay/orders/1/reject").size(), 1);
        QCOMPARE(f->relay->requestsTo("/order-relay/orders/1/reject").first().json().value("reason").toString(),
            QStringLiteral("Brand closed"));

        // The next click goes through the window, so it would land on the dialog if that were
        // still open over the cards.
        QTRY_VERIFY(!screensShown(harness, "rejectReasonField"));
        harness.settle();
        // A tap on the card away from its buttons opens the order's page. The canceled order 4 is
        // used, so this works for an order with no actions as well.
        screensClick(harness, screensIn(harness, "relayOrderCard_4", "relayBrand"));
        QCOMPARE(openedPages, QList<qint64> { 4 });
        // Closes each test: a QML warning, such as a binding to an undefined value, fails the test
        // even if every check above passed, and the report becomes the failure message.
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The cards are kept by order id and the reject question is the tab's,
    // open for an order: a reconcile that drops another order leaves the
    // question open over the same card; one that drops its own closes the
    // question with a word to the cashier.
    void rejectQuestionFollowsItsOrder_data()
    {
        QTest::addColumn<bool>("orderGone");
        QTest::newRow("another order gone") << false;
        QTest::newRow("its order gone") << true;
    }
    void rejectQuestionFollowsItsOrder()
    {
        QFETCH(bool, orderGone);
        auto* relay = f->startRelay({}, { { 12, QStringLiteral("Wok Co"), {} } });
        f->served = screensTabOrders();
        QCoro::waitFor(relay->reconcile());
        QmlScreenHarness harness;
        QVERIFY(harness.load(kCloudKitchenTab, {}, QSize(1100, 700)));
        harness.settle();
        // A QPointer becomes null when its item is destroyed. If the reconcile rebuilt the cards,
        // the comparison at the end would meet a new item or null in place of this one, so it
        // proves that the card was kept and not merely replaced by one of the same name.
        const QPointer<QQuickItem> card = harness.findInWindow("relayOrderCard_1");
        QVERIFY(card);
        screensClick(harness, screensIn(harness, "relayOrderCard_1", "relayReject"));
        QTRY_VERIFY(screensShown(harness, "rejectReasonField"));
        harness.settle();

        // The list without one order: id 1, the order in question, when orderGone is set, and
        // otherwise id 2. In both rows four of the five orders remain.
        QJsonArray kept;
        for (const QJsonValue& order : screensTabOrders())
            if (order.toObject().value("id").toInteger() != (orderGone ? 1 : 2))
                kept << order;
        // Leaving order 1 out is not enough to remove it, so in that row the clock also moves on
        // by 13 * 3600 * 1000 = 46,800,000 ms, which is 13 hours and past the 12. The clock has to
        // move before the reconcile, which is what drops the order.
        f->served = kept;
        // A waiting order the relay no longer lists is kept for 12 hours after it was placed.
        if (orderGone)
            f->clock->advance(13 * 3600 * 1000);
        QCoro::waitFor(relay->reconcile());
        harness.settle();

        // The second row closes the question with a message. In the first the question stays and
        // the message must be empty, so the cashier is not told of a loss that did not happen.
        QTRY_COMPARE(screensShown(harness, "rejectReasonField"), !orderGone);
        QCOMPARE(AppSnackbar::instance().message(),
            orderGone ? QStringLiteral("This order is no longer in the list") : QString());
        if (!orderGone)
            QCOMPARE(harness.findInWindow("relayOrderCard_1"), card.data());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The panel card: texts, "Got it", the body tap, buttons resting while
    // the order's accept runs.
    void panelCard()
    {
        auto* relay = f->startRelay({ CloudKitchenFixture::order(7, 1, true, { { "source_text", "Website" }, { "order_type", 5 },
                                          { "items_count", 1 }, { "branch_name", "Wok Co" } }) });
        relay->_handlePayload(12, QStringLiteral(R"({"message_type":"new_order","order":{"id":8,"status":4,
            "requires_manual_accept":true,"order_type":5,"items_count":0,"order_serial_no":"A8","total_formatted":"₹90.00"}})"));
        // An order accepted elsewhere counts as pending as well: order 8 arrives with status 4 and
        // still waits to be acknowledged, next to order 7, which waits for a decision.
        QCOMPARE(relay->pendingCount(), 2);
        // The card data is taken once and handed to the column below, which is not bound to the
        // relay's list. Card 8 therefore stays on screen after "Got it", and the result is read
        // from the controller. The checks find the cards by order id, so their place in the list
        // does not matter.
        const QList<RelayOrder> pending = relay->pendingOrders();
        QmlScreenHarness harness;
        QVERIFY(harness.loadInline("import QtQuick\nimport Brelvo.Delivery\nColumn { width: 420; spacing: 12\n"
                                   "property var first: ({}); property var second: ({})\n"
                                   "CloudKitchenPanelCard { width: 420; order: parent.first }\n"
                                   "CloudKitchenPanelCard { width: 420; order: parent.second } }",
            { { "first", CloudKitchenOrders::panelCard(pending.at(1)) }, { "second", CloudKitchenOrders::panelCard(pending.at(0)) } },
            QSize(460, 420)));
        harness.settle();
        QCOMPARE(screensIn(harness, "relayCard_7", "relayCardDetail")->property("text").toString(),
            QStringLiteral("Website  ·  Delivery"));
        QCOMPARE(screensIn(harness, "relayCard_7", "relayCardItems")->property("text").toString(), QStringLiteral("1 item"));
        QCOMPARE(screensIn(harness, "relayCard_8", "relayCardItems")->property("text").toString(), QStringLiteral("0 items"));
        QCOMPARE(screensIn(harness, "relayCard_8", "relayCardNote")->property("text").toString(),
            QStringLiteral("New order — already accepted"));
        QVERIFY(!screensIn(harness, "relayCard_8", "relayCardAccept"));
        harness.grabAndKeep(QStringLiteral("cloud-kitchen-panel-cards"));

        // For an order that is already accepted, acknowledging is all that is left to do, so it
        // leaves the pending ones and the count falls from 2 to 1.
        screensClick(harness, screensIn(harness, "relayCard_8", "relayCardGotIt"));
        QVERIFY(!relay->newOrderIds().contains(8));
        QCOMPARE(relay->pendingCount(), 1);

        f->relay->on("POST", "/order-relay/orders/7/accept",
            FakeResponse { .body = R"({"status":false,"message":"later"})", .held = true });
        screensClick(harness, screensIn(harness, "relayCard_7", "relayCardAccept"));
        QTRY_VERIFY(relay->busyIds().contains(7));
        harness.settle();
        // screensIn() finds visible items alone, so this also requires the buttons to stay in
        // place while they rest. That differs from the tab, where the ring replaces them.
        QVERIFY(!screensIn(harness, "relayCard_7", "relayCardAccept")->isEnabled());
        QVERIFY(!screensIn(harness, "relayCard_7", "relayCardReject")->isEnabled());
        harness.grabAndKeep(QStringLiteral("cloud-kitchen-panel-busy"));
        QTRY_COMPARE(f->relay->requestsTo("/order-relay/orders/7/accept").size(), 1);
        f->relay->releaseHeld();
        QTRY_VERIFY(!relay->busyIds().contains(7));
        harness.settle();
        QVERIFY(screensIn(harness, "relayCard_7", "relayCardAccept")->isEnabled());

        // The body: seen, the panel closes, the page opens; still waiting.
        IncomingOrders::instance().showAggregatorOrdersPanel();
        // No panel is drawn in this harness. What is checked is the open state in IncomingOrders,
        // which the tap on the card's body has to clear.
        QVERIFY(IncomingOrders::instance().isOpen());
        screensClick(harness, screensIn(harness, "relayCard_7", "relayCardBody"));
        QVERIFY(!IncomingOrders::instance().isOpen());
        QCOMPARE(openedPages, QList<qint64> { 7 });
        // Opening the page is not a decision: order 7 stays pending after the tap.
        QCOMPARE(relay->pendingCount(), 1);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // In the panel the relayed card's reject dialog is the panel's, open
    // for its order: an order arriving leaves it open on its card; its
    // order leaving the list closes it with a word.
    void panelCardRejectFollowsItsOrder_data()
    {
        QTest::addColumn<bool>("orderGone");
        QTest::newRow("another order arrives") << false;
        QTest::newRow("its order accepted elsewhere") << true;
    }
    void panelCardRejectFollowsItsOrder()
    {
        QFETCH(bool, orderGone);
        // The messages compared below must come from this test, and the first row expects none at
        // all.
        AppSnackbar::instance().reset();
        auto* relay = f->startRelay({ CloudKitchenFixture::order(7, 1, true, { { "order_type", 5 }, { "items_count", 1 } }) });
        // The panel layer is not given the relay directly. The source is registered before the
        // layer is loaded, so it can be found as soon as the panel asks for its orders.
        ServiceRegistry::instance().put<IncomingRelaySource>(new RelayIncomingSource(relay));
        QmlScreenHarness harness;
        QVERIFY(harness.loadInline("import QtQuick\nimport Brelvo.Feeds\nIncomingOrdersLayer {}", {}, QSize(1100, 760)));
        IncomingOrders::instance().showAggregatorOrdersPanel();
        harness.settle();
        const QPointer<QQuickItem> card = harness.findInWindow("relayCard_7");
        QVERIFY(card);
        screensClick(harness, screensIn(harness, "relayCard_7", "relayCardReject"));
        QTRY_VERIFY(screensShown(harness, "rejectReasonField"));
        harness.settle();

        // Two changes that reach the panel while the question is open: order 7 goes to status 4
        // and is no longer waiting, or order 8 arrives next to it.
        if (orderGone)
            relay->_updateStatus(7, 4);
        else
            relay->_handlePayload(12, QStringLiteral(R"({"message_type":"new_order","order":{"id":8,"status":1,
                "requires_manual_accept":true,"order_type":5,"items_count":0,"order_serial_no":"A8"}})"));
        harness.settle();
        // The steps after this block need an open question, so the row whose order has gone ends
        // here with its own check for warnings.
        if (orderGone) {
            QTRY_VERIFY(!screensShown(harness, "rejectReasonField"));
            QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("This order is no longer in the list"));
            QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
            return;
        }
        QVERIFY(screensShown(harness, "rejectReasonField"));
        QVERIFY(harness.findInWindow("relayCard_8"));
        // The same item as before the arrival: the new card was added without rebuilding the one
        // the question belongs to.
        QCOMPARE(harness.findInWindow("relayCard_7"), card.data());
        QCOMPARE(AppSnackbar::instance().message(), QString());
        f->relay->on("POST", "/order-relay/orders/7/reject", f->detail(CloudKitchenFixture::order(7, 1)));
        screensClick(harness, harness.findInWindow("rejectPreset_Brand closed"));
        screensClick(harness, harness.findInWindow("rejectConfirm"));
        // The path carries the id, so this proves that the reason is sent for order 7, over which
        // the question was opened, and not for order 8, which arrived in the meantime.
        QTRY_COMPARE(f->relay->requestsTo("/order-relay/orders/7/reject").size(), 1);
        QCOMPARE(f->relay->requestsTo("/order-relay/orders/7/reject").first().json().value("reason").toString(),
            QStringLiteral("Brand closed"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // In the incoming-orders panel the relay's card comes with its actions;
    // its body closes the panel and opens the page.
    void panelCardInPanel()
    {
        auto* relay = f->startRelay({ CloudKitchenFixture::order(7, 1, true, { { "source_text", "Website" }, { "order_type", 5 },
                                          { "items_count", 1 }, { "branch_name", "Wok Co" } }) });
        ServiceRegistry::instance().put<IncomingRelaySource>(new RelayIncomingSource(relay));
        QmlScreenHarness harness;
        QVERIFY(harness.loadInline("import QtQuick\nimport Brelvo.Feeds\nIncomingOrdersLayer {}", {}, QSize(1100, 760)));
        IncomingOrders::instance().showAggregatorOrdersPanel();
        harness.settle();
        QTRY_VERIFY(screensIn(harness, "relayCard_7", "relayCardAccept"));
        QCOMPARE(screensIn(harness, "relayCard_7", "relayCardDetail")->property("text").toString(),
            QStringLiteral("Website  ·  Delivery"));
        harness.grabAndKeep(QStringLiteral("cloud-kitchen-panel-in-panel"));
        screensClick(harness, screensIn(harness, "relayCard_7", "relayCardBody"));
        QVERIFY(!IncomingOrders::instance().isOpen());
        QCOMPARE(openedPages, QList<qint64> { 7 });
        QCOMPARE(relay->pendingCount(), 1);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // Loading, then a failure with its text and Retry, then the order.
    void pageStates()
    {
        f->startRelay();
        // The answer is set up before the controller exists, because the test never asks for a
        // load itself: creating the controller and its page is enough to start one. Holding the
        // answer keeps the page in its loading state.
        f->relay->on("GET", "/order-relay/orders/5", FakeResponse { .body = R"({"status":false,"message":"Relay offline"})",
                                                                 .held = true });
        auto* c = ServiceRegistry::instance().put(new CloudKitchenOrderDetailController(5), { .tag = "5#1" });
        // Locals are destroyed in reverse order, so the harness goes before this page. That order
        // matters, because the QML holds a plain pointer to the page and must not outlive it.
        CloudKitchenOrderPage page(c, f->opener());
        QmlScreenHarness harness;
        QVERIFY(harness.load(kCloudKitchenPage, { { "page", QVariant::fromValue(&page) } }, QSize(1100, 760)));
        harness.settle();
        QVERIFY(screensShown(harness, "detailLoading"));
        harness.grabAndKeep(QStringLiteral("cloud-kitchen-page-loading"));
        QTRY_VERIFY(!f->relay->requestsTo("/order-relay/orders/5").isEmpty()); // the load is in
        f->relay->releaseHeld();
        QTRY_VERIFY(screensShown(harness, "detailFailed"));
        QCOMPARE(screensText(harness, "detailFailureText"), QStringLiteral("Relay offline"));
        // With no error text the page falls back to "Order not found". The relay's own text is put
        // back afterwards so that the kept picture shows the failure as it came.
        c->setError({});
        QCOMPARE(screensText(harness, "detailFailureText"), QStringLiteral("Order not found"));
        c->setError(QStringLiteral("Relay offline"));
        harness.grabAndKeep(QStringLiteral("cloud-kitchen-page-failed"));

        // The same path now answers with an order, so Retry has to send a new request to get past
        // the failure.
        f->relay->on("GET", "/order-relay/orders/5", f->detail(screensDetail()));
        screensClick(harness, harness.findInWindow("detailRetry"));
        QTRY_VERIFY(screensShown(harness, "detailContent"));
        QVERIFY(!screensShown(harness, "detailFailed"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // 860 px: two columns at most 1240 wide; 859: one at most 760.
    void pageLayouts_data()
    {
        // The row's layout is the object name of the content item expected at that window width,
        // and maxWidth is the cap on that item.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("maxWidth");
        QTest::newRow("860") << 860 << "twoColumns" << 1240;
        QTest::newRow("859") << 859 << "oneColumn" << 760;
        QTest::newRow("1400") << 1400 << "twoColumns" << 1240;
    }
    void pageLayouts()
    {
        QFETCH(int, width);
        QFETCH(QString, layout);
        QFETCH(int, maxWidth);
        f->startRelay();
        f->relay->on("GET", "/order-relay/orders/5", f->detail(screensDetail()));
        auto* c = ServiceRegistry::instance().put(new CloudKitchenOrderDetailController(5), { .tag = "5#1" });
        CloudKitchenOrderPage page(c, f->opener());
        // The order is in before the screen is loaded, so the widths are measured on the filled
        // page and not on its loading state.
        QTRY_VERIFY(c->hasDetail());
        QmlScreenHarness harness;
        QVERIFY(harness.load(kCloudKitchenPage, { { "page", QVariant::fromValue(&page) } }, QSize(width, 900)));
        harness.settle();
        QQuickItem* content = harness.findInWindow(layout);
        QVERIFY(content && content->isVisible());
        QVERIFY(content->width() <= maxWidth);
        // The content fills the window up to its cap: 860 gives 860, 859 gives 760 and 1400 gives
        // 1240. One pixel less of window thus narrows the content by 100.
        QCOMPARE(content->width(), double(std::min(width, maxWidth)));
        // Without a serial number the order is named by its id, 5. bookingDialog() adds the serial
        // "A12" and expects "#A12" instead.
        QCOMPARE(screensIn(harness, "infoCard", "value_Order #")->property("text").toString(), QStringLiteral("#5"));
        QCOMPARE(screensIn(harness, "contactCard", "cardTitle")->property("text").toString(), QStringLiteral("Delivery contact"));
        QVERIFY(!screensIn(harness, "contactCard", "value_Ordered by"));
        // A zero subtotal is still listed, exactly as the relay wrote it, without a currency sign.
        // A zero discount has no row at all: the item must be absent, not just hidden.
        QCOMPARE(screensText(harness, "totalValue_Subtotal"), QStringLiteral("0.00"));
        QVERIFY(!harness.findInWindow("totalValue_Discount"));
        QCOMPARE(screensText(harness, "totalValue_GST 5%"), QStringLiteral("₹96.00"));
        // Booking is offered because the detail has can_book_delivery set, and Accept because the
        // order has status 1 and requires a manual accept.
        QVERIFY(screensShown(harness, "bookDelivery"));
        QVERIFY(screensShown(harness, "printLabel"));
        QVERIFY(screensShown(harness, "pageAccept"));
        // The width is part of the name, so the three rows keep three pictures.
        harness.grabAndKeep(QStringLiteral("cloud-kitchen-page-") + QString::number(width));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The booking dialog: the question of a speed the customer did not
    // choose, "Go back" books nothing; the customer's own speed books at
    // once and a tap outside does not close the dialog while it runs; the
    // booking closes it and the page loads the order again.
    void bookingDialog()
    {
        auto* relay = f->startRelay();
        f->relay->on("GET", "/order-relay/orders/5", f->detail(screensDetail({ { "order_serial_no", "A12" } })));
        const QJsonObject surface { { "courier_id", 14 }, { "courier_name", "Swift Couriers" }, { "rate", 40 }, { "estimated_days", 3 } };
        const QJsonObject air { { "courier_id", 22 }, { "courier_name", "SkyShip" }, { "rate", 55 }, { "estimated_days", 1 } };
        // The customer chose "surface" and paid 40, and those two values decide whether a speed
        // needs a question and what it says. The keys of "modes" return in the card names, as in
        // "speedCard_normal/air". The hyperlocal group has a reason in place of couriers.
        f->relay->on("GET", "/order-relay/orders/5/delivery/rates",
            FakeResponse::json({ { "status", true }, { "currency_symbol", "₹" },
                { "data", QJsonObject { { "customer_speed", "surface" }, { "paid_delivery_charge", 40 },
                              { "normal", QJsonObject { { "couriers", QJsonArray { surface, air } },
                                              { "modes", QJsonObject { { "air", air }, { "surface", surface } } } } },
                              { "hyperlocal", QJsonObject { { "reason", "No rider nearby" } } } } } }));
        // Holding the answer keeps the booking running while the test tries to close the dialog.
        f->relay->on("POST", "/order-relay/orders/5/delivery/book", FakeResponse { .body = R"({"status":true})", .held = true });
        auto* c = ServiceRegistry::instance().put(new CloudKitchenOrderDetailController(5), { .tag = "5#1" });
        CloudKitchenOrderPage page(c, f->opener());
        QTRY_VERIFY(c->hasDetail());
        QmlScreenHarness harness;
        QVERIFY(harness.load(kCloudKitchenPage, { { "page", QVariant::fromValue(&page) } }, QSize(1100, 760)));
        harness.settle();
        screensClick(harness, harness.findInWindow("bookDelivery"));
        QTRY_VERIFY(screensShown(harness, "speedCard_normal/air"));
        harness.settle();
        QCOMPARE(screensText(harness, "bookTitle"), QStringLiteral("Book Delivery · #A12"));
        QVERIFY(screensIn(harness, "speedCard_normal/surface", "customerChoice"));
        harness.grabAndKeep(QStringLiteral("cloud-kitchen-booking"));

        screensClick(harness, harness.findInWindow("speedCard_normal/air"));
        QTRY_VERIFY(screensShown(harness, "speedQuestionText"));
        harness.settle();
        // The amount to collect is the difference between the chosen rate and what was paid: 55.00
        // - 40.00 = 15.00.
        QCOMPARE(screensText(harness, "speedQuestionText"),
            QStringLiteral("The customer chose Surface and paid ₹40.00 for delivery. Air costs the customer ₹55.00. "
                           "Collect ₹15.00 more from the customer.\n\nConfirm that the customer agrees, then book."));
        harness.grabAndKeep(QStringLiteral("cloud-kitchen-booking-question"));
        screensClick(harness, harness.findInWindow("speedGoBack"));
        QTRY_VERIFY(!screensShown(harness, "speedQuestionText"));
        // The question comes before the request, so after "Go back" the relay must not have seen a
        // booking.
        QVERIFY(f->relay->requestsTo("/order-relay/orders/5/delivery/book").isEmpty());

        screensClick(harness, harness.findInWindow("speedCard_normal/surface"));
        // Surface is the customer's own speed and nothing more is owed, so one tap on the card
        // sends the booking without a question.
        QTRY_COMPARE(f->relay->requestsTo("/order-relay/orders/5/delivery/book").size(), 1);
        harness.settle();
        QVERIFY(!harness.findInWindow("bookClose")->isEnabled());
        // A point close to the window's corner, outside the dialog. Outside a running booking such
        // a tap is the usual way to dismiss a popup.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(10, 10));
        harness.settle();
        QVERIFY(screensShown(harness, "bookTitle"));
        harness.grabAndKeep(QStringLiteral("cloud-kitchen-booking-busy"));

        // Both paths have been requested by now, so the counts are taken just before the release
        // and each must grow by exactly one: the order for the page and the list for the tab.
        const int loads = int(f->relay->requestsTo("/order-relay/orders/5").size());
        const int refreshes = int(f->relay->requestsTo("/order-relay/orders").size());
        f->relay->releaseHeld();
        QTRY_VERIFY(!screensShown(harness, "bookTitle"));
        QCOMPARE(f->snackMessage(), QStringLiteral("Delivery booked for #A12"));
        QTRY_COMPARE(f->relay->requestsTo("/order-relay/orders/5").size(), loads + 1);
        QTRY_COMPARE(f->relay->requestsTo("/order-relay/orders").size(), refreshes + 1);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 30000); // the reload's answer is in before the test ends
        Q_UNUSED(relay);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

// Supplies main() with the application object that the windows and the event loop need. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestCloudKitchenScreens)
#include "tst_cloud_kitchen_screens.moc"
