/*
 * Builds small order and item maps, runs them through the receipt preparation code and compares
 * single keys of the resulting maps with the text expected on paper. Most cases go in through
 * PrinterService, while discount, tax and platform charge rules are also checked directly on
 * ReceiptDataHelper and payment rows on PaymentRows. Tables of rows cover rules that depend on one
 * input, and plain slots cover cases where several values must agree. Tests that prepare a whole
 * order through PrinterService install a clock first, because an order without its own time is
 * stamped with the current one.
 */
#include "PrinterService.h"
#include "PrintingRig.h"
#include "ReceiptDataHelper.h"

#include <QtTest>

namespace {
// An order without any amounts must still fill these keys with "0.00", so a money key added here
// has to have that default as well.
const QString kMoneyKeys[] = { "subtotal", "tax", "delivery_fee", "discount", "total", "round_off", "rounded_total" };

// Unwraps the QVariant that receiptItem returns, so that tests can look up single keys of the
// prepared item.
QVariantMap item(const QVariantMap& fields)
{
    return PrinterService::receiptItem(fields).toMap();
}
} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row, so the two names must be changed
// together.
class TestReceiptData : public QObject {
    Q_OBJECT

private slots:
    void emptyOrder()
    {
        // The clock has to be set before the order is prepared, and the local object keeps it in
        // place until the slot ends. 18:04:59 is expected back as 18:04, which shows that the
        // seconds are cut off and not rounded up to 18:05.
        InstalledClock time;
        time.clock.setNow(QDateTime(QDate(2026, 2, 3), QTime(18, 4, 59)));
        const QVariantMap data = PrinterService::prepareReceiptData({});
        QCOMPARE(data.value("order_number").toString(), QString());
        QCOMPARE(data.value("token_number").toString(), QString());
        for (const QString& key : kMoneyKeys)
            QCOMPARE(data.value(key).toString(), QStringLiteral("0.00"));
        // Without a payment status the order counts as not paid, and the same word appears once
        // bare and once with its prefix.
        QCOMPARE(data.value("payment_status").toString(), QStringLiteral("Due"));
        QCOMPARE(data.value("payment_status_only").toString(), QStringLiteral("Payment: Due"));
        QCOMPARE(data.value("order_time").toString(), QStringLiteral("03/02/2026 18:04"));
        // Loyalty values are compared as numbers, not as text like the money keys. A missing key
        // would give an invalid QVariant, which does not equal QVariant(0), so the keys must be
        // present.
        for (const char* key : { "loyalty_points_earned", "loyalty_points_used", "loyalty_discount" })
            QCOMPARE(data.value(key), QVariant(0));
        QCOMPARE(data.value("discount_label").toString(), QStringLiteral("Discount"));
    }

