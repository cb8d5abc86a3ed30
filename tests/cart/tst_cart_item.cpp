/*
 * Checks a cart line by itself: its key, the JSON it is stored as, and the prices and texts worked
 * out from it. Most tests start from the product made by tea(), change a few fields and compare
 * the result. The tests with a _data partner run once per row of that table. Key order is checked
 * on the raw JSON text, because a parsed object no longer has it. The last test does the same kind
 * of round trip for kitchen ticket tracking.
 */
#include "CartController.h"
#include "CartItem.h"
#include "KOTTracking.h"
#include "SignedOutTerminal.h"

#include <QJsonDocument>
#include <QtTest>

namespace {
// Flat price and currency text agree here, so a test that overrides the price can tell which of
// the two followed.
Product tea()
{
    Product p;
    p.id = "12";
    p.name = "Masala Tea";
    p.description = "Hot";
    p.status = "5";
    p.flatPrice = "99.00";
    p.currencyPrice = "₹99.00";
    p.spiceLevel = 2;
    p.kitchenId = 4;
    return p;
}

QJsonObject cartItemJson(const char* text)
{
    // Text that does not parse gives an empty object, so a typing slip in a test's JSON shows up
    // as missing keys and not as an error.
    return QJsonDocument::fromJson(text).object();
}

// The keys of a JSON text in the order written.
QStringList keyOrder(const QByteArray& text)
{
    // QJsonObject sorts its keys, so the text is scanned by hand. For {"a":{"b":1},"c":"d"} the
    // result is a, c: b sits at depth 2, and d is not followed by a colon.
    QStringList keys;
    int depth = 0;
    bool inString = false;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character too, so that an escaped quote does not end the string.
            if (c == '\\') {
                ++i;
                continue;
            }
            if (c == '"') {
                inString = false;
                // A string counts as a key only when the colon follows directly, so the text must
                // be compact JSON.
                if (depth == 1 && i + 1 < text.size() && text[i + 1] == ':')
                    keys << current;
            } else {
                current += QLatin1Char(c);
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            current.clear();
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return keys;
}
}

// The cart line: identity, stored form and derived values.
class TestCartItem : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;

private slots:
    // Runs before each test function and each data row, so stored state starts afresh.
    void init() { terminal = std::make_unique<SignedOutTerminal>(); }
    void cleanup() { terminal.reset(); }

    void lineKeyIsIdAndCompactCustomisations()
    {
        CartItem line = CartItem::fromProduct(tea());
        // With no choices made, the key still ends in the empty object.
        QCOMPARE(CartController::getItemKey(line), QStringLiteral("12_{}"));
        // Written with size first, yet the key has extras first: sorted object keys make the line
        // key independent of the order in which choices were made.
        line.customizations = cartItemJson(R"({"size":"Large","extras":["Cheese"]})");
        QCOMPARE(CartController::getItemKey(line),
            QStringLiteral(R"(12_{"extras":["Cheese"],"size":"Large"})"));
    }

    void storedFormHasThe31KeysInOrder()
    {
        // The second argument overrides the product's price of 99.00 and has three decimals to
        // force rounding.
        CartItem line = CartItem::fromProduct(tea(), 12.345);
        line.quantity = 3;
        const QJsonObject stored = line.toJson();
        QCOMPARE(stored.size(), 31);
        QCOMPARE(keyOrder(line.toJsonText()), CartItem::storedKeys());
        QCOMPARE(CartItem::storedKeys().first(), QStringLiteral("id"));
        QCOMPARE(CartItem::storedKeys().last(), QStringLiteral("spiceLevel"));
        QCOMPARE(stored.value("flatPrice").toString(), QStringLiteral("12.35"));
        // 12.35 x 3 rounded, not 37.035.
        QCOMPARE(stored.value("total_price").toDouble(), 37.05);
        // An absent key would read as undefined, for which isNull() is false, so this also proves
        // that the key is written.
        QVERIFY(stored.value("weightedPrice").isNull());
        // The price override reaches flatPrice only; the currency text still comes from the
        // product.
        QCOMPARE(stored.value("currencyPrice").toString(), QStringLiteral("₹99.00"));
    }

