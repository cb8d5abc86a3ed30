/*
 * Drives the order details screen offscreen and checks what it draws against canned back office
 * answers. Before each test a fresh set of services, controller and page object is built on a
 * clock that stands still, and afterwards it is torn down again. A test puts an order behind the
 * fake server, fetches it through the real controller, loads the QML over the page object, then
 * reads items by objectName or clicks them in the window. The order has to be served before it is
 * fetched, and tests that look at prints or queued payments record them before the order is
 * opened. Most tests with a window also save pictures, which are for people to look at and are not
 * compared with anything.
 */
#include "ApiService.h"
#include "BackOfficeRig.h"
#include "CatalogueStore.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "DemoOrderPages.h"
#include "AppSnackbar.h"
#include "OrderBillActions.h"
#include "OrderCompFlow.h"
#include "OrderDetailsPage.h"
#include "OrderPagePreOrders.h"
#include "OrderPaymentSection.h"
#include "OrdersController.h"
#include "PreOrderController.h"
#include "PrintTrackingService.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "VisualItems.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QJsonArray>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace {
const QUrl kOrderPageUrl(QStringLiteral("qrc:/Brelvo/OrderDetails/qml/OrderDetailsScreen.qml"));

// The walk up the parents is there for opacity: an item keeps its own opacity of 1 inside a parent
// faded to 0, so the item alone cannot tell whether it is drawn. A null item skips the loop and
// gives false, which lets callers pass the result of a failed lookup straight in. Scrolling and
// clipping are not considered, so a row below the visible part of the page still counts as shown.
bool orderPageShown(QQuickItem* item)
{
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() == 0)
            return false;
    return item && item->width() > 0 && item->height() > 0;
}

// Every shown text under the item, in tree order.
QStringList orderPageTexts(QQuickItem* root)
{
    QStringList out;
    if (!root)
        return out;
    // The class is matched by name because QQuickText is a private Qt type. Children are visited
    // even when this item fails the test, since an item of zero size can still hold children that
    // are drawn.
    if (orderPageShown(root) && root->inherits("QQuickText"))
        out << root->property("text").toString();
    for (QQuickItem* child : root->childItems())
        out << orderPageTexts(child);
    return out;
}

// A missing item gives a marker text instead of a crash, so a failing QCOMPARE prints "<missing>"
// beside the expected text.
QString orderPageText(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// The shown value of a row of the page, by its objectName.
QString orderPageValue(QQuickItem* root, const QString& rowName, const QString& valueName = QStringLiteral("value"))
{
    QQuickItem* row = visualItem(root, rowName);
    // A row that is absent or hidden gives "<no infoRow:Phone>", while a shown row without the
    // value item gives "<missing>", so the failure message tells the two apart.
    if (!row || !orderPageShown(row))
        return QStringLiteral("<no %1>").arg(rowName);
    return orderPageText(visualItem(row, valueName));
}
} // namespace

// The order page as QML over a fake back office and the real orders
// controller and print tracking service: its states, each kind of order at
// two window sizes, and the print history panel, with grabs to look at.
class TestOrderPage : public QObject {
    Q_OBJECT
    BackOfficeRig rig;
    // Clock is handed the raw pointer, so this object has to live as long as a service may ask for
    // the time. Tests move it forward by hand, in milliseconds.
    std::unique_ptr<ManualClock> clock;
    // This pointer and the raw ones below are set anew by init() for every test, and nothing in
    // this class deletes them. They must not be used once cleanup() has reset the registry.
    DatabaseService* db = nullptr;
    PrintTrackingService* tracking = nullptr;
    OrdersController* orders = nullptr;
    OrderDetailsPage* page = nullptr;
    // Counts the calls of the back callback that init() gives the page.
    int wentBack = 0;
    // One object shared by the payment, bill and comp helpers, so a test can fill in another peer
    // after init() has built them, as paymentCardScreens() does with the store.
    std::shared_ptr<OrderActionPeers> actionPeers;
    OrderPaymentSection* payments = nullptr;
    OrderBillActions* bills = nullptr;
    OrderCompFlow* comp = nullptr;

    // Pictures go under BRELVO_BINARY_DIR, or under the temp directory when that is not set. A
    // save that fails marks the running test as failed.
    void orderPagePng(QmlScreenHarness& harness, const QString& name)
    {
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screens/orderdetails");
        QDir().mkpath(dir);
        QVERIFY(harness.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    // Gives null when the screen does not load, so callers wrap it in QVERIFY2 with the harness's
    // warnings as the message. Without withActions the page gets no payments, bills or comp object
    // and has to draw without them; tests that press payment or line menu controls must ask for
    // them.
    QQuickItem* load(QmlScreenHarness& h, QSize size = { 1280, 800 }, bool withActions = false)
    {
        QVariantMap properties { { "page", QVariant::fromValue(page) } };
        if (withActions) {
            properties.insert("payments", QVariant::fromValue(payments));
            properties.insert("bills", QVariant::fromValue(bills));
            properties.insert("comp", QVariant::fromValue(comp));
        }
        QQuickItem* root = h.load(kOrderPageUrl, properties, size);
        if (root)
            h.settle();
        return root;
    }

    // A fixture with the given keys laid over it (null removes a key).
    void openDressed(const QString& fixture, const QJsonObject& over)
    {
        QJsonObject order = DemoOrderPages::fixture(fixture);
        // For example { "status": 4 } replaces the fixture's status, while a key with a JSON null
        // is taken out, so the page meets an order that never had the field.
        for (auto it = over.begin(); it != over.end(); ++it) {
            if (it.value().isNull())
                order.remove(it.key());
            else
                order.insert(it.key(), it.value());
        }
        // The answer has to be in place before the fetch asks for it. waitFor() then runs the
        // event loop until the controller has finished, and the check after it shows the
        // controller's own error when no order was selected.
        serve(order);
        QCoro::waitFor(orders->fetchOrderDetails(order.value("id").toInteger()));
        QVERIFY2(orders->hasSelectedOrder(), qPrintable(orders->detailsError()));
    }

    // The answer is filed under the order's own id, so a fetch must use that id to get it. Serving
    // the same id again is how tests change an order between two loads: lineMenuFollowsItsLine()
    // depends on the later answer being the one sent.
    void serve(const QJsonObject& order)
    {
        rig.fake->on("GET", QStringLiteral("/admin/pos-order/show/%1").arg(order.value("id").toInteger()),
            FakeResponse::json({ { "data", order } }));
    }

    // An empty fixture fails here with its name as the message, before a request for id 0 could go
    // out. The QVERIFY macros return from this helper and not from its caller, so a test runs on
    // after a failure in here, though it is already marked as failed.
    void open(const QString& fixture)
    {
        const QJsonObject order = DemoOrderPages::fixture(fixture);
        QVERIFY2(!order.isEmpty(), qPrintable(fixture));
        serve(order);
        QCoro::waitFor(orders->fetchOrderDetails(order.value("id").toInteger()));
        QVERIFY2(orders->hasSelectedOrder(), qPrintable(orders->detailsError()));
    }

    // The click goes to the window at the item's centre, as a real one would, so an item lying on
    // top or outside the window keeps it from arriving. Scroll the item into view or load a taller
    // window first. Settling afterwards lets dialogs and bindings catch up before the next check.
    void click(QmlScreenHarness& h, QQuickItem* item)
    {
        QVERIFY(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, centre.toPoint());
        h.settle();
    }

    // The "Print History" panel opened by its button; null when it did not open.
    QObject* openPrintLog(QmlScreenHarness& h)
    {
        click(h, h.findInWindow("printLogButton"));
        QObject* popup = h.root()->findChild<QObject*>("printLogPanel");
        // A popup's opened property turns true when its enter transition has ended, so this waits
        // instead of reading it once. Rows of the panel can be looked up safely after that.
        if (!popup || !QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }))
            return nullptr;
        return popup;
    }