    // Each row gives an order, the key to read and the text expected there. The rows stay minimal
    // so that a failure points at one rule.
    void orderFields_data()
    {
        QTest::addColumn<QVariantMap>("order");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // A display number made of spaces counts as blank, so the lookup moves on to order_number.
        // The next row goes one step further: an empty order_number gives way to order_serial_no.
        QTest::newRow("spaces number") << QVariantMap { { "display_order_number", "  " }, { "order_number", "A12" } }
                                       << "order_number" << "A12";
        QTest::newRow("serial") << QVariantMap { { "order_number", "" }, { "order_serial_no", "S9" } } << "order_number" << "S9";
        QTest::newRow("token") << QVariantMap { { "token", "D3-42" } } << "token_number" << "42";
        // The type code is accepted as a number and as digits in text, since both 20 and "20" must
        // give "Dine In". A word such as "delivery" is passed on with its lower case kept.
        QTest::newRow("type int") << QVariantMap { { "order_type", 20 } } << "order_type" << "Dine In";
        QTest::newRow("type digits") << QVariantMap { { "order_type", "20" } } << "order_type" << "Dine In";
        QTest::newRow("type text") << QVariantMap { { "order_type", "delivery" } } << "order_type" << "delivery";
        // The currency sign and the grouping comma have to go before the text is read as a number:
        // "₹1,250.00" becomes 1250.00.
        QTest::newRow("grouped money") << QVariantMap { { "total_currency_price", "₹1,250.00" } } << "total" << "1250.00";
        // Status 5 means paid, so the line names the method, here code 2 for card, in place of the
        // status.
        QTest::newRow("card paid") << QVariantMap { { "payment_status", 5 }, { "pos_payment_method", 2 } }
                                   << "payment_status_only" << "Payment Method: Card";
        QTest::newRow("upi") << QVariantMap { { "payment_status", 5 }, { "pos_payment_method", "UPI" } }
                             << "payment_status_only" << "Payment Method: UPI";
        // A payment method alone does not make an order paid: "refunded" is not a paid status, so
        // the line stays at due although method 1 is given.
        QTest::newRow("refunded") << QVariantMap { { "payment_status", "refunded" }, { "pos_payment_method", 1 } }
                                  << "payment_status_only" << "Payment: Due";
        QTest::newRow("partly paid") << QVariantMap { { "payment_status", 20 }, { "pos_payment_method", 1 } }
                                     << "payment_status" << "Partially Paid";
        // The name "Guest" stands for no customer, so it must not be printed as if it were one.
        QTest::newRow("guest") << QVariantMap { { "user", QVariantMap { { "name", "Guest" }, { "phone", "1" } } } }
                               << "customer_name" << "";
        QTest::newRow("customer") << QVariantMap { { "user", QVariantMap { { "name", "Asha" }, { "phone", "98" } } } }
                                  << "customer_phone" << "98";
        // For order type 5, a delivery, the recipient in the address takes precedence over the
        // name of the account that placed the order.
        QTest::newRow("recipient") << QVariantMap { { "order_type", 5 }, { "user", QVariantMap { { "name", "Asha" } } },
            { "order_address", QVariantMap { { "recipient_name", "Ravi" }, { "phone", "77" } } } }
                                   << "customer_name" << "Ravi";
        // A time without a zone suffix is taken as local, so 10:15 prints as 10:15 wherever the
        // test runs.
        QTest::newRow("local time") << QVariantMap { { "created_at", "2026-02-03T10:15:00" } } << "order_time"
                                    << "03/02/2026 10:15";
        // Date and time texts that come separately are joined with a comma and not reformatted.
        QTest::newRow("date and time") << QVariantMap { { "order_date", "03 Feb" }, { "order_time", "10:15" } }
                                       << "order_time" << "03 Feb, 10:15";
        // Text that cannot be read as a date is printed unchanged, so the schedule is not lost
        // from the receipt.
        QTest::newRow("bad schedule") << QVariantMap { { "scheduled_at", "tomorrow" } } << "scheduled_at_formatted"
                                      << "tomorrow";
        // The balance already paid is what remains of the rounded total after the advance and the
        // open balance: 500 - 200 - 0 = 300.
        QTest::newRow("advance") << QVariantMap { { "is_pre_order", true }, { "advance_amount", 200 }, { "balance_due", 0 },
            { "rounded_total", "500" } } << "balance_paid_formatted" << "300.00";
        // The pre-order flag may be the number 1 as well as true. Here the open balance of 300 is
        // shown as it was given.
        QTest::newRow("balance") << QVariantMap { { "is_pre_order", 1 }, { "advance_amount", 200 }, { "balance_due", 300 },
            { "rounded_total", "500" } } << "balance_due_formatted" << "300.00";
        // The printed charge includes its own tax, 10 + 1.8 = 11.80, and the label in the next row
        // says so.
        QTest::newRow("service charge") << QVariantMap { { "service_charge_currency_price", "10" },
            { "service_charge_tax_currency_price", "1.8" } } << "service_charge" << "11.80";
        QTest::newRow("service label") << QVariantMap { { "service_charge_currency_price", "10" },
            { "service_charge_tax_currency_price", "1.8" } } << "service_charge_label" << "Service Charge (incl. tax)";
        // When the order carries platform charges, its own service charge is blanked although it
        // holds 10.
        QTest::newRow("platform charge blanks own") << QVariantMap { { "service_charge_currency_price", "10" },
            { "aggregator_charges", QVariantList { QVariantMap { { "title", "Packing" }, { "value", 5 } } } } }
                                                    << "service_charge" << "";
        // Coordinates may be text or numbers, and trailing zeros are dropped: "12.5000" prints as
        // 12.5. The extras map is present but empty here.
        QTest::newRow("gps") << QVariantMap { { "aggregator_extras", QVariantMap {} },
            { "order_address", QVariantMap { { "latitude", "12.5000" }, { "longitude", 77.25 } } } }
                             << "delivery_gps" << "12.5 ; 77.25";
    }

