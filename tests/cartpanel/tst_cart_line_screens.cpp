/*
 * Drives the cart panel's QML in a real window and checks what a cashier would see and what ends
 * up in the cart. A test builds a Screen, which joins a cart rig, a panel controller and a QML
 * harness, fills the cart through the helpers, then loads the panel and clicks items found by
 * object name. After a click or a cart change it lets the harness settle before reading texts
 * back, since the QML catches up with the cart only then. CartLineActions and the scale are shared
 * through the ServiceRegistry, so they are registered before the dialogs that need them open.
 */
#include "AppSnackbar.h"
#include "CartLineActions.h"
#include "CartPanelController.h"
#include "CartRig.h"
#include "OpenItemController.h"
#include "Preferences.h"
#include "QmlScreenHarness.h"
#include "ScaleController.h"
#include "SerialPair.h"
#include "ScreenItems.h"

#include <QQuickItem>

namespace {
// A qrc path, so the panel's QML has to be built into the test program as a resource; it is not
// read from disk.
const QUrl kCartLineScreensPanel(QStringLiteral("qrc:/Brelvo/CartPanel/qml/CartPanel.qml"));

// A missing item reads as an empty string, so a comparison with expected text fails with a
// readable message instead of crashing on null.
QString cartLineScreensTextOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

// isVisible() also takes hidden parents into account. A missing item counts as not shown, so a
// negated check passes both for a hidden item and for one that was never created.
bool cartLineScreensShown(QQuickItem* item)
{
    return item && item->isVisible();
}

// Clicks through the window at the item's centre, so the event takes the normal delivery path and
// an item lying on top would receive it instead. For a null item QVERIFY marks the test failed but
// returns from this helper only; the calling test carries on.
void cartLineScreensClick(QmlScreenHarness& harness, QQuickItem* item)
{
    QVERIFY(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
}

CartPanelPeers panelPeers(const QString& outlet)
{
    CartPanelPeers p;
    p.selectedService = [] { return QStringLiteral("TAKEAWAY"); };
    // The outlet is captured by value because the function outlives the argument it came from.
    p.outletType = [outlet] { return outlet; };
    p.isQsrMode = [] { return false; };
    p.hasAnyOffer = [] { return false; };
    return p;
}

// The cart column with its lines drawn by the full line row.
struct Screen {
    // Members are destroyed in reverse order: the harness with its QML goes first, then the panel
    // controller it was given, and the rig with the cart last. Keep this order when adding
    // members.
    CartRig rig;
    QString outlet;
    std::unique_ptr<CartPanelController> panel;
    QmlScreenHarness harness;

    explicit Screen(const QString& outletType = QStringLiteral("restaurant"))
        : outlet(outletType)
    {
        CartLineActionPeers peers;
        // Captures this and reads outlet at each call, so the Screen must stay at the same address
        // for as long as CartLineActions may be used.
        peers.outletType = [this] { return outlet; };
        peers.isQsrMode = [] { return false; };
        // The staff list the served-by sheet offers.
        EmployeeSource staff;
        staff.cached = [] {
            return std::optional<QVariantList>(QVariantList { QVariantMap { { "id", 9 }, { "name", "Asha" } },
                QVariantMap { { "id", 3 }, { "name", "Ravi" } } });
        };
        ServiceRegistry::instance().put(new CartLineActions(peers, staff));
    }
    CartController* cart() { return rig.cart; }
    // Fill the cart first if the rows should exist from the start, as the tests here do. The
    // controller is created before the QML because it is handed over as a property. Returns false
    // if the QML fails to load, so callers wrap it in QVERIFY. A second call would replace the
    // controller the first load was given.
    bool load(QSize size = { 460, 800 })
    {
        panel = std::make_unique<CartPanelController>(rig.cart, panelPeers(outlet));
        if (!harness.load(kCartLineScreensPanel, { { "controller", QVariant::fromValue(panel.get()) } }, size))
            return false;
        harness.settle();
        return true;
    }
    // Finds the row by its position in the cart, counting from 0. Call it again after a cart
    // change rather than keeping the old pointer, as the row may have been rebuilt.
    QQuickItem* line(int index) { return inWindow(harness, QStringLiteral("cartLine_%1").arg(index)); }
};

// The order matters, because the tests address the lines by index: 0 is the sweet box, 1 the open
// item, 2 the pizza. The box's figures agree with each other: 0.5 kg at 900 is 450, 6 pieces at 20
// are 120, and with 25 for packaging that makes 595.
void addBadgedLines(CartController* cart)
{
    // A returned sweet box that went to the kitchen, spicy: every badge.
    CartItem box = CartItem::fromSweetBox(QStringLiteral("Festive Box"), false,
        { { QStringLiteral("11"), QStringLiteral("Kaju Katli"), 0.5, QStringLiteral("kg"), 900 },
            { QStringLiteral("12"), QStringLiteral("Motichoor Ladoo"), 6, QStringLiteral("pcs"), 20 } },
        QStringLiteral("700"), 25, 595);
    box.isReturn = true;
    box.kitchenStatus = 1;
    box.spiceLevel = 3;
    cart->addSweetBoxToCart(box);
    cart->addOpenItemToCart(CartItem::fromOpenItem(QStringLiteral("9001"), QStringLiteral("Gift Wrap"),
        std::nullopt, std::nullopt, 40));
    Product pizza = CartRig::product(QStringLiteral("21"), QStringLiteral("Farmhouse Pizza"), QStringLiteral("349.50"));
    // The price of the extra is given only here, on the product. The customization below names it
    // "Toppings: Cheese" without a price, and the row is expected to show "Cheese" at ₹20, so the
    // group prefix has to be dropped and the price matched by name.
    pizza.extras = QJsonDocument::fromJson(R"([{"name":"Cheese","convert_price":20}])").array();
    cart->addToCartWithCustomizations(pizza,
        QJsonDocument::fromJson(R"({"variations":[{"variation_name":"Size","name":"Large"}],
            "extras":[{"name":"Toppings: Cheese"}],
            "addons":[{"addon_item_name":"Garlic Dip","convert_price":30}],
            "instruction":"Less spicy"})").object(),
        QStringLiteral("349.50"));
}

// Adds rice in portions of 0.5 kg, three of them, each portion priced at 120. The expected figures
// in the tests follow from this: 1.5 kg on the line, and 120 / 0.5 = ₹240 per kilogram in the
// weight dialog.
void addWeighedLine(CartController* cart)
{
    Product rice = CartRig::product(QStringLiteral("31"), QStringLiteral("Basmati Rice"), QStringLiteral("120.00"));
    cart->addToCartWithCustomizations(rice,
        QJsonObject { { "weight", 0.5 }, { "unit", "kg" }, { "unitType", "Weight" } }, QStringLiteral("120.00"));
    // Edits the line just added, taken to be the last one. The fields are written straight to the
    // line, so quantity, price and tax data are exactly these values.
    cart->updateLine(int(cart->items().size()) - 1, [](CartItem& l) {
        l.quantity = 3;
        l.weightedPrice = 120;
        l.hsnSacCode = QStringLiteral("1006");
        l.taxGroup = QJsonObject { { "name", "GST 5" }, { "tax_summary", QJsonObject { { "total_rate", 5 } } } };
        l.taxType = QStringLiteral("exclusive");
    });
}
}

