/*
 * Checks how raw order items, which arrive with varying key names and value types, are turned into
 * one fixed shape for printing. Most tests write an item as JSON, pass it through the standardizer
 * and compare the resulting map, in which quantities and prices are text. Tables of rows cover
 * quantities, variations and extras, where several source keys compete and the order of preference
 * matters. Separate tests cover refused input and the list of keys that count as notes.
 */
#include "OrderDataStandardizer.h"

#include <QJsonDocument>
#include <QtTest>

namespace {
// Item maps are written as JSON for readability.
QVariantMap orderStandardizerItem(const char* json)
{
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

// A refused item comes back as an empty map with the reason logged as a warning, so lookups in the
// result then give invalid values and the comparison fails with its cause in the output.
QVariantMap standard(const QVariantMap& source)
{
    QString error;
    const std::optional<QVariantMap> out = OrderDataStandardizer::standardizeItem(source, &error);
    if (!out)
        qWarning() << error;
    return out.value_or(QVariantMap {});
}

// Keeps the order of the entries and drops their other keys. An entry without a name gives an
// empty string, so it still shows up as a difference in the compared list.
QStringList names(const QVariant& entries)
{
    QStringList out;
    for (const QVariant& entry : entries.toList())
        out << entry.toMap().value(QStringLiteral("name")).toString();
    return out;
}
} // namespace

class TestOrderStandardizer : public QObject {
    Q_OBJECT
private slots:
    // Compares the whole map, so an optional key that slipped in with an empty value would fail
    // the test. Missing text becomes an empty string, while a missing quantity becomes "1".
    void nameOnlyGivesTheFiveBaseKeys()
    {
        const QVariantMap out = standard(orderStandardizerItem(R"({"name": "Tea"})"));
        QCOMPARE(out,
            (QVariantMap { { "item_name", "Tea" }, { "quantity", "1" },
                { "total_currency_price", "" }, { "short_code", "" }, { "instruction", "" } }));
    }

    void quantities_data()
    {
        QTest::addColumn<QVariantMap>("source");
        QTest::addColumn<QString>("quantity");
        QTest::newRow("absent") << orderStandardizerItem(R"({"name": "A"})") << "1";
        QTest::newRow("null") << orderStandardizerItem(R"({"name": "A", "quantity": null})") << "1";
        QTest::newRow("text abc") << orderStandardizerItem(R"({"name": "A", "quantity": "abc"})") << "1";
        // Whole numbers lose their fraction whether they arrive as a number or as text: both 3.0
        // and "3.0" give "3".
        QTest::newRow("3.0") << orderStandardizerItem(R"({"name": "A", "quantity": 3.0})") << "3";
        QTest::newRow("text 3.0") << orderStandardizerItem(R"({"name": "A", "quantity": "3.0"})") << "3";
        // a half portion must not reach the kitchen as 0
        QTest::newRow("2.5") << orderStandardizerItem(R"({"name": "A", "quantity": 2.5})") << "2.5";
        QTest::newRow("text 0.5") << orderStandardizerItem(R"({"name": "A", "quantity": "0.5"})") << "0.5";
        // For a weighed item the 0.75 is not a count of pieces; the weight is carried in
        // weight_info, so the quantity becomes "1".
        QTest::newRow("weighed") << orderStandardizerItem(
            R"({"name": "A", "quantity": 0.75, "weight_info": "0.750 kg"})")
                                 << "1";
    }
    void quantities()
    {
        QFETCH(QVariantMap, source);
        QFETCH(QString, quantity);
        // The expected value is wrapped as text, so a numeric 3 in the output would not match "3".
        QCOMPARE(standard(source).value("quantity"), QVariant(quantity));
    }

    // One item exercises the key fallbacks together. The empty item_name gives way to name,
    // currency_price fills total_currency_price, and offer_name ends up as offer_info.
    void sourceKeysAndFlags()
    {
        const QVariantMap source = orderStandardizerItem(R"({
            "item_name": "", "name": "Paneer Tikka", "quantity": 2, "currency_price": "240.00",
            "short_code": 17, "special_instructions": "no onion", "item_id": 5, "id": null,
            "product_id": "p-5", "kitchen_id": 2, "kitchen_name": "Tandoor", "kitchen_status": 1,
            "weight_info": "0.750 kg", "isFreeItem": true, "offer_name": "BOGO",
            "is_sweet_box": true, "sweet_box_name": "Festive", "sweet_box_items": [{"name": "Ladoo"}],
            "sweet_box_packaging_cost": 0})");
        const QVariantMap out = standard(source);
        QCOMPARE(out.value("item_name"), QVariant("Paneer Tikka"));
        QCOMPARE(out.value("total_currency_price"), QVariant("240.00"));
        QCOMPARE(out.value("short_code"), QVariant("17"));
        QCOMPARE(out.value("instruction"), QVariant("no onion"));
        QCOMPARE(out.value("kitchen_name"), QVariant("Tandoor"));
        // A null id is left out altogether, and item_id 5 is not used in its place.
        QVERIFY(!out.contains("id"));
        QCOMPARE(out.value("weight_info"), QVariant("0.750 kg"));
        // The source has no such flag; it follows from weight_info being present.
        QCOMPARE(out.value("is_weight_product"), QVariant(true));
        QCOMPARE(out.value("is_free"), QVariant(true));
        QCOMPARE(out.value("offer_info"), QVariant("BOGO"));
        QCOMPARE(out.value("sweet_box_name"), QVariant("Festive"));
        QCOMPARE(out.value("sweet_box_items").toList().size(), 1);
        // A numeric cost of 0 is accepted but not passed on, unlike a cost given as text, which
        // makes the item fail.
        QVERIFY(!out.contains("sweet_box_packaging_cost"));
        QCOMPARE(source.value("name"), QVariant("Paneer Tikka")); // the source is untouched
    }

