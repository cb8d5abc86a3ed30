/*
 * Drives the customisation QML sheets and dialogs in a real window and checks what the user would
 * read there, while saving screen grabs along the way. A test builds a Product, wraps it in a
 * controller, hands that to a QmlScreenHarness as a QML property and then acts either on the
 * controller or on a named item in the window. The harness is settled between a change and the
 * reads that depend on it, so the text compared is what the bindings show after the change.
 * Controllers are declared before the harness, so they are destroyed after it and the loaded QML
 * does not outlive the object it is bound to. The tests finish by requiring that QML raised no
 * warnings.
 */
#include "ComboSelectionController.h"
#include "CustomizationSheetController.h"
#include "ProductDetails.h"
#include "QmlScreenHarness.h"
#include "ScreenGrabs.h"
#include "SheetFixtures.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {
const QUrl kSheet(QStringLiteral("qrc:/Brelvo/Customise/qml/CustomizationSheet.qml"));

// Builds the priced menu item that pizzaSheet() and halfAndHalf() share. The flat price is 0, so
// the total comes from the choices alone. The number that starts each variation key keeps the
// groups in menu order when they are sorted by key. The dips appear both inside their group and in
// extras, linked by modifier_group_id 11, yet a chosen dip must be charged once.
Product farmhouse()
{
    Product p;
    p.id = "9";
    p.name = "Farmhouse Pizza";
    p.flatPrice = "0";
    p.status = "5";
    p.spiceLevel = 2;
    p.variations.insert("1 Size", QJsonArray { option("Regular", 249, "Size", 1),
                                      option("Medium", 399, "Size", 2), option("Large", 549, "Size", 3) });
    p.variations.insert("2 Crust", QJsonArray { option("Thin Crust", 0, "Crust", 4),
                                       option("Cheese Burst", 99, "Crust", 5) });
    p.variations.insert("3 Toppings", QJsonArray { option("Olives", 40, "Veg Toppings", 6),
                                          option("Jalapeño", 40, "Veg Toppings", 7),
                                          option("Paneer", 60, "Veg Toppings", 8) });
    // Minimum and maximum are both 2, so one group serves two checks: the message for too few
    // dips, and the disabling of the third dip once two are ticked.
    p.modifierGroups = QJsonArray { QJsonObject { { "id", 11 }, { "name", "Dips" }, { "min_selections", 2 },
        { "max_selections", 2 },
        { "modifiers",
            QJsonArray { QJsonObject { { "name", "Garlic Dip" }, { "convert_price", 25 } },
                QJsonObject { { "name", "Cheesy Dip" }, { "convert_price", 30 } },
                QJsonObject { { "name", "Peri Peri" }, { "convert_price", 20 } } } } } };
    p.extras = QJsonArray { QJsonObject { { "name", "Garlic Dip" }, { "convert_price", 25 }, { "modifier_group_id", 11 } },
        QJsonObject { { "name", "Cheesy Dip" }, { "convert_price", 30 }, { "modifier_group_id", 11 } },
        QJsonObject { { "name", "Peri Peri" }, { "convert_price", 20 }, { "modifier_group_id", 11 } } };
    p.addons = QJsonArray { QJsonObject { { "addon_item_name", "Coke 500ml" }, { "total_convert_price", 60 } } };
    return p;
}

// QVERIFY returns from the function it stands in, so a failed grab is recorded against the running
// test but the caller carries on with its next line.
void savePng(QmlScreenHarness& harness, const QString& name)
{
    QVERIFY(saveScreenGrab(harness, QStringLiteral("customise"), name));
}

// Gives a marker text in place of a null item, so a missing element shows up as a readable
// mismatch instead of a crash. productDetails() also relies on the marker to assert that a row is
// absent.
QString textOf(QmlScreenHarness& harness, const QString& objectName)
{
    QQuickItem* item = harness.findInWindow(objectName);
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}
}