// The full cart line on the panel, and the weight and open item dialogs.
class TestCartLineScreens : public QObject {
    Q_OBJECT

private slots:
    void lineWithEveryBadge()
    {
        Screen s;
        addBadgedLines(s.cart());
        QVERIFY(s.load());
        QQuickItem* box = s.line(0);
        QVERIFY(box);
        for (const char* badge : { "returnBadge", "boxBadge", "kitchenIcon" })
            QVERIFY2(cartLineScreensShown(findItem(box, badge)), badge);
        QVERIFY(!cartLineScreensShown(findItem(box, "openBadge")));
        QVERIFY(cartLineScreensShown(findItem(box, "sweetBoxPanel")));
        QCOMPARE(cartLineScreensTextOf(findItem(box, "packagingText")), QStringLiteral("Packaging: ₹25"));
        QVERIFY(cartLineScreensShown(findItem(s.line(1), "openBadge")));
        QQuickItem* pizza = s.line(2);
        // The amount drops the trailing zero of 349.50. It is the price passed when the pizza was
        // added; the cheese at 20 and the dip at 30 are not put on top of it.
        QCOMPARE(cartLineScreensTextOf(findItem(pizza, "cartLineAmount")), QStringLiteral("₹349.5"));
        QCOMPARE(cartLineScreensTextOf(findItem(pizza, "instructionText")), QStringLiteral("Less spicy"));
        QCOMPARE(cartLineScreensTextOf(findItem(findItem(pizza, "customRow_1"), "customRowText")), QStringLiteral("Cheese"));
        QCOMPARE(cartLineScreensTextOf(findItem(findItem(pizza, "customRow_1"), "customRowPrice")), QStringLiteral("₹20"));

        // The controls act on the cart: plus on the pizza, minus on the box.
        cartLineScreensClick(s.harness, findItem(pizza, "plusButton"));
        s.harness.settle();
        // The cart is checked first and the row after it, so a failure tells whether the click or
        // the display went wrong. Two pizzas at 349.50 come to 699.
        QCOMPARE(s.cart()->items()[2].quantity, 2.0);
        QCOMPARE(cartLineScreensTextOf(findItem(s.line(2), "cartLineQuantity")), QStringLiteral("2"));
        QCOMPARE(cartLineScreensTextOf(findItem(s.line(2), "cartLineAmount")), QStringLiteral("₹699"));
        savePng(s.harness, "line-every-badge");
        // Checked last, so a QML warning raised at any earlier step fails the test even when every
        // text was right.
        QVERIFY2(s.harness.warnings().isEmpty(), qPrintable(s.harness.warningReport()));
    }

