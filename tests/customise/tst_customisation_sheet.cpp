/*
 * Tests the rules behind the customisation sheets without any QML: how option groups are
 * classified, how a total is put together, which choices are still missing, and what is sent when
 * a line goes to the cart. TestCustomisationSheet works on the controllers and BundleLines alone,
 * with menu data built in the test. TestCustomisationAdd goes on to the add itself, where the
 * sheet asks a fake back office whether the item can be added and then hands the line to a
 * recording callback. Its sheets must be given their services through wire() before addToCart() is
 * called. Both classes run from the one main() at the end.
 */
#include "BackOfficeRig.h"
#include "BundleLines.h"
#include "ComboSelectionController.h"
#include "CustomizationSheetController.h"
#include "ItemAvailabilityCheck.h"
#include "SheetFixtures.h"

#include <QJsonDocument>
#include <QtTest>

// Lets the enum be stored in a QVariant, which a QTest column and QFETCH need. It has to stand at
// global scope, ahead of the first use of the type as a column.
Q_DECLARE_METATYPE(SheetSection::Kind)

class TestCustomisationSheet : public QObject {
    Q_OBJECT

private slots:
    // Each row gives an attribute name and the section it must turn into. Toppings are recognised
    // before size, so "Topping Size" stays multi-select although it becomes required like a size.
    // Single-choice groups start on their first option, except a crust, which starts empty because
    // it is optional.
    void sectionKinds_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<SheetSection::Kind>("kind");
        QTest::addColumn<QVariant>("firstChoice");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("required");
        QTest::addColumn<bool>("hidden");
        using K = SheetSection::Kind;
        QTest::newRow("toppings: multi-select, empty")
            << "Extra Toppings" << K::MultiSelect << QVariant(QStringList()) << "Extra Toppings"
            << false << false;
        QTest::newRow("topping size is still multi-select")
            << "Topping Size" << K::MultiSelect << QVariant(QStringList())
            << "Select Topping Size" << true << false;
        QTest::newRow("crust: optional, none chosen")
            << "Crust" << K::Crust << QVariant(QString()) << "Select Crust" << false << false;
        QTest::newRow("size: primary, first chosen")
            << "Pizza Size" << K::Primary << QVariant(QStringLiteral("A")) << "Select Pizza Size"
            << true << false;
        QTest::newRow("weight: primary") << "Weight" << K::Primary
                                         << QVariant(QStringLiteral("A")) << "Select Weight"
                                         << true << false;
        // Hidden does not mean unused: the group still has its first option chosen and still
        // counts as required, only the section is flagged not to be shown.
        QTest::newRow("box weight: hidden, first chosen")
            << "Box Weight" << K::Primary << QVariant(QStringLiteral("A")) << "Select Box Weight"
            << true << true;
        QTest::newRow("no attribute: Option") << "" << K::Other << QVariant(QStringLiteral("A"))
                                              << "Option" << false << false;
    }
    void sectionKinds()
    {
        QFETCH(QString, type);
        QFETCH(SheetSection::Kind, kind);
        QFETCH(QVariant, firstChoice);
        QFETCH(QString, title);
        QFETCH(bool, required);
        QFETCH(bool, hidden);
        Product p;
        p.id = "1";
        p.flatPrice = "100";
        p.status = "5";
        // The attribute type under test sits on the options, while the map key is just "group".
        // Kind and title must therefore come from the options, and choices are still looked up by
        // the key.
        p.variations.insert("group", QJsonArray { option("A", 10, type), option("B", 20, type) });
        p.variations.insert("empty", QJsonArray {});
        CustomizationSheetController sheet(p, pricing());
        QCOMPARE(sheet.sections().size(), 1); // a group without options is skipped
        const SheetSection& s = sheet.sections().first();
        QCOMPARE(s.kind, kind);
        QCOMPARE(s.title, title);
        QCOMPARE(s.required, required);
        QCOMPARE(s.hidden, hidden);
        QCOMPARE(sheet.choice("group"), firstChoice);
        QCOMPARE(sheet.choiceKeys(), QStringList { "group" });
    }

    // Follows one total through adding and removing choices. The fixture takes id, flat price,
    // Small price and Large price, and Small is chosen at the start, so the first total is 200.
    void choicesAndTotal()
    {
        CustomizationSheetController sheet(pizza("1", "0", 200, 350), pricing());
        QCOMPARE(sheet.primarySelection(), std::optional<QString>("Small"));
        QCOMPARE(sheet.totalPrice(), 200.0);
        sheet.chooseOption("Size", "Large");
        sheet.chooseOption("Crust", "Thin");
        sheet.toggleOption("Veg Toppings", "Olives", true);
        sheet.toggleOption("Veg Toppings", "Corn", true);
        // Large at 350 replaces Small's 200 instead of adding to it. Thin adds 20, Olives 30 and
        // Corn 25, which makes 425.
        QCOMPARE(sheet.totalPrice(), 350.0 + 20 + 30 + 25);
        sheet.toggleOption("Veg Toppings", "Olives", false);
        sheet.clearGroup("Crust");
        QCOMPARE(sheet.choice("Crust"), QVariant(QString()));
        // Removing Olives takes off 30 and clearing the crust takes off 20, so 425 falls to 375.
        // Clearing the toppings then drops Corn's 25 and leaves the size alone.
        QCOMPARE(sheet.totalPrice(), 375.0);
        sheet.clearGroup("Veg Toppings");
        QCOMPARE(sheet.totalPrice(), 350.0);
    }

    // Both rows pair a 12.50 Small with a 15.00 Small. The average is 27.50 / 2 = 13.75, and the
    // highest is 15.00.
    void halfAndHalf_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<double>("pair");
        QTest::newRow("average") << "average" << 13.75;
        QTest::newRow("highest") << "highest" << 15.0;
    }
    void halfAndHalf()
    {
        QFETCH(QString, rule);
        QFETCH(double, pair);
        CustomizationSheetController sheet(
            pizza("1", "0", 12.5, 20), pricing(10, std::nullopt, rule));
        auto other = std::make_shared<const Product>(pizza("2", "0", 15, 22));
        // The same product is given in two menu lists but must be offered once.
        const auto candidates = sheet.halfCandidates({ { other }, { other } });
        QCOMPARE(candidates.size(), 1);
        sheet.setHalfHalf(true);
        sheet.chooseOtherHalf(other);
        QCOMPARE(sheet.totalPrice(), pair);
        sheet.chooseOption("Crust", "Thin"); // added in full
        QCOMPARE(sheet.totalPrice(), pair + 20);

        // A size the other half lacks drops it.
        Product small = pizza("3", "0", 15, 0);
        // Replaces the whole size group, so this pizza has Small only. It is accepted while the
        // first pizza is Small and has to go as soon as Large is chosen.
        small.variations.insert("Size", QJsonArray { option("Small", 15, "Size") });
        sheet.chooseOtherHalf(std::make_shared<const Product>(small));
        sheet.chooseOption("Size", "Large");
        QVERIFY(!sheet.otherHalf());
        // With the other half gone the pairing rule no longer applies: the total is the first
        // pizza's own Large at 20 plus the Thin crust at 20, whichever rule the row uses.
        QCOMPARE(sheet.totalPrice(), 20.0 + 20);
    }

    // The option costs 50 by itself, 120 in section 3 and 90 for takeaway. A price for the current
    // section comes first, then the takeaway price, then the option's own. Section 7 has no entry,
    // so that row falls back to 90, and delivery without a section ends at 50.
    void sectionPrices_data()
    {
        QTest::addColumn<int>("orderType");
        QTest::addColumn<QVariant>("section"); // null: none
        QTest::addColumn<double>("price");
        QTest::newRow("section 3, takeaway") << 10 << QVariant(3) << 120.0;
        QTest::newRow("no section, takeaway") << 10 << QVariant() << 90.0;
        QTest::newRow("no section, delivery") << 5 << QVariant() << 50.0;
        QTest::newRow("another section, takeaway") << 10 << QVariant(7) << 90.0;
    }
    void sectionPrices()
    {
        QFETCH(int, orderType);
        QFETCH(QVariant, section);
        QFETCH(double, price);
        QJsonObject opt = option("Large", 50, "Size");
        // The section price is text while the takeaway price is a number; both forms have to be
        // read.
        opt.insert("section_prices",
            QJsonObject { { "sections", QJsonArray { QJsonObject { { "id", 3 }, { "price", "120" } } } },
                { "takeaway", 90 } });
        Product p;
        p.id = "1";
        p.flatPrice = "0";
        p.status = "5";
        p.variations.insert("Size", QJsonArray { opt });
        // A null QVariant stands for an order without a section. It must become an empty optional,
        // as toInt() would turn it into section 0.
        const std::optional<int> sectionId
            = section.isNull() ? std::nullopt : std::optional<int>(section.toInt());
        CustomizationSheetController sheet(p, pricing(orderType, sectionId));
        QCOMPARE(sheet.variationEffectivePrice(opt), price);
        // The flat price is 0 and the only size is chosen from the start, so the total must equal
        // the effective price of that one option.
        QCOMPARE(sheet.totalPrice(), price);
    }

    // Covers group modifiers, loose extras and addons on a product with a flat price of 100. The
    // modifiers inside the group carry no price here, so theirs is found by name in extras.
    void modifiersAndAddons()
    {
        Product p = pizza("1", "100", 0, 0);
        // Takes out the size, crust and topping groups of the fixture, so the flat price is the
        // only base of the total.
        p.variations = {};
        p.modifierGroups = QJsonArray {
            QJsonObject { { "id", 1 }, { "name", "Sauces" }, { "min_selections", 0 },
                { "max_selections", 2 },
                { "modifiers",
                    QJsonArray { QJsonObject { { "name", "Mint" } }, QJsonObject { { "name", "Chilli" } },
                        QJsonObject { { "name", "Garlic" } } } } },
        };
        p.extras = QJsonArray { QJsonObject { { "name", "Mint" }, { "convert_price", 5 } },
            QJsonObject { { "name", "Chilli" }, { "convert_price", 7 } },
            QJsonObject { { "name", "Garlic" }, { "convert_price", "oops" } },
            QJsonObject { { "name", "Cheese" }, { "convert_price", 15 } } };
        p.addons = QJsonArray { QJsonObject { { "addon_item_name", "Coke" },
            { "total_convert_price", 40 } } };
        CustomizationSheetController sheet(p, pricing());
        sheet.toggleModifier("Sauces", "Mint", true);
        sheet.toggleModifier("Sauces", "Chilli", true);
        // The maximum is 2 and Mint and Chilli are already ticked, so this call must change
        // nothing. The list compared next holds those two in the order they were picked, each
        // stored as "modifier_", the group name, a colon and the modifier name.
        sheet.toggleModifier("Sauces", "Garlic", true); // at the maximum
        QCOMPARE(sheet.selectedExtras(),
            (QStringList { "modifier_Sauces:Mint", "modifier_Sauces:Chilli" }));
        sheet.chooseModifier("Sauces", "Garlic"); // a single choice replaces the group's
        QCOMPARE(sheet.selectedExtras(), QStringList { "modifier_Sauces:Garlic" });
        QCOMPARE(sheet.totalPrice(), 100.0); // an unreadable price counts 0
        sheet.toggleExtra("Cheese", true);
        sheet.toggleAddon("Coke", true);
        // Adding an addon twice makes two copies and not a switch back to off. The total becomes
        // 100 + 15 for Cheese + 40 + 40 = 195.
        sheet.toggleAddon("Coke", true);
        QCOMPARE(sheet.totalPrice(), 100.0 + 15 + 40 + 40);
        sheet.toggleAddon("Coke", false); // every copy goes
        QVERIFY(sheet.selectedAddons().isEmpty());
        // Cheese was ticked as a loose extra and not through the Sauces group, yet the list must
        // be empty afterwards: this call clears the loose extras as well as the group's modifiers.
        sheet.clearModifiers();
        QVERIFY(sheet.selectedExtras().isEmpty());
        QCOMPARE(sheet.totalPrice(), 100.0);
    }

    // Rows pair a raw component with the quantity text and label it must produce. An empty display
    // label counts as none, so the label is built from item and variation names. Whole quantities
    // lose their decimals, 2.0 becoming "2", and a missing or unreadable quantity counts as 1.
    void bundleLines_data()
    {
        QTest::addColumn<QJsonObject>("component");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("label");
        QTest::newRow("display label wins")
            << QJsonObject { { "display_label", "Any 2 drinks" }, { "component_item_name", "Coke" },
                   { "quantity", "2" } }
            << "2" << "Any 2 drinks";
        QTest::newRow("item and variation") << QJsonObject { { "display_label", "" },
            { "component_item_name", "Fries" }, { "component_variation_name", "Large" }, { "quantity", 2.0 } }
                                            << "2" << "Fries (Large)";
        QTest::newRow("half quantity") << QJsonObject { { "component_item_name", "Rice" }, { "quantity", 1.5 } }
                                       << "1.5" << "Rice";
        QTest::newRow("unreadable quantity")
            << QJsonObject { { "component_item_name", "Dal" }, { "quantity", "some" } } << "1" << "Dal";
        QTest::newRow("no quantity") << QJsonObject { { "component_item_name", "Naan" } } << "1" << "Naan";
        // A value of 1e20 is whole but does not fit a 64-bit integer, so it cannot go the way of
        // 2.0. It is written out as a decimal with ".0" and without an exponent, whether it
        // arrives as a number or as text.
        QTest::newRow("quantity beyond 64 bits")
            << QJsonObject { { "component_item_name", "Dal" }, { "quantity", 1e20 } }
            << "100000000000000000000.0"
            << "Dal";
        QTest::newRow("quantity text beyond 64 bits")
            << QJsonObject { { "component_item_name", "Dal" }, { "quantity", "-1e20" } }
            << "-100000000000000000000.0"
            << "Dal";
    }
    void bundleLines()
    {
        QFETCH(QJsonObject, component);
        QFETCH(QString, quantity);
        QFETCH(QString, label);
        // The second element is a string instead of an object. It must be skipped without yielding
        // a line, which is why exactly one line is expected.
        const QVariantList lines = BundleLines::lines(QJsonArray { component, QJsonValue("not a map") });
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().toMap().value("quantity").toString(), quantity);
        QCOMPARE(lines.first().toMap().value("label").toString(), label);
    }

    // Takes the three-group combo from first picks to the confirmed result. Group 0 allows one
    // option, group 1 between one and three, and group 2 needs none.
    void comboSelections()
    {
        const Product combo = mealForTwo();
        ComboSelectionController sheet(combo);
        QCOMPARE(sheet.buttonText(), QStringLiteral("Complete Your Selection"));
        QCOMPARE(sheet.hint(0), QStringLiteral("Select 1"));
        sheet.toggleOption(0, 0);
        sheet.toggleOption(0, 1); // radio: replaces
        sheet.toggleOption(1, 2);
        sheet.toggleOption(1, 0);
        QCOMPARE(sheet.hint(1), QStringLiteral("Select 1–3  ·  2 selected"));
        sheet.toggleOption(1, 3);
        sheet.toggleOption(1, 1); // at the maximum: nothing
        // Three drinks are picked and option 1 was refused, so option 1 is dimmed while a picked
        // one such as option 0 is not; a picked drink has to stay open for unticking.
        const QVariantList drinks = sheet.groupRows().at(1).toMap().value("options").toList();
        QVERIFY(drinks.at(1).toMap().value("dimmed").toBool());
        QVERIFY(!drinks.at(0).toMap().value("dimmed").toBool());
        QCOMPARE(drinks.at(2).toMap().value("surcharge").toString(), QStringLiteral("+₹20.00"));
        QVERIFY(sheet.allGroupsValid()); // minimum 0 needs nothing
        // Pulao's 30 and Lassi's 20 on top of the combo's 499, each once.
        QCOMPARE(sheet.buttonText(), QStringLiteral("Add to Cart  ·  ₹549.00"));
        QSignalSpy confirmed(&sheet, &ComboSelectionController::confirmed);
        sheet.confirm();
        QCOMPARE(confirmed.size(), 1);
        // The signal carries one array with an entry for each group, in group order. The third
        // group had no pick and still has its entry, with an empty selections list.
        const QJsonArray result = confirmed.first().first().toJsonArray();
        QCOMPARE(result.size(), 3);
        // The item has no variation, and both variation fields are still present as JSON null
        // instead of being left out. A quantity of 2 does not double the extra price of 30.
        QCOMPARE(result.at(0).toObject().value("selections").toArray().at(0).toObject(),
            (QJsonObject { { "item_id", 12 }, { "item_name", "Pulao" }, { "variation_id", QJsonValue::Null },
                { "variation_name", QJsonValue::Null }, { "quantity", 2.0 }, { "extra_price", 30.0 } }));
        QStringList picked;
        for (const QJsonValue& s : result.at(1).toObject().value("selections").toArray())
            picked << s.toObject().value("item_name").toString();
        QCOMPARE(picked, (QStringList { "Lassi", "Coke", "Tea" })); // pick order
        QVERIFY(result.at(2).toObject().value("selections").toArray().isEmpty());
    }

    // A box weight takes the place of the size in the price. The total starts as 10 flat plus 5
    // for Regular, so 15; choosing 500g makes it 10 + 240 = 250, the size's 5 no longer counts and
    // there is no primary selection any more. Before that choice no weight is preselected.
    void boxWeight()
    {
        Product p;
        p.id = "1";
        p.flatPrice = "10";
        p.status = "5";
        p.weightConfig = QJsonObject { { "has_fixed_variants", true },
            { "variant_weights",
                QJsonArray { QJsonObject { { "variation_name", "500g" }, { "price", "240" } } } } };
        p.variations.insert("Size", QJsonArray { option("Regular", 5, "Size") });
        CustomizationSheetController sheet(p, pricing());
        QCOMPARE(sheet.choiceKeys(), (QStringList { "box_weight", "Size" }));
        QCOMPARE(sheet.totalPrice(), 15.0);
        sheet.chooseBoxWeight("500g");
        QCOMPARE(sheet.totalPrice(), 250.0);
        QVERIFY(!sheet.primarySelection());

        // The flag alone is not enough: without a list of variant weights there is nothing to
        // choose from, so the box_weight key must not appear.
        p.weightConfig = QJsonObject { { "has_fixed_variants", true } };
        CustomizationSheetController without(p, pricing());
        QCOMPARE(without.choiceKeys(), QStringList { "Size" });
    }
};

