// A sale through the application root as the terminal wires it: the
// selling screen over the demo outlet's menu, a payment key that opens the
// success screen, Close back to the selling screen, the app bar's tabs and
// the logout after it, all without a QML warning. In a retail outlet a
// return goes from the toolbar's "Return" to the result page.

#include "ApiService.h"
#include "AppNavigator.h"
#include "AppRootWiring.h"
#include "AppSnackbar.h"
#include "BarcodeController.h"
#include "CartController.h"
#include "CatalogueMenuStore.h"
#include "CatalogueStore.h"
#include "CheckoutWiring.h"
#include "CompositionRoot.h"
#include "CustomerSelectionController.h"
#include "CustomersController.h"
#include "CustomersWiring.h"
#include "EscPosDecoder.h"
#include "DemoSeed.h"
#include "FakeReachability.h"
#include "LocalOrderService.h"
#include "MenuCatalogueIndex.h"
#include "MenuStartupSettle.h"
#include "MenuViewModel.h"
#include "MenuWiring.h"
#include "CompleteOfflineOffersService.h"
#include "Offer.h"
#include "OffersController.h"
#include "OffersForCart.h"
#include "PaymentTestKit.h"
#include "PreOrderController.h"
#include "PricingSectionController.h"
#include "PrinterProvider.h"
#include "PrintingRig.h"
#include "QmlScreenHarness.h"
#include "SellingScreenController.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"
#include "VisualItems.h"

#include <QDir>
#include <algorithm>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include "PosSettingsController.h"
#include "PosSettingsWiring.h"

#include <QtTest>

// Drives the real QML application root against a fake back office and checks what the selling
// screen, the cart, the stored orders and the printer make of it. init() builds the fixture, fills
// the service registry and then loads the root; cleanup() takes these down in the reverse
// direction, and both run for each test function and each data row. A test moves through the
// navigator or by clicks and key events, waits for pages to settle, then reads the result from
// items found by objectName, from registry controllers or from the requests the office recorded.
// Controllers that a test adds itself go into the registry before it opens "/menu".
class TestSaleRoute : public QObject {
    Q_OBJECT
    std::unique_ptr<PaymentFixture> fixture;
    // Reset explicitly at the start of cleanup(), so the window goes while the services and the
    // fixture behind it are still alive.
    std::unique_ptr<QmlScreenHarness> harness;
    // Made before anything else in init() and settled after the window has gone but before the
    // registry is emptied.
    std::unique_ptr<MenuStartupSettle> menuSettle;
    AppNavigator* navigator = nullptr;
    CartController* cart = nullptr;

    // Gives null both for a missing item and for a hidden one, so a QTRY_VERIFY around it can poll
    // until the item appears. Opacity is not looked at here; onScreen() does that.
    QQuickItem* shown(const QString& name) const
    {
        QQuickItem* item = harness->findInWindow(name);
        return item && item->isVisible() ? item : nullptr;
    }
    // The pages on the route stack; a closed page stays while it leaves.
    int pages() const
    {
        int count = 0;
        // The search is recursive and counts a page by its "route:" objectName prefix. During a
        // change from one page to another the result can be 2, which is why callers wait for 1
        // instead of comparing once.
        for (QQuickItem* page : harness->root()->findChildren<QQuickItem*>()) {
            if (page->objectName().startsWith(QLatin1String("route:")))
                ++count;
        }
        return count;
    }
    // A failed QVERIFY in here returns from this helper, not from the test that called it; the
    // test is marked failed but runs on to its next line.
    void click(QQuickItem* item)
    {
        QVERIFY(item);
        // The route stack takes no input while a page slides in or out, and
        // a notice sliding over the item takes the tap (and goes).
        QQuickItem* stack = harness->findInWindow(QStringLiteral("routeStack"));
        QVERIFY(stack);
        QTRY_VERIFY(!stack->property("busy").toBool()
            && !underNotice(item, harness->findInWindow(QStringLiteral("notice"))));
        // The position is worked out after the wait, since a sliding page carries its items along.
        // An unscaled item of 100 x 40 with its corner at (200, 300) in the scene is clicked at
        // (250, 320).
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centre.toPoint());
    }
    // The selling screen of the one open page reads a live controller, the
    // one the registry holds, and shows its grid, toolbar and cart.
    void verifySellingScreen()
    {
        // Waiting for a single page comes first: while the old page is still leaving, a lookup by
        // objectName could find its items instead of the new page's.
        QTRY_COMPARE(pages(), 1);
        harness->settle(); // the closed page's registrations go after it
        auto* screen = ServiceRegistry::instance().find<SellingScreenController>();
        QVERIFY(screen);
        QQuickItem* menu = harness->findInWindow(QStringLiteral("menuScreen"));
        QVERIFY(menu);
        // Compares pointers, so a page left bound to an earlier page's controller fails here even
        // if it looks right.
        QCOMPARE(menu->property("controller").value<QObject*>(), screen);
        QTRY_VERIFY(shown(QStringLiteral("productCard")));
        QVERIFY(shown(QStringLiteral("productsGrid")));
        QVERIFY(shown(QStringLiteral("searchToolbar")));
        QVERIFY(shown(QStringLiteral("cartSide")));
    }

    // Shown with every item above it: a closed popup keeps its own items visible.
    bool onScreen(const QString& name) const
    {
        // Walks from the item up to the window's root, and one hidden or fully transparent
        // ancestor is enough for false. An item halfway through a fade counts as on screen,
        // because just an opacity of exactly 0 is refused. For a missing item the loop does not
        // run and the last line gives false.
        QQuickItem* item = harness->findInWindow(name);
        for (QQuickItem* i = item; i; i = i->parentItem())
            if (!i->isVisible() || i->opacity() == 0)
                return false;
        return item != nullptr;
    }
    void grabReturnStep(const QString& name)
    {
        // The name "sheet" ends up as screens/returns/selling-sheet.png under the binary folder,
        // or under the temporary folder when the variable is not set. Unlike the BRELVO_GRAB_DIR
        // pictures these are taken on every run, and a picture that can't be saved fails the test.
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screens/returns");
        QDir().mkpath(dir);
        QVERIFY(harness->grab().save(dir + QStringLiteral("/selling-") + name + QStringLiteral(".png")));
    }
    // The visible item of the window showing that text (a radio button's label).
    QQuickItem* withText(QQuickItem* from, const QString& text) const
    {
        // A hidden item ends the search of its whole branch, so text in a closed part of the
        // window is not found through it.
        if (!from || !from->isVisible())
            return nullptr;
        // The text must match in full, and an item without a text property reads as an empty
        // string. The search goes depth first in child order, so with two equal texts the earlier
        // one is returned.
        if (from->property("text").toString() == text && from->width() > 0)
            return from;
        for (QQuickItem* child : from->childItems())
            if (QQuickItem* found = withText(child, text))
                return found;
        return nullptr;
    }

