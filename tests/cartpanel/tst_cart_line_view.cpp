/*
 * Checks the static functions of CartLineView, which turn a cart line into the texts, flags and
 * rows that a cart line and the read-only view display. Table-driven tests come in pairs: QtTest
 * calls the function ending in _data first, and the matching slot then runs once per row and
 * fetches the columns by name. JSON columns travel as raw bytes and are parsed in the slot, while
 * the helpers at the top build a plain line to vary and flatten row maps into strings. No state
 * passes between tests, since each slot run builds its own line.
 */
#include "AppConfig.h"
#include "CartLineView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {
QJsonObject json(const char* text)
{
    // Broken JSON raises no error here: fromJson gives a null document and object() an empty
    // object. A typo in a fixture therefore shows up as missing fields in the checks further on.
    return QJsonDocument::fromJson(text).object();
}

// The defaults give an ordinary paid line, one unit at 100.00, with no customizations set here. A
// test changes just the fields it is about, so a flag that turns up can be traced to that change.
CartItem line(const QString& price = QStringLiteral("100.00"), double quantity = 1)
{
    CartItem l;
    l.id = QStringLiteral("7");
    l.name = QStringLiteral("Paneer Tikka");
    l.flatPrice = price;
    l.quantity = quantity;
    return l;
}

// Flattens each row to "label|text|price" so that a whole list can be compared at once, order
// included. A key the map lacks reads as an empty string, so both bars stay in place: a variant
// without a price becomes "Variant|Medium|".
QStringList rowTexts(const QVariantList& rows)
{
    QStringList out;
    for (const QVariant& r : rows) {
        const QVariantMap m = r.toMap();
        out << QStringLiteral("%1|%2|%3").arg(m["label"].toString(), m["text"].toString(), m["price"].toString());
    }
    return out;
}
}

// What a cart line and the read-only cart view show of a line.
class TestCartLineView : public QObject {
    Q_OBJECT

private slots:
    void weightText_data()
    {
        QTest::addColumn<QByteArray>("customizations");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("text");
        // The total is weight times units, and the size of the total picks the unit. Here 0.5 × 3
        // = 1.5 kg stays in kilograms, while the next row's 0.5 × 1 falls below one kilogram and
        // is shown as 500 g.
        QTest::newRow("0.5 kg x 3") << QByteArray(R"({"weight":0.5,"unit":"kg","unitType":"Weight"})") << 3LL << "1.5 kg";
        QTest::newRow("0.5 kg x 1") << QByteArray(R"({"weight":0.5,"unit":"kg","unitType":"Weight"})") << 1LL << "500 g";
        // The switch works upwards too: 250 × 4 = 1000 g reads as 1 kg.
        QTest::newRow("250 g x 4") << QByteArray(R"({"weight":250,"unit":"g","unitType":"Weight"})") << 4LL << "1 kg";
        // The weight may arrive as text, and a weight without a unit counts as kilograms.
        QTest::newRow("unit missing: kg") << QByteArray(R"({"weight":"2","unitType":"Weight"})") << 1LL << "2 kg";
        QTest::newRow("litres") << QByteArray(R"({"weight":0.75,"unit":"L","unitType":"Volume"})") << 1LL << "750 ml";
        // 600 × 2 = 1200 ml passes one litre and becomes 1.2 L, the reverse of the row above,
        // where 0.75 L becomes 750 ml.
        QTest::newRow("ml over a litre") << QByteArray(R"({"weight":600,"unit":"ml","unitType":"Volume"})") << 2LL << "1.2 L";
        // A unit outside the gram and litre pairs is kept as given, with no conversion.
        QTest::newRow("other unit") << QByteArray(R"({"weight":1.5,"unit":"pcs","unitType":"Count"})") << 1LL << "1.5 pcs";
        // Text that is not a number counts as weight 0. Two units of 0 kg are still below one
        // kilogram, hence grams.
        QTest::newRow("unreadable weight") << QByteArray(R"({"weight":"abc","unit":"kg","unitType":"Weight"})") << 2LL << "0 g";
    }
    void weightText()
    {
        QFETCH(QByteArray, customizations);
        QFETCH(qint64, units);
        QFETCH(QString, text);
        QCOMPARE(CartLineView::weightText(QJsonDocument::fromJson(customizations).object(), units), text);
    }