// ------------------------------------------------------------------ adding

class TestCustomisationAdd : public QObject {
    Q_OBJECT
    BackOfficeRig rig;
    ApiService api;

    // One recorded call of the addToCart service: which product, the customisation map and the
    // price text passed with it.
    struct Added {
        QString productId;
        QJsonObject map;
        QString price;
    };
    QList<Added> added;

    // Connects a sheet to the fake back office and to the recorder. Branch 3 and customer 42 are
    // fixed here and turn up again in the request body that availability() checks. inCart is the
    // quantity reported as already in the cart for any product. The callbacks capture this test
    // object, so the sheet must not outlive it.
    void wire(CustomizationSheetController& sheet, double inCart = 0)
    {
        SheetServices services;
        services.checkAvailability = [this](qint64 item, int quantity, std::optional<qint64> variant) {
            return ItemAvailabilityCheck::ask(api, 3, 42, item, quantity, variant);
        };
        services.cartQuantity = [inCart](const QString&) { return inCart; };
        services.addToCart = [this](const Product& p, const QJsonObject& map, const QString& price) {
            added.append({ p.id, map, price });
        };
        sheet.setServices(std::move(services));
    }

    // Groups named so that their (sorted) order is the menu's order.
    static Product fullPizza()
    {
        // Holds one group for each kind of section, with prices as numbers and one, Corn's, as
        // text. The last group has an empty attribute name, to show which key it gets in the map.
        Product p;
        p.id = "9";
        p.name = "Farmhouse";
        p.flatPrice = "0";
        p.status = "5";
        p.variations.insert("1", QJsonArray { option("Small", 300, "Size"), option("Large", 400, "Size") });
        p.variations.insert("2", QJsonArray { option("Thin", 20, "Crust") });
        p.variations.insert("3",
            QJsonArray { option("Olives", 30, "Veg Toppings"), option("Corn", "25", "Veg Toppings") });
        p.variations.insert("4", QJsonArray { option("Chicken", 20, "Non Veg Toppings") });
        p.variations.insert("5", QJsonArray { option("Hot", 0, "Spice Level") });
        p.variations.insert("6", QJsonArray { option("Any", 0, "") });
        return p;
    }

private slots:
    // Runs before every test function and every data row, so no row sees a line recorded by the
    // one before it.
    void init()
    {
        QVERIFY(rig.start(QStringLiteral("k")));
        added.clear();
    }
    void cleanup() { rig.stop(); }