    void returnLineRoundTripsAsReturn()
    {
        const CartItem line
            = CartItem::fromReturnItem("7", "Shirt", 55, 2, 150, QStringLiteral("size"), true);
        const QByteArray text = line.toJsonText();
        // The return keys follow the ordinary ones, so the common part of the stored form is the
        // same for both kinds of line.
        QCOMPARE(keyOrder(text), CartItem::storedKeys() + CartItem::returnKeys());
        const auto back = CartItem::fromJson(QJsonDocument::fromJson(text).object());
        QVERIFY(back);
        QVERIFY(back->isReturn);
        QCOMPARE(back->returnOrderItemId, std::optional<int>(55));
        QCOMPARE(back->returnReason, std::optional<QString>("size"));
        QVERIFY(back->isDefectiveReturn);
        // 2 pieces at 150 each.
        QCOMPARE(back->totalPrice(), 300.0);
        // A sale line leaves the key out altogether instead of storing false.
        QCOMPARE(CartItem::fromProduct(tea()).toJson().contains("isReturn"), false);
    }

    void readingTheStoredForm_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("spice");
        QTest::addColumn<double>("quantity");
        // The spice level may be text or a number and is clamped to 0 to 5, unlike the kitchen id
        // below, which is refused as text.
        QTest::newRow("spice text 3") << QByteArray(R"({"spiceLevel":"3"})") << true << 3 << 1.0;
        QTest::newRow("spice 9 caps at 5") << QByteArray(R"({"spiceLevel":9})") << true << 5 << 1.0;
        QTest::newRow("spice -2 is 0") << QByteArray(R"({"spiceLevel":-2})") << true << 0 << 1.0;
        QTest::newRow("quantity kept") << QByteArray(R"({"quantity":2.5})") << true << 0 << 2.5;
        // Null in a patch removes the key, so this row tests a missing name. In the unreadable
        // rows the last two columns are not checked.
        QTest::newRow("no name") << QByteArray(R"({"name":null})") << false << 0 << 1.0;
        QTest::newRow("number price") << QByteArray(R"({"flatPrice":9})") << false << 0 << 1.0;
        QTest::newRow("text kitchen id") << QByteArray(R"({"kitchenId":"4"})") << false << 0 << 1.0;
        // 3e9 is above 2147483647, the largest 32-bit int, so the line is refused and not stored
        // with a wrapped id.
        QTest::newRow("kitchen id beyond an int")
            << QByteArray(R"({"kitchenId":3e9})") << false << 0 << 1.0;
        QTest::newRow("tax id far beyond an int")
            << QByteArray(R"({"taxId":-1e300})") << false << 0 << 1.0;
    }
    void readingTheStoredForm()
    {
        QFETCH(QByteArray, patch);
        QFETCH(bool, readable);
        QFETCH(int, spice);
        QFETCH(double, quantity);
        // Has neither quantity nor spice level, so rows that don't patch them expect the defaults
        // 1 and 0. The variations are a bare list on purpose; see the last check.
        QJsonObject stored = cartItemJson(R"({"id":"1","name":"A","description":"","coverImage":"",
            "previewImage":"","thumbImage":"","flatPrice":"10.00","currencyPrice":"₹10.00",
            "variations":[{"name":"Small"}]})");
        const QJsonObject p = QJsonDocument::fromJson(patch).object();
        for (auto it = p.begin(); it != p.end(); ++it) {
            if (it.value().isNull())
                stored.remove(it.key());
            else
                stored.insert(it.key(), it.value());
        }
        QString error;
        const auto line = CartItem::fromJson(stored, &error);
        QCOMPARE(line.has_value(), readable);
        if (!readable) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QCOMPARE(line->spiceLevel, spice);
        QCOMPARE(line->quantity, quantity);
        // A bare list of variations is read as an object that holds the list under "default".
        QCOMPARE(line->variations.value("default").toArray().size(), 1);
    }

    void pricesAndWeights_data()
    {
        QTest::addColumn<QByteArray>("customizations");
        QTest::addColumn<bool>("weighted");
        QTest::addColumn<QString>("summary");
        // Weight text that is not a number is taken as the name of a size, so the line is not
        // weighed.
        QTest::newRow("variant name") << QByteArray(R"({"weight":"Large"})") << false << "Size: Large";
        QTest::newRow("number weight") << QByteArray(R"({"weight":0.75})") << true << "Weight: 0.75 kg";
        // Numeric text counts as a weight and is shown as written, trailing zero included. Without
        // a unit, as in the row above, kg is used.
        QTest::newRow("text weight and unit")
            << QByteArray(R"({"weight":"1.250","unitType":"g"})") << true << "Weight: 1.250 g";
        // An empty display text falls back to the box weight itself.
        QTest::newRow("box weight with empty display")
            << QByteArray(R"({"boxWeight":"500g","boxWeightVariationId":12,"boxWeightDisplay":""})")
            << false << "Weight: 500g";
        // An add-on may be an object or plain text. The empty variation name is skipped, which
        // leaves "Dip - Mint" without a trailing comma.
        QTest::newRow("add-ons")
            << QByteArray(R"({"size":"M","addons":[{"addon_item_name":"Dip","variation_names":[{"name":"Mint"},""]},"Salt"]})")
            << false << "Size: M | Add-ons: Dip - Mint, Salt";
    }
    void pricesAndWeights()
    {
        QFETCH(QByteArray, customizations);
        QFETCH(bool, weighted);
        QFETCH(QString, summary);
        CartItem line = CartItem::fromProduct(tea());
        line.customizations = QJsonDocument::fromJson(customizations).object();
        QCOMPARE(line.isWeightedProduct(), weighted);
        QCOMPARE(line.customizationsSummary(), summary);
    }

    void derivedValues()
    {
        CartItem line = CartItem::fromProduct(tea());
        // The weighted price wins over the flat price of 99.00, so two come to 12.5 x 2 = 25.
        line.weightedPrice = 12.5;
        line.quantity = 2;
        QCOMPARE(line.numericPrice(), 12.5);
        QCOMPARE(line.totalPrice(), 25.0);
        line.weightedPrice.reset();
        // Price text that is not a number counts as 0.
        line.flatPrice = "abc";
        QCOMPARE(line.totalPrice(), 0.0);

        line.customizations = cartItemJson(R"({"boxWeight":"500g","boxWeightVariationId":12,"boxWeightDisplay":""})");
        QVERIFY(line.isBoxWeightVariant());
        // The display is present but empty here. Once the variation id is removed the line is no
        // box variant, and the display is absent instead.
        QCOMPARE(line.boxWeightDisplay(), std::optional<QString>(""));
        QCOMPARE(line.boxWeightVariationId(), std::optional<int>(12));
        line.customizations.remove("boxWeightVariationId");
        QVERIFY(!line.isBoxWeightVariant());
        QVERIFY(!line.boxWeightDisplay());

        // With no tax details given, the tax id is left out of the customisations and the tax type
        // becomes exclusive.
        const CartItem open = CartItem::fromOpenItem("900", "Gift wrap", std::nullopt, std::nullopt, 20);
        QVERIFY(!open.customizations.contains("tax_id"));
        QCOMPARE(open.taxType, std::optional<QString>("exclusive"));

        // One line per sweet, with whole quantities shown without decimals, then the packaging
        // charge. The plain box below has a charge of 0 and gets no packaging line.
        const CartItem box = CartItem::fromSweetBox("Festive", true,
            { SweetBoxItem { "1", "Ladoo", 2, "pcs", 10 }, SweetBoxItem { {}, "Barfi", 0.5, "kg", 400 } },
            "900", 20, 300);
        QCOMPARE(box.sweetBoxInstruction(),
            QStringLiteral("Ladoo x2 pcs\nBarfi x0.5 kg\nPackaging: ₹20"));
        const CartItem plain
            = CartItem::fromSweetBox("Plain", false, { SweetBoxItem { "1", "Ladoo", 2, "pcs", 10 } }, "900", 0, 20);
        QCOMPARE(plain.sweetBoxInstruction(), QStringLiteral("Ladoo x2 pcs"));
    }

    void kotTrackingReadsBack()
    {
        const KOTTracking record { "K-7", 2, QDateTime(QDate(2026, 3, 1), QTime(12, 30)) };
        const auto back = KOTTracking::fromJson(record.toJson());
        QVERIFY(back);
        QCOMPARE(back->kotNumber, QStringLiteral("K-7"));
        QCOMPARE(back->firedAt, record.firedAt);
        // A record without its firing time is refused, whereas a missing ticket number is read as
        // the text "null".
        QVERIFY(!KOTTracking::fromJson(cartItemJson(R"({"kotNumber":"1","firedQuantity":1})")));
        QCOMPARE(KOTTracking::fromJson(cartItemJson(R"({"firedQuantity":1,"firedAt":"2026-03-01T10:00:00"})"))
                     ->kotNumber,
            QStringLiteral("null"));
    }
};

// Runs with a QCoreApplication and no GUI. The moc include below is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestCartItem)
#include "tst_cart_item.moc"
