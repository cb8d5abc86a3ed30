/*
 * Checks the receipt fields that RelayReceiptDataBuilder derives from a relayed order map. Apart
 * from two tests that call its static helpers directly, the tests wrap a QVariantMap in
 * RelayOrderDetail, pass it through build() and compare values of the returned map by key. QtTest
 * runs a slot named with the suffix _data first, to fill a table, and then runs its partner once
 * per row. QFETCH finds a column by name, so the variable names and types must match the addColumn
 * calls. Orders are built afresh inside the test functions, so no test depends on another.
 */
#include "RelayReceiptDataBuilder.h"

#include <QtTest>

namespace {
// The sample order carries its edge cases on purpose: spaces around the apartment, an empty post
// code, an extra without a name, a variation without a name, an item that is a string, and no
// order_type. brandAndItems() relies on each of them, so tidying the sample would empty those
// checks of meaning.
QVariantMap brandOrder()
{
    return {
        { "order_serial_no", "R-1001" },
        { "branch",
            QVariantMap { { "name", "Koramangala" }, { "address", "12 Main Road" }, { "phone", "080 1234" },
                { "restaurant", QVariantMap { { "name", "Wrap Co" }, { "logo_url", "https://x/logo.png" } } } } },
        { "food_license_number", "FSSAI-1" },
        { "gst_number", "29ABC" },
        { "token_number", "42" },
        { "customer_name", "Asha Rao" },
        { "customer_phone", "98450" },
        { "order_address",
            QVariantMap { { "recipient_name", "Ravi" }, { "phone", "99000" }, { "apartment", " Flat 4 " },
                { "address", "5th Cross" }, { "city", "Bengaluru" }, { "post_code", "" } } },
        { "items",
            QVariantList { QVariantMap { { "item_name", "Wrap" }, { "display_name", "Paneer Wrap" },
                               { "total_price", 120 }, { "tax_name", "GST" }, { "tax_rate", "2.5" },
                               { "tax_pricing_type", "inclusive" }, { "kitchen", QVariantMap { { "name", "Grill" } } },
                               { "item_variations", QVariantList { QVariantMap { { "price", 10 } } } },
                               { "item_extras",
                                   QVariantList { QVariantMap { { "addon_item_name", "Cheese" }, { "price", 20 } },
                                       QVariantMap { { "price", 5 } } } } },
                "not a map" } },
        { "placed_at", "2025-01-31T09:05:00" },
    };
}
}

// Has no fields, so nothing carries over between slots or table rows.
class TestRelayReceiptData : public QObject {
    Q_OBJECT
private slots:
    void brandAndItems();
    void keptKeys();
    void orderType_data();
    void orderType();
    void customer_data();
    void customer();
    void money_data();
    void money();
    void payment_data();
    void payment();
    void methodText_data();
    void methodText();
    void orderTime_data();
    void orderTime();
    void taxLabel_data();
    void taxLabel();
};