    // Checks the map that describes the line: its keys, their order and the list of single
    // choices. Groups that were not touched, the spice level and the unnamed one, appear too
    // because their first option is preselected.
    void mapKeysAndVariations()
    {
        CustomizationSheetController sheet(fullPizza(), pricing());
        sheet.chooseOption("1", "Large");
        sheet.chooseOption("2", "Thin");
        sheet.toggleOption("3", "Olives", true);
        sheet.toggleOption("3", "Corn", true);
        sheet.toggleOption("4", "Chicken", true);
        QCOMPARE(sheet.totalPrice(), 400.0 + 20 + 30 + 25 + 20);
        QStringList order;
        // QJsonObject keeps its keys sorted and so loses the order they were added in. The order
        // is therefore returned separately through the pointer.
        const QJsonObject map = sheet.customizations(&order);
        QCOMPARE(order, (QStringList { "size", "crust", "vegToppings", "nonVegToppings", "spiceLevel",
                            "option", "variations", "totalPrice" }));
        QCOMPARE(map.value("size").toString(), QStringLiteral("Large"));
        QCOMPARE(map.value("vegToppings").toArray(), (QJsonArray { "Olives", "Corn" }));
        QCOMPARE(map.value("spiceLevel").toString(), QStringLiteral("Hot"));
        QCOMPARE(map.value("option").toString(), QStringLiteral("Any"));
        // Each chosen option is an entry of its own: Large, Thin, Olives, Corn, Chicken, Hot and
        // Any make 7. Corn is the second of two toppings and so stands at index 3, under the
        // attribute name and not the normalised key.
        QCOMPARE(map.value("variations").toArray().size(), 7);
        QCOMPARE(map.value("variations").toArray().at(3).toObject(),
            (QJsonObject { { "variation_name", "Veg Toppings" }, { "name", "Corn" } }));
        QCOMPARE(map.value("totalPrice").toString(), QStringLiteral("495.00"));
        // Two spaces in a row must not leave a gap or an empty word in the key.
        QCOMPARE(CustomizationSheetController::normalizeAttributeName("Extra  Cheese"),
            QStringLiteral("extraCheese"));
    }