    void salonLineWithChipsAndServedBy()
    {
        Screen s(QStringLiteral("salon"));
        addWeighedLine(s.cart());
        s.cart()->updateLine(0, [](CartItem& l) { l.servedByEmployeeName = QStringLiteral("Asha"); });
        QVERIFY(s.load());
        QQuickItem* line = s.line(0);
        // The weight shown is for the whole line: 0.5 kg times a quantity of 3.
        QCOMPARE(cartLineScreensTextOf(findItem(line, "weightText")), QStringLiteral("\u2696 1.5 kg \u270E"));
        // The chip's text is its first child item. With no children value(0) gives null, which
        // reads as an empty string.
        QCOMPARE(cartLineScreensTextOf(findItem(line, "retailChip_hsn")->childItems().value(0)), QStringLiteral("HSN 1006"));
        QVERIFY(cartLineScreensShown(findItem(line, "servedByChip")));
        QCOMPARE(cartLineScreensTextOf(findItem(line, "servedByText")), QStringLiteral("Served by: Asha"));
        QVERIFY(!cartLineScreensShown(findItem(line, "instructionRow")));
        savePng(s.harness, "line-weighed-salon");

        // The chip opens the one served-by sheet; a choice lands on the line.
        cartLineScreensClick(s.harness, findItem(line, "servedByText"));
        s.harness.settle();
        // The sheet's entries are named by employee id, not by position: 3 is Ravi, the second in
        // the staff list.
        QVERIFY(cartLineScreensShown(inWindow(s.harness, "servedBy_3")));
        savePng(s.harness, "line-served-by-sheet");
        cartLineScreensClick(s.harness, inWindow(s.harness, "servedBy_3"));
        s.harness.settle();
        QCOMPARE(s.cart()->items().first().servedByEmployeeName, std::optional<QString>("Ravi"));
        QCOMPARE(cartLineScreensTextOf(findItem(s.line(0), "servedByText")), QStringLiteral("Served by: Ravi"));
        QVERIFY2(s.harness.warnings().isEmpty(), qPrintable(s.harness.warningReport()));
    }

