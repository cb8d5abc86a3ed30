/*
 * Loads the cart panel's QML offscreen with a real CartPanelController over a fixture cart, and
 * checks what is visible, what it says and which signals a click sends. PanelState stands in for
 * the rest of the application: the controller reads it through the functions that peers() hands
 * over, and a test steers the panel by changing its fields. A typical test builds the rig and
 * state, then the controller, loads the panel, settles the harness and looks items up by object
 * name. Two tests at the end question the controller alone, without QML. The tests that load QML
 * also fail on any warning it printed.
 */
#include "CartPanelController.h"
#include "CartRig.h"
#include "OrderSuccessController.h"
#include "PricingSectionController.h"
#include "QmlScreenHarness.h"
#include "ScreenItems.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace {
const QUrl kPanel(QStringLiteral("qrc:/Brelvo/CartPanel/qml/CartPanel.qml"));
const QUrl kCartPanelScreensSuccess(QStringLiteral("qrc:/Brelvo/CartPanel/qml/OrderSuccessScreen.qml"));

bool shown(QQuickItem* item)
{
    // isVisible() is the effective visibility, so an item inside a hidden parent counts as not
    // shown. A null item does too, which means !shown() holds both for a hidden item and for one
    // that does not exist.
    return item && item->isVisible();
}

QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

void cartPanelScreensClick(QmlScreenHarness& harness, QQuickItem* item)
{
    // QVERIFY returns from this helper only: the test is marked as failed, but the calling slot
    // carries on with its next statement.
    QVERIFY(item);
    // The click takes window coordinates, so the item's centre is mapped to the scene first. The
    // item must be laid out by then, which is why callers settle the harness before clicking.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
}

// What the panel reads of the table binding, the order type and the offers.
struct PanelState {
    // The defaults describe a takeaway order at a restaurant with no number, table or address, so
    // a test sets only what differs.
    QString orderNumber, table, service = QStringLiteral("TAKEAWAY"), address, label;
    bool offers = false;
    bool qsr = false;
    QString outlet = QStringLiteral("restaurant");
    // Counts the calls that start the cart mirror, while the list below records each on or off
    // sent to the scanner, in order.
    int mirrors = 0;
    QList<bool> listening;

    // The functions capture this object and read its fields when called, so later changes are seen
    // without building new peers. In return the state must outlive the controller and must not be
    // moved or copied in its place; the tests declare it before the controller for that reason.
    CartPanelPeers peers()
    {
        CartPanelPeers p;
        p.orderNumber = [this] { return orderNumber; };
        p.tableValue = [this] { return table; };
        p.selectedService = [this] { return service; };
        p.orderTypeLabel = [] { return QStringLiteral("takeaway"); };
        p.deliveryAddress = [this] { return address; };
        p.deliveryAddressLabel = [this] { return label; };
        p.hasAnyOffer = [this] { return offers; };
        p.isQsrMode = [this] { return qsr; };
        p.outletType = [this] { return outlet; };
        p.startCartMirror = [this] { ++mirrors; };
        p.setScannerListening = [this](bool on) { listening << on; };
        return p;
    }
};

const char* kDishes[] = { "Paneer Butter Masala", "Garlic Naan", "Dal Makhani", "Veg Biryani",
    "Masala Dosa", "Cold Coffee", "Gulab Jamun", "Chicken Tikka", "Jeera Rice", "Lassi" };

void fillCart(CartRig& rig, int lines)
{
    for (int i = 0; i < lines; ++i) {
        Product p = CartRig::product(QString::number(100 + i),
            QStringLiteral("%1%2").arg(QLatin1String(kDishes[i % 10]),
                i < 10 ? QString() : QStringLiteral(" %1").arg(i / 10 + 1)),
            QString::number(60 + 15 * (i % 7)) + QStringLiteral(".00"));
        rig.cart->addToCart(p);
        if (i % 3 == 0)
            rig.cart->addToCart(p);
    }
}
}