    void variations_data()
    {
        QTest::addColumn<QVariantMap>("source");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("text after the colon")
            << orderStandardizerItem(R"({"name": "Pizza", "variations": ["Size: Large"]})")
            << QStringList { "Large" };
        // The option is first cut to the part after its colon, "Spice: Hot" to "Hot", and then
        // gets its group in front: "Size: Hot".
        QTest::newRow("group and option") << orderStandardizerItem(
            R"({"name": "Pizza", "variations": [{"variation_name": "Size", "name": "Spice: Hot"}]})")
                                          << QStringList { "Size: Hot" };
        // The price entry is recognised by its group name. "Thin" has no group, so it gets no
        // prefix.
        QTest::newRow("custom price dropped") << orderStandardizerItem(
            R"({"name": "Pizza", "variations": [{"variation_name": "CUSTOM_PRICE", "name": "99"}, {"name": "Thin"}]})")
                                              << QStringList { "Thin" };
        // The typed name is printed without its group, and the group is matched whatever its
        // letter case. The entry that merely repeats the item's own name, "Open", adds nothing.
        QTest::newRow("open item's typed name") << orderStandardizerItem(
            R"({"name": "Open", "variations": [{"variation_name": "custom_item_name", "name": "Open"}, {"variation_name": "Custom_Item_Name", "name": "Chef special"}]})")
                                                << QStringList { "Chef special" };
        // With no option name the group text itself is used, again cut after the colon. The null,
        // the number and the empty object are skipped without failing the item.
        QTest::newRow("only a group name, nulls skipped") << orderStandardizerItem(
            R"({"name": "A", "variations": [null, {"variation_name": "Crust: Thin"}, 5, {}]})")
                                                          << QStringList { "Thin" };
        QTest::newRow("item_variations when variations yield nothing")
            << orderStandardizerItem(R"({"name": "A", "variations": [], "item_variations": ["Regular"]})")
            << QStringList { "Regular" };
        // The open-item flag outweighs the list: "Large" would be printed for an ordinary item.
        QTest::newRow("open item has none")
            << orderStandardizerItem(R"({"name": "A", "is_open_item": 1, "variations": ["Large"]})")
            << QStringList {};
    }
    void variations()
    {
        QFETCH(QVariantMap, source);
        QFETCH(QStringList, names);
        // QFETCH declares a local variable called names, which hides the helper; the leading ::
        // reaches the function.
        QCOMPARE(::names(standard(source).value("variations")), names);
        // When nothing is left the key must be missing, not present with an empty list.
        QCOMPARE(standard(source).contains("variations"), !names.isEmpty());
    }