    void weightDialogWithoutScale()
    {
        Screen s;
        addWeighedLine(s.cart());
        QVERIFY(s.load({ 1000, 760 }));
        cartLineScreensClick(s.harness, findItem(s.line(0), "weightText"));
        s.harness.settle();
        QVERIFY(cartLineScreensShown(inWindow(s.harness, "weightField")));
        // The field works in grams while the line stores kilograms, so 0.5 appears as 500.
        QCOMPARE(cartLineScreensTextOf(inWindow(s.harness, "weightField")), QStringLiteral("500"));
        QCOMPARE(cartLineScreensTextOf(inWindow(s.harness, "pricePerLabel")), QStringLiteral("Price per kilograms"));
        QCOMPARE(cartLineScreensTextOf(inWindow(s.harness, "pricePerAmount")), QStringLiteral("₹240"));
        QVERIFY(!cartLineScreensShown(inWindow(s.harness, "scaleStatus")));
        savePng(s.harness, "weight-dialog-no-scale");

        // Typing 750 and Update changes the line's weight.
        QQuickItem* field = inWindow(s.harness, "weightField");
        field->forceActiveFocus();
        // Selects the old text so that the digits replace it; otherwise they would be added to the
        // 500 already there. Focus has to come first, because the keys are sent to the window and
        // reach whichever item has focus.
        QMetaObject::invokeMethod(field, "selectAll");
        for (const char digit : { '7', '5', '0' })
            QTest::keyClick(s.harness.window(), digit);
        s.harness.settle();
        // The total is for one portion, not for the quantity of 3: 0.75 kg at ₹240 is ₹180. Update
        // then stores the 750 grams as 0.75.
        QCOMPARE(cartLineScreensTextOf(inWindow(s.harness, "weightTotal")), QStringLiteral("₹180"));
        cartLineScreensClick(s.harness, inWindow(s.harness, "weightUpdate"));
        s.harness.settle();
        QCOMPARE(s.cart()->items().first().customizations.value("weight").toDouble(), 0.75);
        QVERIFY(!cartLineScreensShown(inWindow(s.harness, "weightField")));
        QVERIFY2(s.harness.warnings().isEmpty(), qPrintable(s.harness.warningReport()));
    }

    void weightDialogWithScale()
    {
        if (!SerialPair::available())
            QSKIP("socat is not installed (scripts/install-deps)");
        Screen s;
        SerialPair pair;
        QVERIFY(pair.start());
        auto* scale = ServiceRegistry::instance().put(new ScaleController);
        // The port list holds just the pair's scale end, so index 0 below is that port. The lister
        // keeps a reference to pair and must not run after pair is gone.
        scale->setPortLister([&pair](ScaleController&) -> QCoro::Task<QStringList> { co_return QStringList { pair.scaleEnd() }; });
        // The cart rig's clock drives the scale's waits and reads.
        const auto runScale = [&s](QCoro::Task<> task) {
            while (!task.isReady())
                s.rig.clock.advance(50);
        };
        // The order is fixed: the list must be filled before a device can be selected by index,
        // and one must be selected before connecting.
        runScale(scale->refreshDevicesTask());
        scale->selectDevice(0);
        runScale(scale->connectDeviceTask());
        QVERIFY(scale->isConnected());
        QVERIFY(pair.send("ST,GS,+0000.820kg\r\n"));
        // The bytes travel through the serial pair in real time, but the scale reads on the rig's
        // clock. Each retry therefore moves the clock on by one read period and then looks at the
        // result. The extra parentheses keep the comma from splitting the macro's argument. The
        // 0.820 kg sent is reported as 820 grams.
        QTRY_VERIFY((s.rig.clock.advance(ScaleController::readPeriodMs), scale->weightText() == QLatin1String("820")));

        addWeighedLine(s.cart());
        QVERIFY(s.load({ 1000, 760 }));
        cartLineScreensClick(s.harness, findItem(s.line(0), "weightText"));
        s.harness.settle();
        // The live reading takes the place of the line's own weight, which would have shown as
        // 500.
        QCOMPARE(cartLineScreensTextOf(inWindow(s.harness, "weightField")), QStringLiteral("820"));
        QVERIFY(cartLineScreensShown(inWindow(s.harness, "scaleStatus")));
        savePng(s.harness, "weight-dialog-scale");
        cartLineScreensClick(s.harness, inWindow(s.harness, "weightCancel"));
        s.harness.settle();
        QVERIFY(scale->isConnected()); // connected before the dialog opened
        // Disconnects while the serial pair still exists: pair is declared after the Screen, so it
        // is destroyed before it.
        runScale(scale->disconnectDeviceTask());
        QVERIFY2(s.harness.warnings().isEmpty(), qPrintable(s.harness.warningReport()));
    }

