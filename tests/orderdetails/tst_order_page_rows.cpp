/*
 * Checks the order page's row builders by feeding them small JSON orders and comparing the labels,
 * amounts and colours that come out. A fixture text passes through pageRowsJson and pageRowsOrder
 * into an OrderDetails, goes to one of the static row functions, and the returned maps are
 * flattened to short strings so that a whole table can be compared at once. The "_data" slots hold
 * the cases and the slots of the same name without the suffix run them. The last test instead
 * joins a database, a print tracking service, an orders controller and the page, with a clock
 * moved by hand. The time zone set at the start underlies the rider time expectations.
 */
#include "BackOfficeRig.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "OrderDetails.h"
#include "OrderDetailsPage.h"
#include "OrderInfoRows.h"
#include "OrderItemRows.h"
#include "OrderOfferRows.h"
#include "OrderPageHeader.h"
#include "OrderPricingRows.h"
#include "OrderPrintHistory.h"
#include "OrdersController.h"
#include "PrintTrackingService.h"

#include <QJsonArray>
#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace {
// A syntax error in a fixture ends the whole run through qFatal, so a typing mistake cannot pass
// as an order with missing fields. Valid JSON whose top level is not an object gets through and
// yields an empty object.
QJsonObject pageRowsJson(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", qPrintable(error.errorString()));
    return doc.object();
}

// The fixtures go through OrderDetails::read instead of filling fields by hand, so every
// expectation here also depends on how that reader treats absent, null or oddly typed values.
OrderDetails pageRowsOrder(const QByteArray& text)
{
    return OrderDetails::read(pageRowsJson(text));
}

// Rows as "label=value" (a badge row as "label=[badge]").
QStringList pageRowsTexts(const QVariantList& rows)
{
    QStringList out;
    for (const QVariant& v : rows) {
        const QVariantMap row = v.toMap();
        // A row with neither a true "badge" nor a "value" comes out as "label=", so an expected
        // "Date=" means that the row is present but blank, while a hidden row is missing from the
        // list altogether.
        out << row.value("label").toString() + "="
                + (row.value("badge").toBool() ? QStringLiteral("[badge]") : row.value("value").toString());
    }
    return out;
}

// Pricing rows as "label=amount", discounts marked "-d", totals "-t",
// headings as "[label]" and the hybrid panel as "hybrid amount/platform/yours".
QStringList pageRowsPricing(const QVariantList& rows)
{
    QStringList out;
    for (const QVariant& v : rows) {
        const QVariantMap row = v.toMap();
        const QString kind = row.value("kind").toString();
        // Rows of an unlisted or absent kind fall to the last branch and are written as plain
        // amounts. The marks are appended straight after the amount, so an amount of "-" on a
        // discount row reads "--d".
        if (kind == "heading")
            out << "[" + row.value("label").toString() + "]";
        else if (kind == "hybrid")
            out << QStringLiteral("hybrid %1/%2/%3").arg(row.value("amount").toString(), row.value("platform").toString(),
                row.value("yours").toString());
        else
            out << row.value("label").toString() + "=" + row.value("amount").toString()
                    + (row.value("discount").toBool() ? "-d" : "") + (row.value("total").toBool() ? "-t" : "");
    }
    return out;
}
} // namespace