    // Leaves three things open at once, and the message has to name them together in a fixed
    // order: box weight, modifier groups, other half. Size is missing from it because it is
    // preselected. Dips is missing because its minimum, "one", cannot be read and so demands
    // nothing. The add must stop before any request is sent.
    void missingChoices()
    {
        Product p = pizza("9", "0", 300, 400);
        p.weightConfig = QJsonObject { { "has_fixed_variants", true },
            { "variant_weights", QJsonArray { QJsonObject { { "variation_name", "1kg" }, { "price", 1 } } } } };
        p.modifierGroups = QJsonArray { QJsonObject { { "name", "Sauces" }, { "min_selections", 2 },
            { "modifiers", QJsonArray { QJsonObject { { "name", "Mint" } }, QJsonObject { { "name", "Chilli" } } } } },
            QJsonObject { { "name", "Dips" }, { "min_selections", "one" },
                { "modifiers", QJsonArray { QJsonObject { { "name", "Mayo" } } } } } };
        CustomizationSheetController sheet(p, pricing());
        wire(sheet);
        sheet.toggleModifier("Sauces", "Mint", true);
        sheet.setHalfHalf(true);
        QCoro::waitFor(sheet.addToCart());
        QCOMPARE(sheet.validationMessage(),
            QStringLiteral("Please select Box Weight, at least 2 from Sauces, the pizza for the other half."));
        QVERIFY(added.isEmpty());
        QVERIFY(rig.fake->requests().isEmpty());
    }