private slots:
    void init()
    {
        menuSettle = std::make_unique<MenuStartupSettle>();
        fixture = std::make_unique<PaymentFixture>();
        // The demo data is in the office before any service is created that could ask for it.
        DemoSeed::seed(fixture->office);
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put(new ApiService);
        // The menu reads the outlet's categories while the back office answers.
        auto* network = registry.put<NetworkConnectivityService>(probesTo(fixture->office.port()));
        QTRY_VERIFY(network->isConnected());
        cart = registry.put(new CartController);
        auto* catalogue = registry.put(new CatalogueStore(&fixture->db));
        // Registered under the interface type, not the concrete store, so that code asking the
        // registry for a MenuLocalStore gets this one.
        registry.put<MenuLocalStore>(static_cast<MenuLocalStore*>(new CatalogueMenuStore(catalogue)));
        registry.put(new LocalOrderService(&fixture->db, QStringLiteral("9")));
        CheckoutWiring::registerPaymentController(*fixture->preferences);
        MenuWiring::registerMenu(*fixture->preferences);
        // The navigator is kept for the tests and also handed to the root below, so a route a test
        // asks for is carried out by the window on show.
        navigator = AppRootWiring::registerNavigator();
        harness = std::make_unique<QmlScreenHarness>();
        QVERIFY2(harness->load(QUrl(QStringLiteral("qrc:/Brelvo/App/qml/AppRoot.qml")),
                     { { "navigator", QVariant::fromValue(navigator) } }),
            qPrintable(harness->warningReport()));
    }
    void cleanup()
    {
        harness.reset(); // fails the test on any QML warning it recorded
        // Moving the pointer out leaves the member null, and the object is destroyed when this if
        // statement ends, ahead of the registry's reset.
        if (const auto settle = std::move(menuSettle))
            settle->settle();
        // The registry has to be emptied before the fixture goes: the catalogue store and the
        // order service were built with a pointer to the fixture's database.
        ServiceRegistry::instance().reset();
        fixture.reset();
    }

    // A keyboard-wedge scanner on the selling screen: the screen switches
    // scanning on, codes typed fast and ended by Enter add the demo outlet's
    // bottle, weighed tea and counted pack; a damaged code shows one notice.
    void scannerAddsToTheSellingScreensCart()
    {
        navigator->replaceAll(QStringLiteral("/menu"));
        verifySellingScreen();
        auto* scanner = ServiceRegistry::instance().find<BarcodeController>();
        QVERIFY(scanner);
        // The test did not switch scanning on itself, so this wait shows that opening the selling
        // screen did.
        QTRY_VERIFY(scanner->isListening());
        QQuickWindow* window = harness->window();
        // Sends key releases without presses, one per character and then Return, with no pause
        // between them, so that the run reads as a scanner and not as a person typing.
        const auto scan = [&](const QByteArray& code) {
            for (char c : code)
                QTest::keyRelease(window, c);
            QTest::keyRelease(window, Qt::Key_Return);
        };
        // The menu stores the outlet's catalogue; the scanner reads its index.
        auto* menu = ServiceRegistry::instance().find<MenuViewModel>();
        // Scanning has to wait for this index. A code sent before the catalogue is stored would
        // find no product, and the missing line would look like a scanner fault.
        QTRY_VERIFY(menu->catalogueIndex() && menu->catalogueIndex()->findByCode("5012345678900"));
        scan("5012345678900");
        scan("#W12300000250004000");
        scan("#P4500000003000450");
        // Each line is turned into one string, so a failure prints name, quantity and price
        // together; a price of 1.8 is written as "1.80".
        QStringList lines;
        for (const CartItem& line : cart->items())
            lines << QStringLiteral("%1 x%2 %3").arg(line.name).arg(line.quantity).arg(line.numericPrice(), 0, 'f', 2);
        // The order is that of the scans. The weighed tea comes in as quantity 1 at 10.00, while
        // the counted pack comes in as quantity 3.
        QCOMPARE(lines, (QStringList { "Sparkling Water 500ml x1 1.80", "Loose Leaf Tea x1 10.00", "Biscotti Pack x3 1.50" }));
        // The tea's code again with its last character changed from 0 to A. It has to raise the
        // notice and leave the cart at the three lines it had.
        scan("#W1230000025000400A");
        QTRY_COMPARE(AppSnackbar::instance().title(), QStringLiteral("Barcode Error"));
        QCOMPARE(cart->lineCount(), 3);
        harness->settle();
        // The first line's name is drawn, not squeezed to nothing.
        QQuickItem* name = harness->findInWindow(QStringLiteral("cartLineName"));
        QVERIFY(name);
        QCOMPARE(name->property("text").toString(), QStringLiteral("Sparkling Water 500ml"));
        QVERIFY(name->width() > 100);
        if (const QByteArray folder = qgetenv("BRELVO_GRAB_DIR"); !folder.isEmpty())
            harness->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/selling_scanned.png"));

        // Leaving the selling screen must switch scanning off again, otherwise keys typed on the
        // login page would still be read as codes.
        navigator->replaceAll(QStringLiteral("/login"));
        QTRY_VERIFY(!scanner->isListening());
    }

    // F4 opens the schedule sheet in its 520-wide dialog, which a tap
    // outside leaves open; a confirmed pre-order is stored, leaves the cart
    // and prints its own bill; a confirm refused later stores nothing,
    // keeps the cart and prints nothing, not an older bill.
    void preOrderFromTheSellingScreen()
    {
        // Pre-orders are switched on in the stored settings before the controller is registered
        // and the selling screen opens.
        StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantId", 3 }, { "branchId", 3 },
            { "device", QJsonObject { { "id", 9 }, { "terminalIndex", 1 } } },
            { "posSettings", QJsonObject { { "pre_order_enabled", true } } } });
        // Runs just one row of the application's own registration table, matched by its type name,
        // so the controller is set up as the application does it and nothing else from the table
        // is added.
        for (const CompositionRoot::Registration& row : CompositionRoot::registrationTable()) {
            if (QByteArray(row.type) == "PreOrderController")
                row.registerIt(*fixture->preferences);
        }
        auto* preOrders = ServiceRegistry::instance().find<PreOrderController>();
        QVERIFY(preOrders);
        PrintingRig printing;
        LoopbackPrinter device;
        // The loopback device is listening before its entry is saved and the provider is
        // initialised. It keeps what it receives, which is what the bill is read from further
        // down.
        QVERIFY(device.start());
        printing.save({ loopbackPrinter("counter", device) });
        auto* provider = new PrinterProvider(printing.manager.get());
        QCoro::waitFor(provider->init());
        ServiceRegistry::instance().put<PrinterProvider>(provider);
        Clock::setInstance(&fixture->clock); // the printing rig set its own

        navigator->replaceAll(QStringLiteral("/menu"));
        verifySellingScreen();
        auto* screen = ServiceRegistry::instance().find<SellingScreenController>();
        QVERIFY(cart->addOpenItemToCart(CartItem::fromOpenItem("900", "Birthday Cake", std::nullopt, std::nullopt, 250.5)));
        QTRY_COMPARE(cart->lineCount(), 1);
        // Presses F4 and waits for the sheet. If it does not appear in time the result is null, so
        // each caller checks it. The sheet's time is fixed at the moment of opening and does not
        // follow later moves of the clock.
        const auto openSheet = [&]() -> QObject* {
            screen->handleKey(Qt::Key_F4, true, false);
            QObject* sheet = nullptr;
            if (QTest::qWaitFor([&] { return (sheet = harness->findInWindow(QStringLiteral("preOrderScheduleSheet"))); })) {
                // The sheet's checks read the terminal's clock.
                sheet->setProperty("fixedNow", fixture->clock.now());
            }
            return sheet;
        };
        QObject* sheet = openSheet();
        QVERIFY(sheet);
        QTRY_COMPARE(qobject_cast<QQuickItem*>(sheet)->width(), 520.0);
        // The point is 5 pixels from the window's left edge, outside the dialog; the sheet must
        // still be there after the tap.
        QTest::mouseClick(harness->window(), Qt::LeftButton, {}, QPoint(5, 400));
        harness->settle();
        QVERIFY(onScreen(QStringLiteral("preOrderScheduleSheet")));
        // Three hours ahead, 10800 seconds by the fixture's clock. The sheet takes the hour and
        // minute as separate arguments, so both are read from the same value.
        const QDateTime at = fixture->clock.now().addSecs(3 * 3600);
        QVERIFY(QMetaObject::invokeMethod(sheet, "choose", Q_ARG(QDateTime, at), Q_ARG(int, at.time().hour()),
            Q_ARG(int, at.time().minute())));
        harness->findInWindow(QStringLiteral("preOrderAdvance"))->setProperty("text", "100");
        harness->findInWindow(QStringLiteral("preOrderNotes"))->setProperty("text", "Write Happy Birthday");
        harness->settle();
        grabReturnStep(QStringLiteral("preorder-sheet"));
        click(harness->findInWindow(QStringLiteral("preOrderConfirm")));
        // Confirm works asynchronously, so the emptied cart, the vanished sheet and the dialog
        // flag are each waited for. The flag matters because the sheet is opened a second time
        // below.
        QTRY_VERIFY(cart->items().isEmpty());
        QTRY_VERIFY(!harness->findInWindow(QStringLiteral("preOrderScheduleSheet")));
        QTRY_VERIFY(!screen->dialogOpen());
        const QString number = preOrders->lastPreOrderNumber();
        QVERIFY(!number.isEmpty());
        const auto stored = fixture->orders->getOfflineOrder(number);
        // Two checks in one: the read itself succeeded, and it found an order under that number.
        QVERIFY(stored && stored->has_value());
        QCOMPARE((*stored)->orderType, QStringLiteral("pre_order"));
        QCOMPARE((*stored)->totalAmount, 250.5);
        // Each poll moves the manual clock on by 50 ms, as real time passing would not end waits
        // measured on that clock. Once the device has seen a connection close, the bill is
        // complete and can be decoded.
        QVERIFY(QTest::qWaitFor([&] {
            fixture->clock.advance(50); // the printer's own waits
            return device.closedCount() > 0;
        }));
        QStringList printed;
        for (const QByteArray& capture : device.captures())
            for (const EscPosElement& element : EscPosDecoder::decode(capture))
                printed << element.text;
        const QString bill = printed.join('\n');
        // The patterns allow any number of spaces between label and amount, so the column width
        // may change. The balance is the total less the advance: 250.50 - 100.00 = 150.50.
        static const QRegularExpression advanceLine("Advance Collected +100\\.00");
        static const QRegularExpression balanceLine("Balance Due +150\\.50");
        QVERIFY2(bill.contains("Order Type: Pre-Order") && bill.contains("** PRE-ORDER **")
                && bill.contains("Birthday Cake") && bill.contains("Note: Write Happy Birthday")
                && bill.contains(advanceLine) && bill.contains(balanceLine),
            qPrintable(bill));
        // Kept for the refused confirm below, where an equal count shows that no further bill was
        // sent, not even a reprint of this one.
        const qsizetype bills = device.captures().size();

        // The chosen time passes before Confirm: refused, nothing printed.
        QVERIFY(cart->addOpenItemToCart(CartItem::fromOpenItem("901", "Cupcakes", std::nullopt, std::nullopt, 40)));
        QTRY_COMPARE(cart->lineCount(), 1);
        sheet = openSheet();
        QVERIFY(sheet);
        // Two minutes ahead when chosen, then the clock moves five minutes, so the time is three
        // minutes past at Confirm. The sheet's own fixed time is left where it was, so the choice
        // was valid when it was made.
        const QDateTime soon = fixture->clock.now().addSecs(120);
        QVERIFY(QMetaObject::invokeMethod(sheet, "choose", Q_ARG(QDateTime, soon), Q_ARG(int, soon.time().hour()),
            Q_ARG(int, soon.time().minute())));
        fixture->clock.advance(5 * 60 * 1000);
        click(harness->findInWindow(QStringLiteral("preOrderConfirm")));
        QTRY_COMPARE(harness->findInWindow(QStringLiteral("preOrderError"))->property("text").toString(),
            QStringLiteral("Scheduled time must be in the future"));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Error"));
        harness->settle();
        QVERIFY(onScreen(QStringLiteral("preOrderScheduleSheet")));
        QCOMPARE(cart->lineCount(), 1);
        // The last number must still be the first order's, so the refused attempt has not replaced
        // it.
        QCOMPARE(preOrders->lastPreOrderNumber(), number);
        QCOMPARE(device.captures().size(), bills);
        grabReturnStep(QStringLiteral("preorder-refused"));
        // Counts over all stored orders, adding 1 for a pre-order and 0 for anything else, which
        // would also show a second one saved under another number.
        int preOrdersStored = 0;
        for (const OfflineOrder& order : fixture->orders->getAllOfflineOrders().value)
            preOrdersStored += order.orderType == QLatin1String("pre_order");
        QCOMPARE(preOrdersStored, 1);
        // Ends the sheet through its own finished call with false, so the test does not leave it
        // open over the selling screen.
        QVERIFY(QMetaObject::invokeMethod(sheet, "finished", Q_ARG(bool, false)));
        harness->settle();
    }

    // The demo outlet's offers for the walk-in customer: two Espressos show
    // the BOGO's free line, and the automatic 10 % comes off the order.
    void demoOffersShowAFreeLine()
    {
        ServiceRegistry& registry = ServiceRegistry::instance();
        auto* api = registry.find<ApiService>();
        // Blocks until the office has answered. The offers are then saved to the local database
        // before the offline service and the controller that work with them are created.
        const auto pulled = QCoro::waitFor(api->fetchOffers());
        QVERIFY(pulled);
        QVariantList rows;
        for (const Offer& offer : *pulled)
            rows << offer.toDatabase();
        QVERIFY(fixture->db.saveOffers(rows).ok());
        registry.put(new CompleteOfflineOffersService(&fixture->db));
        auto* offers = registry.put(new OffersController(api));
        registry.put<CartOffers>(static_cast<CartOffers*>(new OffersForCart));
        // The products arrive asynchronously, and the Espresso is looked up in this list below, so
        // it must be filled first.
        QTRY_VERIFY(!offers->allProducts().isEmpty());
        navigator->replaceAll(QStringLiteral("/menu"));
        verifySellingScreen();
        const auto espresso = std::find_if(offers->allProducts().cbegin(), offers->allProducts().cend(),
            [](const Product& p) { return p.id == QLatin1String("201"); });
        QVERIFY(espresso != offers->allProducts().cend());
        cart->addToCart(*espresso);
        cart->addToCart(*espresso);
        // Moves the manual clock by half a second before waiting for the free line; the wait
        // itself spends real time, which this clock does not follow.
        fixture->clock.advance(500);
        // Adding the same product twice makes one line of two, not two lines, so the second line
        // is the reward.
        QTRY_COMPARE(cart->lineCount(), 2);
        const CartItem& free = cart->items().at(1);
        QVERIFY(free.isRewardItem());
        QCOMPARE(free.customizations.value("offerName").toString(), QStringLiteral("BOGO Espresso"));
        QCOMPARE(free.quantity, 2.0);
        // At 10 %, a discount of 0.50 corresponds to 5.00 of goods.
        QTRY_COMPARE(cart->totalOfferDiscount(), 0.5);
        harness->settle();
        if (const QByteArray folder = qgetenv("BRELVO_GRAB_DIR"); !folder.isEmpty())
            harness->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/selling_offers.png"));

        // The Offers button, dotted while offers apply, opens the panel with
        // the applied BOGO and the automatic discount.
        QVERIFY(shown(QStringLiteral("offersDot")));
        click(harness->findInWindow(QStringLiteral("offersButton")));
        QTRY_VERIFY(shown(QStringLiteral("offersPanel")));
        // The expected text is built from the controller's own count, so it holds for one offer
        // ("1 offer applied") as for two ("2 offers applied").
        QCOMPARE(harness->findInWindow(QStringLiteral("offersStatusText"))->property("text").toString(),
            QStringLiteral("%1 offer%2 applied").arg(offers->appliedOffers().size())
                .arg(offers->appliedOffers().size() > 1 ? "s" : ""));
        QTRY_VERIFY(shown(QStringLiteral("appliedOffersSection")));
        harness->settle();
        if (const QByteArray folder = qgetenv("BRELVO_GRAB_DIR"); !folder.isEmpty())
            harness->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/selling_offers_panel.png"));
        click(harness->findInWindow(QStringLiteral("offersPanelClose")));
        QTRY_VERIFY(!harness->findInWindow(QStringLiteral("offersPanel")));
    }

    // A demo customer picked in the cart: the picker shows the name, the
    // pricing section the customer's points, and the Gold plan comes off
    // the order once it reaches its minimum; the walk-in customer has no
    // points row.
    void demoCustomerPickedInTheCart()
    {
        // The list is the signed-in staff's.
        ApiService::setStaffTokenLookup([] { return std::optional<QString>(QStringLiteral("staff-tok")); });
        // The lookup and the snackbar are shared beyond this test, so both are put back here. A
        // scope guard does it even when a failed check returns early.
        const auto signOut = qScopeGuard([] {
            ApiService::setStaffTokenLookup({});
            AppSnackbar::instance().reset(); // the notices stand on the manual clock
        });
        CustomersWiring::registerCustomers();
        auto* customers = ServiceRegistry::instance().find<CustomersController>();
        QTRY_VERIFY(customers->customerCount() > 0);
        navigator->replaceAll(QStringLiteral("/menu"));
        verifySellingScreen();
        QTRY_VERIFY(shown(QStringLiteral("customerSelectionWidget")));
        auto* picker = ServiceRegistry::instance().find<CustomerSelectionController>();
        auto* pricing = ServiceRegistry::instance().find<PricingSectionController>();
        QVERIFY(picker && pricing);
        // Nobody has been picked yet, so this is the walk-in state the test comes back to at the
        // end.
        QVERIFY(!pricing->showLoyalty());

        click(harness->findInWindow(QStringLiteral("customerSelectorField")));
        QTRY_VERIFY(picker->isPanelOpen());
        // The panel is opened by a real click, but the customer is picked through the controller
        // by id, so the test does not depend on where the row lies in the list.
        picker->pick(311);
        QTRY_COMPARE(harness->findInWindow(QStringLiteral("selectedCustomerName"))->property("text").toString(),
            QStringLiteral("Eleanor Whitfield"));
        QTRY_VERIFY(pricing->showLoyalty());
        QCOMPARE(pricing->loyaltyLabel(), QStringLiteral("Redeem Points (240 available, min 50)"));
        // The cart is still empty at this point, below the plan's minimum, so picking the customer
        // brings the locked notice first.
        QTRY_COMPARE(AppSnackbar::instance().title(), QStringLiteral("Membership Benefit Locked"));

        // The plan's minimum of 20.00: locked at 12, applied at 24.
        QVERIFY(cart->addOpenItemToCart(CartItem::fromOpenItem("900", "Wrap", std::nullopt, std::nullopt, 12)));
        QTRY_COMPARE(cart->lineCount(), 1);
        QVERIFY(!cart->isMembershipDiscount());
        // 12 + 12 = 24 reaches the minimum of 20, so the discount must come on from the cart's
        // change alone, without picking the customer again.
        QVERIFY(cart->addOpenItemToCart(CartItem::fromOpenItem("901", "Soup", std::nullopt, std::nullopt, 12)));
        QTRY_VERIFY(cart->isMembershipDiscount());
        QCOMPARE(cart->membershipPlanName(), QStringLiteral("Gold"));
        QTRY_COMPARE(AppSnackbar::instance().title(), QStringLiteral("Membership Discount Applied"));
        QTRY_VERIFY(shown(QStringLiteral("loyaltyLabel")));
        harness->settle();
        if (const QByteArray folder = qgetenv("BRELVO_GRAB_DIR"); !folder.isEmpty())
            harness->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/selling_customer.png"));

        click(harness->findInWindow(QStringLiteral("clearCustomerButton")));
        QTRY_VERIFY(customers->isWalkingCustomerSelected());
        QTRY_VERIFY(!pricing->showLoyalty());
        // The cart still holds 24.00, above the minimum; the discount has to go because the
        // customer went.
        QVERIFY(!cart->isMembershipDiscount());
    }

    void closingTheSuccessScreenLeavesAWorkingSellingScreen_data()
    {
        // The column is int, so the rows cast the Qt key to int; QFETCH needs the very type the
        // column was declared with.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("success"); // a due goes out without the success screen
        QTest::newRow("F7 cash") << int(Qt::Key_F7) << true;
        QTest::newRow("F9 card") << int(Qt::Key_F9) << true;
        QTest::newRow("F10 due") << int(Qt::Key_F10) << false;
    }
    // Pays by the row's key, checks that the selling screen afterwards is bound to the live
    // controller, then goes through the tabs and the logout. The selling screen is verified anew
    // after each way back to it.
    void closingTheSuccessScreenLeavesAWorkingSellingScreen()
    {
        QFETCH(int, key);
        QFETCH(bool, success);
        // Due is offered once the device's switch is on.
        PosSettingsController* pos = PosSettingsWiring::controller();
        // On for the due row alone, where success is false. The guard after it switches the button
        // off again on every way out, so the next row does not inherit it.
        pos->setShowDueButton(!success);
        const auto dueOff = qScopeGuard([pos] { pos->setShowDueButton(false); });
        navigator->replaceAll(QStringLiteral("/menu"));
        verifySellingScreen();
        QVERIFY(cart->addOpenItemToCart(CartItem::fromOpenItem("900", "Wrap", std::nullopt, std::nullopt, 40)));
        QVERIFY(ServiceRegistry::instance().find<SellingScreenController>()->handleKey(key, true, false));
        if (success) {
            // The success page is pushed over the selling screen, which stays beneath it, so Close
            // has a page to go back to.
            QTRY_COMPARE(navigator->history(), (QStringList { "/menu", "/orderSuccess" }));
            QTRY_VERIFY(shown(QStringLiteral("closeButton")));
            QVERIFY(cart->items().isEmpty());
            harness->settle(); // the page's entrance
            click(harness->findInWindow(QStringLiteral("closeButton")));
        } else {
            // With no page to wait for, the emptied cart is the sign that the due order is done.
            // Exactly one request must have been posted by then.
            QTRY_VERIFY(cart->items().isEmpty());
            const QList<RecordedRequest> posted = fixture->office.requestsTo("/admin/pos");
            QCOMPARE(posted.size(), 1);
            QCOMPARE(posted.first().json().value("payment_status").toInt(), 10); // unpaid
        }
        // For the due row this also shows that no page was left on the stack by the payment.
        QTRY_COMPARE(navigator->history(), QStringList { "/menu" });
        verifySellingScreen();

        // The app bar's tabs: away to the orders and back to the POS.
        QTRY_VERIFY(shown(QStringLiteral("appBarItem:Orders")));
        click(harness->findInWindow(QStringLiteral("appBarItem:Orders")));
        // Orders opens on top of the menu, and the POS tab leads back to a history of "/menu"
        // alone instead of stacking a second one.
        QTRY_COMPARE(navigator->history(), (QStringList { "/menu", "/orders" }));
        harness->settle();
        click(harness->findInWindow(QStringLiteral("appBarItem:POS")));
        QTRY_COMPARE(navigator->history(), QStringList { "/menu" });
        verifySellingScreen();
        QVERIFY(cart->addOpenItemToCart(CartItem::fromOpenItem("901", "Soup", std::nullopt, std::nullopt, 60)));
        QTRY_COMPARE(cart->lineCount(), 1);

        // Logging out takes the selling screen down.
        navigator->replaceAll(QStringLiteral("/login"));
        // The login page is the one that remains. The registry is asked after settling, since the
        // controller's registration goes a little later than its page.
        QTRY_COMPARE(pages(), 1);
        harness->settle();
        QVERIFY(!ServiceRegistry::instance().find<SellingScreenController>());
        QVERIFY2(harness->warnings().isEmpty(), qPrintable(harness->warningReport()));
    }

    void aReturnFromTheSellingScreenOfARetailOutlet()
    {
        // The stored record is read, changed in one field and saved whole, so its other settings
        // stay. It is saved before the selling screen opens, which shows Return and Exchange for
        // this outlet type.
        QJsonObject store = StoreInfoManager::storeInfo();
        store.insert("outletType", "apparel");
        StoreInfoManager::saveStoreInfo(store);
        navigator->replaceAll(QStringLiteral("/menu"));
        QTRY_VERIFY(onScreen(QStringLiteral("action_return")));
        QVERIFY(onScreen(QStringLiteral("action_exchange")));

        click(harness->findInWindow(QStringLiteral("action_return")));
        QTRY_VERIFY(onScreen(QStringLiteral("billNumberField")));
        harness->settle();
        harness->findInWindow(QStringLiteral("billNumberField"))->setProperty("text", "ORD-2026-0001");
        grabReturnStep("lookup");
        click(harness->findInWindow(QStringLiteral("lookupButton")));
        // The names count from 0, so this waits for the bill's second line. The lookup dialog must
        // be gone before the lines are clicked, or it could take the clicks.
        QTRY_VERIFY(onScreen(QStringLiteral("returnLine1")));
        QTRY_VERIFY(!onScreen(QStringLiteral("returnLookupDialog")));
        harness->settle();
        click(harness->findInWindow(QStringLiteral("returnLine0")));
        click(harness->findInWindow(QStringLiteral("returnLine1")));
        harness->settle();
        grabReturnStep("sheet");
        click(harness->findInWindow(QStringLiteral("confirmReturnLines")));
        QTRY_VERIFY(!onScreen(QStringLiteral("returnItemSheet")));
        // Both ticked lines are now in the cart as return lines; the steps below build on these
        // two.
        QCOMPARE(cart->items().size(), 2);

        // With new goods the cart offers the exchange; return lines alone, the return.
        QVERIFY(cart->addOpenItemToCart(CartItem::fromOpenItem("900", "Wrap", std::nullopt, std::nullopt, 40)));
        QTRY_VERIFY(shown(QStringLiteral("confirmExchangeButton")));
        harness->settle();
        grabReturnStep("cart");
        // Without the Wrap the cart is back to its two return lines, and the button must change
        // from exchange to return.
        cart->removeFromCart("900");
        QTRY_VERIFY(shown(QStringLiteral("processReturnButton")));
        // "Return items loaded" lies over the cart's buttons and takes a tap
        // to go, as a cashier's first tap would.
        QVERIFY(AppSnackbar::instance().showing());
        // Dismissed directly because notices stand on the manual clock, which this test does not
        // move: click() would wait for the notice to leave and run out of time.
        AppSnackbar::instance().dismiss();
        QTRY_VERIFY(!shown(QStringLiteral("notice")));
        click(harness->findInWindow(QStringLiteral("processReturnButton")));
        // The refund choices are found by their label. "Confirm" below must match in full too, so
        // a longer label containing that word is not taken for it.
        QTRY_VERIFY(withText(harness->window()->contentItem(), QStringLiteral("Card / Bank Reversal")));
        harness->settle();
        click(withText(harness->window()->contentItem(), QStringLiteral("Card / Bank Reversal")));
        grabReturnStep("refund-method");
        click(withText(harness->window()->contentItem(), QStringLiteral("Confirm")));

        QTRY_COMPARE(navigator->history(), (QStringList { "/menu", "/return-success" }));
        QTRY_VERIFY(shown(QStringLiteral("returnSuccessScreen")));
        harness->settle();
        grabReturnStep("result");
        QCOMPARE(harness->findInWindow(QStringLiteral("resultTitle"))->property("text").toString(),
            QStringLiteral("Return Processed"));
        QCOMPARE(harness->findInWindow(QStringLiteral("refundViaValue"))->property("text").toString(),
            QStringLiteral("Card / Bank Reversal"));
        // The refund for the two returned lines. The Wrap at 40 was taken out before, so it does
        // not reduce the amount.
        QCOMPARE(harness->findInWindow(QStringLiteral("refundAmountValue"))->property("text").toString(),
            QStringLiteral("₹69.99"));
        // One return gives one request, and the label chosen on screen goes out as "card".
        const QList<RecordedRequest> posted = fixture->office.requestsTo("/pos/returns");
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().json().value("refund_method").toString(), QStringLiteral("card"));
        QVERIFY(cart->items().isEmpty());

        // The cart was the selling screen's panel: a fresh selling screen.
        harness->settle();
        click(harness->findInWindow(QStringLiteral("newReturnButton")));
        QTRY_COMPARE(navigator->history(), QStringList { "/menu" });
        QTRY_COMPARE(pages(), 1);
        QTRY_VERIFY(onScreen(QStringLiteral("action_return")));
    }

    void newReturnLeadsBackPastTheCart_data()
    {
        // "under" lists the routes beneath the result page from the bottom up, "after" the history
        // expected once New Return is clicked. In the last row the menu was not on the stack at
        // all and still has to be where the button leads.
        QTest::addColumn<QStringList>("under");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("the cart's own page over the selling screen")
            << QStringList { "/menu", "/cart" } << QStringList { "/menu" };
        QTest::newRow("the selling screen's cart panel") << QStringList { "/menu" } << QStringList { "/menu" };
        QTest::newRow("the cart's own page alone") << QStringList { "/cart" } << QStringList { "/menu" };
    }
    void newReturnLeadsBackPastTheCart()
    {
        QFETCH(QStringList, under);
        QFETCH(QStringList, after);
        // The first route replaces the whole stack and the others are pushed on it. The first row
        // thus has "/menu", "/cart" and "/return-success" before the click and "/menu" alone after
        // it.
        navigator->replaceAll(under.first());
        for (const QString& route : under.mid(1))
            navigator->push(route);
        // The result page is opened directly with its parameter, with no return processed before
        // it. The isExchange value is what the title check below relies on.
        navigator->push(QStringLiteral("/return-success"), QVariantMap { { "isExchange", true } });
        QTRY_VERIFY(shown(QStringLiteral("newReturnButton")));
        QCOMPARE(harness->findInWindow(QStringLiteral("resultTitle"))->property("text").toString(),
            QStringLiteral("Exchange Recorded"));
        click(harness->findInWindow(QStringLiteral("newReturnButton")));
        QTRY_COMPARE(navigator->history(), after);
        QTRY_COMPARE(pages(), 1);
    }
};

// The test class is declared in a .cpp file, so the moc file has to be included after it; without
// that the functions Q_OBJECT declares would be undefined at link time.
QTEST_MAIN(TestSaleRoute)
#include "tst_sale_route.moc"