// The rules that turn an order into the order page's rows, one table per
// section, and the print history over a real print tracking service.
class TestOrderPageRows : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before the first test, so the zone is in place before any date
    // is converted. A fixed zone keeps the rider times the same on every machine.
    void initTestCase()
    {
        qputenv("TZ", "Asia/Kolkata");
        // Makes the C library read the changed TZ variable again; setting the variable alone need
        // not affect time functions that have already cached the zone.
        tzset();
    }

    // Qt Test calls this slot first and then runs headerButtons once per row. The column names and
    // types must match the QFETCH lines there; the same pairing holds for the other data slots
    // below.
    void headerButtons_data()
    {
        QTest::addColumn<QByteArray>("order"); // empty: none selected
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("no order") << QByteArray() << QStringList { "Print KOT", "Print" };
        // A draft swaps the whole button set: no print buttons and no print log, just continuing
        // or cancelling it.
        QTest::newRow("draft") << QByteArray(R"({"status":34,"order_serial_no":"7"})")
                               << QStringList { "Continue Order", "Cancel Order" };
        // The refund button depends on the payment status as well as on the cancellation: with
        // status 16 in both rows, payment_status 5 brings it up and 10 in the next row does not.
        // Neither cancelled row offers "Cancel Order".
        QTest::newRow("cancelled and paid") << QByteArray(R"({"status":16,"payment_status":5})")
                                            << QStringList { "Print KOT", "Print", "Print Log", "Process Refund" };
        QTest::newRow("cancelled unpaid") << QByteArray(R"({"status":16,"payment_status":10})")
                                          << QStringList { "Print KOT", "Print", "Print Log" };
        QTest::newRow("delivered by name only") << QByteArray(R"({"status":7,"status_name":"Delivered"})")
                                                << QStringList { "Print KOT", "Print", "Print Log", "e-Bill", "Cancel Order" };
    }
    void headerButtons()
    {
        QFETCH(QByteArray, order);
        QFETCH(QStringList, buttons);
        // The optional owns the order for the rest of the function, so the pointer passed to
        // headerButtons stays valid during the call. An empty fixture becomes a null pointer,
        // which stands for no selection.
        const std::optional<OrderDetails> o = order.isEmpty() ? std::nullopt : std::optional(pageRowsOrder(order));
        QCOMPARE(OrderPageHeader::headerButtons(o ? &*o : nullptr), buttons);
    }

    void statusBadge_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        // A known code supplies its own wording, here "CANCELED" with one L. The last row has no
        // code and takes its text from status_name, giving "CANCELLED"; both spellings must reach
        // the same red.
        QTest::newRow("cancelled") << QByteArray(R"({"status":16})") << false << "CANCELED" << "#E53935";
        QTest::newRow("out for delivery is grey") << QByteArray(R"({"status":10})") << false << "OUT FOR DELIVERY" << "#616161";
        // The dark flag matters for the grey badge: #616161 on a light background becomes #9E9E9E
        // on a dark one.
        QTest::newRow("grey on dark") << QByteArray(R"({"status":31})") << true << "READY" << "#9E9E9E";
        QTest::newRow("unknown code, its name") << QByteArray(R"({"status":99,"status_name":"Awaiting Rider"})") << false
                                                << "AWAITING RIDER" << "#616161";
        // With neither a known code nor a name the label becomes "N/A" and the badge keeps the
        // neutral grey, so the status row is not left without text.
        QTest::newRow("unknown code, no name") << QByteArray(R"({"status":99})") << false << "N/A" << "#616161";
        QTest::newRow("pending") << QByteArray(R"({"status":1})") << false << "PENDING" << "#FB8C00";
        QTest::newRow("name cancelled") << QByteArray(R"({"status_name":"Cancelled"})") << false << "CANCELLED" << "#E53935";
    }
    void statusBadge()
    {
        QFETCH(QByteArray, order);
        QFETCH(bool, dark);
        QFETCH(QString, text);
        QFETCH(QString, color);
        // The two steps are tested as a chain: statusLabel picks the text from code or name, and
        // statusBadge chooses the colour from that text without seeing the order.
        const QVariantMap badge = OrderInfoRows::statusBadge(OrderInfoRows::statusLabel(pageRowsOrder(order)), dark);
        QCOMPARE(badge.value("text").toString(), text);
        QCOMPARE(badge.value("color").toString(), color);
    }

    void infoRows_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<QStringList>("rows");
        // These seven rows are the fixed core of the table and appear even for a nearly empty
        // order. Missing dates stay blank, while a missing branch or source is spelled out as
        // "N/A".
        QTest::newRow("bare POS order") << QByteArray(R"({"order_serial_no":"1001","order_type":15})")
                                        << QStringList { "Order Number=#1001", "Status=[badge]", "Date=", "Time=",
                                               "Order Type=POS", "Branch=N/A", "Order Source=N/A" };
        // A business date equal to the order date adds no row of its own; in the next case the
        // dates differ by a day and "Business Date" appears. Without any type the row says
        // "Unknown".
        QTest::newRow("no type, same business date")
            << QByteArray(R"({"order_serial_no":"1002","order_date":"2024-03-05","business_date":"2024-03-05","order_time":"09:00"})")
            << QStringList { "Order Number=#1002", "Status=[badge]", "Date=2024-03-05", "Time=09:00", "Order Type=Unknown",
                   "Branch=N/A", "Order Source=N/A" };
        // Fixes the order of the rows as well as their text. The display number takes the headline
        // and pushes the serial down to "Server Ref."; the requested time is trimmed; an empty
        // table name still gives a "Table" row; a device without a code gets "(N/A)".
        QTest::newRow("everything")
            << QByteArray(R"({"order_serial_no":"1003","display_order_number":"ZM-1","brand_name":"Spice","collection_code":"44",
                "order_date":"2024-03-05","business_date":"2024-03-04","delivery_time":"  7 PM ","order_type_text":"Dine In",
                "table_name":"","pax":4,"branch":{"name":"Harbour"},"source_text":"Web",
                "creator":{"name":"Maya","phone":"555"},"device":{"device_name":"Till 1"},
                "user":{"company_name":"Acme"},"cooking_instruction":"No nuts","order_address":{"landmark":"By the gate"},
                "internal_notes":"VIP"})")
            << QStringList { "Order Number=#ZM-1", "Server Ref.=1003", "Brand=Spice", "Collection Code=44", "Status=[badge]",
                   "Date=2024-03-05", "Time=", "Requested Time=7 PM", "Order Type=Dine In", "Table=", "Guests=4",
                   "Business Date=2024-03-04", "Branch=Harbour", "Order Source=Web", "Created By=Maya (555)",
                   "Device=Till 1 (N/A)", "Company=Acme", "Customer Notes=No nuts", "Delivery Notes=By the gate",
                   "Your Internal Notes=VIP" };
    }
    void infoRows()
    {
        QFETCH(QByteArray, order);
        QFETCH(QStringList, rows);
        QCOMPARE(pageRowsTexts(OrderInfoRows::infoRows(pageRowsOrder(order))), rows);
    }

    void userRows_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<QStringList>("rows");
        // Type 10 has no address rows by itself, yet the word DELIVERY in the type text brings
        // them in, whatever its case. The numeric phone access code must also survive as the text
        // "8812".
        QTest::newRow("takeaway named delivery")
            << QByteArray(R"({"order_type":10,"order_type_text":"Takeaway via DELIVERY partner","user":{"name":"Aarav","phone":"98"},
                "aggregator_extras":{"phone_access_code":8812},
                "order_address":{"recipient_name":"Anya","phone":"97","address":"Marine Drive","city":"Mumbai"}})")
            << QStringList { "Name=Aarav", "Phone=98", "Phone Code=8812", "Email=N/A", "Deliver To=Anya · 97",
                   "Delivery Address=Marine Drive, Mumbai" };
        // The address may arrive as plain text instead of an object. It is then shown trimmed and
        // there is no "Deliver To" row, as no recipient is known.
        QTest::newRow("address as text") << QByteArray(R"({"order_type":5,"order_address":"  12 Elm Road  "})")
                                         << QStringList { "Name=N/A", "Phone=N/A", "Email=N/A", "Delivery Address=12 Elm Road" };
        // An empty address on a delivery order keeps the row and says "Not Available", so staff
        // can see that the address is missing.
        QTest::newRow("empty address text") << QByteArray(R"({"order_type":5,"order_address":""})")
                                            << QStringList { "Name=N/A", "Phone=N/A", "Email=N/A", "Delivery Address=Not Available" };
        // The order type decides here, not the data: the recipient in the fixture is ignored
        // because type 20 is not a delivery.
        QTest::newRow("dine in has no address") << QByteArray(R"({"order_type":20,"order_address":{"recipient_name":"X"}})")
                                                << QStringList { "Name=N/A", "Phone=N/A", "Email=N/A" };
    }
    void userRows()
    {
        QFETCH(QByteArray, order);
        QFETCH(QStringList, rows);
        QCOMPARE(pageRowsTexts(OrderInfoRows::userRows(pageRowsOrder(order))), rows);
    }

    void riderCardHighlightsTheLastUpdate()
    {
        const OrderDetails o = pageRowsOrder(R"({"rider_info":{"name":"Ravi","phone":"1","alt_phone":"2","current_status":"at-store",
            "status_updates":[{"status":"assigned","timestamp":"2024-03-05T08:45:00Z"},{"status":"at-store"},
            {"status":"out-for-delivery","timestamp":"2024-03-05T09:07:00Z"}]}})");
        // Dereferencing riderInfo needs a fixture that contains rider_info, as both fixtures in
        // this test do; the optional is not checked first.
        const QVariantMap card = OrderInfoRows::riderCard(*o.riderInfo);
        QCOMPARE(card.value("statusColor").toString(), QStringLiteral("#9C27B0"));
        QCOMPARE(pageRowsTexts(card.value("rows").toList()), (QStringList { "Name=Ravi", "Phone=1  /  2" }));
        const QVariantList timeline = card.value("timeline").toList();
        QCOMPARE(timeline.size(), 3);
        QCOMPARE(timeline.at(0).toMap().value("current").toBool(), false);
        // The current status "at-store" matches this middle entry, yet the highlight belongs to
        // the last entry of the list. Position decides, not the status text.
        QCOMPARE(timeline.at(1).toMap().value("current").toBool(), false);
        QCOMPARE(timeline.at(1).toMap().value("time").toString(), QString());
        QCOMPARE(timeline.at(2).toMap().value("current").toBool(), true);
        // 09:07 UTC plus 5:30 is 14:37 in the zone set by initTestCase. The entry without a
        // timestamp above gives an empty time instead.
        QCOMPARE(timeline.at(2).toMap().value("time").toString(), QStringLiteral("05 Mar 2024  14:37"));

        // An alternative phone without a main one makes no "Phone" row, and without a name or
        // status the card holds empty lists and no "status" key at all.
        const OrderDetails quiet = pageRowsOrder(R"({"rider_info":{"alt_phone":"2"}})");
        const QVariantMap bare = OrderInfoRows::riderCard(*quiet.riderInfo);
        QVERIFY(!bare.contains("status"));
        QVERIFY(bare.value("rows").toList().isEmpty());
        QVERIFY(bare.value("timeline").toList().isEmpty());
    }

    void riderTimestamp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("utc to +05:30") << "2024-03-05T09:07:00Z" << "05 Mar 2024  14:37";
        // The shift can cross a day and a year: 23:50 plus 5:30 is 29:20, so the result is 05:20
        // on 1 January 2025.
        QTest::newRow("with offset") << "2024-12-31T23:50:00+00:00" << "01 Jan 2025  05:20";
        // Text that does not parse as a time is passed through unchanged, so the user still sees
        // what the platform sent.
        QTest::newRow("unreadable") << "yesterday 9pm" << "yesterday 9pm";
    }
    void riderTimestamp()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(OrderInfoRows::formatRiderTimestamp(text), shown);
    }

    void orderDateTime_data()
    {
        QTest::addColumn<QVariant>("date");
        QTest::addColumn<QVariant>("time");
        QTest::addColumn<QString>("shown");
        QTest::newRow("afternoon") << QVariant("2024-03-05") << QVariant("14:07:00") << "5 Mar 2024, 2:07 PM";
        // The twelve-hour clock has two special cases: hour 0 shows as 12 AM here, and hour 12
        // shows as 12 PM in the next row, where plain subtraction of 12 would give 0.
        QTest::newRow("after midnight") << QVariant("2024-03-05") << QVariant("00:30:00") << "5 Mar 2024, 12:30 AM";
        QTest::newRow("noon") << QVariant("2024-03-05") << QVariant("12:00:00") << "5 Mar 2024, 12:00 PM";
        QTest::newRow("no time") << QVariant("2024-03-05") << QVariant() << "5 Mar 2024";
        // When the date cannot be read, both raw texts are joined with a space and neither is
        // reformatted, not even a readable time.
        QTest::newRow("unreadable") << QVariant("05/03/2024") << QVariant("14:07") << "05/03/2024 14:07";
        QTest::newRow("neither") << QVariant() << QVariant() << "";
        QTest::newRow("blanks") << QVariant("  ") << QVariant(" ") << "";
    }
    void orderDateTime()
    {
        QFETCH(QVariant, date);
        QFETCH(QVariant, time);
        QFETCH(QString, shown);
        // An invalid QVariant stands for an absent field and becomes nullopt. The blanks row holds
        // valid strings of spaces, so it reaches the formatter as text and tests the trimming
        // there.
        const auto opt = [](const QVariant& v) { return v.isValid() ? std::optional(v.toString()) : std::nullopt; };
        QCOMPARE(OrderInfoRows::formatOrderDateTime(opt(date), opt(time)), shown);
    }

    void quantityText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("2") << 2.0 << "2";
        QTest::newRow("2.5") << 2.5 << "2.5";
        QTest::newRow("0.125") << 0.125 << "0.125";
        QTest::newRow("10") << 10.0 << "10";
        // At most three decimals are kept: 1.0004 rounds to 1.000, and the trailing zeros and the
        // point are then dropped. The 0.125 row shows that the third decimal itself survives, and
        // the 10 row that a zero before the point is not stripped.
        QTest::newRow("1.0004") << 1.0004 << "1";
    }
    void quantityText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(OrderItemRows::formatQuantity(value), text);
    }

    void weightInNote_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("weight only") << "Weight: 500 g" << "500 g" << "" << "";
        // The unit may touch the number and the prefix may be in any case. The weight keeps its
        // original spelling, while the dash and the spaces around it belong to neither part.
        QTest::newRow("weight and note") << "weight: 1.25kg - no onions" << "1.25kg" << "no onions" << "no onions";
        QTest::newRow("no spaces round the dash") << "Weight: 2 kg-cut small" << "2 kg" << "cut small" << "cut small";
        QTest::newRow("upper case") << "WEIGHT: 0.5 kg - slice thin" << "0.5 kg" << "slice thin" << "slice thin";
        QTest::newRow("plain note") << "Less oil" << "" << "Less oil" << "Less oil";
        // The two functions differ on purpose of this row: the parser finds no weight once a line
        // break follows and returns the whole note as the instruction, whereas the stripper still
        // removes the weight line.
        QTest::newRow("two lines stay one note") << "Weight: 500 g\nextra sauce" << "" << "Weight: 500 g\nextra sauce"
                                                 << "extra sauce";
    }
    void weightInNote()
    {
        QFETCH(QString, note);
        QFETCH(QString, weight);
        QFETCH(QString, instruction);
        QFETCH(QString, stripped);
        const OrderItemRows::WeightAndNote parsed = OrderItemRows::parseInstructionAndWeight(note);
        QCOMPARE(parsed.weight, weight);
        QCOMPARE(parsed.instruction, instruction);
        QCOMPARE(OrderItemRows::stripWeightFromInstruction(note), stripped);
    }

    void itemRow_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        // A line with its own weight_info counts as one weighed piece, so 0.75 is not shown as a
        // quantity. A weight found just in the note leaves the quantity alone, as the 0.5x row
        // further down shows.
        QTest::newRow("weighed line shows 1x")
            << QByteArray(R"({"item_name":"Rice","quantity":0.75,"weight_info":"750 g"})") << "quantity" << QVariant("1x");
        QTest::newRow("weighed line's weight") << QByteArray(R"({"quantity":0.75,"weight_info":"750 g"})") << "weight"
                                               << QVariant("750 g");
        QTest::newRow("weight in the note keeps the quantity")
            << QByteArray(R"({"quantity":0.5,"instruction":"WEIGHT: 0.5 kg - slice thin"})") << "quantity" << QVariant("0.5x");
        QTest::newRow("weight out of the note") << QByteArray(R"({"quantity":0.5,"instruction":"WEIGHT: 0.5 kg - slice thin"})")
                                                << "weight" << QVariant("0.5 kg");
        QTest::newRow("note without its weight") << QByteArray(R"({"quantity":0.5,"instruction":"WEIGHT: 0.5 kg - slice thin"})")
                                                 << "note" << QVariant("Note: slice thin");
        // Once weight_info supplies the weight, the note is left untouched, even if it begins with
        // a weight of its own: "Weight: 2 kg" stays in full beside the 1 kg of the line.
        QTest::newRow("weighed line keeps its note")
            << QByteArray(R"({"weight_info":"1 kg","instruction":"Weight: 2 kg"})") << "note" << QVariant("Note: Weight: 2 kg");
        QTest::newRow("no quantity shows 1x") << QByteArray(R"({"item_name":"Tea"})") << "quantity" << QVariant("1x");
        QTest::newRow("no name") << QByteArray(R"({"quantity":1})") << "name" << QVariant("Unknown Item");
        QTest::newRow("comp with reason") << QByteArray(R"({"is_comp":true,"comp_reason":"Wrong Item"})") << "comp"
                                          << QVariant(QStringLiteral("COMP \u2013 Wrong Item"));
        QTest::newRow("comp as 1, no reason") << QByteArray(R"({"is_comp":1})") << "comp" << QVariant("COMP");
        // The rate is added to the name because "CGST" carries none. In the next row "GST 5%"
        // already names its rate, and adding it again would give "GST 5% 5%".
        QTest::newRow("cgst gets its rate")
            << QByteArray(R"({"tax_breakdown":[{"tax_name":"CGST","tax_rate":2.5,"tax_type":10,"tax_amount":3}]})") << "tax"
            << QVariant("CGST 2.5%");
        QTest::newRow("named rate kept, zero left out")
            << QByteArray(R"({"tax_breakdown":[{"tax_name":"GST 5%","tax_rate":5,"tax_type":10,"tax_amount_formatted":"₹5.00"},
                {"tax_name":"Cess","tax_rate":1,"tax_type":10,"tax_amount":0}]})")
            << "tax" << QVariant("GST 5%");
        // A zero amount is recognised in text form too. The expected value is an empty string and
        // not an invalid variant, so the "tax" key is present even when there is nothing to show.
        QTest::newRow("all taxes zero") << QByteArray(R"({"tax_breakdown":[{"tax_name":"CGST","tax_amount":"0.00"}]})") << "tax"
                                        << QVariant("");
        // With exclusive tax pricing the line shows the amount before tax, ₹95.24, although the
        // total with tax, ₹100.00, is also in the data.
        QTest::newRow("exclusive line amount before tax")
            << QByteArray(R"({"tax_pricing_type":"exclusive","total_without_tax_currency_price":"₹95.24","total_currency_price":"₹100.00"})")
            << "amount" << QVariant("₹95.24");
        // The unit_type and custom_price entries and a name that looks like a braced object are
        // internal values and are dropped. What remains is "name: value", or the variation name
        // alone when it has no value.
        QTest::newRow("variations left out")
            << QByteArray(R"({"item_variations":[{"variation_name":"unit_type","name":"kg"},{"variation_name":"custom_price","name":"9"},
                {"variation_name":"Size","name":"Large"},{"name":"{a:1}"},{"variation_name":"Crust"}]})")
            << "variations" << QVariant(QStringList { "Size: Large", "Crust" });
        // Selections from the groups are put in one flat list. An empty item name is skipped, as
        // is the "x" standing where a group object belongs.
        QTest::newRow("combo choices")
            << QByteArray(R"({"combo_groups":[{"group_name":"Main","selections":[{"item_name":"Pulao","variation_name":"Regular"},
                {"item_name":""},{"item_name":"Dal"}]},"x"]})")
            << "combos" << QVariant(QStringList { "Pulao (Regular)", "Dal" });
    }
    void itemRow()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        // The line is pasted into the order as raw JSON, so each fixture must be a complete
        // object; a broken one stops the run in pageRowsJson.
        const OrderDetails o = pageRowsOrder("{\"order_items\":[" + line + "]}");
        QCOMPARE(OrderItemRows::itemRow(o, 0).value(key), expected);
    }

    void extrasCountOnceByLabel()
    {
        // "Toppings: Cheese" loses its group prefix before the comparison, so it and "Cheese" are
        // the same extra; the first one wins with ₹30.00 and the ₹20.00 entry disappears.
        // Variation names may be plain text or sit under either of two keys, and the empty object
        // adds nothing. An empty price gets no plus sign.
        const OrderDetails o = pageRowsOrder(R"({"order_items":[{"item_extras":[{"name":"Toppings: Cheese","price":"₹30.00"},
            {"name":"Cheese","price":"₹20.00"},{"addon_item_name":"Dip","variation_names":[{"name":"Mint"},{"variation_name":"Hot"},"Large",{}]},
            {"name":"Olives","price":""}]}]})");
        QStringList shown;
        for (const QVariant& v : OrderItemRows::extraLines(o.orderItems.first()))
            shown << v.toMap().value("label").toString() + "|" + v.toMap().value("price").toString();
        QCOMPARE(shown, (QStringList { "Cheese|+₹30.00", "Dip - Mint, Hot, Large|", "Olives|" }));
    }

    void offerBadge_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("offerApplied");
        // A free item keeps its badge without an offer, but offer_id 0 counts as no offer, so
        // offerApplied stays false. Id 3 in the next row turns it on.
        QTest::newRow("free, offer 0") << QByteArray(R"({"is_free_item":true,"offer_id":0})") << "free" << "FREE ITEM" << false;
        QTest::newRow("free with offer") << QByteArray(R"({"is_free_item":true,"offer_id":3})") << "free" << "FREE ITEM" << true;
        QTest::newRow("discounted") << QByteArray(R"({"offer_id":3,"offer_discount_amount":"₹70.00"})") << "discount"
                                    << "Offer Discount: ₹70.00" << false;
        // A discount of zero makes no badge at all: the kind and text are both empty, even though
        // an offer id is set.
        QTest::newRow("zero discount") << QByteArray(R"({"offer_id":3,"offer_discount_amount":"₹0.00"})") << "" << "" << false;
    }
    void offerBadge()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(bool, offerApplied);
        // The order is a temporary that lives until the end of this statement, which covers the
        // call on its first line. Keeping a reference to that line for later use would outlive it.
        const QVariantMap badge = OrderItemRows::offerBadge(OrderDetails::read(pageRowsJson("{\"order_items\":[" + line + "]}")).orderItems.first());
        QCOMPARE(badge.value("kind").toString(), kind);
        QCOMPARE(badge.value("text").toString(), text);
        QCOMPARE(badge.value("offerApplied").toBool(), offerApplied);
    }

    void platformLineNotes_data()
    {
        QTest::addColumn<QByteArray>("extras");
        QTest::addColumn<QStringList>("first");
        QTest::newRow("offer and points") << QByteArray(R"({"items":[{"offer_name":" Gold 20% ","points_used":5},{}]})")
                                          << QStringList { "Offer: Gold 20%", "5 loyalty points used" };
        QTest::newRow("points as text") << QByteArray(R"({"items":[{"points_used":"12"},{}]})")
                                        << QStringList { "12 loyalty points used" };
        // Points must be whole: 5.5 as a number and "5.0" as text both count as none, while the
        // text "12" above is accepted.
        QTest::newRow("points with a fraction count 0") << QByteArray(R"({"items":[{"points_used":5.5},{}]})") << QStringList {};
        QTest::newRow("points as a fraction text") << QByteArray(R"({"items":[{"points_used":"5.0"},{}]})") << QStringList {};
        // Entries are matched to order lines by position. With one entry for two lines the match
        // is uncertain, so no note is shown, not even for the line that has an entry.
        QTest::newRow("one entry short") << QByteArray(R"({"items":[{"offer_name":"Gold"}]})") << QStringList {};
        QTest::newRow("entry not a map") << QByteArray(R"({"items":["Gold",{}]})") << QStringList {};
    }
    void platformLineNotes()
    {
        QFETCH(QByteArray, extras);
        QFETCH(QStringList, first);
        // The order has two lines, which is why the well-formed fixtures carry two entries, the
        // second one empty; changing the number of lines here would empty the notes of every case.
        const OrderDetails o = pageRowsOrder("{\"order_items\":[{},{}],\"aggregator_extras\":" + extras + "}");
        QStringList shown;
        for (const QVariant& v : OrderItemRows::aggregatorLineNotes(o, 0))
            shown << v.toMap().value("text").toString();
        QCOMPARE(shown, first);
    }

    void discountLabel_data()
    {
        QTest::addColumn<QVariant>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("plan");
        QTest::addColumn<QString>("label");
        // A plan name replaces the generic wording, and the percentage is shown beside it. A fixed
        // discount has no percentage to show and falls back to "(Membership)".
        QTest::newRow("plan with percentage") << QVariant("percentage") << QVariant(10.0) << QVariant("Gold") << "Gold (10% off)";
        QTest::newRow("plan with fixed") << QVariant("fixed") << QVariant(50.0) << QVariant("Gold") << "Gold (Membership)";
        QTest::newRow("percentage 0") << QVariant("percentage") << QVariant(0.0) << QVariant() << "% Discount";
        // A fractional percentage gets two decimals, so 12.5 becomes 12.50%, while the whole 10
        // above stays 10%. Zero is treated as no value and leaves out the brackets.
        QTest::newRow("percentage 12.5") << QVariant("percentage") << QVariant(12.5) << QVariant() << "% Discount (12.50%)";
        // 1e20 exceeds the largest signed 64-bit integer, about 9.22e18, so a whole-number test
        // that casts to such an integer cannot handle it. The expected text uses the two-decimal
        // form instead.
        QTest::newRow("percentage beyond 64 bits")
            << QVariant("percentage") << QVariant(1e20) << QVariant()
            << "% Discount (100000000000000000000.00%)";
        QTest::newRow("fixed amount") << QVariant("fixed_amount") << QVariant(20.0) << QVariant() << "FLAT Discount";
        // The type is compared with exact case, so "Percentage" is not recognised and gives the
        // neutral label. An empty plan name in the next row likewise counts as no plan.
        QTest::newRow("capital P") << QVariant("Percentage") << QVariant(10.0) << QVariant() << "Discount";
        QTest::newRow("nothing") << QVariant() << QVariant() << QVariant("") << "Discount";
    }
    void discountLabel()
    {
        QFETCH(QVariant, type);
        QFETCH(QVariant, value);
        QFETCH(QVariant, plan);
        QFETCH(QString, label);
        QCOMPARE(OrderOfferRows::discountLabel(type.isValid() ? std::optional(type.toString()) : std::nullopt,
                     value.isValid() ? std::optional(value.toDouble()) : std::nullopt,
                     plan.isValid() ? std::optional(plan.toString()) : std::nullopt),
            label);
    }

    void offerTexts_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<QString>("freeUnits");
        QTest::addColumn<QString>("offersApplied");
        // The free quantities 1 and 2.7 make 3 whole units, as the fraction is cut and not rounded
        // up; the line with 5 is not free and does not count.
        QTest::newRow("1 and 2.7 free") << QByteArray(R"({"offer_summary":{"has_offers":true,"offers_count":1},
            "order_items":[{"is_free_item":true,"quantity":1},{"is_free_item":true,"quantity":2.7},{"quantity":5}]})")
                                        << "Including 3 free items" << "1 offer applied";
        // Half a unit cuts down to 0, and the text is then empty instead of announcing 0 free
        // items. The offers text is independent of this and uses the plural for 2.
        QTest::newRow("half a free unit") << QByteArray(R"({"offer_summary":{"offers_count":2},
            "order_items":[{"is_free_item":true,"quantity":0.5}]})") << "" << "2 offers applied";
        QTest::newRow("one free unit") << QByteArray(R"({"offer_summary":{},"order_items":[{"is_free_item":true,"quantity":1}]})")
                                       << "Including 1 free item" << "";
    }
    void offerTexts()
    {
        QFETCH(QByteArray, order);
        QFETCH(QString, freeUnits);
        QFETCH(QString, offersApplied);
        const QVariantMap savings = OrderOfferRows::offerSavings(pageRowsOrder(order));
        QCOMPARE(savings.value("freeUnits").toString(), freeUnits);
        QCOMPARE(savings.value("offersApplied").toString(), offersApplied);
    }

    void offersCardFallsBack()
    {
        // An empty breakdown entry still makes a row with default name and amount, and an empty
        // free item becomes "0x Free Item". Keys without data, such as the total discount and the
        // coupon, are left out of the card, so the page can test for their presence.
        const OrderDetails o = pageRowsOrder(R"({"offer_breakdown":[{},{"offer_name":"Duo","discount_amount_formatted":"₹40.00",
            "free_items_count":1}],"free_items":[{"item_name":"Garlic Bread","quantity":2},{}]})");
        QVERIFY(OrderOfferRows::hasOffers(o));
        const QVariantMap card = OrderOfferRows::offersCard(o);
        QVERIFY(!card.contains("totalDiscount"));
        QVERIFY(!card.contains("coupon"));
        const QVariantList applied = card.value("applied").toList();
        QCOMPARE(applied.at(0).toMap().value("name").toString(), QStringLiteral("Special Offer"));
        QCOMPARE(applied.at(0).toMap().value("amount").toString(), QStringLiteral("₹0.00"));
        QCOMPARE(applied.at(1).toMap().value("freeItems").toString(), QStringLiteral("1 free items included"));
        const QVariantList free = card.value("freeItems").toList();
        QCOMPARE(free.at(0).toMap().value("text").toString(), QStringLiteral("2x Garlic Bread"));
        QCOMPARE(free.at(1).toMap().value("text").toString(), QStringLiteral("0x Free Item"));

        // A coupon code is enough to show the card, even when the summary says there are no
        // offers. The empty code below does not count as a coupon.
        const OrderDetails coupon = pageRowsOrder(R"({"coupon_code":"SAVE10","offer_summary":{"has_offers":false}})");
        QVERIFY(OrderOfferRows::hasOffers(coupon));
        QCOMPARE(OrderOfferRows::offersCard(coupon).value("coupon").toString(), QStringLiteral("SAVE10"));
        QVERIFY(!OrderOfferRows::hasOffers(pageRowsOrder(R"({"offer_summary":{"has_offers":false},"coupon_code":""})")));
    }

    void tidyAmount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tidy");
        QTest::newRow("three decimals up") << "₹99.999" << "₹100.00";
        QTest::newRow("four decimals") << "₹12.3456" << "₹12.35";
        // Amounts that already have two decimals are returned as they stand, which also keeps the
        // thousands comma.
        QTest::newRow("two decimals untouched") << "₹1,274.45" << "₹1,274.45";
        // Each number in the text is treated on its own. 2.675 has no exact binary form and is
        // stored slightly below the half, so it rounds to 2.67; 0.125 is exact, and its half
        // rounds up to 0.13.
        QTest::newRow("two numbers") << "-₹2.675 of ₹0.125" << "-₹2.67 of ₹0.13";
        QTest::newRow("no number") << "Free" << "Free";
    }
    void tidyAmount()
    {
        QFETCH(QString, text);
        QFETCH(QString, tidy);
        QCOMPARE(OrderPricingRows::tidyAmount(text), tidy);
    }

    void pricingRows_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<QStringList>("rows");
        // The plain "Tax" row takes over when there is no breakdown, even at zero, while a
        // delivery charge of ₹0.00 is hidden. The discount has no minus sign here; the "-d" is the
        // mark added by pageRowsPricing.
        QTest::newRow("discount as sent, no tax lines")
            << QByteArray(R"({"subtotal_currency_price":"₹100.00","total_tax_currency_price":"₹0.00","discount_currency_price":"₹25.00",
                "delivery_charge_currency_price":"₹0.00","packaging_charge_currency_price":"₹10.00"})")
            << QStringList { "Subtotal=₹100.00", "Tax=₹0.00", "Discount=₹25.00-d", "Packaging Charge=₹10.00" };
        // Two different absences meet here. A breakdown with nothing but zero lines removes tax
        // entirely, without falling back to the plain "Tax" row, whereas a missing delivery text
        // is not the same as zero and leaves a row with a blank amount.
        QTest::newRow("zero discount, missing delivery text")
            << QByteArray(R"({"discount_currency_price":"₹0.00","tax_breakdown":[{"tax_name":"CGST","tax_rate":2.5,"tax_type":10,
                "tax_amount":0},{"tax_name":"GST 5%","tax_amount_formatted":"₹0.00"}]})")
            << QStringList { "Subtotal=", "Delivery Charge=" };
        // The charge and its tax are added: 100 + 18.125 = 118.125, shown as 118.13. The blank
        // label falls back to "Service Charge", and "$0.00" counts as a zero delivery charge
        // whatever its currency sign.
        QTest::newRow("tax lines and service charge")
            << QByteArray(R"({"delivery_charge_currency_price":"$0.00","tax_breakdown":[{"tax_name":"GST","tax_rate":"12.50","tax_type":10,
                "tax_amount":12.5,"tax_amount_formatted":"₹12.50"},{"tax_name":"VAT 5%","tax_rate":5,"tax_type":10,"tax_amount":5,
                "tax_amount_formatted":"₹5.00"}],"service_charge_amount":100,"service_charge_tax":18.125,"service_charge_label":"  "})")
            << QStringList { "Subtotal=", "GST 12.5%=₹12.50", "VAT 5%=₹5.00", "Service Charge=€118.13" };
        // The platform's list takes the place of the ₹50.00 discount, so the reduction is not
        // listed twice. The "x" is skipped, but the empty object still makes a row whose amount is
        // a bare minus sign, hence "--d".
        QTest::newRow("platform discounts list replaces the discount")
            << QByteArray(R"({"delivery_charge_currency_price":"0.00","discount_currency_price":"₹50.00","discount_type":"fixed",
                "aggregator_extras":{"discounts":[{"name":"Gold","amount_formatted":"₹30.00"},"x",{}]}})")
            << QStringList { "Subtotal=", "Tax=", "Gold=-₹30.00-d", "Discount=--d" };
        // An empty list replaces nothing, so the order's own discount stays and is labelled by the
        // membership plan.
        QTest::newRow("empty list keeps it")
            << QByteArray(R"({"delivery_charge_currency_price":"0.00","discount_currency_price":"₹50.00","discount_type":"fixed",
                "membership_plan_name":"Gold","aggregator_extras":{"discounts":[]}})")
            << QStringList { "Subtotal=", "Tax=", "Gold (Membership)=₹50.00-d" };
        // The amount passes through the same tidying as in tidyAmount, turning ₹99.999 into
        // ₹100.00, and gets a minus sign in front.
        QTest::newRow("offer discount")
            << QByteArray(R"({"delivery_charge_currency_price":"0.00","offer_summary":{"total_offer_discount_formatted":"₹99.999"}})")
            << QStringList { "Subtotal=", "Tax=", "Offer Discount=-₹100.00-d" };
        // Once platform charges are listed, the order's own delivery, packaging and service
        // charges give way to them. A ready currency text is used as sent; otherwise a whole
        // amount has no decimals (₹20) and a fraction has two (₹20.50). Zero charges stay, and a
        // charge without a type is just "Charge".
        QTest::newRow("platform charges hide the order's charges")
            << QByteArray(R"({"delivery_charge_currency_price":"₹40.00","packaging_charge_currency_price":"₹10.00",
                "service_charge_amount":5,"aggregator_charges":[{"type":"packing_charges","amount":20.5},
                {"type":"packing_charge","amount":"20"},{"type":"small_order_fee","amount":0},{"amount":3},
                {"type":"delivery_charge","label":"Rider fee","amount":40,"currency_amount":"₹40.00"}]})")
            << QStringList { "Subtotal=", "Tax=", "[Aggregator Charges]", "Packing Charge=₹20.50", "Packing Charge=₹20",
                   "Small Order Fee=₹0", "Charge=₹3", "Rider fee=₹40.00" };
        // The two sides of the discount merge into one panel: -30 and -20 make -₹50. The second
        // merchant entry of -5 is neither added to the sum nor given a row.
        QTest::newRow("hybrid discount")
            << QByteArray(R"({"aggregator_charges":[{"type":"aggregator_discount","amount":-30},{"type":"merchant_discount","amount":-20},
                {"type":"merchant_discount","amount":-5}]})")
            << QStringList { "Subtotal=", "Tax=", "[Aggregator Charges]", "hybrid -₹50/-₹30/-₹20" };
        // If a total discount is sent, the panel is headed by its text instead of the computed
        // -50.5. Texts without a sign gain a minus, and the total also keeps its own row below.
        QTest::newRow("hybrid headed by the total discount")
            << QByteArray(R"({"aggregator_charges":[{"type":"aggregator_discount","amount":-30,"currency_amount":"₹30.00"},
                {"type":"merchant_discount","amount":-20.5},{"type":"total_discount","amount":-50,"currency_amount":"₹50.00"}]})")
            << QStringList { "Subtotal=", "Tax=", "[Aggregator Charges]", "hybrid -₹50.00/-₹30.00/-₹20.50", "Total Discount=-₹50.00-d" };
        // With no merchant share there is no panel, and the platform's part is an ordinary
        // discount row. A negative amount marks any other charge type as a discount too, even when
        // it arrives as text.
        QTest::newRow("platform discount alone")
            << QByteArray(R"({"aggregator_charges":[{"type":"aggregator_discount","amount":-30},{"type":"tip_refund","amount":"-2.5"}]})")
            << QStringList { "Subtotal=", "Tax=", "[Aggregator Charges]", "Platform Discount=-₹30-d", "Tip Refund=-₹2.50-d" };
    }
    void pricingRows()
    {
        QFETCH(QByteArray, order);
        QFETCH(QStringList, rows);
        // The euro sign differs from the rupee in the fixtures on purpose of the check: it shows
        // which amounts are built with the symbol passed in. The service charge uses it, while the
        // platform charges keep the rupee.
        QCOMPARE(pageRowsPricing(OrderPricingRows::pricingRows(pageRowsOrder(order), QStringLiteral("€"))), rows);
    }

    void totalRows_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<QStringList>("rows");
        // A round-off of 0.0005 is treated as none, so the rounded total, which would repeat the
        // same ₹10.00, is left out.
        QTest::newRow("tiny round-off") << QByteArray(R"({"total_currency_price":"₹10.00","round_off":0.0005,
            "rounded_total_currency_price":"₹10.00"})") << QStringList { "Total=₹10.00-t" };
        QTest::newRow("rounded") << QByteArray(R"({"total_currency_price":"₹10.40","round_off":-0.4,
            "rounded_total_currency_price":"₹10.00"})") << QStringList { "Total=₹10.40-t", "Rounded Total=₹10.00-t" };
    }
    void totalRows()
    {
        QFETCH(QByteArray, order);
        QFETCH(QStringList, rows);
        QCOMPARE(pageRowsPricing(OrderPricingRows::totalRows(pageRowsOrder(order))), rows);
    }

    void preOrderPanel()
    {
        // The fixture mixes the ways a payment can arrive. References beginning "advance-" or
        // "balance-" are hidden, while TXN-5 is shown. Method "2" reads Card, and "UPI" falls back
        // to Cash. The last payment has no formatted amount, so its raw 50.5 appears without a
        // currency sign.
        const OrderDetails o = pageRowsOrder(R"({"scheduled_at":"2024-03-09 17:00","advance_amount":500,"balance_due":1239.5,
            "courier_name":"BlueDart","dispatched_at":"today","payment_transactions":[
            {"type":"advance","amount":500,"amount_formatted":"₹500.00","payment_method":"cash","transaction_no":"advance-1"},
            {"type":"balance_payment","amount":100,"amount_formatted":"₹100.00","payment_method":"2","transaction_no":"TXN-5","paid_at":"noon"},
            {"type":"balance_payment","amount":50.5,"payment_method":"UPI","transaction_no":"balance-2"}]})");
        QVERIFY(OrderPricingRows::showsPreOrderPanel(o));
        const QVariantMap panel = OrderPricingRows::preOrderPanel(o);
        QCOMPARE(panel.value("scheduledFor").toString(), QStringLiteral("2024-03-09 17:00"));
        QCOMPARE(panel.value("advancePaid").toString(), QStringLiteral("500.00"));
        // Adds up the balance payments alone, 100 + 50.5 = 150.50; the advance of 500 is reported
        // separately above.
        QCOMPARE(panel.value("balancePaid").toString(), QStringLiteral("150.50"));
        QCOMPARE(panel.value("balanceDue").toString(), QStringLiteral("1239.50"));
        QCOMPARE(pageRowsTexts(panel.value("shipment").toList()), (QStringList { "Courier=BlueDart", "Dispatched At=today" }));
        QStringList payments;
        for (const QVariant& v : panel.value("payments").toList())
            payments << v.toMap().value("text").toString() + "|" + v.toMap().value("ref").toString() + "|"
                    + v.toMap().value("paidAt").toString();
        QCOMPARE(payments, (QStringList { "₹500.00 via Cash||", "₹100.00 via Card|Ref: TXN-5|noon", "50.5 via Cash||" }));

        const QList<QJsonObject> one { QJsonObject { { "type", "balance_payment" }, { "amount", 75 } } };
        QCOMPARE(OrderPricingRows::balancePaidText(one), QStringLiteral("75.00"));
        // No payments gives an empty text and not "0.00", so nothing paid can be told apart from a
        // sum.
        QCOMPARE(OrderPricingRows::balancePaidText({}), QString());
        QVERIFY(!OrderPricingRows::showsPreOrderPanel(pageRowsOrder(R"({"is_pre_order":false})")));
        QCOMPARE(OrderPricingRows::paymentMethodLabel("ONLINE"), QStringLiteral("Online"));
        // Method names and their numeric codes lead to the same label, and the name is accepted in
        // capitals.
        QCOMPARE(OrderPricingRows::paymentMethodLabel("3"), QStringLiteral("Online"));
    }

    void loyaltyRows_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<QStringList>("rows");
        // Points are shown with one decimal, so 50 becomes 50.0, and the discount is attached to
        // the redeemed row. Points sent as text, such as "8" below, are read as numbers.
        QTest::newRow("redeemed and earned")
            << QByteArray(R"({"loyalty":{"points_used":50,"points_earned":12.5,"loyalty_discount_formatted":"₹5.00"}})")
            << QStringList { "Points Redeemed=50.0 pts (-₹5.00)", "Points Earned=12.5" };
        QTest::newRow("nothing either way") << QByteArray(R"({"loyalty":{"points_used":0,"points_earned":0}})") << QStringList {};
        QTest::newRow("earned only") << QByteArray(R"({"loyalty":{"points_earned":"8"}})") << QStringList { "Points Earned=8.0" };
    }
    void loyaltyRows()
    {
        QFETCH(QByteArray, order);
        QFETCH(QStringList, rows);
        const OrderDetails o = pageRowsOrder(order);
        // The header's decision and the rows must agree, otherwise the page would show an empty
        // loyalty section or hide one that has content.
        QCOMPARE(OrderPageHeader::showsLoyalty(o), !rows.isEmpty());
        QCOMPARE(pageRowsTexts(OrderPricingRows::loyaltyRows(o)), rows);
    }

    void printTimestamp_data()
    {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("59 s") << qint64(59) << "Just now";
        // A print stamped later than now, as after a clock correction, counts as fresh instead of
        // showing a negative age.
        QTest::newRow("in the future") << qint64(-300) << "Just now";
        QTest::newRow("1 min") << qint64(60) << "1 minute ago";
        QTest::newRow("61 min") << qint64(61 * 60) << "1 hour ago";
        // 23 × 3600 + 3599 is 86399 seconds, one short of a full day, so the hours are cut and not
        // rounded up to 24.
        QTest::newRow("23 h") << qint64(23 * 3600 + 3599) << "23 hours ago";
        QTest::newRow("3 days") << qint64(3 * 86400 + 100) << "3 days ago";
        // At eight days the relative wording has given way to the plain date, with no leading zero
        // on day, month or hour.
        QTest::newRow("8 days") << qint64(8 * 86400) << "5/3/2026 9:07";
    }
    void printTimestamp()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(QString, text);
        const QDateTime printed(QDate(2026, 3, 5), QTime(9, 7));
        // The current time is an argument, so the ages are exact and the test does not depend on
        // when it runs.
        QCOMPARE(OrderPrintHistory::formatPrintTimestamp(printed, printed.addSecs(ageSeconds)), text);
    }

    void printLogItem_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QVariant>("error");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QVariant>("errorLine");
        QTest::newRow("failed kot with error") << "kot" << "failed" << QVariant("Paper out") << "KOT" << QVariant("Error: Paper out");
        // An error that is present but empty still makes a line, "Error: ", whereas an absent one
        // in the next row makes none.
        QTest::newRow("failed, empty error") << "receipt" << "failed" << QVariant("") << "Receipt" << QVariant("Error: ");
        QTest::newRow("failed, no error") << "receipt" << "failed" << QVariant() << "Receipt" << QVariant();
        // An error text left on a successful print is ignored; the status decides whether the line
        // appears.
        QTest::newRow("success never errs") << "kot" << "success" << QVariant("stale") << "KOT" << QVariant();
        QTest::newRow("other type") << "label" << "success" << QVariant() << "Receipt" << QVariant();
    }
    void printLogItem()
    {
        QFETCH(QString, type);
        QFETCH(QString, status);
        QFETCH(QVariant, error);
        QFETCH(QString, label);
        QFETCH(QVariant, errorLine);
        PrintRecord r;
        r.printType = type;
        r.printStatus = status;
        // Leaves printError unset for an invalid column value, which keeps a missing error
        // distinct from an empty one.
        if (error.isValid())
            r.printError = error.toString();
        r.printedAt = QDateTime(QDate(2026, 3, 5), QTime(9, 7));
        const QVariantMap item = OrderPrintHistory::printLogItem(r, r.printedAt);
        QCOMPARE(item.value("label").toString(), label);
        // For a key that is not in the map, value() returns an invalid QVariant, which is what the
        // rows without an error line expect.
        QCOMPARE(item.value("error"), errorLine);
        QCOMPARE(item.value("success").toBool(), status == "success");
        // The record has neither a device nor a user set, and both must come out as empty text,
        // without a bare prefix such as "POS-".
        QCOMPARE(item.value("device").toString(), QString());
        QCOMPARE(item.value("by").toString(), QString());
    }

    // The real tracking service over a temporary store, its clock moved by hand.
    void printHistoryOfTheShownOrder()
    {
        BackOfficeRig rig;
        QVERIFY(rig.start(QStringLiteral("k")));
        ManualClock clock(QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
        Clock::setInstance(&clock);
        DatabaseService db;
        QVERIFY(db.initialize());
        PrintTrackingService tracking(&db);
        // Records one successful print and then moves the clock on a minute, so the records get
        // distinct times and a definite order. A failed QVERIFY in here leaves just the lambda;
        // the failure is recorded, but the test body carries on.
        const auto print = [&](const QString& number, const QString& type, bool reprint, const QString& kot = {}) {
            PrintRecordRequest r;
            r.orderNumber = number;
            r.printType = type;
            r.printStatus = QStringLiteral("success");
            r.deviceId = QStringLiteral("7");
            r.printedBy = QStringLiteral("Maya");
            r.isReprint = reprint;
            if (!kot.isEmpty())
                r.kotNumber = kot;
            QVERIFY(tracking.recordPrint(r));
            clock.advance(60'000);
        };
        // The four prints fall at 9:00, 9:01, 9:02 and 9:03. Three belong to one order, two under
        // its serial number and one under its display number; the last belongs to another order
        // and must not be counted.
        print("1005003", "receipt", false);
        print("ZM-88231", "kot", true, "12");
        print("1005003", "receipt", true);
        print("1005099", "receipt", false);

        OrdersController orders;
        bool wentBack = false;
        // The page holds a pointer to the controller and callbacks into these locals, so it is
        // declared after them and is destroyed first. The callbacks supply the tracking service,
        // the way back and the currency sign.
        OrderDetailsPage page(&orders,
            { [&] { return &tracking; }, [&] { wentBack = true; }, [] { return QStringLiteral("₹"); } });
        QVERIFY(!page.printLogShown());
        QCOMPARE(page.bodyState(), QStringLiteral("empty"));

        // The spy is attached before the order is loaded, as it records just the signals sent
        // after its creation.
        QSignalSpy spy(&page, &OrderDetailsPage::printLogChanged);
        loadOrder(rig, orders, R"({"id":5003,"order_serial_no":"1005003","display_order_number":"ZM-88231","status":10})");
        QVERIFY(spy.count() >= 1);
        QVERIFY(page.printLogShown());
        // Two receipts under 1005003 and one KOT under ZM-88231 make 3, so the history is gathered
        // over both numbers of the order.
        QCOMPARE(page.printCount(), 3);
        QCOMPARE(page.printCounts(), (QVariantMap { { "kot", 1 }, { "receipt", 2 }, { "total", 3 } }));
        const QVariantList items = page.printItems();
        QCOMPARE(items.first().toMap().value("label").toString(), QStringLiteral("Receipt"));
        // The KOT print lies between the two receipts in time and also sits between them in the
        // list, so the records of the two numbers are merged by time and not grouped by number.
        QCOMPARE(items.at(1).toMap().value("kotNumber").toString(), QStringLiteral("#12"));
        QCOMPARE(items.at(1).toMap().value("reprint").toBool(), true);
        QCOMPARE(items.at(1).toMap().value("device").toString(), QStringLiteral("POS-7"));
        // The clock stood at 9:04 after four prints, and 61 minutes more make it 10:05. The
        // order's prints are then 63 to 65 minutes old, so the last item reads "1 hour ago"
        // whichever of them it is.
        clock.advance(61 * 60'000);
        page.openPrintLog();
        QCOMPARE(page.printItems().last().toMap().value("time").toString(), QStringLiteral("1 hour ago"));

        // Read again when the order is reloaded.
        print("1005003", "kot", false, "13");
        loadOrder(rig, orders, R"({"id":5003,"order_serial_no":"1005003","display_order_number":"ZM-88231","status":10})");
        // The three earlier prints and the new KOT 13 make 4; the page picks it up from the reload
        // of the same order, without a change of selection.
        QCOMPARE(page.printCount(), 4);

        // No serial: no button; the same number twice is read once.
        loadOrder(rig, orders, R"({"id":1,"display_order_number":"ZM-1","status":4})");
        QVERIFY(!page.printLogShown());
        QCOMPARE(OrderPrintHistory::getPrintHistory(&tracking, "1005099", "1005099").size(), 1);
        // Without a tracking service the history is simply empty, so a page whose callback returns
        // null can still ask for it.
        QCOMPARE(OrderPrintHistory::getPrintHistory(nullptr, "1005003", "").size(), 0);

        // Going back does two things: it runs the callback and clears the controller's selection,
        // which returns the page to its "empty" state.
        page.goBack();
        QVERIFY(wentBack);
        QVERIFY(!orders.hasSelectedOrder());
        QCOMPARE(page.bodyState(), QStringLiteral("empty"));
        db.closeDatabase();
        rig.stop();
    }

private:
    // The order as the back office answers it, loaded by the controller.
    static void loadOrder(BackOfficeRig& rig, OrdersController& orders, const QByteArray& json)
    {
        // The fixture must carry an "id", since the same value builds the reply's route and the
        // request; without one, toInteger gives 0.
        const QJsonObject order = pageRowsJson(json);
        const qint64 id = order.value("id").toInteger();
        // The reply is registered before the request is made and wraps the order in "data". The
        // route includes the id, so each order loaded needs its own registration.
        rig.fake->on("GET", QStringLiteral("/admin/pos-order/show/%1").arg(id), FakeResponse::json({ { "data", order } }));
        // Runs the event loop until the coroutine has finished, so the page has an order to show
        // when this helper returns.
        QCoro::waitFor(orders.fetchOrderDetails(id));
        // On failure this returns from the helper alone, leaving the caller to continue; the
        // controller's own error text is added to the report.
        QVERIFY2(orders.hasSelectedOrder(), qPrintable(orders.detailsError()));
    }
};

// Supplies main, which creates the application object and runs the slots of this class. The
// generated moc file is included after it because a class with Q_OBJECT defined in a source file
// needs its meta-object code compiled in the same unit.
QTEST_MAIN(TestOrderPageRows)
#include "tst_order_page_rows.moc"
