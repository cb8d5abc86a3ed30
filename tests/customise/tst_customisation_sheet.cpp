#include "CustomizationSheetController.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

QJsonObject option(const QString& name, const QJsonValue& price, const QString& type)
{
    QJsonObject o { { "id", name }, { "name", name }, { "price", price } };
    if (!type.isEmpty())
        o.insert("item_attribute", QJsonObject { { "name", type } });
    return o;
}

// A pizza: sizes, crusts and toppings, priced from the sizes.
Product pizza(const QString& id, const QString& flat, double small, double large)
{
    Product p;
    p.id = id;
    p.name = QStringLiteral("Pizza ") + id;
    p.flatPrice = flat;
    p.status = QStringLiteral("5");
    p.categoryId = QStringLiteral("4");
    p.allowHalfHalf = true;
    p.variations.insert("Size",
        QJsonArray { option("Small", small, "Size"), option("Large", large, "Size") });
    p.variations.insert("Crust",
        QJsonArray { option("Thin", 20, "Crust"), option("Cheese burst", 60, "Crust") });
    p.variations.insert("Veg Toppings",
        QJsonArray { option("Olives", 30, "Veg Toppings"), option("Corn", "25", "Veg Toppings") });
    return p;
}

SheetPricing pricing(std::optional<int> orderType = 10, std::optional<int> section = std::nullopt,
    const QString& rule = QStringLiteral("highest"))
{
    SheetPricing p;
    p.orderType = orderType;
    p.sectionId = section;
    p.sectionKnown = true;
    p.halfHalfRule = rule;
    return p;
}

} // namespace

Q_DECLARE_METATYPE(SheetSection::Kind)

class TestCustomisationSheet : public QObject {
    Q_OBJECT

private slots:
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

    void choicesAndTotal()
    {
        CustomizationSheetController sheet(pizza("1", "0", 200, 350), pricing());
        QCOMPARE(sheet.primarySelection(), std::optional<QString>("Small"));
        QCOMPARE(sheet.totalPrice(), 200.0);
        sheet.chooseOption("Size", "Large");
        sheet.chooseOption("Crust", "Thin");
        sheet.toggleOption("Veg Toppings", "Olives", true);
        sheet.toggleOption("Veg Toppings", "Corn", true);
        QCOMPARE(sheet.totalPrice(), 350.0 + 20 + 30 + 25);
        sheet.toggleOption("Veg Toppings", "Olives", false);
        sheet.clearGroup("Crust");
        QCOMPARE(sheet.choice("Crust"), QVariant(QString()));
        QCOMPARE(sheet.totalPrice(), 375.0);
        sheet.clearGroup("Veg Toppings");
        QCOMPARE(sheet.totalPrice(), 350.0);
    }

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
        const auto candidates = sheet.halfCandidates({ { other }, { other } });
        QCOMPARE(candidates.size(), 1);
        sheet.setHalfHalf(true);
        sheet.chooseOtherHalf(other);
        QCOMPARE(sheet.totalPrice(), pair);
        sheet.chooseOption("Crust", "Thin"); // added in full
        QCOMPARE(sheet.totalPrice(), pair + 20);

        // A size the other half lacks drops it.
        Product small = pizza("3", "0", 15, 0);
        small.variations.insert("Size", QJsonArray { option("Small", 15, "Size") });
        sheet.chooseOtherHalf(std::make_shared<const Product>(small));
        sheet.chooseOption("Size", "Large");
        QVERIFY(!sheet.otherHalf());
        QCOMPARE(sheet.totalPrice(), 20.0 + 20);
    }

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
        opt.insert("section_prices",
            QJsonObject { { "sections", QJsonArray { QJsonObject { { "id", 3 }, { "price", "120" } } } },
                { "takeaway", 90 } });
        Product p;
        p.id = "1";
        p.flatPrice = "0";
        p.status = "5";
        p.variations.insert("Size", QJsonArray { opt });
        const std::optional<int> sectionId
            = section.isNull() ? std::nullopt : std::optional<int>(section.toInt());
        CustomizationSheetController sheet(p, pricing(orderType, sectionId));
        QCOMPARE(sheet.variationEffectivePrice(opt), price);
        QCOMPARE(sheet.totalPrice(), price);
    }

    void modifiersAndAddons()
    {
        Product p = pizza("1", "100", 0, 0);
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
        sheet.toggleModifier("Sauces", "Garlic", true); // at the maximum
        QCOMPARE(sheet.selectedExtras(),
            (QStringList { "modifier_Sauces:Mint", "modifier_Sauces:Chilli" }));
        sheet.chooseModifier("Sauces", "Garlic"); // a single choice replaces the group's
        QCOMPARE(sheet.selectedExtras(), QStringList { "modifier_Sauces:Garlic" });
        QCOMPARE(sheet.totalPrice(), 100.0); // an unreadable price counts 0
        sheet.toggleExtra("Cheese", true);
        sheet.toggleAddon("Coke", true);
        sheet.toggleAddon("Coke", true);
        QCOMPARE(sheet.totalPrice(), 100.0 + 15 + 40 + 40);
        sheet.toggleAddon("Coke", false); // every copy goes
        QVERIFY(sheet.selectedAddons().isEmpty());
        sheet.clearModifiers();
        QVERIFY(sheet.selectedExtras().isEmpty());
        QCOMPARE(sheet.totalPrice(), 100.0);
    }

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

        p.weightConfig = QJsonObject { { "has_fixed_variants", true } };
        CustomizationSheetController without(p, pricing());
        QCOMPARE(without.choiceKeys(), QStringList { "Size" });
    }
};

QTEST_GUILESS_MAIN(TestCustomisationSheet)
#include "tst_customisation_sheet.moc"
