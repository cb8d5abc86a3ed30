/*
 * Checks the static functions of ReprintReceiptBuilder that prepare amounts, loyalty points, order
 * charges, the cashier's name and item tax for a receipt. The tests are tables of input and exact
 * expected output, with no shared state and no order between them. Where a function returns a map,
 * the whole map is compared, so a field that should be left out fails the row just as a wrong
 * value does.
 */
#include "ReprintReceiptBuilder.h"

#include <QtTest>

// The slots come in pairs, with the rows in the _data half and a thin call in the other, so a new
// case normally needs only a new row.
class TestReprintFields : public QObject {
    Q_OBJECT
private slots:
    void cleanAmount_data();
    void cleanAmount();
    void points_data();
    void points();
    void orderFields_data();
    void orderFields();
    void cashierName_data();
    void cashierName();
    void lineAmount_data();
    void lineAmount();
    void itemTaxFields_data();
    void itemTaxFields();
};

void TestReprintFields::cleanAmount_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    // Sign and grouping comma are removed, but the decimals stay as sent: "1234.5" is not padded
    // to "1234.50".
    QTest::newRow("grouped with sign") << QVariant(QStringLiteral("₹1,234.5")) << QStringLiteral("1234.5");
    // Punctuation without a digit must not reach the receipt as an amount, so it falls back to
    // "0.00", as do plain letters and a missing value.
    QTest::newRow("no digits") << QVariant(QStringLiteral("₹ --")) << QStringLiteral("0.00");
    QTest::newRow("letters only") << QVariant(QStringLiteral("abc")) << QStringLiteral("0.00");
    // The minus stands before the currency sign and has to survive its removal, or a deduction
    // would print as a charge.
    QTest::newRow("negative") << QVariant(QStringLiteral("-₹0.20")) << QStringLiteral("-0.20");
    QTest::newRow("absent") << QVariant() << QStringLiteral("0.00");
    QTest::newRow("number") << QVariant(12.5) << QStringLiteral("12.5");
}

void TestReprintFields::cleanAmount()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(ReprintReceiptBuilder::cleanAmount(value), expected);
}

void TestReprintFields::points_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    // A whole double prints without a decimal part, while 12.5 keeps its fraction.
    QTest::newRow("whole double") << QVariant(40.0) << QStringLiteral("40");
    QTest::newRow("fraction") << QVariant(12.5) << QStringLiteral("12.5");
    QTest::newRow("zero") << QVariant(0) << QStringLiteral("0");
    // Points below zero are shown as "0".
    QTest::newRow("negative") << QVariant(-3) << QStringLiteral("0");
    QTest::newRow("absent") << QVariant() << QStringLiteral("0");
}

void TestReprintFields::points()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(ReprintReceiptBuilder::points(value), expected);
}