    // The clock is installed for every row because most orders in the table have no time of their
    // own. An absent key also reads as an empty string, so the rows expecting "" accept both a
    // blank and a missing key.
    void orderFields()
    {
        QFETCH(QVariantMap, order);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        InstalledClock time;
        const QVariantMap data = PrinterService::prepareReceiptData(order);
        QCOMPARE(data.value(key).toString(), expected);
    }

    // The second argument is a fallback: a cashier named in the order wins over the logged-in one.
    // With neither, the key is left out and not set to blank.
    void cashierFromTheLoggedInStaff()
    {
        InstalledClock time;
        QCOMPARE(PrinterService::prepareReceiptData({}, "Meera").value("cashier_name").toString(), QStringLiteral("Meera"));
        QCOMPARE(PrinterService::prepareReceiptData({ { "cashier_name", "Ravi" } }, "Meera").value("cashier_name").toString(),
            QStringLiteral("Ravi"));
        QVERIFY(!PrinterService::prepareReceiptData({}).contains("cashier_name"));
    }

    void zonedTimesPrintInLocalTime()
    {
        InstalledClock time;
        // The expected text is computed with toLocalTime, so the test holds in any time zone of
        // the machine. Both inputs name the same instant, as 15:45 at +05:30 is 10:15 UTC, and
        // must therefore print alike.
        const QDateTime instant = QDateTime::fromString("2026-02-03T10:15:00Z", Qt::ISODate);
        const QString local = instant.toLocalTime().toString("dd/MM/yyyy HH:mm");
        const QVariantMap data = PrinterService::prepareReceiptData(
            { { "created_at", "2026-02-03T10:15:00Z" }, { "scheduled_at", "2026-02-03T15:45:00+05:30" } });
        QCOMPARE(data.value("order_time").toString(), local);
        QCOMPARE(data.value("scheduled_at_formatted").toString(), local);
        // The order has no is_pre_order flag, so a scheduled time is enough to produce the label.
        QCOMPARE(data.value("pre_order_label").toString(), QStringLiteral("** PRE-ORDER **"));
    }