    void describeShowsKindsAndAmounts()
    {
        CartItem l = line(QStringLiteral("49.75"), 2);
        CartLineView::Context c;
        QVariantMap v = CartLineView::describe(l, c);
        QCOMPARE(v["quantityText"].toString(), QStringLiteral("2"));
        // 49.75 × 2 = 99.50, shown without its trailing zero. The rupee sign comes from a Context
        // left at its defaults, as does the instruction field checked below.
        QCOMPARE(v["amountText"].toString(), QStringLiteral("₹99.5"));
        QCOMPARE(v["isReward"].toBool(), false);
        QCOMPARE(v["isWeighed"].toBool(), false);
        QCOMPARE(v["showInstruction"].toBool(), true);

        l.quantity = 0.5;
        QCOMPARE(CartLineView::describe(l, c)["quantityText"].toString(), QStringLiteral("0.5"));

        // Weighed: the line's quantity without its fraction counts units.
        l.customizations = json(R"({"weight":0.5,"unit":"kg","unitType":"Weight"})");
        // 3.7 counts as 3 units, so 3 × 0.5 kg = 1.5 kg. Rounding to 4 would give 2 kg and fail
        // the check below.
        l.quantity = 3.7;
        v = CartLineView::describe(l, c);
        QCOMPARE(v["isWeighed"].toBool(), true);
        QCOMPARE(v["weightText"].toString(), QStringLiteral("1.5 kg"));

        // A flat price of 0 is a free line even without the flag; a text
        // that is not a number is not.
        QVERIFY(CartLineView::isRewardLine(line(QStringLiteral("0.00"))));
        QVERIFY(!CartLineView::isRewardLine(line(QStringLiteral("free"))));
        // Starts again from a paid line at 100.00, so that only the isRewardItem flag can make it
        // a reward.
        l = line();
        l.customizations = json(R"({"isRewardItem":true,"offerName":"BOGO"})");
        QVERIFY(CartLineView::isRewardLine(l));
    }

