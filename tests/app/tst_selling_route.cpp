// The selling route as the terminal wires it: "/menu" opens the selling
// screen beside the cart column; a card's tap opens the customisation sheet
// whose add asks the back office about the item for the selected customer
// and puts the line in the terminal's cart; a plain card and the combo's
// answer reach the same cart.

#include "AppRoutes.h"
#include "ApiService.h"
#include "BackOfficeRig.h"
#include "CartController.h"
#include "ComboSelectionController.h"
#include "CustomizationSheetController.h"
#include "DeliveryCustomers.h"
#include "DemoSeed.h"
#include "MenuWiring.h"
#include "Preferences.h"
#include "QmlScreenHarness.h"
#include "SellingScreenController.h"
#include "SellingWiring.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"
#include "SweetBoxComposerController.h"
#include "WeightProductPanelController.h"

#include <QDir>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <QCoro/QCoroTask>

namespace {
using ProductPtr = std::shared_ptr<const Product>;

// Stands in for the terminal's customer choice with one fixed customer. The id 42 matters: the
// customised line's test expects it back as customer_id in the check request.
class OneCustomer : public DeliveryCustomers {
public:
    QList<DeliveryCustomer> customers() const override { return {}; }
    QCoro::Task<> fetchCustomers() override { co_return; }
    std::optional<DeliveryCustomer> selectedCustomer() const override { return DeliveryCustomer { 42, "Asha Rao", "" }; }
    bool isDefaultCustomer(const std::optional<DeliveryCustomer>&) const override { return false; }
    void setSelectedCustomer(const DeliveryCustomer&) override { }
};

// Builds a product that has to be customised: its own price is 0.00 and the money sits in two Size
// options. Choosing Large means variation id 32 at 400, the pair the cart test looks for.
ProductPtr pizza()
{
    Product p;
    p.id = QStringLiteral("9");
    p.name = QStringLiteral("Farmhouse");
    p.status = QStringLiteral("5");
    p.flatPrice = QStringLiteral("0.00"); // priced by its size
    // Both options carry this same attribute object. Its id 1 and name Size must agree with the
    // ItemAttribute entry below, which holds the id as text.
    const QJsonObject attribute { { "id", 1 }, { "name", "Size" }, { "status", 5 } };
    p.variations.insert(QStringLiteral("Size"),
        QJsonArray { QJsonObject { { "id", 31 }, { "name", "Regular" }, { "price", "300" }, { "item_attribute", attribute } },
            QJsonObject { { "id", 32 }, { "name", "Large" }, { "price", "400" }, { "item_attribute", attribute } } });
    p.itemAttributes = { ItemAttribute { "1", QStringLiteral("Size"), "5" } };
    return std::make_shared<const Product>(p);
}
}