    // A group's minimum read leniently: a count beyond an int is unreadable, as its text is.
    void minimumSelections_data()
    {
        QTest::addColumn<QJsonValue>("minimum");
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<bool>("unreadable");
        const QStringList two { "at least 2 from Sauces" };
        QTest::newRow("number") << QJsonValue(2) << two << false;
        QTest::newRow("text") << QJsonValue(" 2 ") << two << false;
        QTest::newRow("fraction cut") << QJsonValue(2.7) << two << false;
        QTest::newRow("word") << QJsonValue("two") << QStringList {} << true;
        QTest::newRow("beyond an int") << QJsonValue(3e9) << QStringList {} << true;
        QTest::newRow("far beyond an int") << QJsonValue(-1e300) << QStringList {} << true;
        QTest::newRow("text beyond an int") << QJsonValue("3000000000") << QStringList {} << true;
    }
    void minimumSelections()
    {
        QFETCH(QJsonValue, minimum);
        QFETCH(QStringList, missing);
        QFETCH(bool, unreadable);
        Product p;
        p.id = "6";
        p.name = "Fries";
        p.flatPrice = "90";
        p.status = "5";
        p.modifierGroups
            = QJsonArray { QJsonObject { { "name", "Sauces" }, { "min_selections", minimum },
                { "modifiers",
                    QJsonArray { QJsonObject { { "name", "Mint" } },
                        QJsonObject { { "name", "Chilli" } } } } } };
        CustomizationSheetController sheet(p, pricing());
        sheet.toggleModifier("Sauces", "Mint", true);
        // Has to come before missingChoices(), which reads the minimum. It also makes the warning
        // compulsory, as QtTest fails a test when an announced message does not arrive.
        if (unreadable)
            QTest::ignoreMessage(QtWarningMsg,
                QRegularExpression("^\\[CustomizationSheet\\] unreadable min_selections: "));
        QCOMPARE(sheet.missingChoices(), missing);
    }