    // With two payment lines the amounts move into the breakdown, and the single payment line is
    // blanked so that the payment is not stated twice.
    void splitPayment()
    {
        InstalledClock time;
        const QVariantList lines { QVariantMap { { "method", 1 }, { "amount", 100 } },
            QVariantMap { { "method", "card" }, { "amount", "50" } } };
        // The lines add up to the total, 100 + 50 = 150, and the order is paid, so there are two
        // rows and none for an open amount.
        QVariantMap data = PrinterService::prepareReceiptData(
            { { "payment_status", 5 }, { "payment_lines", lines }, { "total_currency_price", "150" } });
        QCOMPARE(data.value("payment_breakdown_lines").toList().size(), 2);
        QCOMPARE(data.value("payment_status_only").toString(), QString());
        // A part payment shows what is still open.
        data = PrinterService::prepareReceiptData(
            { { "payment_status", 20 }, { "payment_lines", lines }, { "total_currency_price", "200" } });
        // The total is now 200 and the status is partly paid, so a third row carries 200 - (100 +
        // 50) = 50.00. It has to come after the payments.
        const QVariantList rows = data.value("payment_breakdown_lines").toList();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.last().toMap().value("title").toString(), QStringLiteral("Payment due"));
        QCOMPARE(rows.last().toMap().value("amount").toString(), QStringLiteral("50.00"));
    }

    // Calls the row builder directly with the lines, the paid flag and the total. Expected titles
    // are listed in printing order.
    void paymentRows_data()
    {
        QTest::addColumn<QVariantList>("lines");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<double>("total");
        QTest::addColumn<QStringList>("titles");
        const QVariantList two { QVariantMap { { "method", "cash" }, { "amount", 300 } },
            QVariantMap { { "method", 2 }, { "amount", 200 } } };
        // The two lines sum to 300 + 200 = 500. A total of 500 leaves nothing open, while 600
        // leaves 100 and adds the due row. With the paid flag set, the same gap of 100 adds no
        // row.
        QTest::newRow("exact") << two << false << 500.0 << QStringList { "Cash", "Card" };
        QTest::newRow("due") << two << false << 600.0 << QStringList { "Cash", "Card", "Payment due" };
        QTest::newRow("paid") << two << true << 600.0 << QStringList { "Cash", "Card" };
        const QVariantList one { QVariantMap { { "method", "upi" }, { "amount", 100 } } };
        // One payment is not a split, and the 0.005 left over is too small to count as due, so the
        // result is empty.
        QTest::newRow("single") << one << false << 100.005 << QStringList {};
        // Entries that are not maps are skipped, which leaves nothing to print even though a total
        // of 10 is open.
        QTest::newRow("not maps") << QVariantList { 1, 2 } << false << 10.0 << QStringList {};
    }

    void paymentRows()
    {
        QFETCH(QVariantList, lines);
        QFETCH(bool, paid);
        QFETCH(double, total);
        QFETCH(QStringList, titles);
        QStringList got;
        for (const QVariant& row : PaymentRows::split(lines, paid, total))
            got << row.toMap().value("title").toString();
        QCOMPARE(got, titles);
        // Among the rows of the table, three titles occur just in the "due" case, where the last
        // row must hold 600 - 500 = 100.00.
        if (titles.size() == 3)
            QCOMPARE(PaymentRows::split(lines, paid, total).last().toMap().value("amount").toString(), QStringLiteral("100.00"));
    }

    // The label depends on whether a membership plan is named, then on the discount type, and on
    // whether a percentage value is present.
    void discountLabels_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("label");
        // A whole percentage prints without decimals, 10 as "10%", while 12.5 prints with two, as
        // "12.50%" in the plan row below.
        QTest::newRow("percent") << QVariantMap { { "discount_type", "percentage" }, { "discount_value", "10" } }
                                 << "% Discount (10%)";
        // 1e20 is beyond the largest signed 64-bit integer, about 9.2e18, so it must not be
        // converted to one for the whole-number form. It is expected with two decimals instead.
        QTest::newRow("percent beyond 64 bits") << QVariantMap { { "discount_type", "percentage" },
            { "discount_value", 1e20 } } << "% Discount (100000000000000000000.00%)";
        QTest::newRow("percent none") << QVariantMap { { "discount_type", "percentage" } } << "% Discount";
        QTest::newRow("flat") << QVariantMap { { "discount_type", "fixed_amount" } } << "FLAT Discount";
        // A plan name replaces the general wording. A percentage is shown after it, and another
        // discount type gives "(Membership)" in place of a value.
        QTest::newRow("plan") << QVariantMap { { "membership_plan_name", "Gold" }, { "discount_type", "percentage" },
            { "discount_value", 12.5 } } << "Gold (12.50% off)";
        QTest::newRow("plan fixed") << QVariantMap { { "membership_plan_name", "Gold" }, { "discount_type", "fixed" } }
                                    << "Gold (Membership)";
        QTest::newRow("none") << QVariantMap {} << "Discount";
    }

    void discountLabels()
    {
        QFETCH(QVariantMap, data);
        QFETCH(QString, label);
        QCOMPARE(ReceiptDataHelper::formatDiscountLabel(data), label);
    }

    void discountsAndOffers()
    {
        // The offers add up to 40 + 35 + 20 = 95, which the first total below relies on.
        const QVariantList offers { QVariantMap { { "offer_name", "Lunch" }, { "discount_amount", 40 } },
            QVariantMap { { "offer_name", "OFFER" }, { "discount_amount", 35 } },
            QVariantMap { { "offer_name", "BOGO" }, { "discount_amount", 20 }, { "free_items", QVariantList { 1 } } } };
        QVariantMap data { { "total_offer_discount", 15 }, { "applied_offers", offers },
            { "discount_currency_price", "-₹1,000.50" } };
        // The discount is read without its sign, symbol and comma as 1000.50. The stated offer
        // total of 15 is below the sum of the offers, so 95 is used: 1000.50 + 95 = 1095.50.
        QCOMPARE(ReceiptDataHelper::calculateTotalDiscount("₹", data), QStringLiteral("1095.50"));
        // The general name "OFFER" and the offer that gives free items are left out of the names,
        // though their amounts still count in the total above.
        QCOMPARE(ReceiptDataHelper::extractAppliedOfferNames(data), QStringLiteral("Lunch - 40.00"));
        // Now the stated offer total of 150 is above the sum of 95 and is used instead: 1000.50 +
        // 150 = 1150.50.
        data.insert("total_offer_discount", 150);
        QCOMPARE(ReceiptDataHelper::calculateTotalDiscount("₹", data), QStringLiteral("1150.50"));
        // The symbol may be letters in front of the amount, and a missing value falls back to the
        // rupee sign.
        QCOMPARE(ReceiptDataHelper::extractCurrencySymbol("Rs 1,200.00"), QStringLiteral("Rs"));
        QCOMPARE(ReceiptDataHelper::extractCurrencySymbol(QVariant()), QStringLiteral("₹"));
    }

    void taxSummary()
    {
        // Builds one order item with its tax rows. The flag decides whether these rows take part
        // in the summary.
        const auto taxed = [](bool inclusive, const QVariantList& rows) {
            return QVariantMap { { "is_inclusive_tax", inclusive }, { "tax_breakdown", rows } };
        };
        // The same tax name comes with two rates, once as a ready-made text and once as a number,
        // to show that rows are grouped by name and rate together.
        const QVariantMap cgst { { "tax_name", "CGST" }, { "formatted_rate", "2.5%" }, { "tax_amount", "5" } };
        const QVariantMap cgst9 { { "tax_name", "CGST" }, { "tax_rate", 9 }, { "tax_amount", 9 } };
        const QVariantMap zero { { "tax_name", "Cess" }, { "tax_rate", 1 }, { "tax_amount", 0 } };
        const QVariantMap data { { "items",
            QVariantList { taxed(false, { cgst, cgst9, zero }), taxed(false, { cgst }), taxed(true, { cgst }) } } };
        // Two rows remain: CGST at 2.5% from the two exclusive items, 5 + 5 = 10.00, and CGST at
        // 9%. The zero Cess amount and the item with inclusive tax are left out.
        const QVariantList rows = ReceiptDataHelper::aggregateTaxSummary(data);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).toMap().value("tax_amount").toString(), QStringLiteral("10.00"));
        QCOMPARE(rows.at(1).toMap().value("tax_rate").toString(), QStringLiteral("9%"));
    }

    // Charges with value 0 are dropped, so "Free" yields no row, and the tax amount is formatted
    // with two decimals.
    void platformCharges()
    {
        const QVariantMap data { { "aggregator_charges",
            QVariantList { QVariantMap { { "title", "Delivery" }, { "value", "30" }, { "tax_amount", 5.4 } },
                QVariantMap { { "title", "Free" }, { "value", 0 } } } } };
        const QVariantList rows = ReceiptDataHelper::processAggregatorCharges(data);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().toMap().value("tax_amount").toString(), QStringLiteral("5.40"));
        const QVariantMap out = ReceiptDataHelper::prepareReceiptData(data);
        // As platform charges are listed by themselves, the order's own delivery fee is blank here
        // and not the usual "0.00".
        QCOMPARE(out.value("delivery_fee").toString(), QString());
        // The prepared values belong in the returned map, and the caller's order must not gain the
        // processed key.
        QVERIFY(!data.contains("aggregator_charges_processed"));
    }

    // Each row prepares one item and reads one key. Keys without a source value are expected to
    // read as empty text.
    void itemEntries_data()
    {
        QTest::addColumn<QVariantMap>("entry");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // The printed price comes from total_price or item_price with two decimals. A price text
        // that is already there wins and keeps its symbol, so "₹5" stays even with a total_price
        // of 1.
        QTest::newRow("total price") << QVariantMap { { "total_price", 120 } } << "total_currency_price" << "120.00";
        QTest::newRow("item price") << QVariantMap { { "item_price", "80" } } << "total_currency_price" << "80.00";
        QTest::newRow("kept price") << QVariantMap { { "total_currency_price", "₹5" }, { "total_price", 1 } }
                                    << "total_currency_price" << "₹5";
        QTest::newRow("no price") << QVariantMap {} << "total_currency_price" << "";
        // The marker is added once: a name that already starts with "[COMP]" must not get a second
        // one, for instance when a prepared item is prepared again.
        QTest::newRow("comp") << QVariantMap { { "item_name", "Tea" }, { "is_comp", 1 } } << "item_name" << "[COMP] Tea";
        QTest::newRow("comp once") << QVariantMap { { "item_name", "[COMP] Tea" }, { "is_comp", true } } << "item_name"
                                   << "[COMP] Tea";
        QTest::newRow("exclusive tax") << QVariantMap { { "tax_name", "GST" }, { "tax_rate", 18 } } << "tax_label"
                                       << "GST 18%";
        // The rate follows the tax name without trailing zeros, and "incl." marks a price that
        // contains the tax. A rate of 0 leaves just the name, as the row below shows.
        QTest::newRow("inclusive tax") << QVariantMap { { "tax_name", "GST" }, { "tax_rate", "2.5" },
            { "tax_pricing_type", "Inclusive" } } << "tax_label" << "GST 2.5% incl.";
        QTest::newRow("zero rate") << QVariantMap { { "tax_name", "GST" }, { "tax_rate", 0 } } << "tax_label" << "GST";
        QTest::newRow("hsn") << QVariantMap {} << "hsn_sac_code" << "";
    }

    void itemEntries()
    {
        QFETCH(QVariantMap, entry);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(item(entry).value(key).toString(), expected);
    }

    // Extras, combo selections and combo components end up in one list. The source holds one
    // nameless extra and one nameless component, both of which have to disappear.
    void itemExtrasAndCombos()
    {
        const QVariantMap source { { "item_name", "Meal" },
            { "item_extras", QVariantList { QVariantMap { { "name", "" } },
                                 QVariantMap { { "addon_item_name", "Cheese" }, { "addon_item_price", 40 },
                                     { "variation_names", QVariantList { QVariantMap { { "name", "Extra" } }, "Melted" } } } } },
            { "combo_groups", QVariantList { QVariantMap { { "selections",
                QVariantList { QVariantMap { { "item_name", "Cola" }, { "variation_name", "Large" }, { "extra_price", 10 } },
                    QVariantMap { { "item_name", "Fries" }, { "extra_price", 0 } } } } } } },
            { "combo_components", QVariantList { QVariantMap { { "display_label", "Fries" }, { "quantity", 2 } },
                                      QVariantMap { { "display_label", "Dip" }, { "quantity", "1.5" } },
                                      QVariantMap { { "component_item_name", "" } } } } };
        const QVariantMap out = item(source);
        QStringList names;
        for (const QVariant& e : out.value("extras").toList())
            names << e.toMap().value("name").toString();
        // The order is fixed: extras, then selections, then components. Variations given as maps
        // and as plain strings are joined with commas, and a quantity goes in front, with a
        // fraction such as 1.5 kept. "Fries" stays twice because a selection and a component are
        // not merged.
        QCOMPARE(names, (QStringList { "Cheese - Extra, Melted", "Cola (Large)", "Fries", "2 x Fries", "1.5 x Dip" }));
        // Positions refer to the list above: index 1 is the cola with its surcharge of 10, index 2
        // the fries. A surcharge of 0 leaves the price key out, so no zero price can be printed.
        QCOMPARE(out.value("extras").toList().at(1).toMap().value("price").toDouble(), 10.0);
        QVERIFY(!out.value("extras").toList().at(2).toMap().contains("price"));
        // The same list is available under both keys, and the combo keys are gone from the result
        // because their content has moved into it. The source map keeps its own.
        QCOMPARE(out.value("item_extras"), out.value("extras"));
        QVERIFY(!out.contains("combo_groups") && !out.contains("combo_components"));
        QVERIFY(source.contains("combo_groups"));

        // Combo entries cannot be added to extras that are a string, so this is reported as an
        // error and the text is not silently replaced.
        QVERIFY_THROWS_EXCEPTION(PrintServiceError,
            PrinterService::receiptItem(QVariantMap { { "extras", "x" },
                { "combo_groups", QVariantList { QVariantMap { { "selections", QVariantList {} } } } } }));
        // An open item drops its variations even when the source lists some.
        const QVariantMap open = item({ { "is_open_item", true }, { "item_variations", QVariantList { "Large" } } });
        QCOMPARE(open.value("variations").toList().size(), 0);
    }
};

// Starts the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestReceiptData)
#include "tst_receipt_data.moc"