    void extras_data()
    {
        QTest::addColumn<QVariantMap>("source");
        QTest::addColumn<QVariantList>("extras");
        // The total is taken as it stands, not multiplied or divided by the quantity: 40 with
        // quantity 2 gives "40.00".
        QTest::newRow("add-on with total and quantity") << orderStandardizerItem(
            R"({"name": "Burger", "item_extras": [{"addon_item_name": "Cheese", "total": 40, "quantity": 2}]})")
                                                        << QVariantList { QVariantMap {
                                                               { "name", "Cheese" },
                                                               { "price", "40.00" },
                                                               { "quantity", "2" } } };
        // A price of 0 is a valid answer, so extra_price 15 must not replace it, and the entry
        // then carries no price key. Going on to the next key would charge for a free sauce.
        QTest::newRow("price 0 ends the search")
            << orderStandardizerItem(
                   R"({"name": "A", "extras": [{"name": "Sauce", "price": 0, "extra_price": 15}]})")
            << QVariantList { QVariantMap { { "name", "Sauce" } } };
        // Here the first price holds no number, so the search does go on; "Rs 12.5" loses its
        // prefix and is written with two decimals.
        QTest::newRow("price text cleaned, unparsable passes on") << orderStandardizerItem(
            R"({"name": "A", "extras": [{"name": "Dip", "price": "n/a", "extra_price": "Rs 12.5"}]})")
                                                                  << QVariantList { QVariantMap {
                                                                         { "name", "Dip" },
                                                                         { "price", "12.50" } } };
        QTest::newRow("extras win over item_extras")
            << orderStandardizerItem(R"({"name": "A", "extras": ["Mayo"], "item_extras": ["Ketchup"]})")
            << QVariantList { QVariantMap { { "name", "Mayo" } } };
        QTest::newRow("empty extras fall back")
            << orderStandardizerItem(R"({"name": "A", "extras": [], "item_extras": ["Topping: Olives"]})")
            << QVariantList { QVariantMap { { "name", "Olives" } } };
        // Empty variation names are dropped before joining, which avoids a stray comma between
        // "Mint" and "Large".
        QTest::newRow("variation names joined") << orderStandardizerItem(
            R"({"name": "A", "extras": [{"name": "Dip", "variation_names": [{"name": "Mint"}, {"name": ""}, {"name": "Large"}]}]})")
                                                << QVariantList { QVariantMap {
                                                       { "name", "Dip - Mint, Large" } } };
        // Selections come first, then components, and the group name "Side" is not printed. An
        // empty display_label falls back to the component's item name with its variation in
        // brackets, a given quantity goes in front as "1.5 x ", and a missing one adds no prefix.
        // The last component has no usable name and gives no entry, so two selections and four
        // components make five extras.
        QTest::newRow("combo selections and components") << orderStandardizerItem(
            R"({"name": "Meal", "combo_groups": [{"group_name": "Side", "selections": [{"item_name": "Fries", "variation_name": "Large"}, {"item_name": "Coke"}]}],
                        "combo_components": [{"display_label": "", "component_item_name": "Fries", "component_variation_name": "Large", "quantity": "1"},
                                             {"display_label": "Rice", "quantity": 1.5}, {"display_label": "Salad"}, {"display_label": ""}]})")
                                                         << QVariantList {
                                                                QVariantMap {
                                                                    { "name", "Fries (Large)" } },
                                                                QVariantMap { { "name", "Coke" } },
                                                                QVariantMap { { "name",
                                                                    "1 x Fries (Large)" } },
                                                                QVariantMap {
                                                                    { "name", "1.5 x Rice" } },
                                                                QVariantMap { { "name", "Salad" } }
                                                            };
        // 1e20 is above the largest signed 64-bit value, about 9.22e18, so it cannot be converted
        // to an integer to drop its fraction. It stays a floating-point text ending in ".0".
        QTest::newRow("combo count beyond the 64-bit range") << orderStandardizerItem(
            R"({"name": "Meal", "combo_components": [{"display_label": "Fries", "quantity": 1e20}]})")
                                                             << QVariantList { QVariantMap {
                                                                    { "name", "100000000000000000000.0 x Fries" } } };
    }
    void extras()
    {
        QFETCH(QVariantMap, source);
        QFETCH(QVariantList, extras);
        // A missing extras key reads as an empty list here, so this comparison does not tell the
        // two apart.
        QCOMPARE(standard(source).value("extras").toList(), extras);
    }

    void invalidItemsFailTheList()
    {
        QString error;
        // One bad entry fails the whole list: the valid "A" is not returned by itself, so a caller
        // cannot print part of an order unawares.
        QVERIFY(!OrderDataStandardizer::standardizeItems(
            { orderStandardizerItem(R"({"name": "A"})"), QStringLiteral("B") }, &error));
        QCOMPARE(error, QStringLiteral("Item must be a Map"));
        // The cost is refused because it is text, even though "10" reads as a number. The error
        // has to name the key so that the faulty field can be found.
        QVERIFY(!OrderDataStandardizer::standardizeItem(
            orderStandardizerItem(R"({"name": "A", "is_sweet_box": true, "sweet_box_packaging_cost": "10"})"),
            &error));
        QVERIFY(error.contains("sweet_box_packaging_cost"));
        // The error pointer may be left out. Checking entry 1 confirms that the output keeps the
        // order of the input.
        const std::optional<QVariantList> both = OrderDataStandardizer::standardizeItems(
            { orderStandardizerItem(R"({"name": "A"})"), orderStandardizerItem(R"({"name": "B"})") });
        QVERIFY(both);
        QCOMPARE(both->value(1).toMap().value("item_name"), QVariant("B"));
    }

    void noteKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("note");
        for (const char* key : { "order_note", "customer_note", "order_notes",
                 "cooking_instruction", "cooking_instructions", "special_instructions",
                 "delivery_notes", "preorder_notes", "notes", "instruction" })
            QTest::newRow(key) << QString::fromLatin1(key) << true;
        // Matching is exact: a different letter case is refused, and so is the bare word "note",
        // although "notes" is accepted.
        QTest::newRow("Order_Note") << "Order_Note" << false;
        QTest::newRow("note") << "note" << false;
    }
    void noteKeys()
    {
        QFETCH(QString, key);
        QFETCH(bool, note);
        QCOMPARE(KotNotes::isNoteKey(key), note);
    }
};

QTEST_GUILESS_MAIN(TestOrderStandardizer)
#include "tst_order_standardizer.moc"