    // With a flat price of 0 and a required group, the product takes its price from the choice.
    // Rice is listed at 120 in the group and again in extras, and the total must be 120, not 240.
    // The map also carries a flag that says the price came from a choice.
    void choicePricedProductNamesItsFirstGroup()
    {
        Product p;
        p.id = "5";
        p.name = "Bowl";
        p.flatPrice = "0";
        p.status = "5";
        p.modifierGroups = QJsonArray { QJsonObject { { "id", 1 }, { "name", "Base" }, { "is_required", true },
            { "modifiers", QJsonArray { QJsonObject { { "name", "Rice" }, { "convert_price", 120 } } } } } };
        p.extras = QJsonArray { QJsonObject { { "name", "Rice" }, { "convert_price", 120 }, { "modifier_group_id", 1 } } };
        CustomizationSheetController sheet(p, pricing());
        QVERIFY(sheet.choicePriced());
        QCOMPARE(sheet.firstUnmetChoiceMessage(), QStringLiteral("Choose: Base"));
        sheet.chooseModifier("Base", "Rice");
        QCOMPARE(sheet.firstUnmetChoiceMessage(), QString());
        QCOMPARE(sheet.totalPrice(), 120.0);
        QVERIFY(sheet.customizations().value("price_by_choice").toBool());
    }