    // Writes a print through the real tracking service, with a fixed device and user. The number
    // may be the order's own or the platform's, and a KOT also gets the number 12, which the panel
    // test expects back as "#12". Advance the clock between two calls when their order in time
    // matters.
    void print(const QString& number, const QString& type, const QString& status, bool reprint = false,
        std::optional<QString> error = std::nullopt)
    {
        PrintRecordRequest r;
        r.orderNumber = number;
        r.printType = type;
        r.printStatus = status;
        r.deviceId = QStringLiteral("3");
        r.printedBy = QStringLiteral("Maya Fernandes");
        r.isReprint = reprint;
        r.printError = error;
        if (type == QLatin1String("kot"))
            r.kotNumber = QStringLiteral("12");
        QVERIFY(tracking->recordPrint(r));
    }

    // Starts from the names the page object lists and keeps those whose slot is drawn. The result
    // is therefore in the page's order, not measured from the screen, and a name that the page
    // lists but the QML hides is left out.
    QStringList headerButtons(QmlScreenHarness& h)
    {
        QStringList shown;
        for (const QString& name : page->headerButtons()) {
            QQuickItem* slot = h.findInWindow(QStringLiteral("headerSlot:") + name);
            if (slot && orderPageShown(slot))
                shown << name;
        }
        return shown;
    }

private slots:
    void initTestCase()
    {
        // The zone is fixed once, before the first init(), so local times come out the same on
        // every machine. tzset() makes the C library read the changed variable.
        qputenv("TZ", "Asia/Kolkata");
        tzset();
    }

