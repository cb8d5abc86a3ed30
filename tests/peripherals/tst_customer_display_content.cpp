/*
 * Checks how a customer display message is written to JSON, read back, copied with changes and
 * built from a cart. Most tests start from one of two messages: fullDisplayMessage(), with nearly
 * all fields filled, or idleMessage(), the bare one. Changing a single field on either shows
 * whether a function touches more than it should. The order of keys is checked on the raw text,
 * since Qt's JSON object sorts its keys and would hide it. A last group decodes picture addresses
 * and measures how much address space that takes.
 */
#include "CartDisplayContent.h"
#include "CustomerDisplayContent.h"
#include "DataImageItem.h"
#include "HostilePictures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

// The one display message: its JSON on the link, lenient reading, the copies
// and the cart's message with its texts.
namespace {
// Fills every field except qrImageUrl, so a field that gets lost while writing, reading or copying
// makes two messages differ. The quotes, the line break and the characters outside ASCII also put
// JSON escaping and UTF-8 to the test. A field added to the message should be filled here as well.
CustomerDisplayContent fullDisplayMessage()
{
    CustomerDisplayContent m;
    m.mode = CustomerDisplayMode::payment;
    m.qrData = QStringLiteral("upi://pay?pa=shop@bank&am=120.50");
    m.amountText = QStringLiteral("₹120.50");
    m.orderNumber = QStringLiteral("A-17");
    m.caption = QStringLiteral("Scan to pay");
    m.hint = QStringLiteral("Open any UPI app");
    // The first line has all five texts and the second leaves detail and note empty, so both forms
    // go through the JSON.
    m.lines = { { QStringLiteral("Masala \"Dosa\""), QStringLiteral("2"), QStringLiteral("₹120.00"),
                    QStringLiteral("Extra chutney"), QStringLiteral("No onion") },
        { QStringLiteral("Filter coffee"), QStringLiteral("0.5"), QStringLiteral("₹0.50"), {}, {} } };
    m.savingsText = QStringLiteral("₹10.00");
    // One row of each kind, so that the discount flag is seen as false and as true.
    m.rows = { { QStringLiteral("Subtotal"), QStringLiteral("₹130.50"), false },
        { QStringLiteral("Discount"), QStringLiteral("-₹10.00"), true } };
    m.customerName = QStringLiteral("Asha");
    m.pointsText = QStringLiteral("120 points");
    m.orderTypeText = QStringLiteral("Takeaway");
    m.orderNote = QStringLiteral("Pack separately\nplease");
    m.businessName = QStringLiteral("Brelvo Café");
    m.logoUrl = QStringLiteral("https://example.test/logo.png");
    m.askPhone = true;
    m.phoneStatus = QStringLiteral("error");
    m.phoneMessage = QStringLiteral("Sorry, we could not save your number.");
    m.busyText = QStringLiteral("Placing order…");
    m.gateway = QStringLiteral("razorpay");
    return m;
}

// Walks through the text byte by byte and keeps the strings that are keys of the outer object. For
// {"a":1,"b":{"c":2}} it gives a and b, because c sits at depth 2. It expects well-formed, compact
// JSON: a blank between a key and its colon would make it miss the key.
QStringList keysInOrder(const QByteArray& objectText)
{
    // The top level's keys only: nested objects sit inside the lists.
    QStringList keys;
    int depth = 0;
    bool inString = false;
    QByteArray current;
    for (qsizetype i = 0; i < objectText.size(); ++i) {
        const char c = objectText.at(i);
        if (inString) {
            if (c == '\\') {
                // Takes the byte after a backslash as part of the string, so an escaped quote, as
                // in the dish name, does not end it. Escapes are not translated, which is enough
                // as long as the keys contain none.
                current += objectText.at(++i);
                continue;
            }
            if (c == '"') {
                inString = false;
                // A closing quote followed by a colon ends a key, while a text value is followed
                // by a comma or a bracket. Reading one byte further is within bounds because at
                // least the closing brace of the object comes after a string.
                if (depth == 1 && objectText.at(i + 1) == ':')
                    keys << QString::fromUtf8(current);
                continue;
            }
            current += c;
            continue;
        }
        if (c == '"') {
            inString = true;
            current.clear();
        } else if (c == '{' || c == '[') {
            // Only brackets outside strings get here, so a brace inside a text can't upset the
            // depth. Depth 1 is the inside of the outer object.
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return keys;
}
} // namespace

// The tests work on plain values and share no members, so each can run alone and in any order.
class TestCustomerDisplayContent : public QObject {
    Q_OBJECT
private slots:
    void jsonCarriesTheKeysInTheirOrder()
    {
        const QByteArray text = fullDisplayMessage().toJsonText();
        // The whole list is compared, so a key that is missing, added, doubled or moved fails
        // here. A change to the message format has to be made in this list too.
        QCOMPARE(keysInOrder(text),
            QStringList({ "mode", "qrData", "qrImageUrl", "amountText", "orderNumber", "caption", "hint",
                "lines", "savingsText", "rows", "customerName", "pointsText", "orderTypeText", "orderNote",
                "businessName", "logoUrl", "askPhone", "phoneStatus", "phoneMessage", "busyText",
                "gateway" }));
        const QJsonObject json = QJsonDocument::fromJson(text).object();
        QCOMPARE(json.size(), 21);
        QCOMPARE(json.value("mode").toString(), QStringLiteral("payment"));
        // A picture address that is not set is written as null. The key itself is not left out.
        QVERIFY(json.value("qrImageUrl").isNull());
        QVERIFY(json.value("askPhone").isBool());
        // The idle message also writes all 21 keys, so a reader finds the same shape whatever the
        // mode.
        QCOMPARE(keysInOrder(CustomerDisplayContent::idleMessage().toJsonText()).size(), 21);
        const QJsonArray lines = json.value("lines").toArray();
        QCOMPARE(lines.size(), 2);
        // Only the number of keys can be checked this way, because QJsonDocument writes them
        // sorted. The order is looked up in the original text instead.
        QCOMPARE(keysInOrder(QJsonDocument(lines.at(0).toObject()).toJson(QJsonDocument::Compact)).size(), 5);
        // The nested objects keep their own order too.
        QVERIFY(text.contains("{\"name\":\"Masala \\\"Dosa\\\"\",\"qty\":\"2\",\"price\":\"₹120.00\","
                              "\"detail\":\"Extra chutney\",\"note\":\"No onion\"}"));
        QVERIFY(text.contains(R"({"label":"Discount","value":"-₹10.00","discount":true})"));
    }

    void jsonRoundTripGivesAnEqualMessage_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("full payment") << 0;
        QTest::newRow("idle") << 1;
        // The full message has no qrImageUrl and the idle one has neither kind of code, so this
        // row covers the remaining case.
        QTest::newRow("image only") << 2;
    }
    void jsonRoundTripGivesAnEqualMessage()
    {
        QFETCH(int, which);
        CustomerDisplayContent m = which == 0 ? fullDisplayMessage() : CustomerDisplayContent::idleMessage();
        if (which == 2) {
            m.mode = CustomerDisplayMode::payment;
            m.qrImageUrl = QStringLiteral("data:image/png;base64,iVBORw0KGgo=");
        }
        // Goes through real text, as on the link, and not just through a JSON object in memory.
        const CustomerDisplayContent back
            = CustomerDisplayContent::fromJson(QJsonDocument::fromJson(m.toJsonText()).object());
        QVERIFY(back == m);
        // Null and empty text are different values for this field, and the round trip must keep
        // them apart.
        QCOMPARE(back.qrData.has_value(), m.qrData.has_value());
        // The second way, through the JSON object without any text, has to end in the same bytes.
        QCOMPARE(CustomerDisplayContent::fromJson(m.toJson()).toJsonText(), m.toJsonText());
    }

    void fromJsonReadsLeniently_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // Rows with an empty field name check only the mode. In the others, field names the member
        // to look at and expected gives it as text.
        QTest::newRow("mode missing") << QByteArray("{}") << "idle" << "" << "";
        QTest::newRow("mode null") << QByteArray(R"({"mode":null})") << "idle" << "" << "";
        QTest::newRow("mode unknown") << QByteArray(R"({"mode":"receipt"})") << "idle" << "" << "";
        // Mode names are matched with their exact case, so "Cart" is as unknown as "receipt" and
        // falls back to idle.
        QTest::newRow("mode in another case") << QByteArray(R"({"mode":"Cart"})") << "idle" << "" << "";
        QTest::newRow("mode a number") << QByteArray(R"({"mode":1})") << "idle" << "" << "";
        QTest::newRow("mode thanks") << QByteArray(R"({"mode":"thanks"})") << "thanks" << "" << "";
        // Only a JSON true switches askPhone on. The text "true" and the number 1 both count as
        // false.
        QTest::newRow("askPhone as text") << QByteArray(R"({"mode":"cart","askPhone":"true"})") << "cart"
                                          << "askPhone" << "false";
        QTest::newRow("askPhone as 1") << QByteArray(R"({"askPhone":1})") << "idle" << "askPhone" << "false";
        QTest::newRow("askPhone true") << QByteArray(R"({"askPhone":true})") << "idle" << "askPhone" << "true";
        QTest::newRow("orderNumber a number") << QByteArray(R"({"orderNumber":42})") << "idle" << "orderNumber"
                                              << "42";
        // 9.3e18 is above the largest signed 64-bit integer, about 9.22e18, so it can't be written
        // as a whole number of that type. The exponent form is expected, whereas 42 gives "42".
        QTest::newRow("orderNumber beyond 64 bits")
            << QByteArray(R"({"orderNumber":9.3e18})") << "idle"
            << "orderNumber"
            << "9.3e+18";
        QTest::newRow("amount a fraction") << QByteArray(R"({"amountText":12.5})") << "idle" << "amountText"
                                           << "12.5";
        QTest::newRow("caption null") << QByteArray(R"({"caption":null})") << "idle" << "caption" << "";
        // "<null>" is this test's own mark for an optional without a value.
        QTest::newRow("qrData null stays null") << QByteArray(R"({"qrData":null})") << "idle" << "qrData"
                                                << "<null>";
        QTest::newRow("qrData missing is null") << QByteArray("{}") << "idle" << "qrData" << "<null>";
        QTest::newRow("qrData a number") << QByteArray(R"({"qrData":7})") << "idle" << "qrData" << "7";
        // An empty text is a value that is present, so the result is "" and not "<null>".
        QTest::newRow("qrImageUrl empty text") << QByteArray(R"({"qrImageUrl":""})") << "idle" << "qrImageUrl"
                                               << "";
        // An object where a list belongs is treated as an empty list. Its name is not taken for a
        // line.
        QTest::newRow("lines an object") << QByteArray(R"({"lines":{"name":"Tea"}})") << "idle" << "lines"
                                         << "0";
        // The bars separate name, qty, price, detail and note. The number 2 becomes text, and the
        // three missing fields come out empty.
        QTest::newRow("lines a list") << QByteArray(R"({"lines":[{"name":"Tea","qty":2}]})") << "idle"
                                      << "lines" << "Tea|2|||";
        QTest::newRow("rows text") << QByteArray(R"({"rows":"none"})") << "idle" << "rows" << "0";
        // The row is kept although its flag has the wrong type. Only the flag falls back to false.
        QTest::newRow("discount 1") << QByteArray(R"({"rows":[{"label":"Offer","value":"-₹1.00","discount":1}]})")
                                    << "idle" << "rows" << "Offer|-₹1.00|false";
        QTest::newRow("discount true") << QByteArray(R"({"rows":[{"label":"Offer","discount":true}]})")
                                       << "idle" << "rows" << "Offer||true";
    }
    void fromJsonReadsLeniently()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, mode);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const CustomerDisplayContent m = CustomerDisplayContent::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(CustomerDisplayContent::modeName(m.mode), mode);
        QString actual;
        if (field == "askPhone")
            actual = m.askPhone ? "true" : "false";
        else if (field == "orderNumber")
            actual = m.orderNumber;
        else if (field == "amountText")
            actual = m.amountText;
        else if (field == "caption")
            actual = m.caption;
        else if (field == "qrData")
            actual = m.qrData.value_or("<null>");
        else if (field == "qrImageUrl")
            actual = m.qrImageUrl.value_or("<null>");
        else if (field == "lines")
            actual = m.lines.isEmpty() ? "0"
                                       : QStringList { m.lines[0].name, m.lines[0].qty, m.lines[0].price,
                                             m.lines[0].detail, m.lines[0].note }
                                             .join('|');
        else if (field == "rows")
            actual = m.rows.isEmpty()
                ? "0"
                : QStringList { m.rows[0].label, m.rows[0].value, m.rows[0].discount ? "true" : "false" }.join('|');
        // For rows without a field, actual is still a null QString, which Qt treats as equal to
        // the empty expected text.
        QCOMPARE(actual, expected);
        if (field.isEmpty())
            QCOMPARE(m.caption, QString());
    }

    void copiesChangeOnlyTheirFields()
    {
        const CustomerDisplayContent full = fullDisplayMessage();
        CustomerDisplayContent expected = full;
        // The full message already has a name and a logo, so the offered ones are ignored and the
        // cleared gateway is the only difference.
        expected.gateway.clear();
        QVERIFY(full.withBranding("Other", "https://example.test/other.png") == expected);

        CustomerDisplayContent bare = CustomerDisplayContent::idleMessage();
        bare.gateway = QStringLiteral("paytm");
        // With nothing filled in, the offered name is taken over, and the logo stays empty because
        // none was offered.
        const CustomerDisplayContent branded = bare.withBranding(QStringLiteral("Corner Store"), {});
        QCOMPARE(branded.businessName, QStringLiteral("Corner Store"));
        QCOMPARE(branded.logoUrl, QString());
        QCOMPARE(branded.gateway, QString());
        // The two are filled independently: here there is a logo without a name.
        QCOMPARE(bare.withBranding({}, QStringLiteral("file:///logo.png")).logoUrl, QStringLiteral("file:///logo.png"));

        const CustomerDisplayContent busy = full.withBusy(QStringLiteral("Preparing payment…"));
        expected = full;
        expected.busyText = QStringLiteral("Preparing payment…");
        // A busy message must not ask for a phone number at the same time, so the question, its
        // status and its message are dropped together with the gateway.
        expected.askPhone = false;
        expected.phoneStatus.clear();
        expected.phoneMessage.clear();
        expected.gateway.clear();
        QVERIFY(busy == expected);
        // The original is untouched.
        QCOMPARE(full.busyText, QStringLiteral("Placing order…"));
    }

    void gatewayName_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        // Blanks around the key and its case are ignored when looking for a known name.
        QTest::newRow("PhonePe with blanks") << " PHONEPE " << "PhonePe";
        QTest::newRow("phonepe") << "phonepe" << "PhonePe";
        QTest::newRow("paytm") << "paytm" << "Paytm";
        QTest::newRow("razorpay") << "razorpay" << "Razorpay";
        // For a key without a fixed name only the first letter is raised, and FREE keeps its
        // capitals.
        QTest::newRow("rest unchanged") << "cashFREE" << "CashFREE";
        QTest::newRow("empty") << "" << "";
        // Blanks alone end up as an empty name, the same as no key at all.
        QTest::newRow("blank") << "   " << "";
    }
    void gatewayName()
    {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QCOMPARE(CustomerDisplayContent::gatewayName(key), name);
    }

    void quantityText_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("text");
        QTest::newRow("3.0") << 3.0 << "3";
        QTest::newRow("0.25") << 0.25 << "0.25";
        QTest::newRow("1.5") << 1.5 << "1.5";
        // Quantities are rounded to three decimals and trailing zeros are dropped: 2.0004 becomes
        // 2.000 and then 2, just as 1/3 becomes 0.333.
        QTest::newRow("2.0004") << 2.0004 << "2";
        QTest::newRow("1/3") << 1.0 / 3.0 << "0.333";
        QTest::newRow("0.5") << 0.5 << "0.5";
        QTest::newRow("12") << 12.0 << "12";
        // 1e20 does not fit a 64-bit integer, so a conversion through one would give a wrong
        // number. All digits are expected, without an exponent.
        QTest::newRow("beyond 64 bits") << 1e20 << "100000000000000000000";
    }
    void quantityText()
    {
        QFETCH(double, quantity);
        QFETCH(QString, text);
        QCOMPARE(CartDisplayContent::quantityText(quantity), text);
    }

    void cartMessageFormatsTheSale_data()
    {
        QTest::addColumn<double>("savings");
        QTest::addColumn<QString>("savingsText");
        // These two rows mark the border: 0.004 would round to 0.00 and is not worth a line, while
        // 0.005 rounds up to 0.01 and is shown.
        QTest::newRow("0.004 saves nothing") << 0.004 << "";
        QTest::newRow("0.005 shows 0.01") << 0.005 << "₹0.01";
        QTest::newRow("none") << 0.0 << "";
        QTest::newRow("ten") << 10.0 << "₹10.00";
    }
    void cartMessageFormatsTheSale()
    {
        QFETCH(double, savings);
        QFETCH(QString, savingsText);
        CartDisplayContent::Input in;
        in.askPhone = true;
        in.currencySymbol = QStringLiteral("₹");
        in.customerName = QStringLiteral("Guest");
        // The amount belongs to the whole line: two rolls with 240 show ₹240.00, so the price is
        // not multiplied by the quantity again.
        in.items = { { QStringLiteral("Paneer roll"), 2, 240, QStringLiteral("Large"), QStringLiteral("Less spicy") },
            { QStringLiteral("Rice"), 0.25, 1234.5, {}, {} } };
        in.orderNote = QStringLiteral("Ring the bell");
        in.orderTypeText = QStringLiteral("Delivery");
        // The total is 240 plus 1234.5. It is passed in ready-made, and the savings of a row do
        // not change the amount shown.
        in.total = 1474.5;
        in.savings = savings;
        in.phoneStatus = QStringLiteral("searching");
        in.phoneMessage = QStringLiteral("x");
        in.pointsText = QStringLiteral("50 points");
        in.rows = { { QStringLiteral("Subtotal"), QStringLiteral("₹1474.50"), false } };
        const CustomerDisplayContent m = CartDisplayContent::build(in);
        QCOMPARE(m.mode, CustomerDisplayMode::cart);
        QCOMPARE(m.savingsText, savingsText);
        QCOMPARE(m.amountText, QStringLiteral("₹1474.50"));
        QCOMPARE(m.lines.size(), 2);
        QVERIFY(m.lines[0]
            == (CustomerDisplayLine { "Paneer roll", "2", "₹240.00", "Large", "Less spicy" }));
        QCOMPARE(m.lines[1].qty, QStringLiteral("0.25"));
        QCOMPARE(m.lines[1].price, QStringLiteral("₹1234.50")); // no thousands separator
        // The rows arrive with their texts already formatted and are handed on as they are.
        QVERIFY(m.rows == in.rows);
        QCOMPARE(m.customerName, QStringLiteral("Guest"));
        QCOMPARE(m.pointsText, QStringLiteral("50 points"));
        QCOMPARE(m.orderTypeText, QStringLiteral("Delivery"));
        QCOMPARE(m.orderNote, QStringLiteral("Ring the bell"));
        QVERIFY(m.askPhone);
        QCOMPARE(m.phoneStatus, QStringLiteral("searching"));
        QCOMPARE(m.phoneMessage, QStringLiteral("x"));
        // A cart message has no payment code of either kind, and both stay null instead of
        // becoming empty texts.
        QVERIFY(!m.qrData && !m.qrImageUrl);
        // These fields have no source in the cart's input, so they must stay empty. The name and
        // logo can be added afterwards with withBranding().
        QVERIFY(m.orderNumber.isEmpty() && m.caption.isEmpty() && m.hint.isEmpty() && m.businessName.isEmpty()
            && m.logoUrl.isEmpty() && m.busyText.isEmpty() && m.gateway.isEmpty());
    }

    // A picture's "data:" address is decoded on the display: one whose
    // lengths or page ask for gigabytes gives no picture and reserves none.
    void hostileDataAddressesDecodeToNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The size is only declared in the chunk. A decoder that believed it would reserve that
        // much memory before noticing that the data is missing.
        const QByteArray huge = HostilePictures::pngDeclaring(1'852'798'053);
        QTest::newRow("a PNG text chunk of 1.8 GB") << huge;
        QTest::newRow("the same PNG in an icon") << HostilePictures::inIcon(huge);
        // PDF lengths are in points, 72 to the inch, so 14400 points make 200 inches. Rendering
        // such a page in full size would need a huge picture.
        QTest::newRow("a PDF page of 200 by 200 inches") << HostilePictures::pdfPage(14400, 14400);
    }
    void hostileDataAddressesDecodeToNothing()
    {
        QFETCH(QByteArray, bytes);
        // The address says PNG for the icon and the PDF too, so the declared type does not match
        // the content in those rows.
        const QString address = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
        QImage picture;
        // Only the decoding runs inside the measured call, so building the address does not count
        // towards the growth.
        const qint64 growth = addressSpacePeakGrowth([&] { picture = DataImageItem::decode(address); });
        QVERIFY(picture.isNull());
        // A null picture is not enough: the memory could have been reserved and given back before
        // the decoder failed. The peak shows that.
        QVERIFY2(growth < hostileReservationLimit, qPrintable(QStringLiteral("reserved %1 bytes").arg(growth)));
        // The counter-check: a proper PNG in the same kind of address does decode, so the null
        // above is not due to the address form.
        QVERIFY(!DataImageItem::decode(QStringLiteral("data:image/png;base64,")
                    + QString::fromLatin1(HostilePictures::png().toBase64()))
                     .isNull());
    }

    // The items alone decide whether there is a cart to show. A total, a note, a row and the phone
    // question are all set here, and none of them may appear in the result.
    void emptyCartIsTheIdleMessage()
    {
        CartDisplayContent::Input in;
        in.askPhone = true;
        in.currencySymbol = QStringLiteral("₹");
        in.orderNote = QStringLiteral("note");
        in.total = 5;
        in.rows = { { QStringLiteral("Subtotal"), QStringLiteral("₹5.00"), false } };
        QVERIFY(CartDisplayContent::build(in) == CustomerDisplayContent::idleMessage());
    }
};

QTEST_MAIN(TestCustomerDisplayContent)
#include "tst_customer_display_content.moc"