class TestCustomisationScreen : public QObject {
    Q_OBJECT

private slots:
    // Walks one sheet through three states: untouched, pressed too early, and complete. The first
    // size is chosen from the start, which is why the button reads 249.00 before anything is
    // picked.
    void pizzaSheet()
    {
        CustomizationSheetController sheet(farmhouse(), pricing());
        QmlScreenHarness harness;
        QVERIFY2(harness.load(kSheet, { { "controller", QVariant::fromValue(&sheet) } }, { 720, 1000 }),
            qPrintable(harness.warningReport()));
        harness.settle();
        QCOMPARE(textOf(harness, "addButton"), QStringLiteral("Add to Cart - ₹249.00"));
        savePng(harness, "pizza_nothing_chosen");

        // Missing dips named in red.
        QMetaObject::invokeMethod(harness.findInWindow("addButton"), "clicked");
        // The press emits the button's clicked signal directly, without a mouse event. No services
        // are set on this sheet, and none are needed here, because the press has to end in a
        // validation message.
        harness.settle();
        QCOMPARE(textOf(harness, "validationMessage"),
            QStringLiteral("Please select at least 2 from Dips."));
        savePng(harness, "pizza_message");

        // The choices go through the controller, so this part checks that the QML follows changes
        // it did not start. The sum is 549 for Large, 99 for Cheese Burst, 40 for Olives, 25 and
        // 20 for the two dips and 60 for the Coke, which makes 793.
        sheet.chooseOption("1 Size", "Large");
        sheet.chooseOption("2 Crust", "Cheese Burst");
        sheet.toggleOption("3 Toppings", "Olives", true);
        sheet.toggleModifier("Dips", "Garlic Dip", true);
        sheet.toggleModifier("Dips", "Peri Peri", true);
        sheet.toggleAddon("Coke 500ml", true);
        harness.settle();
        QCOMPARE(textOf(harness, "addButton"), QStringLiteral("Add to Cart - ₹793.00"));
        QVERIFY(!harness.findInWindow("modifier_Cheesy Dip")->isEnabled()); // at the maximum
        savePng(harness, "pizza_complete");
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // Pairs two pizzas whose Regular sizes cost 249 and 299. With the default pricing() the pair
    // costs as much as the dearer half, so the button must read 299.00 rather than the average of
    // 274.00.
    void halfAndHalf()
    {
        Product first = farmhouse();
        first.allowHalfHalf = true;
        first.categoryId = QStringLiteral("4");
        Product second = farmhouse();
        // The second pizza needs its own id and name to be told apart from the first, since both
        // start as the same farmhouse(). Its size group is replaced, so it has no Medium.
        second.id = "10";
        second.name = "Peppy Paneer";
        second.variations.insert("1 Size", QJsonArray { option("Regular", 299, "Size", 21),
                                              option("Large", 599, "Size", 22) });
        second.allowHalfHalf = true;
        second.categoryId = QStringLiteral("4");
        const auto other = std::make_shared<const Product>(second);
        // Drops the Dips group with its minimum of 2, leaving the other half as the open choice in
        // this test.
        first.modifierGroups = {};
        CustomizationSheetController sheet(first, pricing());
        QmlScreenHarness harness;
        SheetServices services;
        // The outer list holds menu lists and each inner list holds products. The lambda keeps its
        // own shared pointer, so the second pizza stays alive for as long as the sheet can ask for
        // it.
        services.menuLists = [other] { return QList<QList<std::shared_ptr<const Product>>> { { other } }; };
        sheet.setServices(services);
        QVERIFY2(harness.load(kSheet, { { "controller", QVariant::fromValue(&sheet) } }, { 720, 1300 }),
            qPrintable(harness.warningReport()));
        sheet.setHalfHalf(true);
        harness.settle();
        QCOMPARE(textOf(harness, "otherHalfLine"), QStringLiteral("Other half: choose one below"));
        // The item name is built from the product name, so this finds the entry only if the sheet
        // really offers the second pizza as a candidate.
        QMetaObject::invokeMethod(harness.findInWindow("half_Peppy Paneer"), "clicked");
        harness.settle();
        QCOMPARE(textOf(harness, "otherHalfLine"), QStringLiteral("Other half: Peppy Paneer"));
        QCOMPARE(textOf(harness, "addButton"), QStringLiteral("Add to Cart - ₹299.00")); // highest
        savePng(harness, "pizza_half_and_half");
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // Each row gives the button to press and how often each signal must then have fired. A tap
    // outside counts as neither answer, so both counters stay at 0.
    void repeatQuestion_data()
    {
        QTest::addColumn<QString>("press"); // empty: a tap outside
        QTest::addColumn<int>("repeats");
        QTest::addColumn<int>("news");
        QTest::newRow("repeat same") << "repeatSame" << 1 << 0;
        QTest::newRow("create new") << "createNew" << 0 << 1;
        QTest::newRow("tap outside") << "" << 0 << 0;
    }
    void repeatQuestion()
    {
        QFETCH(QString, press);
        QFETCH(int, repeats);
        QFETCH(int, news);
        QmlScreenHarness harness;
        // The dialog sits in a small inline host that counts its signals. Each handler also copies
        // dialog.opened at that moment, which tells afterwards whether the dialog had already
        // closed when the signal arrived. That order matters to a handler that opens another sheet
        // straight away.
        QQuickItem* root = harness.loadInline(R"(
            import QtQuick
            import Brelvo.Customise
            Item {
                property int repeats: 0
                property int news: 0
                property bool openWhenChosen: false
                CustomizationRepeatDialog {
                    id: dialog
                    objectName: "dialog"
                    productName: "Margherita"
                    onRepeat: { parent.repeats++; parent.openWhenChosen = dialog.opened }
                    onCreateNew: { parent.news++; parent.openWhenChosen = dialog.opened }
                }
            }
        )", {}, { 800, 600 });
        QVERIFY2(root, qPrintable(harness.warningReport()));
        QObject* dialog = root->findChild<QObject*>(QStringLiteral("dialog"));
        QVERIFY(dialog);
        QMetaObject::invokeMethod(dialog, "open");
        harness.settle();
        QVERIFY(textOf(harness, "repeatQuestion").contains(QStringLiteral("Margherita")));
        // One grab is enough, as the dialog looks the same in all the rows before the press.
        if (press == QLatin1String("repeatSame"))
            savePng(harness, "repeat_question");
        if (press.isEmpty()) {
            // The point lies near the corner of the 800 by 600 window. A real mouse event is
            // needed here, because a tap outside has no item whose signal could be emitted.
            QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(10, 10));
        } else {
            QQuickItem* button = harness.findInWindow(press);
            QVERIFY(button);
            QMetaObject::invokeMethod(button, "clicked");
        }
        harness.settle();
        QCOMPARE(root->property("repeats").toInt(), repeats);
        QCOMPARE(root->property("news").toInt(), news);
        QVERIFY(!root->property("openWhenChosen").toBool()); // closed before its callback
        // The dialog may stay visible for a while after it begins to close, so this polls until it
        // is gone instead of checking once.
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // Checks that the bundle sheet closes before it reports the add. openWhenAdded starts as true,
    // so it can only end up false if the handler ran and saw the sheet closed. The components mix
    // a numeric, a text and a fractional quantity, and all three must load without a QML warning.
    void bundleSheet()
    {
        QmlScreenHarness harness;
        QQuickItem* root = harness.loadInline(R"(
            import QtQuick
            import Brelvo.Customise
            Item {
                property int added: 0
                property bool openWhenAdded: true
                BundleInfoSheet {
                    id: bundle
                    objectName: "bundle"
                    productName: "Family Feast"
                    components: [
                        { "component_item_name": "Veg Biryani", "component_variation_name": "Full", "quantity": 2 },
                        { "display_label": "Any 2 soft drinks", "quantity": "2" },
                        { "component_item_name": "Raita", "quantity": 1.5 }
                    ]
                    onAddToCart: { parent.added++; parent.openWhenAdded = bundle.opened }
                }
            }
        )", {}, { 800, 600 });
        QVERIFY2(root, qPrintable(harness.warningReport()));
        QObject* bundle = root->findChild<QObject*>(QStringLiteral("bundle"));
        QMetaObject::invokeMethod(bundle, "open");
        harness.settle();
        savePng(harness, "bundle_sheet");
        QMetaObject::invokeMethod(harness.findInWindow("bundleAdd"), "clicked");
        harness.settle();
        QCOMPARE(root->property("added").toInt(), 1);
        QVERIFY(!root->property("openWhenAdded").toBool());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // Fills the combo sheet up to its limits and checks the hint, the dimming and the price.
    // Before any pick the button asks for the selection to be completed instead of showing a
    // price.
    void comboSheet()
    {
        const Product combo = mealForTwo();
        ComboSelectionController controller(combo);
        QmlScreenHarness harness;
        QVERIFY2(harness.load(QUrl(QStringLiteral("qrc:/Brelvo/Customise/qml/ComboGroupSheet.qml")),
                     { { "controller", QVariant::fromValue(&controller) } }, { 640, 860 }),
            qPrintable(harness.warningReport()));
        harness.settle();
        QCOMPARE(textOf(harness, "comboConfirm"), QStringLiteral("Complete Your Selection"));
        // Arguments are group index, then option index. Group 0 gets Pulao; the drinks group gets
        // options 0, 2 and 3, which reaches its maximum of 3 and leaves option 1, Lime, as the one
        // that must fade. The price is 499 for the combo plus 30 for Pulao and 20 for Lassi, so
        // 549.
        controller.toggleOption(0, 1);
        controller.toggleOption(1, 0);
        controller.toggleOption(1, 2);
        controller.toggleOption(1, 3);
        harness.settle();
        QCOMPARE(textOf(harness, "hint_Drinks"), QStringLiteral("Select 1–3  ·  3 selected"));
        QCOMPARE(harness.findInWindow("combo_Lime")->opacity(), 0.45);
        QCOMPARE(textOf(harness, "comboConfirm"), QStringLiteral("Add to Cart  ·  ₹549.00")); // Pulao and Lassi
        savePng(harness, "combo_sheet");
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The rows separate the product's own status from that of its choices. With the only choice
    // inactive the price reads Unavailable while the product is still In Stock, and a product with
    // neither price nor choices shows no price row.
    void productDetails_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("price"); // empty: no row
        QTest::addColumn<QString>("status");
        QTest::newRow("choice priced") << "choice" << QString::fromUtf8("From ₹120.00") << "In Stock";
        QTest::newRow("choices inactive") << "inactive" << "Unavailable" << "In Stock";
        QTest::newRow("out of stock, no price") << "plain" << "" << "Out of Stock";
    }
    void productDetails()
    {
        QFETCH(QString, kind);
        QFETCH(QString, price);
        QFETCH(QString, status);
        Product p;
        p.id = "7";
        p.name = "Protein Bowl";
        p.flatPrice = "0";
        // Status 5 is the value shown as In Stock and 10 the one shown as Out of Stock. The same
        // two numbers mark the modifier below as active or inactive.
        p.status = kind == QLatin1String("plain") ? "10" : "5";
        p.itemType = "10";
        p.spiceLevel = 3;
        p.description = QStringLiteral("Grilled chicken, brown rice and greens with a lemon dressing.");
        if (kind != QLatin1String("plain"))
            p.modifierGroups = QJsonArray { QJsonObject { { "id", 1 }, { "name", "Base" }, { "is_required", true },
                { "modifiers",
                    QJsonArray { QJsonObject { { "name", "Rice" }, { "convert_price", 120 },
                        { "status", kind == QLatin1String("inactive") ? 10 : 5 } } } } } };
        ProductDetails details(p);
        QmlScreenHarness harness;
        QVERIFY2(harness.load(QUrl(QStringLiteral("qrc:/Brelvo/Customise/qml/ProductDetailsSheet.qml")),
                     { { "details", QVariant::fromValue(&details) } }, { 760, 520 }),
            qPrintable(harness.warningReport()));
        harness.settle();
        // An empty expected price means the row must not exist, so it is compared with the marker
        // that textOf() returns for an item it cannot find.
        QCOMPARE(textOf(harness, "detail_Price"), price.isEmpty() ? QStringLiteral("<missing>") : " : " + price);
        QCOMPARE(textOf(harness, "detail_Status"), " : " + status);
        QCOMPARE(textOf(harness, "detail_Type"), QStringLiteral(" : Non-Veg"));
        if (kind == QLatin1String("choice"))
            savePng(harness, "product_details");
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // Covers a product with a flat price of 0 and a required group that sets the price. Until a
    // base is picked there is no price to show, so the button is disabled and a separate line
    // names the group. Picking Quinoa gives 150.00, read from the group's own modifier, as this
    // product has no extras.
    void choicePricedProduct()
    {
        Product p;
        p.id = "5";
        p.name = "Build Your Bowl";
        p.flatPrice = "0";
        p.status = "5";
        p.modifierGroups = QJsonArray { QJsonObject { { "id", 1 }, { "name", "Base" }, { "is_required", true },
            { "modifiers",
                QJsonArray { QJsonObject { { "name", "Brown Rice" }, { "convert_price", 120 } },
                    QJsonObject { { "name", "Quinoa" }, { "convert_price", 150 } } } } } };
        CustomizationSheetController sheet(p, pricing());
        QmlScreenHarness harness;
        QVERIFY2(harness.load(kSheet, { { "controller", QVariant::fromValue(&sheet) } }, { 720, 700 }),
            qPrintable(harness.warningReport()));
        harness.settle();
        QCOMPARE(textOf(harness, "addButton"), QStringLiteral("Select an option"));
        QVERIFY(!harness.findInWindow("addButton")->isEnabled());
        QCOMPARE(textOf(harness, "unmetChoice"), QStringLiteral("Choose: Base"));
        savePng(harness, "bowl_unmet");
        sheet.chooseModifier("Base", "Quinoa");
        harness.settle();
        QCOMPARE(textOf(harness, "addButton"), QStringLiteral("Add to Cart - ₹150.00"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

// Supplies main() with an application object, which the windows need. The include after it brings
// in the meta-object code for the Q_OBJECT class declared in this source file; without it the test
// slots could not be found.
QTEST_MAIN(TestCustomisationScreen)
#include "tst_customisation_screen.moc"