    void badges_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("return") << "return" << QStringList { "isReturn" };
        QTest::newRow("sweet box: BOX, never OPEN") << "box" << QStringList { "isSweetBox" };
        QTest::newRow("open item") << "open" << QStringList { "isOpenItem" };
        QTest::newRow("sent to the kitchen") << "kitchen" << QStringList { "sentToKitchen" };
        // A status of 0 must not light the kitchen badge; only the row above, with status 1,
        // expects it.
        QTest::newRow("kitchen status 0") << "kitchen0" << QStringList {};
    }
    void badges()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, shown);
        CartItem l = line();
        if (kind == "return")
            l.isReturn = true;
        if (kind == "box") {
            // The box line carries the open item flag as well, which is what makes this row prove
            // that the sweet box badge suppresses the open one.
            l.isOpenItem = true;
            l.customizations = json(R"({"is_sweet_box":true,"sweet_box_items":[{"name":"Kaju Katli","qty":0.5,"unit":"kg","unit_price":800}],"sweet_box_packaging_cost":20})");
        }
        if (kind == "open")
            l.isOpenItem = true;
        if (kind == "kitchen")
            l.kitchenStatus = 1;
        if (kind == "kitchen0")
            l.kitchenStatus = 0;
        const QVariantMap v = CartLineView::describe(l, {});
        // Goes through all four badges, not just the expected ones, so a badge that appears where
        // it should not also fails the row.
        for (const char* badge : { "isReturn", "isSweetBox", "isOpenItem", "sentToKitchen" })
            QCOMPARE(v[badge].toBool(), shown.contains(QLatin1String(badge)));
        if (kind == "box") {
            QCOMPARE(v["packagingText"].toString(), QStringLiteral("Packaging: ₹20"));
            // value(0) returns an invalid variant for an empty list, so a missing box item fails
            // the name check instead of reading out of bounds.
            const QVariantMap item = v["boxItems"].toList().value(0).toMap();
            QCOMPARE(item["name"].toString(), QStringLiteral("Kaju Katli"));
            QCOMPARE(item["qty"].toString(), QStringLiteral("0.5 kg"));
        }
    }

    void outletDecidesChipsInstructionAndServedBy_data()
    {
        QTest::addColumn<QString>("outlet");
        QTest::addColumn<bool>("qsr");
        QTest::addColumn<int>("chips");
        QTest::addColumn<bool>("instruction");
        QTest::addColumn<bool>("servedBy");
        // The same line is shown to each outlet. The restaurant rows expect no chips, and quick
        // service also loses the instruction; the salon and the grocery store get both chips, but
        // only the salon shows who served.
        QTest::newRow("restaurant") << "restaurant" << false << 0 << true << false;
        QTest::newRow("quick service") << "restaurant" << true << 0 << false << false;
        QTest::newRow("salon") << "salon" << false << 2 << false << true;
        QTest::newRow("grocery") << "grocery_store" << false << 2 << false << false;
    }
    void outletDecidesChipsInstructionAndServedBy()
    {
        QFETCH(QString, outlet);
        QFETCH(bool, qsr);
        QFETCH(int, chips);
        QFETCH(bool, instruction);
        QFETCH(bool, servedBy);
        CartItem l = line();
        // These fields feed the two chips, one for the HSN code and one for the tax. They are set
        // for restaurants too, so a count of 0 there comes from the outlet and not from missing
        // data.
        l.hsnSacCode = QStringLiteral("0402");
        l.taxGroup = json(R"({"name":"GST 5","tax_summary":{"total_rate":5}})");
        l.taxType = QStringLiteral("exclusive");
        l.servedByEmployeeName = QStringLiteral("Asha");
        const QVariantMap v = CartLineView::describe(l, { outlet, qsr, QStringLiteral("₹") });
        QCOMPARE(v["chips"].toList().size(), chips);
        QCOMPARE(v["showInstruction"].toBool(), instruction);
        QCOMPARE(v["showServedBy"].toBool(), servedBy);
        // The text is filled in for each outlet; showServedBy alone decides whether it is to be
        // displayed.
        QCOMPARE(v["servedByText"].toString(), QStringLiteral("Served by: Asha"));
    }

    void taxText_data()
    {
        QTest::addColumn<QByteArray>("group");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("named, inclusive") << QByteArray(R"({"name":"GST 18","tax_summary":{"total_rate":18}})") << "inclusive" << "GST 18 incl.";
        // Without a summary the rates in the taxes list are added up: 9 + 9 = 18. Without a name
        // the text is built from that rate.
        QTest::newRow("no name: the rate") << QByteArray(R"({"taxes":[{"tax_rate":9},{"tax_rate":9}]})") << "exclusive" << "18% GST";
        // The summary's 5 is used and the 12 in the list is neither preferred nor added.
        QTest::newRow("summary wins over taxes") << QByteArray(R"({"tax_summary":{"total_rate":5},"taxes":[{"tax_rate":12}]})") << "exclusive" << "5% GST";
        QTest::newRow("tax type none") << QByteArray(R"({"name":"GST","tax_summary":{"total_rate":5}})") << "none" << "";
        // An empty taxes list sums to 0, and a rate of 0 gives no text even though the group has a
        // name.
        QTest::newRow("rate 0") << QByteArray(R"({"name":"Exempt","taxes":[]})") << "exclusive" << "";
    }
    void taxText()
    {
        QFETCH(QByteArray, group);
        QFETCH(QString, type);
        QFETCH(QString, text);
        CartItem l = line();
        l.taxGroup = QJsonDocument::fromJson(group).object();
        l.taxType = type;
        QCOMPARE(CartLineView::taxText(l), text);
        l.hsnSacCode = QStringLiteral("1006");
        // The HSN code set above always gives one chip, and the tax chip joins it only when there
        // is a tax text. That makes two chips for "18% GST" and one for the tax type none.
        QCOMPARE(rowTexts(CartLineView::retailChips(l)).size(), text.isEmpty() ? 1 : 2);
    }

    // Variants, modifiers, combo rows and add-ons in that order, with their
    // prices: add-ons by the quantity, modifiers and combo extras not.
    void customizationRows()
    {
        CartItem l = line(QStringLiteral("100.00"), 3);
        // These entries supply modifier prices, while the names to list come from the
        // customizations below. Cheese has a numeric price and shows ₹20; the price of Mayo is
        // text and is not shown.
        l.extras = QJsonDocument::fromJson(R"([{"name":"Cheese","convert_price":20},{"name":"Mayo","convert_price":"15"}])").array();
        // Several entries are here to be skipped or trimmed: the Weight variation, the size next
        // to a variations list, the extra with an empty name, the "Toppings: " prefix, and the
        // add-on variation names that are empty or lack a name.
        l.customizations = json(R"({
            "variations":[{"variation_name":"Size","name":"Large"},{"variation_name":"Weight","name":"1 kg"}],
            "size":"Ignored",
            "extras":[{"name":"Toppings: Cheese"},"Mayo",{"name":""}],
            "combo_groups":[{"group_name":"Drink","selections":[{"item_name":"Cola","variation_name":"500 ml","extra_price":"15"},{"item_name":"Water"}]}],
            "combo_components":[{"component_item_name":"Fries","quantity":"2.0"},{"component_item_name":"Dip","display_label":"Garlic Dip"}],
            "addons":[{"addon_item_name":"Raita","convert_price":20,"variation_names":[{"name":"Large"},"",{"x":1}]},"Pickle"]
        })");
        // With a quantity of 3, Raita costs 20 × 3 = ₹60, while Cheese stays at ₹20 and the Cola
        // extra at ₹15. The quantity text "2.0" becomes ×2, a component without a quantity counts
        // as ×1, and display_label replaces the component's own name.
        QCOMPARE(rowTexts(CartLineView::customizationRows(l, QStringLiteral("₹"))),
            (QStringList { "Variant|Size: Large|", "Modifier|Cheese|₹20", "Modifier|Mayo|",
                "|Cola (500 ml)|+₹15", "|Water|", "×2|Fries|", "×1|Garlic Dip|",
                "Add-on|Raita - Large|₹60", "Add-on|Pickle|" }));

        // Without a variations list, size and crust are the variant rows.
        l.customizations = json(R"({"size":"Medium","crust":"Thin","extras":"not a list"})");
        // The line's own extras still hold Cheese and Mayo, yet no modifier row appears: extras in
        // the customizations that are not a list yield none.
        QCOMPARE(rowTexts(CartLineView::customizationRows(l, QStringLiteral("₹"))),
            (QStringList { "Variant|Medium|", "Variant|Thin|" }));
    }

    void itemsViewSummary_data()
    {
        QTest::addColumn<QByteArray>("customizations");
        QTest::addColumn<QString>("summary");
        QTest::newRow("variations") << QByteArray(R"({"variations":[{"variation_name":"Size","name":"Large"},{"name":"Extra Spicy"}]})") << "Size: Large • Extra Spicy";
        QTest::newRow("size, crust, toppings") << QByteArray(R"({"size":"Medium","crust":"Thin","vegToppings":["Onion","Capsicum"]})") << "Medium • Thin • Veg Toppings: Onion, Capsicum";
        // A reward line's offer fields add nothing to the summary, so it stays empty.
        QTest::newRow("reward line") << QByteArray(R"({"offerName":"BOGO","isRewardItem":true})") << "";
        // The same 500 g appears three times in the input, as value, display text and variation,
        // and must be printed once.
        QTest::newRow("box weight once") << QByteArray(R"({"boxWeight":"500","boxWeightDisplay":"500 g","variations":[{"variation_name":"Box Weight","name":"500 g"}]})") << "Weight: 500 g";
        // A null unit is treated like a missing one and falls back to kg.
        QTest::newRow("weight, null unit") << QByteArray(R"({"weight":1.25,"unitType":null})") << "1.25 kg";
        QTest::newRow("weight text 0") << QByteArray(R"({"weight":"0","unitType":"kg"})") << "";
        QTest::newRow("weight variation") << QByteArray(R"({"variations":[{"variation_name":"Weight","name":"1 kg"}]})") << "Weight: 1 kg";
        // The Weight variation is shown on its own in the row above, but gives way when the line
        // has a weight field.
        QTest::newRow("weight variation after a weight") << QByteArray(R"({"weight":2,"unitType":"kg","variations":[{"variation_name":"Weight","name":"1 kg"}]})") << "2 kg";
        // Extras may be a list of objects and plain texts mixed; an entry whose name is null is
        // dropped without leaving a stray comma.
        QTest::newRow("extras list, note") << QByteArray(R"({"extras":[{"name":"Cheese"},"Mayo",{"name":null}],"instruction":"No onion"})") << "Extras: Cheese, Mayo • Note: No onion";
        // Extras given as plain text come after the add-ons, whatever the order of the keys in the
        // JSON.
        QTest::newRow("extras text last") << QByteArray(R"({"extras":"Cheese","addons":["Raita"],"size":"Large"})") << "Large • Add-ons: Raita • Extras: Cheese";
    }
    void itemsViewSummary()
    {
        QFETCH(QByteArray, customizations);
        QFETCH(QString, summary);
        QCOMPARE(CartLineView::itemsViewSummary(QJsonDocument::fromJson(customizations).object()), summary);
    }

    void itemsViewQuantity_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("text");
        // This view keeps one decimal even for whole numbers, unlike the quantityText of
        // describe(), which shows 2 as "2".
        QTest::newRow("1") << 1.0 << "1.0";
        QTest::newRow("2.5") << 2.5 << "2.5";
        QTest::newRow("12") << 12.0 << "12.0";
    }
    void itemsViewQuantity()
    {
        QFETCH(double, quantity);
        QFETCH(QString, text);
        QCOMPARE(CartLineView::itemsViewQuantity(quantity), text);
    }
};

// The guiless main creates no window system connection, which is enough because these functions
// return plain values. The moc include after it is needed since the Q_OBJECT class is declared in
// a .cpp file.
QTEST_GUILESS_MAIN(TestCartLineView)
#include "tst_cart_line_view.moc"