    // The weight, instruction and served-by dialogs belong to the panel,
    // open for a line: a free line the offers add, or its weight or note
    // changed elsewhere (a sync, another terminal), leaves them open; the
    // line going closes them with a word to the cashier, and the weight
    // dialog's own Update with none.
    void lineDialogFollowsItsLine_data()
    {
        QTest::addColumn<QString>("outlet");
        QTest::addColumn<QString>("tap");
        QTest::addColumn<QString>("shows");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("stillShown");
        QTest::addColumn<QString>("notice");
        // Each entry holds the row name, the outlet type, the item to tap on the line, and an item
        // that is visible only while the dialog is open. The weighed line has no note and no
        // employee set, so the last two dialogs are opened from a line that still lacks them.
        const QList<std::tuple<const char*, const char*, const char*, const char*>> dialogs {
            { "weight", "restaurant", "weightText", "weightField" },
            { "instruction", "restaurant", "instructionText", "lineInstructionField" },
            { "served by", "salon", "servedByText", "servedBy_3" },
        };
        for (const auto& [name, outlet, tap, shows] : dialogs) {
            QTest::addRow("%s, a free line added", name) << outlet << tap << shows << "free line" << true << QString();
            QTest::addRow("%s, its weight changed elsewhere", name)
                << outlet << tap << shows << "weight" << true << QString();
            QTest::addRow("%s, its note changed elsewhere", name)
                << outlet << tap << shows << "note" << true << QString();
            QTest::addRow("%s, its line removed", name)
                << outlet << tap << shows << "remove" << false << CartLineDialogs::lineGoneMessage;
        }
        QTest::addRow("Update leaves no notice")
            << "restaurant" << "weightText" << "weightField" << "update" << false << QString();
    }

    void lineDialogFollowsItsLine()
    {
        QFETCH(QString, outlet);
        QFETCH(QString, tap);
        QFETCH(QString, shows);
        QFETCH(QString, change);
        QFETCH(bool, stillShown);
        QFETCH(QString, notice);
        Screen s(outlet);
        addWeighedLine(s.cart());
        QVERIFY(s.load({ 1000, 760 }));
        cartLineScreensClick(s.harness, findItem(s.line(0), tap));
        s.harness.settle();
        // Makes sure the dialog did open; without this the rows expecting it closed would pass for
        // one that never appeared.
        QVERIFY(cartLineScreensShown(inWindow(s.harness, shows)));

        if (change == QLatin1String("remove")) {
            // Removes by line key, through the same action object the registry holds for the
            // panel, rather than by editing the cart directly.
            ServiceRegistry::instance().find<CartLineActions>()->remove(
                CartController::lineKey(s.cart()->items().first()));
        } else if (change == QLatin1String("free line")) {
            s.cart()->addRewardItemToCart(
                CartRig::product(QStringLiteral("900"), QStringLiteral("Lassi"), QStringLiteral("0.00")), 1,
                QStringLiteral("Free Lassi"));
        } else if (change == QLatin1String("weight") || change == QLatin1String("note")) {
            const bool weight = change == QLatin1String("weight");
            // Changes one customization in place and leaves the rest of the line alone, including
            // its weighted price of 120.
            s.cart()->updateLine(0, [weight](CartItem& l) {
                if (weight)
                    l.customizations.insert(QStringLiteral("weight"), 0.6);
                else
                    l.customizations.insert(QStringLiteral("instruction"), QStringLiteral("No onions"));
            });
        } else {
            // Only "update" is left here. A new kind of change in the data needs its own branch
            // above, or it would be run as a typed weight.
            QQuickItem* field = inWindow(s.harness, "weightField");
            field->forceActiveFocus();
            QMetaObject::invokeMethod(field, "selectAll");
            for (const char digit : { '7', '5', '0' })
                QTest::keyClick(s.harness.window(), digit);
            s.harness.settle();
            cartLineScreensClick(s.harness, inWindow(s.harness, "weightUpdate"));
        }
        s.harness.settle();
        QCOMPARE(cartLineScreensShown(inWindow(s.harness, shows)), stillShown);
        QCOMPARE(AppSnackbar::instance().message(), notice);
        if (change == QLatin1String("update"))
            QCOMPARE(s.cart()->items().first().customizations.value("weight").toDouble(), 0.75);
        if (change == QLatin1String("weight") && shows == QLatin1String("weightField")) // its new figures
            QCOMPARE(cartLineScreensTextOf(inWindow(s.harness, "pricePerAmount")), QStringLiteral("₹200"));
        QVERIFY2(s.harness.warnings().isEmpty(), qPrintable(s.harness.warningReport()));
    }