void TestRelayReceiptData::brandAndItems()
{
    const QVariantMap data = RelayReceiptDataBuilder::build(RelayOrderDetail(brandOrder()));
    QCOMPARE(data.value("tenant_name").toString(), QStringLiteral("Wrap Co"));
    QCOMPARE(data.value("branch_name").toString(), QStringLiteral("Koramangala"));
    QCOMPARE(data.value("logo_url").toString(), QStringLiteral("https://x/logo.png"));
    QCOMPARE(data.value("branch_address").toString(), QStringLiteral("12 Main Road"));
    QCOMPARE(data.value("food_license").toString(), QStringLiteral("FSSAI-1"));
    QCOMPARE(data.value("tax_registration").toString(), QStringLiteral("29ABC"));
    // The sample has no licence under this name. toString() on a missing key also gives an empty
    // string, so this passes whether the builder leaves the key out or stores it empty.
    QCOMPARE(data.value("business_license").toString(), QString());
    QCOMPARE(data.value("order_number").toString(), QStringLiteral("R-1001"));
    // The order does hold token_number 42, yet the receipt is expected to show no token under
    // either key.
    QCOMPARE(data.value("token_number").toString(), QString());
    QCOMPARE(data.value("token").toString(), QString());
    // The parts are trimmed and joined with a comma and a space, and empty ones are skipped: "
    // Flat 4 " loses its spaces and the empty post code leaves no trailing comma.
    QCOMPARE(data.value("delivery_address").toString(), QStringLiteral("Flat 4, 5th Cross, Bengaluru"));
    const QVariantList items = data.value("items").toList();
    // Two entries go in and one comes out, because the string "not a map" is dropped. A failing
    // QCOMPARE returns from the function, so items.first() below is never reached with an empty
    // list.
    QCOMPARE(items.size(), 1);
    // The same list is offered under two keys, and both must stay equal.
    QCOMPARE(data.value("order_items").toList(), items);
    const QVariantMap item = items.first().toMap();
    // The display name wins over item_name, which was "Wrap".
    QCOMPARE(item.value("item_name").toString(), QStringLiteral("Paneer Wrap"));
    // The number 120 becomes text with two decimals.
    QCOMPARE(item.value("total_currency_price").toString(), QStringLiteral("120.00"));
    QCOMPARE(item.value("kitchen_name").toString(), QStringLiteral("Grill"));
    // A variation without a name is kept with an empty one, unlike a nameless extra.
    QCOMPARE(item.value("variations").toList(),
        (QVariantList { QVariantMap { { "name", QString() }, { "price", 10 } } }));
    // Only the named extra survives, with addon_item_name renamed to name. The one holding just a
    // price of 5 is dropped.
    QCOMPARE(item.value("extras").toList(),
        (QVariantList { QVariantMap { { "name", "Cheese" }, { "price", 20 } } }));
    // Name, rate and pricing type are put together: "GST", then "2.5" with a percent sign, then
    // "incl." because the type is inclusive.
    QCOMPARE(item.value("tax_label").toString(), QStringLiteral("GST 2.5% incl."));
}

void TestRelayReceiptData::keptKeys()
{
    QVariantMap order = brandOrder();
    // Values already stored under the receipt's own keys must win over those derived from the
    // restaurant, the branch and order_serial_no.
    order.insert("tenant_name", "Own Name");
    order.insert("order_number", "X-9");
    order.insert("branch_name", "Own Branch");
    const QVariantMap data = RelayReceiptDataBuilder::build(RelayOrderDetail(order));
    QCOMPARE(data.value("tenant_name").toString(), QStringLiteral("Own Name"));
    QCOMPARE(data.value("order_number").toString(), QStringLiteral("X-9"));
    QCOMPARE(data.value("branch_name").toString(), QStringLiteral("Own Branch"));

    // An empty string counts as absent, so the derived values come back: "Wrap Co" from the
    // restaurant and "R-1001" from order_serial_no.
    order.insert("tenant_name", "");
    order.insert("order_number", "");
    const QVariantMap filled = RelayReceiptDataBuilder::build(RelayOrderDetail(order));
    QCOMPARE(filled.value("tenant_name").toString(), QStringLiteral("Wrap Co"));
    QCOMPARE(filled.value("order_number").toString(), QStringLiteral("R-1001"));
}