    void init()
    {
        QVERIFY(rig.start(QStringLiteral("k")));
        // Now is 5 March 2024, 15:00, until a test advances it. Expected values rest on this
        // moment, such as the reschedule range from 2024-03-05 to 2025-03-05 and the "Just now" of
        // a print 59 seconds old, so moving it means revising them.
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2024, 3, 5), QTime(15, 0)));
        Clock::setInstance(clock.get());
        db = ServiceRegistry::instance().put(new DatabaseService);
        QVERIFY(db->initializeOnFirstUse());
        // The database has to be open by now, because the tracking service is built on it and the
        // tests write prints through it.
        tracking = ServiceRegistry::instance().put(new PrintTrackingService(db));
        orders = ServiceRegistry::instance().put(new OrdersController);
        wentBack = 0;
        // The page gets its surroundings as callbacks: where to find the print tracking, what to
        // do on going back, and which currency sign to write. The tracking service is looked up
        // when the callback runs and not captured here.
        page = new OrderDetailsPage(orders,
            { [] { return ServiceRegistry::instance().find<PrintTrackingService>(); }, [this] { ++wentBack; },
                [] { return QStringLiteral("₹"); } },
            orders);
        ServiceRegistry::instance().put(new ApiService);
        ServiceRegistry::instance().put(new CatalogueStore(db));
        // The peers are lookups too, run when a section needs the service. No store is set here;
        // the payment card test adds it. PreOrderController is likewise not registered here, so
        // tests that send pre-order requests put it in themselves.
        actionPeers = std::make_shared<OrderActionPeers>();
        actionPeers->api = [] { return ServiceRegistry::instance().find<ApiService>(); };
        actionPeers->catalogue = [] { return ServiceRegistry::instance().find<CatalogueStore>(); };
        actionPeers->currencySymbol = [] { return QStringLiteral("₹"); };
        payments = new OrderPaymentSection(orders, actionPeers, page);
        bills = new OrderBillActions(orders, actionPeers, page);
        bills->attach(page);
        comp = new OrderCompFlow(orders, actionPeers, page);
    }

    void cleanup()
    {
        // The snackbar is one shared instance, and its last message would otherwise carry over
        // into the next test; lineMenuFollowsItsLine() compares it with an empty text. The
        // database is closed while its pointer is still good, before the registry is reset, and
        // the clock is freed last, after the services that may read the time have been let go.
        AppSnackbar::instance().reset();
        db->closeDatabase();
        ServiceRegistry::instance().reset();
        rig.stop();
        clock.reset();
    }

    // init() selects no order, so loading the page straight away gives its empty state. The two
    // print buttons stand in the header even then.
    void noOrderSelected()
    {
        QmlScreenHarness h;
        QVERIFY2(load(h), qPrintable(h.warningReport()));
        QVERIFY(orderPageShown(h.findInWindow("emptyView")));
        QVERIFY(orderPageTexts(h.root()).contains("No order details available"));
        QVERIFY(!orderPageShown(h.findInWindow("orderBody")));
        QCOMPARE(headerButtons(h), (QStringList { "Print KOT", "Print" }));
        orderPagePng(h, "no_order");
    }

    // A reload of another order shows the loading state over the older
    // order, whose header stays until the new one lands.
    void loadingOverAnOlderOrder()
    {
        open("offers_loyalty");
        QmlScreenHarness h;
        QVERIFY2(load(h), qPrintable(h.warningReport()));
        QVERIFY(orderPageShown(h.findInWindow("orderBody")));
        FakeResponse slow = FakeResponse::json({ { "data", DemoOrderPages::fixture("cancelled") } });
        // A held answer stays with the fake server until releaseHeld(), which keeps the page in
        // its loading state for as long as the checks need.
        slow.held = true;
        rig.fake->on("GET", "/admin/pos-order/show/5008", slow);
        // The fetch is started but not waited for, since it cannot finish while its answer is
        // held. The task is kept so that it can be awaited after the release.
        auto reload = orders->fetchOrderDetails(5008);
        QTRY_VERIFY(orders->isLoading());
        h.settle();
        QVERIFY(orderPageShown(h.findInWindow("loadingView")));
        QVERIFY(orderPageTexts(h.root()).contains("Loading order details..."));
        QVERIFY(!orderPageShown(h.findInWindow("orderBody")));
        // These are still the buttons of the older dine-in order. The cancelled order that is on
        // its way has "Process Refund" instead of "e-Bill" and "Cancel Order", as the last check
        // shows.
        QCOMPARE(headerButtons(h), (QStringList { "Print KOT", "Print", "Print Log", "e-Bill", "Cancel Order" }));
        orderPagePng(h, "loading_over_older");
        // isLoading() says that the fetch has begun, not that its request has reached the fake
        // server. Releasing before it arrives could find nothing to let go.
        QTRY_VERIFY(!rig.fake->requestsTo("/admin/pos-order/show/5008").isEmpty()); // the load is in
        rig.fake->releaseHeld();
        QCoro::waitFor(std::move(reload));
        h.settle();
        QVERIFY(orderPageShown(h.findInWindow("orderBody")));
        QCOMPARE(headerButtons(h), (QStringList { "Print KOT", "Print", "Print Log", "Process Refund" }));
    }

    // The platform and dine-in orders run at both window sizes, the pre-order at 1280 and the
    // cancelled order at 1920.
    void eachKindOfOrder_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QSize>("size");
        QTest::newRow("platform 1280") << "platform_delivery" << QSize(1280, 800);
        QTest::newRow("platform 1920") << "platform_delivery" << QSize(1920, 1080);
        QTest::newRow("dine-in with offers 1280") << "offers_loyalty" << QSize(1280, 800);
        QTest::newRow("dine-in with offers 1920") << "offers_loyalty" << QSize(1920, 1080);
        QTest::newRow("pre-order 1280") << "pre_order" << QSize(1280, 800);
        QTest::newRow("cancelled 1920") << "cancelled" << QSize(1920, 1080);
    }
    void eachKindOfOrder()
    {
        QFETCH(QString, fixture);
        QFETCH(QSize, size);
        open(fixture);
        QmlScreenHarness h;
        QVERIFY2(load(h, size), qPrintable(h.warningReport()));
        QQuickItem* body = h.findInWindow("orderBody");
        QVERIFY(orderPageShown(body));
        const QStringList texts = orderPageTexts(body);
        // The two columns at 3 : 2, 24 apart.
        QQuickItem* left = h.findInWindow("leftColumn");
        QQuickItem* right = h.findInWindow("rightColumn");
        // Compares twice the left width with three times the right one, so columns of 600 and 400
        // both give 1200. Rounding absorbs the fractions that the layout leaves.
        QCOMPARE(qRound(left->width() * 2), qRound(right->width() * 3));
        QCOMPARE(right->x() - (left->x() + left->width()), 24.0);

        // The expected texts belong to the fixture's data, so changing a fixture means changing
        // its branch here. A row with a fixture that has no branch would get just the column
        // checks and the pictures.
        if (fixture == "platform_delivery") {
            QQuickItem* badge = visualItem(visualItem(body, "infoRow:Status"), "statusBadge");
            QCOMPARE(orderPageText(visualItem(badge, "statusText")), QStringLiteral("OUT FOR DELIVERY"));
            QCOMPARE(badge->property("tone").value<QColor>(), QColor("#616161"));
            // The order goes by the platform's number here, while its own number, 1005003, stands
            // in the Server Ref. row. The print log uses both.
            QCOMPARE(orderPageValue(body, "infoRow:Order Number"), QStringLiteral("#ZM-88231"));
            QCOMPARE(orderPageValue(body, "infoRow:Server Ref."), QStringLiteral("1005003"));
            QCOMPARE(orderPageValue(body, "infoRow:Deliver To"), QStringLiteral("Aarav Mehta · 9820012345"));
            QCOMPARE(orderPageValue(body, "infoRow:Phone Code"), QStringLiteral("8812"));
            QVERIFY(texts.contains("Offer: Flat 20% on Biryani"));
            QVERIFY(texts.contains("5 loyalty points used"));
            QVERIFY(texts.contains("Cheese"));
            QVERIFY(texts.contains("+₹30.00"));
            QVERIFY(!texts.contains("+₹20.00"));
            QVERIFY(texts.contains("CGST 2.5%, SGST 2.5%"));
            QVERIFY(texts.contains("Veg Pulao (Regular)"));
            QCOMPARE(orderPageValue(body, "priceRow:CGST 2.5%", "amount"), QStringLiteral("₹29.98"));
            QCOMPARE(orderPageValue(body, "priceRow:Zomato Gold", "amount"), QStringLiteral("-₹30.00"));
            // This asks that the row was not created at all. That is stricter than the
            // !orderPageShown() checks elsewhere, which also accept an item that exists but is
            // hidden.
            QVERIFY(!visualItem(body, "priceRow:Discount"));
            QVERIFY(texts.contains("Aggregator Charges"));
            QCOMPARE(orderPageValue(body, "priceRow:Packing Charge", "amount"), QStringLiteral("₹20.50"));
            QCOMPARE(orderPageValue(body, "priceRow:Platform Fee", "amount"), QStringLiteral("₹5"));
            // The two shares have to add up to the amount above them: 30 from the platform and 20
            // from the restaurant make the 50 shown.
            QQuickItem* hybrid = visualItem(body, "hybridDiscount");
            QCOMPARE(orderPageText(visualItem(hybrid, "hybridAmount")), QStringLiteral("-₹50"));
            QCOMPARE(orderPageValue(hybrid, "split:Platform Share", "amount"), QStringLiteral("-₹30"));
            QCOMPARE(orderPageValue(hybrid, "split:Your Share", "amount"), QStringLiteral("-₹20"));
            QCOMPARE(orderPageValue(body, "priceRow:Rounded Total", "amount"), QStringLiteral("₹1,274.00"));
            QCOMPARE(orderPageText(visualItem(body, "riderStatus")->childItems().first()), QStringLiteral("Out for Delivery"));
            QCOMPARE(orderPageValue(body, "infoRow:Phone"), QStringLiteral("9820012345"));
            // Timeline entries count from 0, so this is the third one. It carries the highlight
            // colour, and the entry before it has gone grey.
            QQuickItem* third = visualItem(body, "timeline:2");
            QCOMPARE(visualItem(third, "dot")->property("color").value<QColor>(), QColor("#FF6F00"));
            QCOMPARE(visualItem(visualItem(body, "timeline:1"), "dot")->property("color").value<QColor>(), QColor("#BDBDBD"));
            QVERIFY(texts.contains("05 Mar 2024  14:37"));
        } else if (fixture == "offers_loyalty") {
            // The clock stands at 5 March, so a page that wrote today's date here would fail.
            QCOMPARE(orderPageValue(body, "infoRow:Business Date"), QStringLiteral("2024-03-04"));
            QCOMPARE(orderPageValue(body, "infoRow:Guests"), QStringLiteral("4"));
            // Item rows count from 0 in the order of the lines. The weighed line reads 1x with its
            // 750 g in a label of its own, while the next line carries its fraction in the
            // quantity itself, 0.5x.
            QCOMPARE(orderPageText(visualItem(h.findInWindow("itemRow:4"), "quantity")), QStringLiteral("1x"));
            QCOMPARE(orderPageText(visualItem(visualItem(h.findInWindow("itemRow:4"), "weight"), "label")), QStringLiteral("750 g"));
            QCOMPARE(orderPageText(visualItem(h.findInWindow("itemRow:5"), "quantity")), QStringLiteral("0.5x"));
            QCOMPARE(orderPageText(visualItem(h.findInWindow("itemRow:5"), "note")), QStringLiteral("Note: slice thin"));
            QCOMPARE(orderPageText(visualItem(h.findInWindow("itemRow:3"), "compTag")->childItems().first()),
                QStringLiteral("COMP \u2013 Wrong Item"));
            QCOMPARE(orderPageText(visualItem(h.findInWindow("itemRow:2"), "badgeText")), QStringLiteral("FREE ITEM"));
            // The free line has its own badge, so the general offer mark must not be drawn beside
            // it. Row 1 has the mark and shows that it does appear where it should.
            QVERIFY(!orderPageShown(visualItem(h.findInWindow("itemRow:2"), "offerApplied")));
            QVERIFY(orderPageShown(visualItem(h.findInWindow("itemRow:1"), "offerApplied")));
            QVERIFY(orderPageShown(visualItem(h.findInWindow("itemRow:6"), "openItemTag")));
            QCOMPARE(orderPageText(visualItem(h.findInWindow("itemRow:0"), "amount")), QStringLiteral("₹666.67"));
            QVERIFY(texts.contains("Special Offer"));
            QVERIFY(texts.contains("₹0.00"));
            QVERIFY(texts.contains("2 free items included"));
            QVERIFY(texts.contains("2x Garlic Bread"));
            QCOMPARE(orderPageValue(body, "infoRow:Coupon Code"), QStringLiteral("WEEKEND50"));
            // One row joins the points and their worth: 50 points took off ₹5.00, which is ten
            // paise a point.
            QCOMPARE(orderPageValue(body, "infoRow:Points Redeemed"), QStringLiteral("50.0 pts (-₹5.00)"));
            QCOMPARE(orderPageValue(body, "infoRow:Points Earned"), QStringLiteral("12.5"));
            QCOMPARE(orderPageValue(body, "priceRow:Gold (10% off)", "amount"), QStringLiteral("₹25.00"));
            QCOMPARE(orderPageValue(body, "priceRow:Offer Discount", "amount"), QStringLiteral("-₹100.00"));
            QCOMPARE(orderPageValue(body, "priceRow:Table Service", "amount"), QStringLiteral("₹118.00"));
            QVERIFY(!visualItem(body, "priceRow:CGST 2.5%"));
            QVERIFY(!visualItem(body, "priceRow:Tax"));
            QVERIFY(!visualItem(body, "priceRow:Delivery Charge"));
            QVERIFY(!visualItem(body, "priceRow:Rounded Total"));
            // This text says 3 where the one checked above says 2, so the two do not show the same
            // count and cannot stand in for each other.
            QCOMPARE(orderPageText(visualItem(body, "freeUnits")), QStringLiteral("Including 3 free items"));
            QCOMPARE(orderPageText(visualItem(body, "offersApplied")), QStringLiteral("1 offer applied"));
        } else if (fixture == "pre_order") {
            QCOMPARE(orderPageValue(body, "preOrder:Scheduled For"), QStringLiteral("2024-03-09 17:00"));
            QCOMPARE(orderPageValue(body, "preOrder:Advance Paid"), QStringLiteral("₹500.00"));
            // The paid and due balances are expected without a currency sign, unlike the advance
            // above them.
            QCOMPARE(orderPageValue(body, "preOrder:Balance Paid"), QStringLiteral("150.50"));
            QCOMPARE(orderPageValue(body, "preOrder:Balance Due"), QStringLiteral("1239.50"));
            QCOMPARE(orderPageValue(body, "preOrder:Courier"), QStringLiteral("BlueDart"));
            QVERIFY(texts.contains("₹100.00 via Card"));
            QVERIFY(texts.contains("Ref: TXN-55120"));
            // The advance's reference is kept off the page, while the reference TXN-55120 is
            // shown.
            QVERIFY(!texts.contains("Ref: advance-1005015"));
            // The panel's own controls beside the time and the balance.
            QVERIFY(texts.contains("Change"));
            QVERIFY(texts.contains("Collect"));
            QVERIFY(!orderPageShown(h.findInWindow("offersCard")));
            QVERIFY(!orderPageShown(h.findInWindow("loyaltyCard")));
        } else if (fixture == "cancelled") {
            QCOMPARE(orderPageText(h.findInWindow("cancellationReason")),
                QStringLiteral("Customer called to cancel: the order was placed twice by mistake."));
            QCOMPARE(orderPageValue(body, "infoRow:Delivery Address"), QStringLiteral("12 Elm Road, Pune"));
            // This order has its address in a Delivery Address row and must not get the Deliver To
            // row that the platform order has.
            QVERIFY(!visualItem(body, "infoRow:Deliver To"));
            QCOMPARE(orderPageValue(body, "priceRow:Tax", "amount"), QStringLiteral("₹12.00"));
            QVERIFY(!orderPageShown(h.findInWindow("riderCard")));
            QCOMPARE(headerButtons(h), (QStringList { "Print KOT", "Print", "Print Log", "Process Refund" }));
        }
        // Fixture and width make up the name, as in platform_delivery_1280, so rows do not
        // overwrite each other's pictures.
        orderPagePng(h, QStringLiteral("%1_%2").arg(fixture).arg(size.width()));
        // The rest of the page, scrolled to its end.
        body->setProperty("contentY", qMax(0.0, body->property("contentHeight").toReal() - body->height()));
        // The offset just set is the content height less the view height: 1500 of content in a
        // view of 700 scrolls to 800. Content that fits gives 0 instead of a negative offset.
        h.settle();
        orderPagePng(h, QStringLiteral("%1_%2_end").arg(fixture).arg(size.width()));
    }

    void printLogPanel_data()
    {
        QTest::addColumn<bool>("printed");
        QTest::newRow("never printed") << false;
        QTest::newRow("bills and a failed kot") << true;
    }
    void printLogPanel()
    {
        QFETCH(bool, printed);
        if (printed) {
            // Three prints at 15:00, 15:30 and 15:31, with the page opened 59 seconds after the
            // last. The kitchen ticket is filed under the platform's number and the receipts under
            // the order's own, so a count of 3 proves that the page gathers the history of both
            // numbers.
            print("1005003", "receipt", "success");
            clock->advance(30 * 60'000);
            print("ZM-88231", "kot", "failed", true, QStringLiteral("Printer offline: Kitchen 1 did not answer"));
            clock->advance(60'000);
            print("1005003", "receipt", "success", true);
            clock->advance(59'000);
        }
        open("platform_delivery");
        QmlScreenHarness h;
        QVERIFY2(load(h), qPrintable(h.warningReport()));
        QVERIFY(page->printLogShown());
        QQuickItem* button = h.findInWindow("printLogButton");
        QVERIFY(orderPageShown(button));
        QCOMPARE(orderPageShown(visualItem(button, "printCountBadge")), printed);
        if (printed)
            QCOMPARE(orderPageText(visualItem(button, "printCount")), QStringLiteral("3"));
        QObject* popup = openPrintLog(h);
        QVERIFY(popup);
        QQuickItem* panel = h.findInWindow("printLogOrder");
        QVERIFY(panel && orderPageShown(panel));
        QCOMPARE(orderPageText(panel), QStringLiteral("Order #1005003"));
        // The three numbers are joined into one text so that a failure shows them together. The
        // failed kitchen ticket counts like any other print, which gives 1/2/3.
        const QString counts = QStringLiteral("%1/%2/%3")
                                   .arg(orderPageText(visualItem(h.findInWindow("stat:KOT Prints"), "count")),
                                       orderPageText(visualItem(h.findInWindow("stat:Receipt Prints"), "count")),
                                       orderPageText(visualItem(h.findInWindow("stat:Total"), "count")));
        QCOMPARE(counts, printed ? QStringLiteral("1/2/3") : QStringLiteral("0/0/0"));
        QCOMPARE(orderPageShown(h.findInWindow("printLogEmpty")), !printed);
        if (printed) {
            // The newest print comes first, so row 0 is the second receipt and row 1 the failed
            // ticket.
            QQuickItem* newest = h.findInWindow("printRecord:0");
            QQuickItem* kot = h.findInWindow("printRecord:1");
            QVERIFY(newest && kot);
            QCOMPARE(orderPageText(visualItem(newest, "recordTime")), QStringLiteral("\U0001F552 Just now"));
            QCOMPARE(orderPageText(visualItem(kot, "recordLabel")), QStringLiteral("KOT"));
            QCOMPARE(orderPageText(visualItem(kot, "kotNumber")), QStringLiteral("#12"));
            QVERIFY(orderPageShown(visualItem(kot, "reprintTag")));
            QCOMPARE(orderPageText(visualItem(kot, "recordError")),
                QStringLiteral("Error: Printer offline: Kitchen 1 did not answer"));
            // border is a grouped QML property and arrives as an object, so its colour takes a
            // second read. Red marks the failed print and green the successful one.
            QCOMPARE(qvariant_cast<QObject*>(kot->property("border"))->property("color").value<QColor>(), QColor("#E53935"));
            QCOMPARE(qvariant_cast<QObject*>(newest->property("border"))->property("color").value<QColor>(), QColor("#43A047"));
            QVERIFY(!orderPageShown(visualItem(newest, "recordError")));
        }
        orderPagePng(h, printed ? QStringLiteral("print_log_full") : QStringLiteral("print_log_empty"));
        click(h, h.findInWindow("printLogClose"));
        // The popup stays visible until its exit transition has run, hence the wait.
        QTRY_VERIFY(!popup->property("visible").toBool());
    }

    // The order reloaded while the panel is open (a feed message, a sync)
    // brings a new print: it joins on top, and the rows already shown are
    // the same rows, only moved down.
    void printLogKeepsItsRowsOverAReload()
    {
        print("1005003", "receipt", "success");
        clock->advance(60'000);
        print("1005003", "receipt", "success", true);
        clock->advance(60'000);
        open("platform_delivery");
        QmlScreenHarness h;
        QVERIFY2(load(h), qPrintable(h.warningReport()));
        QObject* popup = openPrintLog(h);
        QVERIFY(popup);
        // A QPointer turns null when its item is destroyed. If the reload rebuilt the list, the
        // check after it would fail, even when new rows with the same texts had taken their place.
        const QPointer<QQuickItem> reprint = h.findInWindow("printRecord:0");
        const QPointer<QQuickItem> first = h.findInWindow("printRecord:1");
        QVERIFY(reprint && first);
        // The new print is recorded while the panel is open, and the page learns of it through the
        // reload that follows.
        print("ZM-88231", "kot", "success");
        open("platform_delivery");
        h.settle();
        QVERIFY(popup->property("opened").toBool());
        QVERIFY(reprint && first);
        QQuickItem* kot = h.findInWindow("printRecord:0");
        // Row 0 has to be a new item and not an old one given new texts. The older two then sit
        // one place lower: the reprint moves from 0 to 1 and the first print from 1 to 2.
        QVERIFY(kot && kot != reprint && kot != first);
        QCOMPARE(orderPageText(visualItem(kot, "recordLabel")), QStringLiteral("KOT"));
        QCOMPARE(h.findInWindow("printRecord:1"), reprint.data());
        QCOMPARE(h.findInWindow("printRecord:2"), first.data());
        QCOMPARE(orderPageText(visualItem(h.findInWindow("stat:Total"), "count")), QStringLiteral("3"));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warningReport()));
    }

    // The line menu belongs to the items section, open for a line: a reload
    // of the order leaves it open on its line, wherever that line now sits;
    // its line leaving the order closes it with a word to the cashier.
    void lineMenuFollowsItsLine_data()
    {
        QTest::addColumn<QList<qint64>>("dropped");
        QTest::addColumn<bool>("lineGone");
        QTest::newRow("the order reloaded as it was") << QList<qint64> {} << false;
        QTest::newRow("the line above it gone") << QList<qint64> { 11 } << false;
        QTest::newRow("its line gone") << QList<qint64> { 12 } << true;
    }
    void lineMenuFollowsItsLine()
    {
        QFETCH(QList<qint64>, dropped);
        QFETCH(bool, lineGone);
        const QJsonObject unpaid { { "payment_status", 10 }, { "status", 4 }, { "status_name", "Accept" },
            { "pos_payment_method", 1 } };
        openDressed("offers_loyalty", unpaid);
        QmlScreenHarness h;
        // Tall enough for the lines without scrolling.
        QVERIFY2(load(h, { 1280, 1600 }, true), qPrintable(h.warningReport()));
        // Garlic Bread, the order's second line.
        click(h, h.findInWindow("moreOptions:1"));
        QVERIFY(orderPageShown(h.findInWindow("menuComp")));

        // The second order is built from a fresh fixture with the same unpaid values, so that its
        // lines are the one thing that differs from the first load.
        QJsonObject order = DemoOrderPages::fixture("offers_loyalty");
        for (auto it = unpaid.begin(); it != unpaid.end(); ++it)
            order.insert(it.key(), it.value());
        QJsonArray lines;
        for (const QJsonValue& line : order.value("order_items").toArray())
            if (!dropped.contains(line.toObject().value("id").toInteger()))
                lines << line;
        order.insert("order_items", lines);
        serve(order);
        // 5010 is the id of the offers_loyalty fixture, under which serve() has just filed the
        // shorter order.
        QCoro::waitFor(orders->fetchOrderDetails(5010));
        h.settle();

        QCOMPARE(orderPageShown(h.findInWindow("menuComp")), !lineGone);
        // While the line is still there, no message at all may appear.
        QCOMPARE(AppSnackbar::instance().message(),
            lineGone ? QStringLiteral("This item is no longer in the order") : QString());
        if (!lineGone) {
            click(h, h.findInWindow("menuComp"));
            QCOMPARE(comp->lineName(), QStringLiteral("Garlic Bread"));
        }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warningReport()));
    }

    void paymentCardScreens_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QJsonObject>("over");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<bool>("queued"); // its payment waits in the local queue
        const QJsonObject card { { "transaction_no", "TXN-88213" }, { "amount", "2283.00" }, { "payment_method", "CARD" },
            { "date", "2024-03-04 21:40" } };
        QTest::newRow("paid") << "offers_loyalty" << QJsonObject { { "transaction", card }, { "pos_payment_method", 2 } }
                              << QStringList { "Change Method" } << "Payment confirmed · Ref TXN-88213" << false;
        QTest::newRow("unpaid") << "offers_loyalty"
                                << QJsonObject { { "payment_status", 10 }, { "status", 4 }, { "status_name", "Accept" },
                                       { "pos_payment_method", 1 } }
                                << QStringList { "Pay Now", "Link / QR", "Change Method" } << "" << false;
        // The order is the same as in the unpaid row. The difference is a payment waiting in the
        // local database, which changes the card's data but not its buttons.
        QTest::newRow("payment queued")
            << "offers_loyalty"
            << QJsonObject { { "payment_status", 10 }, { "status", 4 }, { "status_name", "Accept" }, { "pos_payment_method", 1 } }
            << QStringList { "Pay Now", "Link / QR", "Change Method" } << "" << true;
        // The two parts, ₹1,000.00 and ₹1,283.00, add up to the 2283.00 of the transaction.
        QTest::newRow("split") << "offers_loyalty"
                               << QJsonObject { { "transaction", card },
                                      { "payment_lines",
                                          QJsonArray { QJsonObject { { "method", 1 }, { "amount_formatted", "₹1,000.00" } },
                                              QJsonObject { { "method", 2 }, { "amount_formatted", "₹1,283.00" } } } } }
                               << QStringList { "Change Method" } << "Payment confirmed · Ref TXN-88213" << false;
        QTest::newRow("platform payments")
            << "platform_delivery"
            << QJsonObject { { "payment_status", 20 },
                   { "aggregator_extras",
                       QJsonObject { { "payments",
                                         QJsonArray { QJsonObject { { "name", "Zomato Wallet" }, { "amount_formatted", "₹974.45" } } } },
                           { "amount_due", 300 }, { "amount_due_formatted", "₹300.00" } } } }
            << QStringList { "Change Method" } << "" << false;
    }
    void paymentCardScreens()
    {
        QFETCH(QString, fixture);
        QFETCH(QJsonObject, over);
        QFETCH(QStringList, buttons);
        QFETCH(QString, banner);
        QFETCH(bool, queued);
        // The peers are shared with the payment section built in init(), so it sees the store
        // although it is added this late. It has to be there before the order is opened and the
        // card is read.
        actionPeers->store = [this] { return db; };
        if (queued) {
            const QJsonObject order = DemoOrderPages::fixture(fixture);
            // Saved before the order is opened, so the payment is already waiting when the card is
            // first worked out. The amount is written as text, like the other fields of the entry.
            QVERIFY(db->savePendingPaymentUpdate({ { "order_ids", QVariantList { order.value("id").toInteger() } },
                                                     { "payment_status", "success" },
                                                     { "transaction_no", "CASH_1709631000000" },
                                                     { "amount", "2283.0" }, { "payment_method", "CASH" } })
                        .ok());
        }
        openDressed(fixture, over);
        // The card carries the transaction number of the waiting payment, or an empty text when
        // none waits.
        QCOMPARE(payments->card().value("queued").toString(), queued ? "CASH_1709631000000" : "");
        QmlScreenHarness h;
        QVERIFY2(load(h, { 1280, 800 }, true), qPrintable(h.warningReport()));
        QQuickItem* card = h.findInWindow("paymentCard");
        QVERIFY(orderPageShown(card));
        QStringList shown;
        // Tests a fixed list of names, so the buttons come out in this order whatever their place
        // on the card. A button under any other name would not be noticed.
        for (const char* name : { "Pay Now", "Link / QR", "Change Method" })
            if (orderPageShown(visualItem(card, QStringLiteral("paymentButton:") + QLatin1String(name))))
                shown << name;
        QCOMPARE(shown, buttons);
        QCOMPARE(orderPageShown(visualItem(card, "paymentBanner")), !banner.isEmpty());
        if (!banner.isEmpty())
            QCOMPARE(orderPageText(visualItem(card, "paymentBannerText")), banner);
        const QString name = QStringLiteral("payment_%1").arg(QString(QTest::currentDataTag()).replace(' ', '_'));
        // The scroll below puts the card 40 under the top edge, kept between 0 and the end of the
        // content. A card at 1000, with 1500 of content in a view of 700, gives 800: the smaller
        // of 960 and 800.
        QQuickItem* body = h.findInWindow("orderBody");
        // The card in view.
        body->setProperty("contentY", qMin(qMax(0.0, card->mapToItem(body->childItems().first(), QPointF()).y() - 40),
            qMax(0.0, body->property("contentHeight").toReal() - body->height())));
        h.settle();
        orderPagePng(h, name);
        // The dialogs are walked through once, on the unpaid order, because that row offers the
        // Pay Now button without a payment waiting. The other rows end here.
        if (QTest::currentDataTag() != QLatin1String("unpaid"))
            return;

        // Pay Now's choice, then the change of method.
        click(h, visualItem(card, "paymentButton:Pay Now"));
        QVERIFY(payments->methodPickerOpen());
        QVERIFY(orderPageShown(h.findInWindow("methodPicker")));
        orderPagePng(h, "payment_method_picker");
        payments->closeMethodPicker();
        h.settle();
        click(h, visualItem(card, "paymentButton:Change Method"));
        QVERIFY(orderPageShown(h.findInWindow("changeMethodDialog")));
        // Method 1 is ticked because the unpaid row sets pos_payment_method to 1. Choosing 3
        // changes the selection in the dialog, which is then closed without being confirmed.
        QVERIFY(orderPageShown(visualItem(h.findInWindow("methodOption:1"), "optionCheck")));
        click(h, h.findInWindow("methodOption:3"));
        QCOMPARE(payments->changeSelection(), 3);
        orderPagePng(h, "payment_change_method");
        payments->closeChangeMethod();
        h.settle();

        // The line menu, the reason and the replacement picker.
        QQuickItem* more = h.findInWindow("moreOptions:0");
        QVERIFY(orderPageShown(more));
        // The flow is opened directly on the first line, without going through its menu. Next
        // stays disabled until a reason is picked.
        comp->openComp(0);
        h.settle();
        QVERIFY(orderPageShown(h.findInWindow("compReasonDialog")));
        QVERIFY(!h.findInWindow("compNext")->isEnabled());
        click(h, h.findInWindow("reason:Wrong Item"));
        QCOMPARE(comp->reason(), QStringLiteral("Wrong Item"));
        orderPagePng(h, "comp_reason");
        click(h, h.findInWindow("compNext"));
        QVERIFY(orderPageShown(h.findInWindow("replacementPicker")));
        // No product has been saved yet, so the picker says it is loading. Once products exist, a
        // search without a match has to say "No items found" instead.
        QCOMPARE(orderPageText(h.findInWindow("pickerEmpty")), QStringLiteral("Loading..."));
        orderPagePng(h, "comp_picker_loading");
        comp->cancelPicker();
        // The lambda is called on the spot to build the list. Ids run from 300 in list order,
        // which makes Paneer Tikka, at index 1, the replacement:301 looked for below.
        QVERIFY(ServiceRegistry::instance().find<CatalogueStore>()->saveProducts([] {
            QList<StoredProduct> products;
            const QList<QPair<QString, double>> rows { { "Veg Biryani", 240 }, { "Paneer Tikka", 280.5 },
                { "Garlic Naan", 60 }, { "Mango Lassi", 120 }, { "Gulab Jamun", 90 }, { "Masala Papad", 45 } };
            for (int i = 0; i < rows.size(); ++i) {
                StoredProduct p;
                p.id = 300 + i;
                p.name = rows.at(i).first;
                p.basePrice = rows.at(i).second;
                p.isAvailable = true;
                p.createdAt = QDateTime(QDate(2024, 3, 1), QTime(9, 0));
                products << p;
            }
            return products;
        }()));
        // The flow is started again from the first step, so that the picker opens with the
        // catalogue now filled.
        comp->openComp(0);
        comp->chooseReason("Too Spicy");
        comp->next();
        h.settle();
        QVERIFY(orderPageShown(h.findInWindow("replacement:301")));
        orderPagePng(h, "comp_picker_list");
        // Spaces around the search text and the case of its letters must not matter: this still
        // has to find Paneer Tikka.
        comp->filterProducts("  paneer ");
        h.settle();
        click(h, h.findInWindow("replacement:301"));
        QVERIFY(comp->canConfirm());
        QVERIFY(h.findInWindow("compConfirm")->isEnabled());
        orderPagePng(h, "comp_picker_selected");
        comp->filterProducts("kulfi");
        h.settle();
        QCOMPARE(orderPageText(h.findInWindow("pickerEmpty")), QStringLiteral("No items found"));
        orderPagePng(h, "comp_picker_empty");
        // Leaves by cancelling, so the chosen replacement is never confirmed.
        comp->cancelPicker();
    }

    // "Change": the date picker from now to a year on, opened on the
    // scheduled day unless that has passed; the time picker on the
    // scheduled hour and minute either way.
    void rescheduleBounds_data()
    {
        QTest::addColumn<QJsonValue>("scheduled");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::newRow("past") << QJsonValue("2024-03-01T09:45:00") << QDate(2024, 3, 5) << 9 << 45;
        QTest::newRow("future") << QJsonValue("2024-04-10T18:30:00") << QDate(2024, 4, 10) << 18 << 30;
        QTest::newRow("as the back office writes it") << QJsonValue("2024-03-09 17:00") << QDate(2024, 3, 9) << 17 << 0;
        // A null value stands for an order without the key; the test removes it. Both a missing
        // and an unreadable time fall back to today at 16:00, with the clock at 15:00.
        QTest::newRow("absent") << QJsonValue() << QDate(2024, 3, 5) << 16 << 0;
        QTest::newRow("unreadable") << QJsonValue("soon") << QDate(2024, 3, 5) << 16 << 0;
    }
    void rescheduleBounds()
    {
        QFETCH(QJsonValue, scheduled);
        QFETCH(QDate, date);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QJsonObject order = DemoOrderPages::fixture("pre_order");
        if (scheduled.isNull())
            order.remove("scheduled_at");
        else
            order.insert("scheduled_at", scheduled);
        serve(order);
        QCoro::waitFor(orders->fetchOrderDetails(5015));
        OrderPagePreOrders* actions = page->preOrders();
        // Opening works out the bounds and the starting values from the clock and the order just
        // loaded, so the order must be fetched first.
        actions->openReschedule();
        QCOMPARE(actions->dialog(), QStringLiteral("date"));
        QCOMPARE(actions->earliestDate(), QDate(2024, 3, 5));
        QCOMPARE(actions->latestDate(), QDate(2025, 3, 5));
        QCOMPARE(actions->initialDate(), date);
        QCOMPARE(actions->initialHour(), hour);
        QCOMPARE(actions->initialMinute(), minute);
        // Days outside the bounds are not taken.
        actions->chooseDate(QDate(2025, 3, 6));
        // 6 March 2025 is one day past the last allowed date, so the dialog stays on its first
        // step. The last day itself counts as inside and leads on to the time.
        QCOMPARE(actions->dialog(), QStringLiteral("date"));
        actions->chooseDate(QDate(2025, 3, 5));
        QCOMPARE(actions->dialog(), QStringLiteral("time"));
    }

    void rescheduleSendsOnlyAFutureTime()
    {
        open("pre_order");
        ServiceRegistry::instance().put(new PreOrderController);
        rig.fake->on("POST", "/admin/pre-order/5015/reschedule",
            FakeResponse::json({ { "data", DemoOrderPages::fixture("pre_order") } }));
        OrderPagePreOrders* actions = page->preOrders();
        actions->openReschedule();
        actions->chooseDate(QDate(2024, 3, 5));
        // 14:59 today is one minute before the clock's now. The day itself is within bounds, so it
        // is the check of the full time that has to refuse it, before a request goes out.
        QVERIFY(!QCoro::waitFor(actions->reschedule(QDateTime(QDate(2024, 3, 5), QTime(14, 59)))));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Invalid Date"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Scheduled time must be in the future"));
        QVERIFY(rig.fake->requestsTo("/admin/pre-order/5015/reschedule").isEmpty());

        // Counts the loads so far, so that the check at the end sees just the reload caused by the
        // reschedule.
        const qsizetype loads = rig.fake->requestsTo("/admin/pos-order/show/5015").size();
        actions->openReschedule();
        actions->chooseDate(QDate(2024, 3, 6));
        // Choosing the time is the last step and sends the request by itself. The answer arrives
        // later, so the message is waited for.
        actions->chooseTime(10, 30);
        QTRY_COMPARE(AppSnackbar::instance().title(), QStringLiteral("Rescheduled"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Pre-order rescheduled successfully"));
        const QJsonObject body = rig.fake->requestsTo("/admin/pre-order/5015/reschedule").constFirst().json();
        // Compares the beginning alone, which leaves room for whatever the sent text carries after
        // the seconds.
        QVERIFY(body.value("scheduled_at").toString().startsWith(QStringLiteral("2024-03-06T10:30:00")));
        QCOMPARE(rig.fake->requestsTo("/admin/pos-order/show/5015").size(), loads + 1);
    }

    void collectOnThePage_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("collected") << true << "Payment Collected" << "Balance payment recorded successfully.";
        QTest::newRow("no controller") << false << "Error" << "Pre-order controller not available";
    }
    void collectOnThePage()
    {
        QFETCH(bool, registered);
        QFETCH(QString, title);
        QFETCH(QString, message);
        open("pre_order");
        if (registered)
            ServiceRegistry::instance().put(new PreOrderController);
        // The answer is set up in both rows. Without a controller the count of requests must still
        // be 0, which then shows that nothing was sent and not that nobody would have answered.
        rig.fake->on("POST", "/admin/pre-order/5015/collect-balance",
            FakeResponse::json({ { "data", DemoOrderPages::fixture("pre_order") } }));
        OrderPagePreOrders* actions = page->preOrders();
        QCOMPARE(OrderPagePreOrders::methodCode("cash"), 1);
        QCOMPARE(OrderPagePreOrders::methodCode("card"), 2);
        QCOMPARE(OrderPagePreOrders::methodCode("online"), 3);
        actions->openCollect();
        QCOMPARE(actions->dialog(), QStringLiteral("collect"));
        // The dialog starts with the whole balance due, the same 1239.50 that the page shows.
        QCOMPARE(actions->amountText(), QStringLiteral("1239.50"));
        // Nothing to record: the dialog closes and nothing goes out.
        actions->confirmCollect(QStringLiteral("0"), QStringLiteral("cash"), QString());
        QCOMPARE(actions->dialog(), QString());
        const qsizetype loads = rig.fake->requestsTo("/admin/pos-order/show/5015").size();
        actions->openCollect();
        // The spaces around amount and reference have to be trimmed: 25 goes out as a number and
        // R1 as the bare text, with card sent as its code 2.
        actions->confirmCollect(QStringLiteral(" 25 "), QStringLiteral("card"), QStringLiteral(" R1 "));
        QTRY_COMPARE(AppSnackbar::instance().title(), title);
        QCOMPARE(AppSnackbar::instance().message(), message);
        const auto sent = rig.fake->requestsTo("/admin/pre-order/5015/collect-balance");
        QCOMPARE(sent.size(), registered ? 1 : 0);
        if (!registered)
            return;
        const QJsonObject body = sent.constFirst().json();
        QCOMPARE(body.value("amount").toDouble(), 25.0);
        QCOMPARE(body.value("payment_method").toInt(), 2);
        QCOMPARE(body.value("transaction_no").toString(), QStringLiteral("R1"));
        // A recorded payment makes the page fetch the order once more, so that the new balance
        // comes from the back office.
        QTRY_COMPARE(rig.fake->requestsTo("/admin/pos-order/show/5015").size(), loads + 1);
    }

    // init() has selected no order, so the action has nothing to continue and must answer with a
    // message.
    void continueOrderWithoutAnOrder()
    {
        page->requestAction(QStringLiteral("Continue Order"));
        QTRY_COMPARE(AppSnackbar::instance().message(), QStringLiteral("No order details available"));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Error"));
    }

    void preOrderDialogsOffscreen()
    {
        open("pre_order");
        QmlScreenHarness h;
        QVERIFY2(load(h), qPrintable(h.warningReport()));
        QQuickItem* panel = h.findInWindow("preOrderPanel");
        QVERIFY(panel && orderPageShown(panel));
        QVERIFY(orderPageTexts(h.root()).contains(QStringLiteral("Collect")));
        page->preOrders()->openReschedule();
        h.settle();
        QVERIFY(orderPageShown(h.findInWindow("reschedulePickDate")));
        orderPagePng(h, "reschedule_date");
        // Day cells are named without leading zeros, with months counted from 1. The click marks
        // the day in the picker; the step to the time picker is then taken through chooseDate().
        click(h, h.findInWindow("rescheduleDay:2024-3-9"));
        QCOMPARE(h.findInWindow("pickedDate")->property("text").toString(),
            QStringLiteral("Sat, Mar 9, 2024"));
        page->preOrders()->chooseDate(QDate(2024, 3, 9));
        h.settle();
        QVERIFY(orderPageShown(h.findInWindow("reschedulePickTime")));
        orderPagePng(h, "reschedule_time");
        // One dialog is open at a time, so the time picker is closed before the collect dialog is
        // opened.
        page->preOrders()->closeDialog();
        page->preOrders()->openCollect();
        h.settle();
        QVERIFY(orderPageShown(h.findInWindow("collectBalancePayment")));
        const QStringList texts = orderPageTexts(h.root());
        QVERIFY(texts.contains("Collect Balance Payment"));
        QVERIFY(texts.contains("Online"));
        QVERIFY(texts.contains("Transaction No. (optional)"));
        orderPagePng(h, "collect_balance_payment");
        QVERIFY2(h.warningReport().isEmpty(), qPrintable(h.warningReport()));
    }

    // Going back has to do two things: call the page's back callback once and drop the selected
    // order. Without the second, the next visit would still show the order just left.
    void backClearsTheSelection()
    {
        open("cancelled");
        QmlScreenHarness h;
        QVERIFY2(load(h), qPrintable(h.warningReport()));
        click(h, h.findInWindow("backControl"));
        QCOMPARE(wentBack, 1);
        QVERIFY(!orders->hasSelectedOrder());
        QVERIFY(orderPageShown(h.findInWindow("emptyView")));
    }
};

// The test class sits in this .cpp file, so the code moc generates for its Q_OBJECT has to be
// included below, after the class is complete.
QTEST_MAIN(TestOrderPage)
#include "tst_order_page.moc"