void TestReprintFields::orderFields_data()
{
    QTest::addColumn<QVariantMap>("order");
    QTest::addColumn<QVariantMap>("expected");
    // Both rounding texts are shared by the next two rows, which differ only in the numeric
    // round_off. That number decides whether the texts are used.
    const QVariantMap roundTexts { { "round_off_currency_price", "-₹0.20" },
        { "rounded_total_currency_price", "₹1,250.00" } };

    QVariantMap zeroRound = roundTexts;
    // With round_off at 0 neither text appears, although "-₹0.20" is present in the order.
    zeroRound.insert("round_off", 0);
    QTest::newRow("round off 0") << zeroRound << QVariantMap();

    QVariantMap round = roundTexts;
    round.insert("round_off", -0.2);
    QTest::newRow("round off -0.2") << round
                                    << QVariantMap { { "round_off_currency_price", "-0.20" },
                                           { "rounded_total_currency_price", "1250.00" } };

    QTest::newRow("packaging") << QVariantMap { { "packaging_charge_currency_price", "₹20.00" } }
                               << QVariantMap { { "packaging_charge_currency_price", "20.00" } };
    // A packaging charge of zero is left out altogether and not printed as "0.00".
    QTest::newRow("packaging zero") << QVariantMap { { "packaging_charge_currency_price", "₹0.00" } }
                                    << QVariantMap();

    // Raw numbers go in here, and two-decimal texts come out under other keys: 50 gives "50.00"
    // and 2.5 gives "2.50".
    const QVariantMap service { { "service_charge_amount", 50 }, { "service_charge_tax", 2.5 },
        { "service_charge_label", "Service 5%" } };
    QTest::newRow("service charge") << service
                                    << QVariantMap { { "service_charge_currency_price", "50.00" },
                                           { "service_charge_tax_currency_price", "2.50" },
                                           { "service_charge_label", "Service 5%" } };
    QVariantMap waived = service;
    // Waiving removes the amount, its tax and its label together. An amount of 0 does the same.
    waived.insert("service_charge_waived", true);
    QTest::newRow("service waived") << waived << QVariantMap();
    QVariantMap zeroService = service;
    zeroService.insert("service_charge_amount", 0);
    QTest::newRow("service zero") << zeroService << QVariantMap();
    QVariantMap blankLabel = service;
    // Only the label is dropped when it is blank, and the charge and its tax are still printed.
    blankLabel.insert("service_charge_label", "   ");
    QTest::newRow("service blank label") << blankLabel
                                         << QVariantMap { { "service_charge_currency_price", "50.00" },
                                                { "service_charge_tax_currency_price", "2.50" } };

    // No points were used, so the discount must be "0.00" even though both the number 15 and the
    // text "₹15.00" are given.
    QTest::newRow("loyalty points used 0")
        << QVariantMap { { "loyalty",
               QVariantMap { { "points_earned", 40.0 }, { "points_used", 0 }, { "loyalty_discount", 15 },
                   { "loyalty_discount_formatted", "₹15.00" } } } }
        << QVariantMap { { "loyalty_points_earned", "40" }, { "loyalty_points_used", "0" },
               { "loyalty_discount", "0.00" } };
    // The formatted text wins over the number, which is why the two differ here: the result is
    // "1010.00" and not "10.00".
    QTest::newRow("loyalty formatted")
        << QVariantMap { { "loyalty",
               QVariantMap { { "points_earned", 12.5 }, { "points_used", 100 }, { "loyalty_discount", 10 },
                   { "loyalty_discount_formatted", "₹1,010.00" } } } }
        << QVariantMap { { "loyalty_points_earned", "12.5" }, { "loyalty_points_used", "100" },
               { "loyalty_discount", "1010.00" } };
    // Without the formatted text the number 10 is used and given two decimals. The missing
    // points_earned becomes "0".
    QTest::newRow("loyalty amount only")
        << QVariantMap { { "loyalty", QVariantMap { { "points_used", 100 }, { "loyalty_discount", 10 } } } }
        << QVariantMap { { "loyalty_points_earned", "0" }, { "loyalty_points_used", "100" },
               { "loyalty_discount", "10.00" } };
    QTest::newRow("loyalty no discount")
        << QVariantMap { { "loyalty", QVariantMap { { "points_used", 100 } } } }
        << QVariantMap { { "loyalty_points_earned", "0" }, { "loyalty_points_used", "100" },
               { "loyalty_discount", "0.00" } };
    // A loyalty value that is not a map yields no fields, whereas a map yields all three even when
    // some are missing from it.
    QTest::newRow("no loyalty map") << QVariantMap { { "loyalty", QVariant() } } << QVariantMap();
}

void TestReprintFields::orderFields()
{
    QFETCH(QVariantMap, order);
    QFETCH(QVariantMap, expected);
    QCOMPARE(ReprintReceiptBuilder::orderFields(order), expected);
}

void TestReprintFields::cashierName_data()
{
    QTest::addColumn<QVariant>("creator");
    QTest::addColumn<QVariant>("firstPrinter");
    QTest::addColumn<QString>("expected");
    // A generic printer name such as "Cashier" gives way to the order's creator.
    QTest::newRow("generic printer") << QVariant("Asha Rao") << QVariant("Cashier") << QStringLiteral("Asha Rao");
    QTest::newRow("pos user printer") << QVariant(" Asha ") << QVariant("POS User") << QStringLiteral("Asha");
    // A personal printer name wins over the creator and is trimmed.
    QTest::newRow("personal printer") << QVariant("Asha Rao") << QVariant(" Ravi ") << QStringLiteral("Ravi");
    QTest::newRow("both absent") << QVariant() << QVariant() << QStringLiteral("Staff");
    // Once the generic name is set aside the creator is only spaces, so the last resort is
    // "Staff".
    QTest::newRow("generic and blank") << QVariant("  ") << QVariant("user") << QStringLiteral("Staff");
}