void TestRelayReceiptData::orderType_data()
{
    // QVariant columns let one table hold numbers, text and an invalid value, which here means
    // that the key is not sent.
    QTest::addColumn<QVariant>("type");
    QTest::addColumn<QVariant>("typeText");
    QTest::addColumn<QString>("expected");
    QTest::newRow("5") << QVariant(5) << QVariant() << QStringLiteral("Delivery");
    QTest::newRow("10") << QVariant(10) << QVariant() << QStringLiteral("Take Away");
    // A code sent as text must map like the same code sent as a number.
    QTest::newRow("text 20") << QVariant("20") << QVariant() << QStringLiteral("Dine In");
    // Without a type the result is the same as for code 10.
    QTest::newRow("absent") << QVariant() << QVariant() << QStringLiteral("Take Away");
    // Text that is no known code is passed through as it stands.
    QTest::newRow("Curbside") << QVariant("Curbside") << QVariant() << QStringLiteral("Curbside");
    // order_type_text overrides the code, so 5 does not become "Delivery" here.
    QTest::newRow("text wins") << QVariant(5) << QVariant("Pick-up") << QStringLiteral("Pick-up");
}

void TestRelayReceiptData::orderType()
{
    QFETCH(QVariant, type);
    QFETCH(QVariant, typeText);
    QFETCH(QString, expected);
    QVariantMap order;
    // Leaving the key out differs from storing an invalid QVariant under it, and the absent row is
    // meant to test a missing key.
    if (type.isValid())
        order.insert("order_type", type);
    if (typeText.isValid())
        order.insert("order_type_text", typeText);
    QCOMPARE(RelayReceiptDataBuilder::build(RelayOrderDetail(order)).value("order_type").toString(), expected);
}

void TestRelayReceiptData::customer_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("feeShow");
    // The sample order names both people. Type 5 picks the recipient Ravi with 99000, while type
    // 10 picks the customer Asha Rao with 98450. Only the delivery row expects the fee to be
    // flagged with "yes".
    QTest::newRow("delivery recipient") << 5 << QStringLiteral("Ravi") << QStringLiteral("99000") << QStringLiteral("yes");
    QTest::newRow("takeaway customer") << 10 << QStringLiteral("Asha Rao") << QStringLiteral("98450") << QString();
}

void TestRelayReceiptData::customer()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QString, feeShow);
    QVariantMap order = brandOrder();
    order.insert("order_type", type);
    const QVariantMap data = RelayReceiptDataBuilder::build(RelayOrderDetail(order));
    QCOMPARE(data.value("customer_name").toString(), name);
    QCOMPARE(data.value("customer_phone").toString(), phone);
    QCOMPARE(data.value("delivery_fee_show").toString(), feeShow);
}

void TestRelayReceiptData::money_data()
{
    QTest::addColumn<QString>("sourceKey");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // QtTest stores plain literals in a row as QString, so they fit the QString columns without a
    // wrapper. The QVariant column needs its explicit constructor.
    QTest::newRow("rupee sign") << "subtotal_currency_price" << QVariant("₹1250.00") << "subtotal" << "1250.00";
    // The comma must go along with the sign. A plain number conversion would fail on "1,250.00".
    QTest::newRow("grouped") << "subtotal_currency_price" << QVariant("₹1,250.00") << "subtotal" << "1250.00";
    // A whole amount gains its decimals, so "Rs 99" turns into "99.00".
    QTest::newRow("Rs") << "total_tax_currency_price" << QVariant("Rs 99") << "tax" << "99.00";
    QTest::newRow("INR") << "discount_currency_price" << QVariant("INR 10") << "discount" << "10.00";
    // The invalid value keeps "other" from being inserted, so build() gets an empty order and must
    // still give "0.00" for the fee.
    QTest::newRow("absent") << "other" << QVariant() << "delivery_fee" << "0.00";
    QTest::newRow("total") << "total_currency_price" << QVariant("₹2,000") << "total" << "2000.00";
    QTest::newRow("packaging") << "packaging_charge_currency_price" << QVariant("₹15") << "packaging_charge"
                               << "15.00";
}

void TestRelayReceiptData::money()
{
    QFETCH(QString, sourceKey);
    QFETCH(QVariant, value);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QVariantMap order;
    if (value.isValid())
        order.insert(sourceKey, value);
    const QVariantMap data = RelayReceiptDataBuilder::build(RelayOrderDetail(order));
    QCOMPARE(data.value(key).toString(), expected);
}