    // An open weight dialog shows its line's new price; a typed weight stays.
    void weightDialogFollowsALineThatChanges()
    {
        Screen s;
        addWeighedLine(s.cart());
        QVERIFY(s.load({ 1000, 760 }));
        cartLineScreensClick(s.harness, findItem(s.line(0), "weightText"));
        s.harness.settle();
        QCOMPARE(cartLineScreensTextOf(inWindow(s.harness, "pricePerAmount")), QStringLiteral("₹240"));

        // The weight stays at 0.5 kg, so 150 for the portion gives ₹300 per kilogram and a total
        // of ₹150.
        s.cart()->updateLine(0, [](CartItem& l) { l.weightedPrice = 150; });
        s.harness.settle();
        QCOMPARE(cartLineScreensTextOf(inWindow(s.harness, "pricePerAmount")), QStringLiteral("₹300"));
        QCOMPARE(cartLineScreensTextOf(inWindow(s.harness, "weightTotal")), QStringLiteral("₹150"));

        QQuickItem* field = inWindow(s.harness, "weightField");
        field->forceActiveFocus();
        QMetaObject::invokeMethod(field, "selectAll");
        for (const char digit : { '7', '5', '0' })
            QTest::keyClick(s.harness.window(), digit);
        // Arrives while 750 is typed but not yet applied. The new rate is 100 / 0.5 = ₹200 per
        // kilogram, and the total uses the typed weight: 0.75 times 200 is ₹150. With the line's
        // own 0.5 kg it would be ₹100.
        s.cart()->updateLine(0, [](CartItem& l) { l.weightedPrice = 100; });
        s.harness.settle();
        QCOMPARE(cartLineScreensTextOf(inWindow(s.harness, "weightField")), QStringLiteral("750"));
        QCOMPARE(cartLineScreensTextOf(inWindow(s.harness, "weightTotal")), QStringLiteral("₹150"));
        QVERIFY2(s.harness.warnings().isEmpty(), qPrintable(s.harness.warningReport()));
    }

    void openItemDialogWithPinHint()
    {
        // Used here for its rig and harness only. load() is not called, so there is no cart panel;
        // the dialog is hosted by the small inline QML below.
        Screen s;
        OpenItemRules rules;
        // The limit appears in the hint text, so the ₹500 expected there comes from this value.
        rules.maxPrice = 500;
        OpenItemSources sources;
        sources.taxGroups = [] {
            return QVariantList { QVariantMap { { "id", 1 }, { "name", "GST" }, { "is_default", true },
                                      { "taxes", QVariantList { QVariantMap { { "type", 10 }, { "tax_rate", 9 } },
                                                     QVariantMap { { "type", 1 }, { "tax_rate", 9 } } } } },
                QVariantMap { { "id", 2 }, { "name", "GST 5%" }, { "taxes", QVariantList {} } } };
        };
        sources.placeholderId = [] { return std::optional<qint64>(9001); };
        OpenItemController controller(rules, sources);
        QVERIFY(s.harness.loadInline(R"(
            import QtQuick
            import Brelvo.CartPanel
            Item {
                required property OpenItemController state
                OpenItemDialog { id: dialog }
                function show() { dialog.openWith(state) }
            })", { { "state", QVariant::fromValue(&controller) } }, { 900, 760 }));
        // The dialog is an id inside the inline component, which C++ cannot reach, so it is opened
        // through the root's show() function.
        QMetaObject::invokeMethod(s.harness.root(), "show");
        s.harness.settle();
        QCOMPARE(cartLineScreensTextOf(inWindow(s.harness, "pinHintText")),
            QStringLiteral("Manager OTP approval required for items above ₹500."));
        QVERIFY(inWindow(s.harness, "taxChoice_1"));
        // The choice is named by the tax group's id, and its label adds up the rates of the
        // group's taxes: 9 + 9 gives 18%.
        QCOMPARE(cartLineScreensTextOf(inWindow(s.harness, "taxChoice_1")->childItems().value(0)), QStringLiteral("GST (18%)"));
        // Add is pressed with nothing typed, so the check for a missing name is what answers.
        cartLineScreensClick(s.harness, inWindow(s.harness, "openItemAdd"));
        s.harness.settle();
        QCOMPARE(cartLineScreensTextOf(inWindow(s.harness, "openItemNameError")), QStringLiteral("Please enter item name"));
        savePng(s.harness, "open-item-dialog");
        QVERIFY2(s.harness.warnings().isEmpty(), qPrintable(s.harness.warningReport()));
    }
};

// Supplies main() and runs the private slots as tests, using a _data slot to feed the test of the
// same name. As the Q_OBJECT class is defined in a .cpp file, its moc output has to be included
// after it, as done below.
QTEST_MAIN(TestCartLineScreens)
#include "tst_cart_line_screens.moc"
