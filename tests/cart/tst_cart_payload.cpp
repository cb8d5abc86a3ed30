/*
 * Fills a cart through its own calls and checks the item list it builds for an order: key order,
 * quantities, weights, taxes, dropped lines and refused lines. Most cart tests add products made
 * by CartRig, may set the quantities of a loaded order, then read the records back through
 * items(). The later tests hand JSON straight to the helpers for variations, selection limits,
 * choice prices, units and image addresses and use no cart. Functions ending in _data supply rows
 * for the test of the same name, and init() and cleanup() run around each row, so a row starts
 * from a new rig.
 */
#include "CartRig.h"
#include "MoneyRounding.h"
#include "OrderedJson.h"
#include "PayloadEntries.h"
#include "PriceByChoice.h"
#include "StoreInfoManager.h"
#include "UnitConverter.h"

#include <QCborArray>
#include <QFile>
#include <QJsonDocument>

namespace {
// Text that does not parse, or whose top level is a list, gives an empty object and no error. A
// slip in a test's JSON literal therefore shows up as missing values later on.
QJsonObject json(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

QByteArray fixtureText(const QString& name)
{
    // CART_FIXTURES has to be a string literal set by the build, since it is joined to the slash
    // at compile time. A variable in its place would not compile.
    QFile file(QStringLiteral(CART_FIXTURES "/") + name);
    // qFatal ends the whole test program, so a missing fixture stops the run here and does not
    // turn into empty text that later comparisons would trip over.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

QJsonObject fixture(const QString& key)
{
    // An unknown key gives an empty object. The file is read again on each call, so the tests
    // share no parsed copy they could change.
    return QJsonDocument::fromJson(fixtureText("payload_lines.json")).object().value(key).toObject();
}

// Builds a product from a fixture entry. A tax type or tax group missing from the entry leaves the
// value CartRig::product() gave, while extras are overwritten in either case and become an empty
// list when the key is missing.
Product productOf(const QJsonObject& f)
{
    Product p = CartRig::product(f.value("id").toString(), f.value("name").toString(),
        f.value("flatPrice").toString());
    // contains() keeps a missing short code apart from an empty one: the first becomes nullopt,
    // the second an empty text.
    p.shortCode = f.contains("shortCode") ? std::optional<QString>(f.value("shortCode").toString()) : std::nullopt;
    if (f.contains("taxType"))
        p.taxType = f.value("taxType").toString();
    if (f.contains("taxGroup"))
        p.taxGroup = f.value("taxGroup").toObject();
    p.extras = f.value("extras").toArray();
    return p;
}

// QCborMap keeps keys in the order they were inserted, where QJsonObject sorts them, so this list
// shows the order in which the record was put together.
QStringList keysInOrder(const QCborMap& map)
{
    QStringList keys;
    for (const auto& [key, value] : map)
        keys << key.toString();
    return keys;
}
}

// The order payload's item list and its helpers.
class TestCartPayload : public QObject {
    Q_OBJECT
    std::unique_ptr<CartRig> rig;

    // With all false, lines are measured against the loaded order and carry the difference; with
    // all true they are sent whole. A failure is logged here and still returned, so a test that
    // then finds an empty list also has the reason in its output.
    OrderPayloadItems items(bool all = false)
    {
        OrderPayloadItems result = rig->cart->getOrderPayloadItems(all);
        if (!result.ok())
            qWarning() << *result.error;
        return result;
    }

private slots:
    void init()
    {
        rig = std::make_unique<CartRig>();
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 4 } });
    }
    // Destroys the old rig before init() makes the next one. Without this, make_unique would build
    // the new rig while the old one was still alive, and only then would the assignment destroy
    // the old one.
    void cleanup() { rig.reset(); }

    // Compares a plain line and a customised line with a stored payload, once as text and once by
    // the order of the keys.
    void recordsMatchTheGoldenPayload()
    {
        const Product plain = productOf(fixture("plain"));
        rig->cart->addToCart(plain);
        rig->cart->addToCart(plain);
        const QJsonObject custom = fixture("customised");
        rig->cart->addToCartWithCustomizations(
            productOf(custom), custom.value("customizations").toObject(), "350");
        // Three adds give two lines, because the second plain product joins the first as quantity
        // 2. Checking this first keeps a merging error apart from a payload error.
        QVERIFY(rig->cart->items().size() == 2);
        const OrderPayloadItems result = items();
        QVERIFY(result.ok());
        // The comparison is between texts, not parsed objects, so key order and the way numbers
        // are written count as well as the values.
        QCOMPARE(QString::fromUtf8(result.toJson()),
            QString::fromUtf8(OrderedJson::squeeze(fixtureText("payload_golden.json"))));
        QCOMPARE(keysInOrder(result.items.first()),
            (QStringList { "item_id", "item_name", "product_name", "item_price", "branch_id",
                "instruction", "quantity", "discount", "total_price", "item_variation_total",
                "item_extra_total", "item_variations", "item_extras", "combo_groups",
                "combo_components", "tax_type", "tax_amount", "item_taxes", "short_code" }));
        // The call that returns text directly must give the same bytes as building the list and
        // then writing it.
        QCOMPARE(rig->cart->getOrderPayloadItemsJson(), result.toJson());
    }

    // Each row gives the quantity in the loaded order, the quantity now, and what should be sent.
    // Going from 2 to 3 sends 1, going from 3 to 2 sends -1, and an unchanged line is left out
    // unless whole lines are asked for.
    void loadedOrderChanges_data()
    {
        QTest::addColumn<double>("loaded"); // -1: not in the loaded order
        QTest::addColumn<double>("now");
        QTest::addColumn<bool>("all");
        QTest::addColumn<double>("sent");
        QTest::addColumn<bool>("leftOut");
        QTest::newRow("2 to 3") << 2.0 << 3.0 << false << 1.0 << false;
        QTest::newRow("3 to 2") << 3.0 << 2.0 << false << -1.0 << false;
        QTest::newRow("unchanged") << 2.0 << 2.0 << false << 0.0 << true;
        QTest::newRow("added after the load") << -1.0 << 2.0 << false << 2.0 << false;
        QTest::newRow("every line whole") << 2.0 << 2.0 << true << 2.0 << false;
    }
    void loadedOrderChanges()
    {
        QFETCH(double, loaded);
        QFETCH(double, now);
        QFETCH(bool, all);
        QFETCH(double, sent);
        QFETCH(bool, leftOut);
        const Product tea = CartRig::product("7", "Tea", "10.00");
        for (int i = 0; i < now; ++i)
            rig->cart->addToCart(tea);
        // The loaded quantities are looked up by the line's item key, so the line must be in the
        // cart before its key can be taken. When loaded is -1 nothing is set and the line counts
        // as new.
        if (loaded >= 0)
            rig->cart->setOriginalItems({ { CartController::getItemKey(rig->cart->items().first()),
                QJsonObject { { "quantity", loaded } } } });
        const OrderPayloadItems result = items(all);
        QCOMPARE(result.items.isEmpty(), leftOut);
        // Returns before first() is called, which must not be used on an empty list.
        if (leftOut)
            return;
        QCOMPARE(result.items.first().value(QStringLiteral("quantity")).toDouble(), sent);
        // The total stays that of the whole line even when the quantity is a difference: going
        // from 3 to 2 sends quantity -1 with a total of 20, not -10.
        QCOMPARE(result.items.first().value(QStringLiteral("total_price")).toDouble(), now * 10);
    }

    // For a weight from the scale, the quantity sent is the weight times the count. For a box or a
    // named size it is the plain count.
    void weights_data()
    {
        QTest::addColumn<QByteArray>("customizations");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("loaded"); // -1: not loaded
        QTest::addColumn<double>("sent"); // -1: left out
        QTest::addColumn<QString>("info");
        QTest::newRow("scale 0.75 x 2") << QByteArray(R"({"weight":0.75})") << 2.0 << -1.0 << 1.5
                                        << "1.5 kg (0.75 × 2)";
        QTest::newRow("scale 0.75") << QByteArray(R"({"weight":0.75})") << 1.0 << -1.0 << 0.75 << "0.75 kg";
        // The loaded quantity is itself a weight here. Two portions of 0.75 weigh 1.5, less the
        // 0.75 already loaded leaves 0.75 to send, while the info text still describes the full
        // 1.5 kg.
        QTest::newRow("scale of a loaded order sends the weight added")
            << QByteArray(R"({"weight":0.75})") << 2.0 << 0.75 << 0.75 << "1.5 kg (0.75 × 2)";
        // One portion weighs 0.75 and 0.75 was loaded, so the difference is zero and the line is
        // left out.
        QTest::newRow("scale of a loaded order unchanged")
            << QByteArray(R"({"weight":0.75})") << 1.0 << 0.75 << -1.0 << "";
        // The count of 4 is sent, and the weight appears just in the text: 250 × 4 gives 1000 g.
        QTest::newRow("box 250 g x 4")
            << QByteArray(R"({"boxWeight":"250g","boxWeightDisplay":"250 g","boxWeightVariationId":5})")
            << 4.0 << -1.0 << 4.0 << "1000 g (250 × 4)";
        QTest::newRow("box x 1 keeps the label")
            << QByteArray(R"({"boxWeight":"250g","boxWeightDisplay":"250 g","boxWeightVariationId":5})")
            << 1.0 << -1.0 << 1.0 << "250 g";
        // Without a display label the text is worked out from boxWeight itself: "500g" times 3
        // becomes "1500 g (500 × 3)".
        QTest::newRow("box without a variation id sends its quantity")
            << QByteArray(R"({"boxWeight":"500g"})") << 3.0 << -1.0 << 3.0 << "1500 g (500 × 3)";
        // The weight key holds text here, not a number, so nothing is multiplied and the info text
        // is empty.
        QTest::newRow("size name in weight is sent by quantity")
            << QByteArray(R"({"weight":"Large"})") << 2.0 << -1.0 << 2.0 << "";
    }
    void weights()
    {
        QFETCH(QByteArray, customizations);
        QFETCH(double, quantity);
        QFETCH(double, loaded);
        QFETCH(double, sent);
        QFETCH(QString, info);
        const Product rice = CartRig::product("8", "Rice", "100.00");
        // Each call adds one unit. Equal choices and an equal price join into one line, which is
        // why first() below stands for the full quantity.
        for (int i = 0; i < quantity; ++i)
            rig->cart->addToCartWithCustomizations(rice, json(customizations), "100");
        if (loaded >= 0)
            rig->cart->setOriginalItems({ { CartController::getItemKey(rig->cart->items().first()),
                QJsonObject { { "quantity", loaded } } } });
        const OrderPayloadItems result = items();
        QCOMPARE(result.items.isEmpty(), sent < 0);
        if (sent < 0)
            return;
        const QCborMap record = result.items.first();
        QCOMPARE(record.value(QStringLiteral("quantity")).toDouble(), sent);
        QCOMPARE(record.value(QStringLiteral("weight_info")).toString(), info);
        // A number under weight marks a scale line. Boxes have no such key and a size name is
        // text, so both skip these checks.
        if (json(customizations).value("weight").isDouble()) {
            // weight_value is the weight of the whole line even where quantity is just the part
            // added: the row loaded with 0.75 has weight_value 1.5 and quantity 0.75.
            QCOMPARE(record.value(QStringLiteral("weight_value")).toDouble(),
                json(customizations).value("weight").toDouble() * quantity);
            QCOMPARE(record.value(QStringLiteral("weight_unit")).toString(), QStringLiteral("kg"));
            // Priced by the kilogram: the weight sent times its price is the line's total.
            if (loaded < 0)
                QCOMPARE(MoneyRounding::round(sent * record.value(QStringLiteral("item_price")).toDouble()),
                    record.value(QStringLiteral("total_price")).toDouble());
        }
    }

    // Numbers are rounded to three decimals and lose their trailing zeros, so 1.2346 becomes 1.235
    // and 2.0 becomes 2.
    void threeDecimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.5") << 1.5 << "1.5";
        QTest::newRow("2") << 2.0 << "2";
        QTest::newRow("0.25") << 0.25 << "0.25";
        QTest::newRow("1.2346") << 1.2346 << "1.235";
    }
    void threeDecimals()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(threeDecimalText(value), text);
        // The number at the front is multiplied and the sum is shown after it: 1.5 × 3 gives 4.5.
        // A label with no number to multiply, such as the one below, comes back unchanged.
        QCOMPARE(scaleWeightDisplayForQuantity("1.5 kg", 3), QStringLiteral("4.5 kg (1.5 × 3)"));
        QCOMPARE(scaleWeightDisplayForQuantity("Family pack", 3), QStringLiteral("Family pack"));
    }

    // A free line is dropped when a paid line of the same product stands before it. The other way
    // round both are sent, and a free line marked price_by_choice stays even after the paid one.
    void freeDuplicates_data()
    {
        QTest::addColumn<bool>("freeFirst");
        QTest::addColumn<bool>("byChoice");
        QTest::addColumn<int>("records");
        QTest::newRow("paid then free") << false << false << 1;
        QTest::newRow("free then paid") << true << false << 2;
        QTest::newRow("priced by choice stays") << false << true << 2;
    }
    void freeDuplicates()
    {
        QFETCH(bool, freeFirst);
        QFETCH(bool, byChoice);
        QFETCH(int, records);
        const Product paid = CartRig::product("9", "Cake", "50.00");
        // Adds the cake at price "0" with customizations of its own, so that it forms a second
        // cart line beside the paid one. It is called on one side or the other of the paid add to
        // set the order.
        auto addFree = [&] {
            rig->cart->addToCartWithCustomizations(paid,
                byChoice ? json(R"({"price_by_choice":true})") : json(R"({"note":"free"})"), "0");
        };
        if (freeFirst)
            addFree();
        rig->cart->addToCart(paid);
        if (!freeFirst)
            addFree();
        // Counts the records sent, not the cart's lines; the cart itself is not asked whether it
        // still holds the free line.
        QCOMPARE(items().items.size(), records);
    }

    // The rate is 5 on a price of 105. Inclusive percent takes the tax out of the price, 105 - 105
    // / 1.05 = 5; exclusive percent adds it, 105 × 0.05 = 5.25. A fixed tax is 5 either way.
    void openItemsAndSweetBoxes_data()
    {
        QTest::addColumn<QString>("taxType");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("tax");
        QTest::newRow("percent inclusive") << "inclusive" << 10 << 5.0;
        QTest::newRow("percent exclusive") << "exclusive" << 10 << 5.25;
        QTest::newRow("fixed inclusive") << "inclusive" << 5 << 5.0;
        QTest::newRow("fixed exclusive") << "exclusive" << 5 << 5.0;
        // "none" on an open item still taxes on top of its price here.
        QTest::newRow("percent none") << "none" << 10 << 5.25;
    }
    void openItemsAndSweetBoxes()
    {
        QFETCH(QString, taxType);
        QFETCH(int, type);
        QFETCH(double, tax);
        CartItem open = CartItem::fromOpenItem("900", "Gift wrap",
            QJsonObject { { "taxes", QJsonArray { QJsonObject { { "name", "GST" }, { "tax_rate", 5 }, { "type", type } } } } },
            2, 105);
        // The tax type is set on the finished item because fromOpenItem() is not given one, and it
        // has to be in place before the item goes into the cart.
        open.taxType = taxType;
        QVERIFY(rig->cart->addOpenItemToCart(open));
        rig->cart->addSweetBoxToCart(CartItem::fromSweetBox(
            "Festive", true, { SweetBoxItem { "1", "Ladoo", 2, "pcs", 10 } }, "900", 0, 300));
        const OrderPayloadItems result = items();
        QCOMPARE(result.items.size(), 2);
        // Records follow the order of adding, so the open item is first and the box last.
        const QCborMap record = result.items.first();
        QCOMPARE(record.value(QStringLiteral("tax_amount")).toDouble(), tax);
        QCOMPARE(record.value(QStringLiteral("item_name")).toString(), QStringLiteral("Gift wrap"));
        QCOMPARE(record.value(QStringLiteral("is_open_item")).toBool(), true);
        QCOMPARE(record.value(QStringLiteral("custom_price")).toDouble(), 105.0);
        const QCborMap box = result.items.last();
        QVERIFY(box.value(QStringLiteral("is_sweet_box")).toBool());
        QVERIFY(!box.contains(QStringLiteral("sweet_box_packaging_cost")));
        // The instruction is built from the box's contents as name, count and unit.
        QCOMPARE(box.value(QStringLiteral("instruction")).toString(), QStringLiteral("Ladoo x2 pcs"));
        QCOMPARE(box.value(QStringLiteral("sweet_box_items")).toArray().size(), 1);
    }

    // An id that is no number cannot be sent, and one such line fails the whole list, so a partial
    // order is not returned even though the first product is fine.
    void unsendableLinesFailTheWholeList()
    {
        rig->cart->addToCart(CartRig::product("5", "Fine"));
        rig->cart->addToCart(CartRig::product("A12", "Odd id"));
        OrderPayloadItems result = rig->cart->getOrderPayloadItems(true);
        QVERIFY(!result.ok());
        QVERIFY(result.items.isEmpty());
        QVERIFY(result.error->contains("Odd id"));
        QString error;
        // Failure is reported as an empty text, which differs from the "[]" of an empty list, and
        // the reason goes to the caller's string with the same wording as in the result.
        QVERIFY(rig->cart->getOrderPayloadItemsJson(true, &error).isEmpty());
        QCOMPARE(error, *result.error);
    }

    // The currency sign and the thousands comma are dropped before the price is read, so
    // "₹1,120.50" is sent as 1120.5.
    void priceTextWithACurrencySign()
    {
        rig->cart->addToCart(CartRig::product("5", "Shoes", "₹1,120.50"));
        const QCborMap record = items(true).items.first();
        QCOMPARE(record.value(QStringLiteral("item_price")).toDouble(), 1120.5);
        QCOMPARE(record.value(QStringLiteral("discount")).toInteger(), 0);
    }

    // A return line shares the cart with sold lines but is left out of the payload, even when all
    // lines are asked for. Of ids 5 and 6, just 5 remains.
    void returnLinesAreNotSold()
    {
        rig->cart->addToCart(CartRig::product("5", "Shoes"));
        rig->cart->loadReturnItems({ json(R"({"item_id":6,"order_item_id":1,"item_name":"Shirt","unit_price":10,"selected_qty":1})") });
        const OrderPayloadItems result = items(true);
        QCOMPARE(result.items.size(), 1);
        QCOMPARE(result.items.first().value(QStringLiteral("item_id")).toInteger(), 5);
    }

    // A capital inside the key gets a space before it and the first letter is raised. Underscores
    // stay as they are.
    void variationNames_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::newRow("camel case") << "spiceLevel" << "Spice Level";
        QTest::newRow("snake case") << "milk_type" << "Milk_type";
        QTest::newRow("plain") << "sauce" << "Sauce";
    }
    void variationNames()
    {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QCOMPARE(PayloadEntries::formatVariationName(key), name);
    }

    // Whole numbers are written without decimals. 9.3e18 lies above the largest signed 64-bit
    // integer, about 9.22e18, so it cannot pass through one and is written with an exponent.
    void sizeTexts_data()
    {
        QTest::addColumn<QJsonValue>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << QJsonValue("Large") << "Large";
        QTest::newRow("whole number") << QJsonValue(2) << "2";
        QTest::newRow("fraction") << QJsonValue(2.5) << "2.5";
        QTest::newRow("beyond 64 bits") << QJsonValue(9.3e18) << "9.3e+18";
        QTest::newRow("far beyond") << QJsonValue(-1e300) << "-1e+300";
    }
    void sizeTexts()
    {
        QFETCH(QJsonValue, size);
        QCborArray variations, extras;
        PayloadEntries::processCustomizationsExcludingWeight(
            QJsonObject { { "size", size } }, "3", variations, extras, false, {}, {});
        QCOMPARE(variations.size(), 1);
        // QTEST fetches the expected value from the column named "text" itself, so this test has
        // no QFETCH for it.
        QTEST(variations.at(0).toMap().value(QStringLiteral("name")).toString(), "text");
    }

    // Checks which choices become entries and in what order. False and an empty list give none, a
    // list gives one entry per element, and the ready-made variations come ahead of the toppings.
    void entries()
    {
        QCborArray variations, extras;
        PayloadEntries::processCustomizationsExcludingWeight(
            json(R"({"sauce":false,"toppings":["a","b"],"none":[],"variations":[{"variation_name":"Flavour","name":"Mango"},{"variation_name":"Half & Half","name":"Veg and Paneer"}],
                "addons":[{"addon_item_name":"Dip","total":"x","addon_item_price":25},{"addon_item_name":"Salt"}]})"),
            "3", variations, extras, false, {}, {});
        // The id is passed as the text "3" and written as a number. The key toppings appears as
        // the name Toppings, once for each of its two values.
        QCOMPARE(QString::fromUtf8(OrderedJson::write(variations)),
            QStringLiteral(R"([{"item_id":3,"variation_name":"Flavour","name":"Mango"},)"
                           R"({"item_id":3,"variation_name":"Half & Half","name":"Veg and Paneer"},)"
                           R"({"item_id":3,"variation_name":"Toppings","name":"a"},)"
                           R"({"item_id":3,"variation_name":"Toppings","name":"b"}])"));
        // For Dip the total "x" is not a number, so the price comes from addon_item_price. Salt
        // has neither, and its record has no price key at all.
        QCOMPARE(QString::fromUtf8(OrderedJson::write(extras)),
            QStringLiteral(R"([{"item_id":3,"addon_item_name":"Dip","price":25},{"item_id":3,"addon_item_name":"Salt"}])"));

        // A box-weight line's text weight is a variation; a scale weight is not.
        variations = {};
        PayloadEntries::processCustomizationsExcludingWeight(
            json(R"({"boxWeight":"1kg","weight":"1 kg"})"), "3", variations, extras, false, {}, {});
        // A count of one shows that boxWeight adds no entry of its own; the name checked next, "1
        // kg" with a space, is the value of weight.
        QCOMPARE(variations.size(), 1);
        QCOMPARE(variations.at(0).toMap().value(QStringLiteral("name")).toString(), QStringLiteral("1 kg"));
        // Emptied again so that the count below covers this call's entries alone.
        variations = {};
        PayloadEntries::processCustomizationsExcludingWeight(
            json(R"({"weight":0.5,"unitType":"kg"})"), "3", variations, extras, false, {}, {});
        QCOMPARE(variations.size(), 0);
    }

    // A count beyond int's range reads as no count, in a number as in a text.
    void selectionLimits_data()
    {
        QTest::addColumn<QByteArray>("group");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max"); // -1: none
        QTest::newRow("numbers") << QByteArray(
            R"({"is_required":false,"min_selections":2,"max_selections":4})")
                                 << 2 << 4;
        QTest::newRow("texts") << QByteArray(
            R"({"is_required":false,"min_selections":" 2 ","max_selections":"4"})")
                               << 2 << 4;
        // A fraction is not cut down to a whole number. A minimum of 0.5 reads as none, so 0, and
        // a maximum of 1.5 reads as no limit, not as 1.
        QTest::newRow("fractions")
            << QByteArray(R"({"is_required":false,"min_selections":0.5,"max_selections":1.5})") << 0
            << -1;
        QTest::newRow("beyond int")
            << QByteArray(R"({"is_required":false,"min_selections":-3e9,"max_selections":3e9})")
            << 0 << -1;
        QTest::newRow("text beyond int")
            << QByteArray(R"({"is_required":false,"max_selections":"3000000000"})") << 0 << -1;
        // This group has no is_required key and comes out as required. The unusable minimum is
        // then raised to 1, and the missing maximum becomes 1 where the optional groups above have
        // no limit.
        QTest::newRow("required, beyond 64 bits")
            << QByteArray(R"({"min_selections":1e300})") << 1 << 1;
    }
    void selectionLimits()
    {
        QFETCH(QByteArray, group);
        QFETCH(int, min);
        QFETCH(int, max);
        const QJsonValue value = QJsonDocument::fromJson(group).object();
        QCOMPARE(PriceByChoice::effectiveMinSelections(value), min);
        QCOMPARE(PriceByChoice::effectiveMaxSelections(value).value_or(-1), max);
    }

    void priceByChoice()
    {
        Product p = CartRig::product("1", "Thali", "0");
        p.modifierGroups = QJsonDocument::fromJson(R"([
            {"id":1,"name":"Main","is_required":true,"min_selections":2,"modifiers":[{"name":"A","price":30},{"name":"B","price":10},{"name":"C","price":20}]},
            {"id":2,"name":"Side","min_selections":"1.5","modifiers":[{"name":"D","price":50},{"name":"E","price":40}]}])")
                               .array();
        // The lowest price takes the cheapest options up to each group's minimum: 10 + 20 for the
        // two from Main and 40 for the one from Side make 70.
        QCOMPARE(PriceByChoice::fromPrice(p), std::optional<double>(70));
        const QJsonValue side = p.modifierGroups.at(1);
        // Side has no is_required key and its minimum is the text "1.5", which is no count, yet
        // the group is required and its minimum is 1.
        QVERIFY(PriceByChoice::isGroupRequired(side));
        QCOMPARE(PriceByChoice::effectiveMinSelections(side), 1);
        // A status of 10, here as text, and a status of false both switch an option off, while a
        // text that is no known status leaves it on.
        QVERIFY(!PriceByChoice::isActive(json(R"({"status":"10"})")));
        QVERIFY(!PriceByChoice::isActive(json(R"({"status":false})")));
        QVERIFY(PriceByChoice::isActive(json(R"({"status":"x"})")));
        // A convert_price of 0 is a price and not a gap, so it wins over the 25 in price.
        QCOMPARE(PriceByChoice::optionPrice(json(R"({"convert_price":0,"price":25})")), 0.0);
        QCOMPARE(PriceByChoice::optionPrice(json(R"({"flat_price":"12.5"})")), 12.5);
        const QJsonArray twice = QJsonDocument::fromJson(R"([{"name":"Cheese"},{"name":"Cheese"}])").array();
        // Two options share the name, so the choice cannot be told apart and nothing is returned
        // rather than the first match.
        QVERIFY(!PriceByChoice::resolveSelectedOption("Cheese", twice, {}));
        // The key names both group and option. The option in the group's list has no
        // modifier_group_id, so the resolver adds the group's id, 1, to what it returns.
        const auto picked = PriceByChoice::resolveSelectedOption("modifier_Main:B", {}, p.modifierGroups);
        QVERIFY(picked);
        QCOMPARE(picked->value("modifier_group_id").toInt(), 1);
        QCOMPARE(picked->value("price").toDouble(), 10.0);

        Product flagged = CartRig::product("2", "Flat", "99.00");
        // Takes the groups before p's are replaced below. The same choices do not make a product
        // choice priced when it has a price of its own, here 99.
        flagged.modifierGroups = p.modifierGroups;
        QVERIFY(!PriceByChoice::isChoicePriced(flagged));
        // The sole option of a required group is switched off with status 10. The product then no
        // longer counts as choice priced, and its choice list is reported as unavailable.
        p.modifierGroups = QJsonDocument::fromJson(
            R"([{"name":"Main","is_required":true,"modifiers":[{"name":"A","status":10}]}])").array();
        QVERIFY(!PriceByChoice::isChoicePriced(p));
        QVERIFY(PriceByChoice::choiceListUnavailable(p));
    }

    // A stored 1.25 is shown as 1250 in the smaller unit for kilograms and litres. The type name
    // "Liter" is known but "Litre" is not, so the latter falls back to "unit" with the number
    // unchanged.
    void units_data()
    {
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("display"); // of 1.25 stored
        QTest::addColumn<QString>("displayUnit");
        QTest::addColumn<QString>("storageUnit");
        QTest::newRow("KG") << "" << "KG" << 1250.0 << "grams" << "kilograms";
        QTest::newRow("l") << "" << "l" << 1250.0 << "milliliters" << "liters";
        QTest::newRow("Litre") << "Litre" << "" << 1.25 << "unit" << "unit";
        QTest::newRow("Liter") << "Liter" << "" << 1250.0 << "milliliters" << "liters";
        QTest::newRow("pcs") << "" << "pcs" << 1.25 << "pcs" << "pcs";
        QTest::newRow("nothing") << "" << "" << 1.25 << "unit" << "unit";
    }
    void units()
    {
        QFETCH(QString, typeName);
        QFETCH(QString, unit);
        QFETCH(double, display);
        QFETCH(QString, displayUnit);
        QFETCH(QString, storageUnit);
        // Empty text in a row stands for a value not given, so the converter receives nullopt and
        // not an empty name.
        const auto name = typeName.isEmpty() ? std::nullopt : std::optional<QString>(typeName);
        const auto u = unit.isEmpty() ? std::nullopt : std::optional<QString>(unit);
        QCOMPARE(UnitConverter::convertStorageToDisplay(name, u, 1.25), display);
        // Converting the shown number back must return the stored 1.25, which holds both
        // directions to the same factor.
        QCOMPARE(UnitConverter::convertDisplayToStorage(name, u, display), 1.25);
        QCOMPARE(UnitConverter::getDisplayUnit(name, u), displayUnit);
        QCOMPARE(UnitConverter::getStorageUnit(name, u), storageUnit);
        if (unit == "l")
            QCOMPARE(UnitConverter::getDisplayUnit(name, u, true), QStringLiteral("ml"));
    }

    // The last "-cover" in the address becomes "-thumb", but just for addresses with a conversions
    // folder. Others come back unchanged.
    void thumbnails_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("thumb");
        QTest::newRow("conversion") << "https://cdn/x/conversions/a-cover.jpg" << "https://cdn/x/conversions/a-thumb.jpg";
        QTest::newRow("last cover only") << "https://cdn/conversions/a-cover.b-cover.png" << "https://cdn/conversions/a-cover.b-thumb.png";
        QTest::newRow("no conversions folder") << "https://cdn/x/a-cover.jpg" << "https://cdn/x/a-cover.jpg";
        QTest::newRow("no cover") << "https://cdn/conversions/a.jpg" << "https://cdn/conversions/a.jpg";
    }
    void thumbnails()
    {
        QFETCH(QString, url);
        QFETCH(QString, thumb);
        QCOMPARE(ItemImageUrl::thumbnailOf(url), thumb);
    }
};

// Supplies main() with a core application and no display. The .moc include after it is needed
// because a class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCartPayload)
#include "tst_cart_payload.moc"