void TestRelayReceiptData::payment_data()
{
    QTest::addColumn<QVariant>("source");
    QTest::addColumn<QVariant>("status");
    QTest::addColumn<QVariant>("method");
    QTest::addColumn<QString>("expectedStatus");
    QTest::addColumn<QString>("expectedMethod");
    QTest::addColumn<QString>("statusOnly");
    // Source 5 with an unpaid status and no method reads as cash on delivery. The text then stands
    // in for the status, the method is blank, and payment_status_only repeats it.
    QTest::newRow("website no method") << QVariant(5) << QVariant(10) << QVariant() << "Cash On Delivery" << ""
                                       << "Cash On Delivery";
    // Method 1 gives the same result as no method, and the text "unpaid" acts like code 10.
    QTest::newRow("website method 1") << QVariant(5) << QVariant("unpaid") << QVariant(1) << "Cash On Delivery"
                                      << "" << "Cash On Delivery";
    // With method 2 the same source falls back to a plain "Unpaid" plus the method, and
    // payment_status_only stays empty.
    QTest::newRow("website card") << QVariant(5) << QVariant(10) << QVariant(2) << "Unpaid" << "Card" << "";
    // The same status and missing method from source 1 give no cash on delivery text, which shows
    // that the source decides.
    QTest::newRow("other source") << QVariant(1) << QVariant(10) << QVariant() << "Unpaid" << "" << "";
    QTest::newRow("paid") << QVariant(1) << QVariant(5) << QVariant("upi") << "Paid" << "UPI" << "";
    QTest::newRow("partly 20") << QVariant(1) << QVariant(20) << QVariant() << "Partially Paid" << "" << "";
    QTest::newRow("partial text") << QVariant(1) << QVariant("Partially paid") << QVariant() << "Partially Paid"
                                  << "" << "";
    // A status that is not recognised becomes "Pending" and is not printed raw.
    QTest::newRow("pending") << QVariant(1) << QVariant("weird") << QVariant() << "Pending" << "" << "";
}

void TestRelayReceiptData::payment()
{
    QFETCH(QVariant, source);
    QFETCH(QVariant, status);
    QFETCH(QVariant, method);
    QFETCH(QString, expectedStatus);
    QFETCH(QString, expectedMethod);
    QFETCH(QString, statusOnly);
    QVariantMap order { { "source", source }, { "payment_status", status } };
    // Source and status are present in every row, so only the method is tested as a missing key.
    if (method.isValid())
        order.insert("payment_method", method);
    const QVariantMap data = RelayReceiptDataBuilder::build(RelayOrderDetail(order));
    QCOMPARE(data.value("payment_status").toString(), expectedStatus);
    QCOMPARE(data.value("payment_method").toString(), expectedMethod);
    QCOMPARE(data.value("payment_status_only").toString(), statusOnly);
}

void TestRelayReceiptData::methodText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    // The helper writes a small "on", whereas payment_status above spells "Cash On Delivery" with
    // a capital. The two texts are compared exactly, so they are not interchangeable.
    QTest::newRow("cod") << QVariant("cod") << QStringLiteral("Cash on Delivery");
    QTest::newRow("words") << QVariant("Cash On Delivery") << QStringLiteral("Cash on Delivery");
    QTest::newRow("5") << QVariant(5) << QStringLiteral("Cash on Delivery");
    QTest::newRow("netbanking") << QVariant("netbanking") << QStringLiteral("UPI");
    // Unknown text comes back unchanged, and an unknown code such as 9 comes back as its digits.
    QTest::newRow("wallet") << QVariant("wallet") << QStringLiteral("wallet");
    QTest::newRow("4") << QVariant("4") << QStringLiteral("Other");
    QTest::newRow("1") << QVariant(1) << QStringLiteral("Cash");
    QTest::newRow("2 as text") << QVariant("2") << QStringLiteral("Card");
    QTest::newRow("3") << QVariant(3) << QStringLiteral("UPI");
    QTest::newRow("no such code") << QVariant(9) << QStringLiteral("9");
}