// Qt Test runs init before and cleanup after every test function and every data row, so each
// starts with a new cart and newly built screen properties.
class TestSellingRoute : public QObject {
    Q_OBJECT
    BackOfficeRig rig;
    // Set by init and good only until cleanup resets the registry; the next test gets new ones.
    CartController* cart = nullptr;
    SellingScreenController* screen = nullptr;
    QVariantMap properties;

private slots:
    void init()
    {
        QVERIFY(rig.start(QStringLiteral("k")));
        // The branch id 3 saved here comes back as branch_id in the request body that
        // customisedLineReachesTheCart compares.
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 3 }, { "outletType", "restaurant" } });
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put<ApiService>(new ApiService);
        cart = registry.put<CartController>(new CartController);
        // Registered under the interface type, so code that asks the registry for
        // DeliveryCustomers gets this one.
        registry.put<DeliveryCustomers>(static_cast<DeliveryCustomers*>(new OneCustomer));
        MenuWiring::registerMenu(Preferences::instance());
        // The same map is later handed to the harness as the page's properties, so the controller
        // taken from it here is the one the loaded page works with. Calling tap on it drives what
        // the window shows.
        properties = SellingWiring::sellingScreenProperties(QVariant());
        screen = properties.value("controller").value<SellingScreenController*>();
        QVERIFY(screen);
        QVERIFY(properties.value("cartProperties").toMap().contains("controller"));
    }
    void cleanup()
    {
        // Teardown runs opposite to init: the services go first, while the back office rig they
        // talk to is still up.
        ServiceRegistry::instance().reset();
        rig.stop();
    }

    void menuRouteOpensTheSellingScreen()
    {
        const RoutePage* page = AppRoutes::find(QStringLiteral("/menu"));
        QVERIFY(page);
        QCOMPARE(page->screen.url, QStringLiteral("qrc:/Brelvo/App/qml/AppMenuScreen.qml"));
    }

    // The route's screen as the application shows it: the cart column
    // beside the grid, the customisation sheet over it after a tap.
    void routeScreenWithItsSheet()
    {
        QmlScreenHarness harness;
        // The 1280 by 800 window is the base for the geometry checked in the weight test: 800 is
        // the full height and 640 the middle.
        QVERIFY2(harness.load(QUrl(QStringLiteral("qrc:/Brelvo/App/qml/AppMenuScreen.qml")), properties, { 1280, 800 }),
            qPrintable(harness.warningReport()));
        harness.settle();
        QVERIFY(harness.findInWindow("cartSide"));
        QVERIFY(harness.findInWindow("searchToolbar"));
        // Checked before the tap, so that the later true can only come from the sheet the tap
        // opened.
        QVERIFY(!screen->dialogOpen());
        screen->tap(pizza());
        harness.settle();
        QVERIFY(harness.findInWindow("customizationSheet"));
        QVERIFY(screen->dialogOpen());
        // The selling keys rest while a sheet is open.
        cart->addToCart(*pizza());
        QVERIFY(screen->handleKey(Qt::Key_F5, true, false));
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath()) + "/screens/app";
        // Saving an image does not create missing folders, so the path is made first.
        QDir().mkpath(dir);
        QVERIFY(harness.grab().save(dir + "/selling-route-sheet.png"));
        // Comes last so that it covers warnings from the load, the tap, the key and the grab
        // alike.
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The weight capture panel and the pre-order schedule sheet.
    void weightAndPreOrderPanels()
    {
        QmlScreenHarness harness;
        QVERIFY2(harness.load(QUrl(QStringLiteral("qrc:/Brelvo/App/qml/AppMenuScreen.qml")), properties, { 1280, 800 }),
            qPrintable(harness.warningReport()));
        harness.settle();
        Product rice;
        rice.id = QStringLiteral("21");
        rice.name = QStringLiteral("Basmati Rice");
        rice.status = QStringLiteral("5");
        // Price for one kg. The weight is typed in grams, so 1500 makes 1.5 kg, and 1.5 times
        // 120.00 gives the 180.00 expected on the cart line.
        rice.flatPrice = QStringLiteral("120.00");
        rice.unit = QStringLiteral("kg");
        QCOMPARE(screen->tap(std::make_shared<const Product>(rice)), SellingScreenController::TapRoute::Weight);
        QQuickItem* panelItem = nullptr;
        // The assignment sits inside the polled condition: the lookup repeats until the panel
        // appears or the wait times out, and panelItem then holds the item found. The extra
        // parentheses mark the assignment as intended.
        QTRY_VERIFY((panelItem = harness.findInWindow("weightProductPanel")));
        // On the right, the window's full height.
        QCOMPARE(panelItem->height(), 800.0);
        QVERIFY(panelItem->mapToScene(QPointF(0, 0)).x() > 640);
        // A QPointer turns null if the controller is destroyed, which suits a panel that closes
        // itself after the add.
        QPointer<WeightProductPanelController> panel
            = qobject_cast<WeightProductPanelController*>(panelItem->property("controller").value<QObject*>());
        QVERIFY(panel);
        // A refusal does not stop the line (its quantity mixes units).
        rig.fake->on("POST", "/cart/check-item",
            FakeResponse::json({ { "status", false }, { "message", "Not enough stock" } }));
        panel->setFieldText(QStringLiteral("1500"));
        // Runs the event loop until the add has finished, so the request and the cart line can be
        // read straight after.
        QCoro::waitFor(panel->addTask());
        const QJsonObject asked = rig.fake->requestsTo("/cart/check-item").last().json();
        QCOMPARE(asked.value("item_id").toInt(), 21);
        // The check is asked in grams, 1500, not as 1.5 of the product's kg unit.
        QCOMPARE(asked.value("quantity").toInt(), 1500);
        QCOMPARE(cart->lineCount(), 1);
        QCOMPARE(cart->items().first().flatPrice, QStringLiteral("180.00"));
        QCOMPARE(cart->items().first().customizations.value("weight_info").toString(), QStringLiteral("1500 grams"));
        // Polled because the panel need not be gone at the moment the add returns.
        QTRY_VERIFY(!harness.findInWindow("weightProductPanel"));
        screen->runAction(QStringLiteral("openItem"));
        harness.settle();
        QTRY_VERIFY(screen->dialogOpen());
        // Found by object name among the root's child objects and handled as a plain QObject, so
        // its state is read through properties and it is closed by method name.
        QObject* openItem = harness.root()->findChild<QObject*>(QStringLiteral("openItemDialog"));
        QVERIFY(openItem);
        QVERIFY(openItem->property("visible").toBool());
        QMetaObject::invokeMethod(openItem, "close");
        // As F4 asks for it once pre-orders are on.
        emit screen->dialogRequested(QStringLiteral("preOrder"), nullptr,
            { { "grandTotal", 180.0 }, { "subtotal", 171.43 }, { "totalTax", 8.57 } });
        QQuickItem* sheet = nullptr;
        QTRY_VERIFY((sheet = harness.findInWindow("preOrderScheduleSheet")));
        // Polled, since the sheet can be found before it has its final width.
        QTRY_COMPARE(sheet->width(), 520.0);
        QCOMPARE(sheet->property("orderTotal").toDouble(), 180.0);
        QCOMPARE(harness.findInWindow("preOrderWhenText")->property("text").toString(),
            QStringLiteral("Tap to select date & time"));
        // A tap outside leaves it open.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(5, 5));
        harness.settle();
        QVERIFY(sheet->isVisible());
        QVERIFY(screen->dialogOpen());
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath()) + "/screens/app";
        QDir().mkpath(dir);
        QVERIFY(harness.grab().save(dir + "/selling-route-preorder.png"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The lines column is the cart's expected line count: one when the item may be added, none
    // when it may not.
    void customisedLineReachesTheCart_data()
    {
        QTest::addColumn<bool>("canAdd");
        QTest::addColumn<int>("lines");
        QTest::newRow("the back office agrees") << true << 1;
        QTest::newRow("the back office refuses") << false << 0;
    }
    void customisedLineReachesTheCart()
    {
        QFETCH(bool, canAdd);
        // The reply's status is true in both rows and only can_add differs, so the refusal tested
        // here is the one inside data. Unlike the weight panel's refusal, it keeps the line out of
        // the cart.
        rig.fake->on("POST", "/cart/check-item",
            FakeResponse::json({ { "status", true }, { "message", canAdd ? "ok" : "Sold out today" },
                { "data", QJsonObject { { "can_add", canAdd } } } }));
        // The spy must exist before the tap, or the request for a dialog would go unrecorded. Its
        // first argument is the dialog's name, the second the controller.
        QSignalSpy dialogs(screen, &SellingScreenController::dialogRequested);
        QCOMPARE(screen->tap(pizza()), SellingScreenController::TapRoute::Sheet);
        QCOMPARE(dialogs.first().first().toString(), QStringLiteral("customise"));
        auto* sheet = qobject_cast<CustomizationSheetController*>(dialogs.first().at(1).value<QObject*>());
        QVERIFY(sheet);
        sheet->chooseOption(QStringLiteral("Size"), QStringLiteral("Large"));
        QCoro::waitFor(sheet->addToCart());
        const QJsonObject body = rig.fake->requestsTo("/cart/check-item").first().json();
        // Compares the whole object, so an extra or missing key fails too. The 9 is the pizza, 3
        // the saved branch, 32 the Large option and 42 the selected customer. The outer
        // parentheses keep the macro from splitting at the commas.
        QCOMPARE(body, (QJsonObject { { "item_id", 9 }, { "quantity", 1 }, { "branch_id", 3 },
                           { "variation_id", 32 }, { "customer_id", 42 } }));
        QFETCH(int, lines);
        QCOMPARE(cart->lineCount(), lines);
        if (lines) {
            QCOMPARE(cart->items().first().customizations.value("size").toString(), QStringLiteral("Large"));
            // The chosen size's price has replaced the product's own 0.00.
            QCOMPARE(cart->items().first().flatPrice, QStringLiteral("400.00"));
        }
        // No page is loaded in this test to take the controller, so the test deletes it.
        delete sheet;
    }

    void sweetBoxLineOpensTheComposerToEdit()
    {
        SweetBoxItem ladoo;
        ladoo.itemId = QStringLiteral("11");
        ladoo.name = QStringLiteral("Ladoo");
        ladoo.qty = 4;
        ladoo.unitPrice = 25;
        cart->addSweetBoxToCart(CartItem::fromSweetBox("Gift Box", false, { ladoo }, "900", 0, 100));
        QSignalSpy dialogs(screen, &SellingScreenController::dialogRequested);
        // A key that matches no line must ask for no dialog. The same spy then counts exactly one
        // for the real key.
        screen->editSweetBox(QStringLiteral("no-such-line"));
        QCOMPARE(dialogs.size(), 0);
        screen->editSweetBox(CartController::lineKey(cart->items().first()));
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.first().first().toString(), QStringLiteral("sweetBox"));
        auto* composer = qobject_cast<SweetBoxComposerController*>(dialogs.first().at(1).value<QObject*>());
        QVERIFY(composer);
        QCOMPARE(composer->title(), QStringLiteral("Edit Assorted Sweet Box"));
        delete composer;
    }

    void comboAnswerReachesTheCart()
    {
        Product combo;
        combo.id = QStringLiteral("12");
        combo.name = QStringLiteral("Meal Deal");
        combo.status = QStringLiteral("5");
        combo.flatPrice = QStringLiteral("250.00");
        combo.isCombo = true;
        combo.comboGroups = QJsonArray { QJsonObject { { "id", 1 }, { "name", "Drink" }, { "min_select", 1 },
            { "max_select", 1 },
            { "options", QJsonArray { QJsonObject { { "item_id", 5 }, { "item_name", "Cola" } } } } } };
        QSignalSpy dialogs(screen, &SellingScreenController::dialogRequested);
        QCOMPARE(screen->tap(std::make_shared<const Product>(combo)), SellingScreenController::TapRoute::Combo);
        auto* sheet = qobject_cast<ComboSelectionController*>(dialogs.first().at(1).value<QObject*>());
        QVERIFY(sheet);
        // The answer names only the chosen groups, not the product, so the combo has to be tapped
        // first.
        screen->addCombo({ QVariantMap { { "group_id", 1 }, { "group_name", "Drink" } } });
        QCOMPARE(cart->lineCount(), 1);
        QCOMPARE(cart->items().first().customizations.value("combo_groups").toArray().size(), 1);
        delete sheet;
    }

    // The demo outlet's menu reaches every dialog a tap opens.
    void demoItemsOpenTheirDialogs()
    {
        DemoSeed::seed(*rig.fake);
        // The temporary service lives until the end of this statement, and waitFor completes the
        // fetch within it.
        const auto products = QCoro::waitFor(ApiService().fetchProducts());
        QVERIFY(products);
        QMap<QString, QString> opened;
        for (const Product& product : *products) {
            // A new spy for each product, so the count of one and the first entry belong to this
            // tap alone.
            QSignalSpy dialogs(screen, &SellingScreenController::dialogRequested);
            const auto route = screen->tap(std::make_shared<const Product>(product));
            // A product that went straight to the cart has no dialog to record.
            if (route == SellingScreenController::TapRoute::Added)
                continue;
            QCOMPARE(dialogs.size(), 1);
            opened.insert(product.name, dialogs.first().first().toString());
            delete dialogs.first().at(1).value<QObject*>();
        }
        // Compares the whole map, so a demo product that opens an unexpected dialog fails just as
        // a missing one does.
        QCOMPARE(opened,
            (QMap<QString, QString> { { "Caffe Latte", "customise" }, { "Toasted Bagel", "customise" },
                { "Breakfast Combo", "combo" }, { "House Coffee Beans", "weight" },
                { "Loose Leaf Tea", "weight" } }));
    }
};

// Supplies main. The moc include after it is needed because the Q_OBJECT class is defined in this
// source file, not in a header.
QTEST_MAIN(TestSellingRoute)
#include "tst_selling_route.moc"