    // Only a clear refusal stops the add, and then the server's message is shown on the sheet.
    // When the server cannot be reached the line is added all the same and no message appears.
    void availability_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("lineAdded");
        QTest::addColumn<QString>("message");
        QTest::newRow("can add") << "yes" << true << "";
        QTest::newRow("refused") << "no" << false << "Only 2 left today";
        QTest::newRow("unreachable") << "closed" << true << "";
    }
    void availability()
    {
        QFETCH(QString, answer);
        QFETCH(bool, lineAdded);
        QFETCH(QString, message);
        // Closing the port makes the request fail outright, so no answer is registered for this
        // row and no request body is checked at the end.
        if (answer == QLatin1String("closed"))
            rig.closePort();
        else
            rig.fake->on("POST", "/cart/check-item",
                FakeResponse::json({ { "status", true }, { "message", message.isEmpty() ? "ok" : message },
                    { "data", QJsonObject { { "can_add", answer == QLatin1String("yes") } } } }));
        const Product p = pizza("9", "0", 300, 400);
        // The id is taken from the fixture's own option, so the comparison with the request does
        // not depend on how the fixture numbers its options.
        const int largeId = p.variations.value("Size").toArray().at(1).toObject().value("id").toInt();
        CustomizationSheetController sheet(p, pricing());
        // Two are already in the cart, so the question must be about 3: those two and the one
        // being added.
        wire(sheet, 2);
        QSignalSpy closed(&sheet, &CustomizationSheetController::added);
        sheet.chooseOption("Size", "Large");
        QCoro::waitFor(sheet.addToCart());
        QCOMPARE(added.size(), lineAdded ? 1 : 0);
        QCOMPARE(closed.size(), lineAdded ? 1 : 0);
        QCOMPARE(sheet.validationMessage(), message);
        if (lineAdded) {
            QCOMPARE(added.first().price, QStringLiteral("400.00"));
            QCOMPARE(added.first().map.value("size").toString(), QStringLiteral("Large"));
        }
        // The whole body is compared, so an extra or missing field fails as well. item_id is the
        // number 9 although the product holds its id as text.
        if (answer != QLatin1String("closed")) {
            const QJsonObject body = rig.fake->requestsTo("/cart/check-item").first().json();
            QCOMPARE(body, (QJsonObject { { "item_id", 9 }, { "quantity", 3 }, { "branch_id", 3 },
                               { "variation_id", largeId }, { "customer_id", 42 } }));
        }
    }

    // A second press while the first question is open must neither ask again nor add a line. The
    // server is told never to answer, which holds the first call at that point for the rest of the
    // test.
    void onePressWhileAsking()
    {
        FakeResponse silent;
        silent.neverAnswer = true;
        rig.fake->on("POST", "/cart/check-item", silent);
        CustomizationSheetController sheet(pizza("9", "0", 300, 400), pricing());
        wire(sheet);
        // This call is started and deliberately not waited for, as the answer never comes. The
        // checking flag is already set when it returns, and that is what makes the second call
        // finish at once.
        auto first = sheet.addToCart();
        QVERIFY(sheet.isChecking());
        QCoro::waitFor(sheet.addToCart()); // ignored while the question is open
        // The request reaches the fake server through the event loop, so its arrival is polled
        // for.
        QTRY_COMPARE(rig.fake->requestsTo("/cart/check-item").size(), 1);
        QVERIFY(added.isEmpty());
    }
};

// Runs both test classes in one program. The single | is deliberate: unlike ||, it evaluates both
// sides, so a failure in one class does not keep the other from running, and the exit code is
// non-zero if either fails. The application object must exist first, because waiting on coroutines
// and network replies needs an event loop.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestCustomisationSheet sheet;
    TestCustomisationAdd add;
    return QTest::qExec(&sheet, argc, argv) | QTest::qExec(&add, argc, argv);
}

#include "tst_customisation_sheet.moc"