void TestRelayReceiptData::methodText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(RelayReceiptDataBuilder::_paymentMethodText(value), expected);
}

void TestRelayReceiptData::orderTime_data()
{
    QTest::addColumn<QVariantMap>("order");
    QTest::addColumn<QString>("expected");
    // A timestamp without a zone keeps its clock time and is only reformatted.
    QTest::newRow("placing time") << QVariantMap { { "placed_at", "2025-01-31T09:05:00" } }
                                  << QStringLiteral("31/01/2025 09:05");
    // The expected text goes through toLocalTime() as well, so the row holds in whichever time
    // zone the machine is set to.
    QTest::newRow("zulu in local time")
        << QVariantMap { { "created_at", "2025-01-31T09:05:00Z" } }
        << QDateTime(QDate(2025, 1, 31), QTime(9, 5), Qt::UTC)
               .toLocalTime()
               .toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    // 09:05 at +05:30 is 03:35 UTC, the instant from which the expected local time is computed.
    QTest::newRow("offset in local time")
        << QVariantMap { { "order_datetime", "2025-01-31T09:05:00+05:30" } }
        << QDateTime(QDate(2025, 1, 31), QTime(3, 35), Qt::UTC)
               .toLocalTime()
               .toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    // The date is trimmed, and an empty time adds no comma.
    QTest::newRow("date only") << QVariantMap { { "order_date", " 31 Jan 2025 " }, { "order_time", "" } }
                               << QStringLiteral("31 Jan 2025");
    QTest::newRow("date and time") << QVariantMap { { "order_date", "31 Jan 2025" }, { "order_time", "09:05 AM" } }
                                   << QStringLiteral("31 Jan 2025, 09:05 AM");
}

void TestRelayReceiptData::orderTime()
{
    QFETCH(QVariantMap, order);
    QFETCH(QString, expected);
    // order_time is an input key in some rows and the output key in all of them: "09:05 AM" goes
    // in and "31 Jan 2025, 09:05 AM" comes out.
    QCOMPARE(RelayReceiptDataBuilder::build(RelayOrderDetail(order)).value("order_time").toString(), expected);
}

void TestRelayReceiptData::taxLabel_data()
{
    QTest::addColumn<QVariantMap>("item");
    QTest::addColumn<QString>("expected");
    // "Inclusive" with a capital must still give "incl.", and the number 5 prints without
    // decimals.
    QTest::newRow("5 inclusive") << QVariantMap { { "tax_name", "GST" }, { "tax_rate", 5 },
        { "tax_pricing_type", "Inclusive" } } << QStringLiteral("GST 5% incl.");
    QTest::newRow("2.5 as given") << QVariantMap { { "tax_name", "GST" }, { "tax_rate", "2.5" } }
                                  << QStringLiteral("GST 2.5%");
    // A zero rate leaves just the tax name, with no "0%".
    QTest::newRow("rate 0") << QVariantMap { { "tax_name", "GST" }, { "tax_rate", 0 } } << QStringLiteral("GST");
    // A label the item already has is kept, even though name and rate could build "GST 5%".
    QTest::newRow("kept") << QVariantMap { { "tax_name", "GST" }, { "tax_rate", 5 }, { "tax_label", "Own" } }
                          << QStringLiteral("Own");
}

void TestRelayReceiptData::taxLabel()
{
    QFETCH(QVariantMap, item);
    QFETCH(QString, expected);
    QCOMPARE(RelayReceiptDataBuilder::_normalizeItem(item).value("tax_label").toString(), expected);
}

// The class is declared in a source file, so the moc output has to be included below it. Its name
// must follow the name of this file.
QTEST_GUILESS_MAIN(TestRelayReceiptData)
#include "tst_relay_receipt_data.moc"