void TestReprintFields::cashierName()
{
    QFETCH(QVariant, creator);
    QFETCH(QVariant, firstPrinter);
    QFETCH(QString, expected);
    QCOMPARE(ReprintReceiptBuilder::cashierName(creator, firstPrinter), expected);
}

void TestReprintFields::lineAmount_data()
{
    QTest::addColumn<QVariantMap>("item");
    QTest::addColumn<bool>("exclusive");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("text");
    // For an exclusive item the line shows the total before tax: 1,000.00 and not 1,050.00. The
    // capital in "Exclusive" must not matter.
    QTest::newRow("exclusive before tax")
        << QVariantMap { { "tax_pricing_type", "Exclusive" }, { "total_currency_price", "₹1,050.00" },
               { "total_without_tax_currency_price", "₹1,000.00" } }
        << true << QStringLiteral("1000.00") << QStringLiteral("₹1,000.00");
    // An empty total before tax falls back to the full total, so the line does not print as zero.
    QTest::newRow("exclusive empty before tax")
        << QVariantMap { { "tax_pricing_type", "exclusive" }, { "total_currency_price", "₹1,050.00" },
               { "total_without_tax_currency_price", "" } }
        << true << QStringLiteral("1050.00") << QStringLiteral("₹1,050.00");
    // The total before tax is given here too, but an inclusive item has to ignore it.
    QTest::newRow("inclusive")
        << QVariantMap { { "tax_pricing_type", "inclusive" }, { "total_currency_price", "₹105.00" },
               { "total_without_tax_currency_price", "₹100.00" } }
        << false << QStringLiteral("105.00") << QStringLiteral("₹105.00");
    // The two functions differ when there is no total: the amount is "0.00" and the text is empty.
    QTest::newRow("no total") << QVariantMap() << false << QStringLiteral("0.00") << QString();
}

void TestReprintFields::lineAmount()
{
    QFETCH(QVariantMap, item);
    QFETCH(bool, exclusive);
    QFETCH(QString, amount);
    QFETCH(QString, text);
    QCOMPARE(ReprintReceiptBuilder::isExclusive(item), exclusive);
    QCOMPARE(ReprintReceiptBuilder::lineAmount(item), amount);
    QCOMPARE(ReprintReceiptBuilder::lineAmountText(item), text);
}

void TestReprintFields::itemTaxFields_data()
{
    QTest::addColumn<QVariantMap>("item");
    QTest::addColumn<QVariantMap>("expected");
    // The pricing type is lowered to small letters, and tax_currency_amount is renamed to
    // tax_amount and loses its sign. Name, rate and flag pass unchanged.
    QTest::newRow("all")
        << QVariantMap { { "tax_pricing_type", "Inclusive" }, { "is_inclusive_tax", true }, { "tax_name", "GST" },
               { "tax_rate", "2.5" }, { "tax_currency_amount", "₹2.44" } }
        << QVariantMap { { "tax_pricing_type", "inclusive" }, { "is_inclusive_tax", true }, { "tax_name", "GST" },
               { "tax_rate", "2.5" }, { "tax_amount", "2.44" } };
    // A zero tax drops only tax_amount. The name and the rate stay.
    QTest::newRow("zero tax amount")
        << QVariantMap { { "tax_name", "GST" }, { "tax_rate", "5" }, { "tax_currency_amount", "₹0.00" } }
        << QVariantMap { { "tax_name", "GST" }, { "tax_rate", "5" } };
    // Empty strings are not copied, so the result has no keys.
    QTest::newRow("empty") << QVariantMap { { "tax_pricing_type", "" }, { "tax_name", "" } } << QVariantMap();
}

void TestReprintFields::itemTaxFields()
{
    QFETCH(QVariantMap, item);
    QFETCH(QVariantMap, expected);
    QCOMPARE(ReprintReceiptBuilder::itemTaxFields(item), expected);
}

// The macro defines main(), so this source builds into a program of its own. It creates a
// QCoreApplication, which needs no display.
QTEST_GUILESS_MAIN(TestReprintFields)
#include "tst_reprint_fields.moc"