// The cart column and the order success screen, offscreen, driven by a
// cart fixture and recorded services.
class TestCartPanelScreens : public QObject {
    Q_OBJECT

private slots:
    void emptyCartShowsTheEmptyView()
    {
        CartRig rig;
        PanelState state;
        // Locals are destroyed in reverse order, so the harness goes before the controller its QML
        // is bound to, and the controller before the cart and state it reads.
        CartPanelController controller(rig.cart, state.peers());
        QmlScreenHarness harness;
        QVERIFY(harness.load(kPanel, { { "controller", QVariant::fromValue(&controller) } }, { 440, 760 }));
        harness.settle();
        QCOMPARE(textOf(inWindow(harness, "cartTitle")), QStringLiteral("YOUR CART"));
        QVERIFY(shown(inWindow(harness, "cartEmptyView")));
        QCOMPARE(textOf(inWindow(harness, "cartEmptyTitle")), QStringLiteral("Cart is empty"));
        QCOMPARE(textOf(inWindow(harness, "cartEmptyHint")), QStringLiteral("Add items from the menu to get started"));
        QVERIFY(!shown(inWindow(harness, "clearCartButton")));
        QVERIFY(!shown(inWindow(harness, "offersButton")));
        QVERIFY(!shown(inWindow(harness, "cartFooter")));
        QVERIFY(!shown(inWindow(harness, "orderCaption")));
        // Loading the panel is what starts the mirror and turns the scanner on, once each; the
        // test itself calls neither.
        QCOMPARE(state.mirrors, 1);
        QCOMPARE(state.listening, QList<bool> { true });
        savePng(harness, "panel-empty");
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void fullCartListsEveryLine()
    {
        CartRig rig;
        PanelState state;
        state.offers = true;
        // The cart is filled before the controller exists, so this also covers a panel that opens
        // on lines already there.
        fillCart(rig, 30);
        CartPanelController controller(rig.cart, state.peers());
        PricingSectionController pricing(rig.cart, {});
        QmlScreenHarness harness;
        QVERIFY(harness.load(kPanel,
            { { "controller", QVariant::fromValue(&controller) }, { "pricing", QVariant::fromValue(&pricing) } },
            { 440, 760 }));
        harness.settle();
        QVERIFY(!shown(inWindow(harness, "cartEmptyView")));
        QVERIFY(shown(inWindow(harness, "cartLines")));
        QCOMPARE(inWindow(harness, "cartLines")->property("count").toInt(), 30);
        QQuickItem* first = inWindow(harness, "cartLine_0");
        QVERIFY(first);
        QCOMPARE(textOf(findItem(first, "cartLineName")), QStringLiteral("Paneer Butter Masala"));
        QCOMPARE(textOf(findItem(first, "cartLineQuantity")), QStringLiteral("2"));
        QCOMPARE(textOf(findItem(first, "cartLineAmount")), QStringLiteral("₹120"));
        QVERIFY(shown(inWindow(harness, "offersButton")));
        QVERIFY(shown(inWindow(harness, "offersDot")));
        QCOMPARE(textOf(inWindow(harness, "clearCartButton")), QStringLiteral("Empty Cart"));
        QVERIFY(shown(inWindow(harness, "cartFooter")));
        QVERIFY(inWindow(harness, "pricingSection"));
        savePng(harness, "panel-full-30-lines");

        // The clear button asks for the confirmation until a KOT goes out.
        QSignalSpy confirm(&controller, &CartPanelController::clearCartConfirmationRequested);
        QSignalSpy cancel(&controller, &CartPanelController::cancelOrderRequested);
        cartPanelScreensClick(harness, inWindow(harness, "clearCartButton"));
        QCOMPARE(confirm.size(), 1);
        rig.cart->updateKOTTracking(QStringLiteral("100"), QStringLiteral("K-1"), 2);
        harness.settle();
        QCOMPARE(textOf(inWindow(harness, "clearCartButton")), QStringLiteral("Cancel Order"));
        cartPanelScreensClick(harness, inWindow(harness, "clearCartButton"));
        QCOMPARE(cancel.size(), 1);
        // The second click must not ask for the clear confirmation as well, so this count stays at
        // 1.
        QCOMPARE(confirm.size(), 1);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // One line added to a long cart makes one row; the other rows stay.
    void oneLineAddedToALongCartMakesOneRow()
    {
        CartRig rig;
        PanelState state;
        fillCart(rig, 50);
        CartPanelController controller(rig.cart, state.peers());
        QmlScreenHarness harness;
        QVERIFY(harness.load(kPanel, { { "controller", QVariant::fromValue(&controller) } }, { 440, 760 }));
        harness.settle();
        QQuickItem* lines = inWindow(harness, "cartLines");
        QVERIFY(lines);
        QCOMPARE(lines->property("count").toInt(), 50);
        // The list's class is not public Qt API, so the signal is named as text. The spy is
        // attached after the panel has settled, which keeps the rows made for the first 50 lines
        // out of the count.
        QSignalSpy made(lines, SIGNAL(itemAdded(int, QQuickItem*)));
        // The id 999 lies outside the 100 to 149 used by fillCart, so this makes a new line rather
        // than raising a quantity.
        rig.cart->addToCart(CartRig::product(QStringLiteral("999"), QStringLiteral("Masala Chai"), QStringLiteral("30.00")));
        harness.settle();
        QCOMPARE(lines->property("count").toInt(), 51);
        qInfo().noquote() << "rows made for one line added to a 50-line cart:" << made.size();
        QCOMPARE(made.size(), 1);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // On a low panel the body follows its totals after the lines change,
    // as far as the top of the last line put in; an offer's free line after
    // it gives way.
    void lowPanelKeepsTotalsAndLastLineInView_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("freeLine");
        QTest::newRow("one line") << 1 << false;
        QTest::newRow("four lines") << 4 << false;
        QTest::newRow("four lines and a free one") << 4 << true;
        QTest::newRow("twelve lines and a free one") << 12 << true;
    }

    void lowPanelKeepsTotalsAndLastLineInView()
    {
        QFETCH(int, lines);
        QFETCH(bool, freeLine);
        CartRig rig;
        PanelState state;
        CartPanelController controller(rig.cart, state.peers());
        PricingSectionController pricing(rig.cart, {});
        QmlScreenHarness harness;
        // At a height of 560 instead of the 760 used elsewhere, the body has less room and its
        // scroll position matters.
        QVERIFY(harness.load(kPanel,
            { { "controller", QVariant::fromValue(&controller) }, { "pricing", QVariant::fromValue(&pricing) } },
            { 440, 560 }));
        harness.settle();
        // The lines go in after the panel has loaded, because the scrolling under test is a
        // reaction to lines changing.
        fillCart(rig, lines);
        if (freeLine)
            rig.cart->addRewardItemToCart(CartRig::product(QStringLiteral("900"), QStringLiteral("Lassi"), QStringLiteral("0.00")), 1,
                QStringLiteral("Free Lassi"));
        harness.settle();
        // The index counts ordered lines only. With four lines and a free one the reward sits at
        // index 4, and the last ordered line is still 3.
        QCOMPARE(controller.lastOrderedLine(), lines - 1);

        const auto onScreen = [](QQuickItem* item) {
            // A missing item yields an empty rectangle, which contains() rejects, so an absent
            // total row fails the check below.
            return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
        };
        const QRectF body = onScreen(inWindow(harness, "cartBody"));
        const QRectF total = onScreen(inWindow(harness, "grandTotalRow"));
        const QRectF last = onScreen(inWindow(harness, QStringLiteral("cartLine_%1").arg(lines - 1)));
        QVERIFY2(body.contains(total),
            qPrintable(QStringLiteral("Grand Total y %1..%2, body y %3..%4")
                           .arg(total.top()).arg(total.bottom()).arg(body.top()).arg(body.bottom())));
        // Only the top of the last line has to be in view, as a tall line may run on below the
        // body. The half pixel allows for fractional scroll positions.
        QVERIFY2(last.top() >= body.top() - 0.5 && last.top() < body.bottom(),
            qPrintable(QStringLiteral("last line at y %1, body y %2..%3").arg(last.top()).arg(body.top()).arg(body.bottom())));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void captionOfABoundOrder_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tableShown");
        QTest::addColumn<bool>("actions");
        // The caption appears when there is an order number or a table, and the number wins as its
        // text. A table without a number reads "New Order", and that is the one row in which an
        // empty cart offers its buttons.
        QTest::newRow("order and table") << "123" << "T4" << "DINEIN" << true << "#123" << "T4" << false;
        QTest::newRow("table, no number") << "" << "T4" << "DINEIN" << true << "New Order" << "T4" << true;
        QTest::newRow("takeaway order") << "123" << "" << "TAKEAWAY" << true << "#123" << "" << false;
        // The text is still "New Order" while the caption is hidden, so visibility and text are
        // checked separately.
        QTest::newRow("nothing bound") << "" << "" << "DINEIN" << false << "New Order" << "" << false;
    }
    void captionOfABoundOrder()
    {
        QFETCH(QString, number);
        QFETCH(QString, table);
        QFETCH(QString, service);
        QFETCH(bool, visible);
        QFETCH(QString, caption);
        QFETCH(QString, tableShown);
        QFETCH(bool, actions);
        CartRig rig;
        PanelState state;
        state.orderNumber = number;
        state.table = table;
        state.service = service;
        CartPanelController controller(rig.cart, state.peers());
        QmlScreenHarness harness;
        QVERIFY(harness.load(kPanel, { { "controller", QVariant::fromValue(&controller) } }, { 440, 760 }));
        harness.settle();
        QCOMPARE(shown(inWindow(harness, "orderCaption")), visible);
        QCOMPARE(textOf(inWindow(harness, "orderCaptionText")), caption);
        QCOMPARE(shown(inWindow(harness, "orderCaptionTable")), visible && !tableShown.isEmpty());
        if (!tableShown.isEmpty())
            QCOMPARE(textOf(inWindow(harness, "orderCaptionTable")), tableShown);
        // An empty cart shows its buttons only for a table without a number.
        QCOMPARE(shown(inWindow(harness, "clearCartButton")), actions);
        QCOMPARE(shown(inWindow(harness, "offersButton")), actions);
        // One row is enough for a picture, and the cart is filled only here, after the checks that
        // depend on it being empty.
        if (QByteArray(QTest::currentDataTag()) == "order and table") {
            fillCart(rig, 4);
            harness.settle();
            savePng(harness, "panel-bound-order");
        }
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void deliveryAddressBox()
    {
        CartRig rig;
        PanelState state;
        state.service = QStringLiteral("DELIVERY");
        fillCart(rig, 3);
        CartPanelController controller(rig.cart, state.peers());
        QmlScreenHarness harness;
        QVERIFY(harness.load(kPanel, { { "controller", QVariant::fromValue(&controller) } }, { 440, 760 }));
        harness.settle();
        QVERIFY(shown(inWindow(harness, "deliveryAddressBox")));
        QVERIFY(shown(inWindow(harness, "noDeliveryAddress")));
        QCOMPARE(textOf(inWindow(harness, "noDeliveryAddress")), QStringLiteral("No delivery address selected"));
        QSignalSpy select(&controller, &CartPanelController::addressSelectionRequested);
        cartPanelScreensClick(harness, inWindow(harness, "selectAddressButton"));
        QCOMPARE(select.size(), 1);
        savePng(harness, "panel-delivery-no-address");

        state.address = QStringLiteral("Flat 12B, Lake View Apartments, 80 Feet Road, Koramangala 4th Block, Bengaluru 560034");
        state.label = QStringLiteral("Work");
        // PanelState is plain data and sends no signals, so the controller has to be told to read
        // it again. Without this call the panel would have no cue that the address changed.
        controller.refresh();
        harness.settle();
        QVERIFY(!shown(inWindow(harness, "noDeliveryAddress")));
        QCOMPARE(textOf(inWindow(harness, "deliveryAddressText")), state.address);
        // The icon follows the address label: "Work" gives the office icon.
        QCOMPARE(controller.addressIcon(), QStringLiteral("office"));
        savePng(harness, "panel-delivery-with-address");

        state.service = QStringLiteral("TAKEAWAY");
        controller.refresh();
        harness.settle();
        // The address is still set at this point, so it is the order type alone that hides the
        // box.
        QVERIFY(!shown(inWindow(harness, "deliveryAddressBox")));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void selectorsFollowTheOutlet()
    {
        CartRig rig;
        PanelState state;
        // No QML is loaded here. The getters ask the peers at each call, so a changed field shows
        // in the next check without a refresh().
        CartPanelController controller(rig.cart, state.peers());
        QVERIFY(controller.showCustomerSelector());
        QVERIFY(controller.showOrderTypeSelector());
        state.outlet = QStringLiteral("grocery_store");
        QVERIFY(controller.showCustomerSelector());
        // A grocery store keeps the customer selector and loses only the order type; quick
        // service, checked next, loses both even though the outlet is a restaurant again.
        QVERIFY(!controller.showOrderTypeSelector());
        state.outlet = QStringLiteral("restaurant");
        state.qsr = true;
        QVERIFY(!controller.showCustomerSelector());
        QVERIFY(!controller.showOrderTypeSelector());
        controller.deactivate();
        // The list holds a single false because no panel was loaded to switch the scanner on
        // first; deactivate() sends the off on its own.
        QCOMPARE(state.listening, QList<bool> { false });
    }

    void fieldsFollowTheCart()
    {
        CartRig rig;
        PanelState state;
        CartPanelController controller(rig.cart, state.peers());
        rig.cart->setManualDeliveryFee(12.5);
        // The fee is written with two decimals, so 12.5 becomes "12.50". A fee of 0 gives an empty
        // text rather than "0.00".
        QCOMPARE(controller.deliveryFeeText(), QStringLiteral("12.50"));
        rig.cart->setManualDeliveryFee(0);
        QCOMPARE(controller.deliveryFeeText(), QString());
    }
};

// Unlike a guiless main, this one creates a GUI application, which the harness needs for its
// window and for delivering mouse clicks.
QTEST_MAIN(TestCartPanelScreens)
#include "tst_cart_panel_screens.moc"
