/*
 * Checks the small text rules behind receipts and bills: order types, order numbers, tokens,
 * weights, tax amounts, payment wording and addresses. The functions are called directly with
 * plain values and need no clock, server or stored settings, so the tests do not depend on each
 * other or on their order. Rules that map one value to one text are kept in tables, where a new
 * case is a new row. Payment and address rules, which combine several fields, are spelled out in
 * plain slots at the end.
 */
#include "BillPaymentLine.h"
#include "ReceiptUtils.h"

#include <QtTest>

class TestReceiptUtils : public QObject {
    Q_OBJECT
private slots:
    // Numeric codes and words lead to the same texts, and letter case does not matter for the
    // known words. No value at all gives "Takeaway", while an unknown word such as "Curbside" is
    // printed as it is.
    void orderType_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("20") << QVariant(20) << "Dine In";
        QTest::newRow("text 20") << QVariant("20") << "Dine In";
        QTest::newRow("dine_in") << QVariant("dine_in") << "Dine In";
        QTest::newRow("Table") << QVariant("Table") << "Dine In";
        QTest::newRow("5") << QVariant(5) << "Delivery";
        QTest::newRow("home delivery") << QVariant("home delivery") << "Delivery";
        QTest::newRow("15") << QVariant(15) << "POS";
        QTest::newRow("POS") << QVariant("POS") << "POS";
        QTest::newRow("10") << QVariant(10) << "Takeaway";
        QTest::newRow("12") << QVariant(12) << "Takeaway";
        QTest::newRow("pickup") << QVariant("pickup") << "Takeaway";
        QTest::newRow("absent") << QVariant() << "Takeaway";
        QTest::newRow("Curbside") << QVariant("Curbside") << "Curbside";
    }
    void orderType()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(ReceiptUtils::formatOrderType(value), text);
    }

    void orderNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("terminal"); // 0: not set
        QTest::addColumn<QString>("shown");
        // The parts are joined without dashes: terminal 2, date 250131 and sequence 5 padded to
        // three digits give 2 250131 005. A sequence of four digits, as in the next row, is
        // neither padded nor cut.
        QTest::newRow("terminal 2, sequence 5") << "POS-T1-250131-5" << 2 << "2250131005";
        QTest::newRow("sequence 1234") << "POS-T1-250131-1234" << 2 << "22501311234";
        // Letters in the sequence are turned into upper case.
        QTest::newRow("letters") << "POS-T1-250131-ab12" << 3 << "3250131AB12";
        // Without a terminal index the shown number begins with 1.
        QTest::newRow("no terminal index") << "POS-T1-250131-7" << 0 << "1250131007";
        // With more parts than expected the dashes and the rest stay as they are, and 7 is not
        // padded. Numbers that do not have the POS form are left alone altogether.
        QTest::newRow("other parts") << "POS-T1-250131-7-x" << 2 << "2250131-7-x";
        QTest::newRow("server number") << "ORD-1042" << 2 << "ORD-1042";
        QTest::newRow("empty") << "" << 2 << "";
    }
    void orderNumber()
    {
        QFETCH(QString, number);
        QFETCH(int, terminal);
        QFETCH(QString, shown);
        // The table uses 0 for no terminal, because the function expects an empty optional in that
        // case and not a zero.
        QCOMPARE(displayOrderNumber(number, terminal ? std::optional<int>(terminal) : std::nullopt), shown);
    }

    void token_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("shown");
        // The prefix is removed when digits follow the dash. "D3-4A" has a letter there and stays
        // whole.
        QTest::newRow("D3-42") << "D3-42" << "42";
        QTest::newRow("42") << "42" << "42";
        QTest::newRow("D3-4A") << "D3-4A" << "D3-4A";
        QTest::newRow("empty") << "" << "";
    }
    void token()
    {
        QFETCH(QString, token);
        QFETCH(QString, shown);
        QCOMPARE(displayToken(token), shown);
    }

    // From 1000 grams on the weight is shown in kilograms, 1250 / 1000 = 1.25, and below that it
    // stays as given. Other units are not converted, so 2500 ml is unchanged.
    void weight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1250 gm") << "1250 gm" << "1.25 kg";
        QTest::newRow("999 g") << "999 g" << "999 g";
        QTest::newRow("1.5 kg") << "1.5 kg" << "1.5 kg";
        // Three decimals are kept, so 1005 g gives 1.005 kg, while 1000.4 g is 1.0004 kg and
        // rounds to 1 kg without trailing zeros.
        QTest::newRow("1005 g") << "1005 g" << "1.005 kg";
        QTest::newRow("1000.4 g") << "1000.4 g" << "1 kg";
        QTest::newRow("2000 grams") << "2000 grams" << "2 kg";
        QTest::newRow("2500 ml") << "2500 ml" << "2500 ml";
    }
    void weight()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ReceiptItemLabels::weight(text), shown);
    }

    void taxAmount_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // As a double, 2.675 lies slightly below its written value, so plain rounding to two
        // places could give 2.67. The expected 2.68 requires halves to round as written, and for
        // negative amounts away from zero.
        QTest::newRow("2.675") << 2.675 << "2.68";
        QTest::newRow("-1.005") << -1.005 << "-1.01";
        // An amount that rounds to zero must lose its minus sign, as "-0.00" would look wrong on a
        // bill.
        QTest::newRow("-0.004") << -0.004 << "0.00";
        QTest::newRow("0") << 0.0 << "0.00";
        QTest::newRow("0.125") << 0.125 << "0.13";
    }
    void taxAmount()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(ReceiptTaxFormat::amount(value), text);
    }

    void paymentStatus_data()
    {
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("5") << QVariant(5) << "Paid";
        QTest::newRow("paid") << QVariant("paid") << "Paid";
        QTest::newRow("10") << QVariant(10) << "Unpaid";
        QTest::newRow("UNPAID") << QVariant("UNPAID") << "Unpaid";
        // Code 20 is a part payment and must not be read as paid. Missing, unknown and refunded
        // states fall back to "Pending".
        QTest::newRow("20 is partial") << QVariant(20) << "Partially Paid";
        QTest::newRow("text partial") << QVariant("Partially Paid") << "Partially Paid";
        QTest::newRow("none") << QVariant() << "Pending";
        QTest::newRow("15") << QVariant(15) << "Pending";
        QTest::newRow("refunded") << QVariant("refunded") << "Pending";
    }
    void paymentStatus()
    {
        QFETCH(QVariant, status);
        QFETCH(QString, text);
        QCOMPARE(BillPaymentLine::statusText(status), text);
    }

    void paymentTexts()
    {
        const QVariantList split { QVariantMap { { "method", "cash" }, { "amount", 100 } },
            QVariantMap { { "method", 2 }, { "amount", "50" } } };
        QCOMPARE(BillPaymentLine::splitPaymentText(split), std::optional<QString>("Cash 100.00, Card 50.00"));
        // A split needs at least two usable lines. With one line, or with a second entry that is
        // not a map, there is no text, and the caller can tell this from an empty string.
        QCOMPARE(BillPaymentLine::splitPaymentText(QVariantList { split.first() }), std::nullopt);
        QCOMPARE(BillPaymentLine::splitPaymentText(QVariantList { split.first(), "cash" }), std::nullopt);
        const QVariantMap extras { { "payments", QVariantList { QVariantMap { { "name", "Online" }, { "amount", 250 } },
                                                     QVariantMap { { "name", "Wallet" }, { "amount", 50 } } } },
            { "amount_due", 20 } };
        // The open amount is added at the end when it is above zero, here 20. Extras without
        // payments give no text.
        QCOMPARE(BillPaymentLine::aggregatorPaymentText(extras),
            std::optional<QString>("Online 250.00, Wallet 50.00, Due 20.00"));
        QCOMPARE(BillPaymentLine::aggregatorPaymentText(QVariantMap {}), std::nullopt);
        // A blank name becomes "Payment", while a zero payment and a zero due amount add no row,
        // so one row is left from three candidates.
        const QVariantList rows = BillPaymentLine::aggregatorRows(QVariantMap { { "payments",
            QVariantList { QVariantMap { { "name", " " }, { "amount", 99 } }, QVariantMap { { "name", "Zero" }, { "amount", 0 } } } },
            { "amount_due", 0 } });
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().toMap().value("title").toString(), QStringLiteral("Payment"));
        // The row title spells out "Payment due", where the one-line text above uses the shorter
        // "Due".
        QCOMPARE(BillPaymentLine::aggregatorRows(extras).last().toMap().value("title").toString(), QStringLiteral("Payment due"));
    }

    void methodLabelsAndFields()
    {
        // Method codes are a set of their own: 5 is cash on delivery here, although 5 as a payment
        // status means paid.
        for (const QVariant& cod : { QVariant("COD"), QVariant("Cash on delivery"), QVariant(5) })
            QCOMPARE(BillPaymentLine::methodLabel(cod), std::optional<QString>("Cash on Delivery"));
        QCOMPARE(BillPaymentLine::methodLabel("upi"), std::optional<QString>("UPI"));
        QCOMPARE(BillPaymentLine::methodLabel("net banking"), std::optional<QString>("Online"));
        QCOMPARE(BillPaymentLine::methodLabel(3), std::optional<QString>("Online"));
        // An unknown code has no label, which the caller must handle. The fields call further down
        // does so with a blank line and a null method.
        QCOMPARE(BillPaymentLine::methodLabel(4), std::nullopt);
        const QVariantMap due = BillPaymentLine::fields(false, 1);
        QCOMPARE(due.value("payment_status").toString(), QStringLiteral("Due"));
        QCOMPARE(due.value("payment_status_only").toString(), QStringLiteral("Payment: Due"));
        const QVariantMap card = BillPaymentLine::fields(true, 2);
        QCOMPARE(card.value("payment_status_only").toString(), QStringLiteral("Payment Method: Card"));
        const QVariantMap none = BillPaymentLine::fields(true, 4);
        QCOMPARE(none.value("payment_status_only").toString(), QString());
        QVERIFY(none.value("pos_payment_method").isNull());
        // A ready-made split text takes the place of the method's own label, so code 1 does not
        // show up by itself.
        QCOMPARE(BillPaymentLine::fields(true, 1, QStringLiteral("Cash 100.00, Card 50.00")).value("payment_status_only").toString(),
            QStringLiteral("Payment Method: Cash 100.00, Card 50.00"));
    }

    void taxBreakdownAndAddress()
    {
        // Both the text and the number are rounded to two places, 2.675 to 2.68, so that they
        // agree. A row without an amount counts as zero.
        const QVariantList rows = ReceiptTaxFormat::breakdown(
            { QVariantMap { { "tax_name", "GST" }, { "tax_amount", 2.675 } }, QVariantMap { { "tax_name", "X" } } });
        QCOMPARE(rows.at(0).toMap().value("tax_amount_formatted").toString(), QStringLiteral("2.68"));
        QCOMPARE(rows.at(0).toMap().value("tax_amount").toDouble(), 2.68);
        QCOMPARE(rows.at(1).toMap().value("tax_amount_formatted").toString(), QStringLiteral("0.00"));
        // Blank parts are skipped, and the second argument is returned when nothing is left.
        QCOMPARE(ReceiptUtils::formatDeliveryAddress(QVariantMap { { "apartment", " " }, { "city", "" } }, "Not Available"),
            QStringLiteral("Not Available"));
        // Parts are trimmed and joined with commas, and a numeric post code is accepted. An
        // address may also be a single string, which is just trimmed.
        QCOMPARE(ReceiptUtils::formatDeliveryAddress(QVariantMap { { "apartment", "12B" }, { "address", " MG Road " },
                                                         { "post_code", 560001 } }),
            QStringLiteral("12B, MG Road, 560001"));
        QCOMPARE(ReceiptUtils::formatDeliveryAddress(QVariant("  Flat 4  ")), QStringLiteral("Flat 4"));
    }
};

QTEST_GUILESS_MAIN(TestReceiptUtils)
#include "tst_receipt_utils.moc"
