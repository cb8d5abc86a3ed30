// What relayed orders show without a screen: the chips' texts and colours,
// the tab's and the panel's cards, and the order page's rows read from the
// relay's detail as it formats it.
#include "Clock.h"
#include "CloudKitchenOrders.h"
#include "RelayBadges.h"
#include "RelayOrderPage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {
// Text that fails to parse, or whose root is not an object, comes back as an empty map. A typo in
// a row's JSON therefore shows up as missing fields in the comparison, not as a parse error.
QVariantMap badgesJson(const char* text)
{
    return QJsonDocument::fromJson(text).object().toVariantMap();
}

// Flattens a list of label and value maps into "label=value" strings, so one list comparison
// checks the labels, the values and their order together. A row without a value reads as
// "Source=", and a variant that holds no list gives an empty list, so a missing key and an empty
// card compare equal.
QStringList badgesRows(const QVariant& rows)
{
    QStringList out;
    // The list returned by toList() is a temporary, but as the loop's own range it lives until the
    // loop ends.
    for (const QVariant& row : rows.toList())
        out << row.toMap().value("label").toString() + '=' + row.toMap().value("value").toString();
    return out;
}
}

// Qt Test runs initTestCase first, then each test slot once per row that its _data slot adds, and
// cleanupTestCase last. The names and types given to addColumn must match those in QFETCH and
// QTEST, because columns are looked up by name at run time.
class TestRelayOrderBadges : public QObject {
    Q_OBJECT

    ManualClock clock { QDateTime(QDate(2025, 3, 3), QTime(18, 0)) };
    RelayBadges badges;

private slots:
    // Puts a clock set to 3 March 2025, 18:00 in place of the real one for the whole run, so what
    // reads the time through Clock does not depend on the day the tests run.
    void initTestCase() { Clock::setInstance(&clock); }
    // The installed pointer refers to a member of this object, so it has to be taken out before
    // the object is destroyed.
    void cleanupTestCase() { Clock::setInstance(nullptr); }

    // Maps the relay's status numbers to chip text and colour. Codes 25 and 31 share one chip, and
    // only code 10 is tried with both values of the pick-up flag: the text turns from "Out for
    // Delivery" to "Picked up" while the colour stays.
    void statusChip_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("pickUp");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::newRow("1") << 1 << false << "Pending" << "#f9a825";
        QTest::newRow("4") << 4 << false << "Accepted" << "#546e7a";
        QTest::newRow("7") << 7 << false << "Preparing" << "#ef6c00";
        QTest::newRow("10") << 10 << false << "Out for Delivery" << "#2e7d32";
        QTest::newRow("10 pick-up") << 10 << true << "Picked up" << "#2e7d32";
        QTest::newRow("13") << 13 << false << "Delivered" << "#1b5e20";
        QTest::newRow("25") << 25 << false << "Ready" << "#00897b";
        QTest::newRow("31") << 31 << true << "Ready" << "#00897b";
        QTest::newRow("37") << 37 << false << "Rider assigned" << "#5c6bc0";
        // These codes have no chip text, including 0 and 99 at the ends. Their colour column is
        // left empty, which tells statusChip() to skip the colour check.
        for (int none : { 16, 19, 22, 28, 34, 40, 0, 99 })
            QTest::addRow("%d none", none) << none << false << "" << "";
    }
    // The text depends on status and pick-up flag together, the colour on the status alone.
    void statusChip()
    {
        QFETCH(int, status);
        QFETCH(bool, pickUp);
        QFETCH(QString, colour);
        QTEST(badges.statusText(status, pickUp), "text");
        // What statusColor() returns for a status without a chip is not pinned down here; only
        // rows that name a colour compare it.
        if (!colour.isEmpty())
            QCOMPARE(badges.statusColor(status).name(), colour);
    }

    // The names come in mixed case, and one with blanks around it, and still find their brand: "
    // Swiggy " and "ZOMATO" give the same colours as plain spellings would. The expected colours
    // must be written in lower case without alpha, since that is how QColor::name() prints them.
    void brandColour_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("colour");
        QTest::newRow("Uber Eats") << "Uber Eats" << "#06c167";
        QTest::newRow("WEB-SITE") << "WEB-SITE" << "#1976d2";
        QTest::newRow("Just-Eat") << "Just-Eat" << "#f36d00";
        QTest::newRow("swiggy") << " Swiggy " << "#fc8019";
        QTest::newRow("zomato") << "ZOMATO" << "#e23744";
        QTest::newRow("magicpin") << "magicPin" << "#6b4eff";
        QTest::newRow("deliveroo") << "Deliveroo" << "#00a99d";
        QTest::newRow("wolt") << "Wolt" << "#009de0";
        // A known name with a word added is not matched by its beginning: "Uber Eats Express" gets
        // the same fallback colour as an empty source.
        QTest::newRow("extra word") << "Uber Eats Express" << "#5c6bc0";
        QTest::newRow("empty") << "" << "#5c6bc0";
    }
    void brandColour()
    {
        QFETCH(QString, source);
        QTEST(sourceBrandColor(source).name(), "colour");
    }

    // Covers the chips that need no table: the shipment text, which drops the parts it has no
    // value for, the order type's text and colour, and the kind of source.
    void smallChips()
    {
        QCOMPARE(badges.shipmentText("Swift Couriers", "7781"), QStringLiteral("Booked · Swift Couriers · AWB 7781"));
        // An empty AWB code removes the whole " · AWB" part, not only the number, so no separator
        // is left hanging.
        QCOMPARE(badges.shipmentText("Swift Couriers", ""), QStringLiteral("Booked · Swift Couriers"));
        QCOMPARE(badges.shipmentText("", ""), QStringLiteral("Booked"));
        QCOMPARE(badges.orderTypeText(5), QStringLiteral("Delivery"));
        QCOMPARE(badges.orderTypeText(10), QStringLiteral("Pick-up"));
        // Order types other than 5 and 10 get an empty text instead of a guess. QCOMPARE treats a
        // null and an empty QString as equal, so either would pass.
        for (int other : { 0, 15, 20 })
            QCOMPARE(badges.orderTypeText(other), QString());
        QCOMPARE(badges.orderTypeColor(5).name(), QStringLiteral("#1565c0"));
        QCOMPARE(badges.orderTypeColor(10).name(), QStringLiteral("#2e7d32"));
        QCOMPARE(badges.sourceKind("Website"), QStringLiteral("web"));
        QCOMPARE(badges.sourceKind("Mobile App"), QStringLiteral("app"));
        QCOMPARE(badges.sourceKind("Zomato"), QStringLiteral("other"));
    }

    // The tab's card: brand, time, badges' values and the action now open.
    void tabCard_data()
    {
        // Each row gives an order as JSON plus the busy flag, which is not part of the order, and
        // expects the brand, the one action now open and the formatted time. Keys left out of the
        // JSON show the fallbacks.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("placed");
        // Status 1 with no call under way offers "decide". The time 19:05 turns into the 12-hour
        // "07:05 PM" and is followed by the day; the rows without placed_at expect an empty text.
        QTest::newRow("waiting") << QByteArray(R"({"id":1,"status":1,"branch_name":"Wok Co","placed_at":"2025-03-03 19:05:00"})")
                                 << false << "Wok Co" << "decide" << "07:05 PM, 03 Mar";
        // The same pending order with the flag set: "busy" takes the place of "decide", so the
        // order cannot be decided twice from the card.
        QTest::newRow("busy") << QByteArray(R"({"id":1,"status":1,"branch_name":"Wok Co"})") << true << "Wok Co" << "busy" << "";
        // An order that needs no manual accept has no action, although its status is still 1. With
        // no branch_name, the brand falls back to the branch id, here "Brand 12".
        QTest::newRow("no manual accept") << QByteArray(R"({"id":1,"status":1,"requires_manual_accept":false,"branch_id":12})")
                                          << false << "Brand 12" << "none" << "";
        QTest::newRow("accepted") << QByteArray(R"({"id":1,"status":4,"branch_id":12})") << false << "Brand 12" << "print" << "";
        // Status 28 still offers "print", unlike the ended codes below. With neither a branch name
        // nor an id, the fallback counts the id as 0 and shows "Brand 0".
        QTest::newRow("out of stock") << QByteArray(R"({"id":1,"status":28})") << false << "Brand 0" << "print" << "";
        // The three ended statuses offer no action at all, not even printing.
        for (int ended : { 16, 19, 22 })
            QTest::addRow("ended %d", ended) << QStringLiteral(R"({"id":1,"status":%1})").arg(ended).toUtf8() << false
                                             << "Brand 0" << "none" << "";
    }
    // Follows the path of a real answer: the JSON becomes a map, the map a RelayOrder, and the
    // order with the busy flag the card.
    void tabCard()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, busy);
        const QVariantMap card = CloudKitchenOrders::tabCard(RelayOrder::fromJson(badgesJson(json)), busy);
        QTEST(card.value("brand").toString(), "brand");
        QTEST(card.value("action").toString(), "action");
        QTEST(card.value("placed").toString(), "placed");
    }

    // The detail line joins the source and the order type and leaves out whichever is missing, so
    // "neither" expects an empty text with no separator.
    void panelCard_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("items");
        QTest::addColumn<bool>("waits");
        QTest::addColumn<QString>("note");
        // The separator has two blanks on each side here, while shipmentText() uses one. A count
        // of 1 gives the singular "1 item".
        QTest::newRow("website delivery") << QByteArray(R"({"id":1,"status":1,"source_text":"Website","order_type":5,"items_count":1})")
                                          << "Website  ·  Delivery" << "1 item" << true << "New order";
        // A count of 0 that was sent reads "0 items", while the next row sends no count and
        // expects an empty text. Status 4 also changes the note to say that the order is already
        // accepted; status 7 keeps the plain note.
        QTest::newRow("no source") << QByteArray(R"({"id":1,"status":4,"order_type":5,"items_count":0})") << "Delivery"
                                   << "0 items" << false << "New order — already accepted";
        QTest::newRow("neither") << QByteArray(R"({"id":1,"status":7})") << "" << "" << false << "New order";
        // Waiting needs both status 1 and a manual accept: this order is pending but does not
        // wait, because requires_manual_accept is false.
        QTest::newRow("announced pending") << QByteArray(R"({"id":1,"status":1,"requires_manual_accept":false,"items_count":3})")
                                           << "" << "3 items" << false << "New order";
    }
    void panelCard()
    {
        QFETCH(QByteArray, json);
        const QVariantMap card = CloudKitchenOrders::panelCard(RelayOrder::fromJson(badgesJson(json)));
        QTEST(card.value("detail").toString(), "detail");
        QTEST(card.value("itemsText").toString(), "items");
        QTEST(card.value("waitsForAccept").toBool(), "waits");
        QTEST(card.value("note").toString(), "note");
    }

    // The weight decides the format. With a weight, a quantity of 1 shows the weight alone and
    // another quantity puts the weight in brackets; without one, whole numbers stay short and
    // fractions get three decimals.
    void quantity_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("weighed twice") << QByteArray(R"({"quantity":2,"weight_info":"500 g"})") << "2 (500 g)";
        // The blanks around the weight are trimmed, and 1.5 keeps its short form here, whereas a
        // fraction without a weight is padded, as 2.5 is to "2.500".
        QTest::newRow("weighed and a half") << QByteArray(R"({"quantity":"1.5","weight_info":" 1.5 kg "})") << "1.5 (1.5 kg)";
        QTest::newRow("weighed once") << QByteArray(R"({"quantity":1,"weight_info":"750 g"})") << "750 g";
        QTest::newRow("fraction") << QByteArray(R"({"quantity":2.5})") << "2.500";
        QTest::newRow("half") << QByteArray(R"({"quantity":0.5})") << "0.500";
        QTest::newRow("whole") << QByteArray(R"({"quantity":"3"})") << "3";
        // Text that is no number is shown as it came, so the kitchen still sees what the relay
        // sent. An absent quantity counts as 1.
        QTest::newRow("not a number") << QByteArray(R"({"quantity":"two"})") << "two";
        QTest::newRow("absent") << QByteArray(R"({})") << "1";
    }
    void quantity()
    {
        QFETCH(QByteArray, json);
        QTEST(RelayOrderPage::quantityText(badgesJson(json)), "text");
    }

    // Reads one item row's name and price. The price is the relay's own formatted text passed on
    // unchanged, currency sign included.
    void items()
    {
        const QVariantMap item = badgesJson(R"({"item_name":"  paneer tikka ","quantity":2,"total_price":"₹640.00"})");
        // The name is trimmed and only its first letter is raised: "paneer tikka" becomes "Paneer
        // tikka", not "Paneer Tikka".
        QCOMPARE(RelayOrderPage::itemName(item), QStringLiteral("Paneer tikka"));
        QCOMPARE(RelayOrderPage::priceText(item), QStringLiteral("₹640.00"));
        QCOMPARE(RelayOrderPage::itemName({}), QStringLiteral("Item"));
        // display_name wins over item_name when both are there.
        QCOMPARE(RelayOrderPage::itemName(badgesJson(R"({"display_name":"Naan","item_name":"x"})")), QStringLiteral("Naan"));
    }

    // The amounts shown are the relay's formatted texts; their numeric value only matters for
    // deciding whether a row is hidden.
    void totals_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("rows");
        // A subtotal that was sent stays even at "0.00", while a zero discount and an empty
        // packaging charge are dropped. The tax name "GST 5%" already holds the rate "5%", so the
        // rate is not added again. The negative round-off is not zero and stays.
        QTest::newRow("zero subtotal kept, zero discount hidden")
            << QByteArray(R"({"subtotal_currency_price":"0.00","discount_currency_price":"₹0.00",
                "delivery_charge_currency_price":"₹40.00","packaging_charge_currency_price":"",
                "tax_breakdown":[{"name":"GST 5%","formatted_rate":"5%","tax_amount":12,"amount":"₹12.00"}],
                "round_off_currency_price":"-₹0.20"})")
            << QStringList { "Subtotal=0.00", "Delivery charge=₹40.00", "GST 5%=₹12.00", "Round off=-₹0.20" };
        // Here the rate is not part of the name, so it is trimmed and added: "CGST (2.5%)". An
        // entry without a name is called "Tax", and "n/a" is kept because text that cannot be read
        // as a number does not count as zero.
        QTest::newRow("rate added, unreadable amount kept")
            << QByteArray(R"({"tax_breakdown":[{"tax_name":"CGST","formatted_rate":" 2.5% ","tax_amount":"6.00","tax_amount_formatted":"₹6.00"},
                {"formatted_rate":"","tax_amount":"n/a"}]})")
            << QStringList { "CGST (2.5%)=₹6.00", "Tax=n/a" };
        // Zero is recognised both as the number 0 and as the text "0.00". With every entry
        // dropped, the tax total stands in as a single "Tax" row.
        QTest::newRow("all zero falls back to the tax total")
            << QByteArray(R"({"tax_breakdown":[{"name":"GST","tax_amount":0},{"name":"VAT","tax_amount":"0.00"}],
                "total_tax_currency_price":"₹9.50"})")
            << QStringList { "Tax=₹9.50" };
        // A tax total of "₹0.00" is hidden despite its currency sign, and a subtotal that was not
        // sent adds no row.
        QTest::newRow("nothing") << QByteArray(R"({"total_tax_currency_price":"₹0.00"})") << QStringList {};
    }
    void totals()
    {
        QFETCH(QByteArray, json);
        QTEST(badgesRows(RelayOrderPage::totalRows(RelayOrderDetail(badgesJson(json)))), "rows");
    }

    // The contact card: one "Delivery contact" when the recipient is the
    // customer, "Ordered by" when not, "Customer" without a recipient.
    void contact_data()
    {
        // Each row gives a customer and possibly a recipient in order_address, and expects the
        // title, the main rows and the separate rows for the person who ordered.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("orderedBy");
        // "asha" and " Asha " count as one person, as do the two spellings of the phone, so no
        // "Ordered by" rows appear. The card shows the recipient's spelling, trimmed, and joins
        // the address and the city with a comma.
        QTest::newRow("same person") << QByteArray(R"({"order_type":5,"customer_name":"asha","customer_phone":"9876543210",
            "order_address":{"recipient_name":" Asha ","phone":"+91 98765 43210","address":" 4 Park St ","city":"Pune"}})")
                                     << "Delivery contact"
                                     << QStringList { "Name=Asha", "Phone=+91 98765 43210", "Address=4 Park St, Pune" } << QStringList {};
        // Ravi has no phone of his own, so the customer's number fills in and a contact number is
        // still shown. A missing address becomes "-" instead of losing its row.
        QTest::newRow("someone else") << QByteArray(R"({"order_type":5,"customer_name":"Asha","customer_phone":"9876543210",
            "order_address":{"recipient_name":"Ravi","phone":""}})")
                                      << "Delivery contact" << QStringList { "Name=Ravi", "Phone=9876543210", "Address=-" }
                                      << QStringList { "Ordered by=Asha", "Their phone=9876543210" };
        // For pick-up the recipient is ignored even when one was sent. The missing phone has no
        // row, while the missing address keeps its "-".
        QTest::newRow("pick-up") << QByteArray(R"({"order_type":10,"customer_name":"Asha","order_address":{"recipient_name":"Ravi"}})")
                                 << "Customer" << QStringList { "Name=Asha", "Address=-" } << QStringList {};
        // Without a name for either person the whole card stays empty, although an address was
        // sent.
        QTest::newRow("nobody") << QByteArray(R"({"order_type":5,"order_address":{"address":"4 Park St"}})") << ""
                                << QStringList {} << QStringList {};
    }
    void contact()
    {
        QFETCH(QByteArray, json);
        const QVariantMap page = RelayOrderPage::build(RelayOrderDetail(badgesJson(json)));
        QTEST(page.value("contactTitle").toString(), "title");
        QTEST(badgesRows(page.value("contactRows")), "rows");
        QTEST(badgesRows(page.value("orderedByRows")), "orderedBy");
    }

    // The first row's digits are 919876543210 and 9876543210, which differ only by the country
    // code in front. "-" holds no digits and so counts as empty: two empty numbers are the same,
    // an empty one and a real one are not.
    void phones_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("country code") << "+91 98765 43210" << "9876543210" << true;
        QTest::newRow("different") << "9876543211" << "9876543210" << false;
        QTest::newRow("both empty") << "" << "-" << true;
        QTest::newRow("one empty") << "" << "98765" << false;
    }
    void phones()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QTEST(RelayOrderPage::samePhone(a, b), "same");
    }

    // The info, shipment and label cards and the booking label.
    void pageCards_data()
    {
        // The JSON of each row drives five results of one page build, so the rows show how
        // shipment, AWB code and order type act on each other.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("info");
        QTest::addColumn<QStringList>("shipment");
        QTest::addColumn<bool>("canBook");
        QTest::addColumn<bool>("label");
        QTest::addColumn<QString>("bookingLabel");
        // Without a serial number the id 88 stands in, as "#88" in the card and "Order #88" on the
        // booking. A GST number sent empty still gets its row; the other rows do not send the key
        // and have none.
        QTest::newRow("no serial, bookable") << QByteArray(R"({"id":88,"order_type":5,"can_book_delivery":true,"branch_id":4,
            "source_text":"Website","gst_number":""})")
                                             << QStringList { "Order #=#88", "Source=Website", "GST No.=" } << QStringList {}
                                             << true << true << "Order #88";
        // can_book_delivery is true, yet booking is closed because a shipment already exists, and
        // the AWB code hides the label card too. Codes are made readable: "pickup_scheduled"
        // becomes "Pickup scheduled".
        QTest::newRow("booked with awb") << QByteArray(R"({"id":9,"order_serial_no":"A12","order_type":5,"can_book_delivery":true,
            "collection_code":"4411","shipment":{"status":"pickup_scheduled","courier_name":"Swift Couriers","awb_code":"7781","delivery_type":"hyperlocal"}})")
                                         << QStringList { "Order #=A12", "Collection Code=4411", "Source=" }
                                         << QStringList { "Status=Pickup scheduled", "Courier=Swift Couriers", "AWB No.=7781", "Type=Hyperlocal" }
                                         << false << false << "#A12";
        // A shipment without an AWB code still closes booking but keeps the label card. The type
        // "normal" is shown as "Standard", and a missing status has no row.
        QTest::newRow("booked without awb") << QByteArray(R"({"id":9,"order_serial_no":"A12","order_type":5,
            "shipment":{"courier_name":"Swift Couriers","delivery_type":"normal"}})")
                                            << QStringList { "Order #=A12", "Source=" }
                                            << QStringList { "Courier=Swift Couriers", "Type=Standard" } << false << true << "#A12";
        // A pick-up order has neither booking nor label card, though it has no shipment either.
        // The source row stays even when it is empty.
        QTest::newRow("pick-up") << QByteArray(R"({"id":9,"order_serial_no":"A12","order_type":10,"can_book_delivery":false,
            "food_license_number":"FL-1","business_license_number":"BL-2"})")
                                 << QStringList { "Order #=A12", "Source=", "Food License=FL-1", "Business License=BL-2" }
                                 << QStringList {} << false << false << "#A12";
    }
    void pageCards()
    {
        QFETCH(QByteArray, json);
        const QVariantMap page = RelayOrderPage::build(RelayOrderDetail(badgesJson(json)));
        QTEST(badgesRows(page.value("infoRows")), "info");
        QTEST(badgesRows(page.value("shipmentRows")), "shipment");
        QTEST(page.value("canBook").toBool(), "canBook");
        QTEST(page.value("labelShown").toBool(), "label");
        QTEST(page.value("bookingLabel").toString(), "bookingLabel");
    }

    // The branch name is the title, and without one the id is used. The wording is "Branch #4"
    // here, unlike the "Brand 12" of the tab's card.
    void infoTitle()
    {
        QCOMPARE(RelayOrderPage::build(RelayOrderDetail(badgesJson(R"({"branch":{"id":4}})"))).value("infoTitle").toString(),
            QStringLiteral("Branch #4"));
        QCOMPARE(RelayOrderPage::build(RelayOrderDetail(badgesJson(R"({"branch":{"id":4,"name":"Wok Co"}})")))
                     .value("infoTitle")
                     .toString(),
            QStringLiteral("Wok Co"));
    }
};

// Builds the application object before the test object and runs its slots. The moc include has to
// follow the class, because Q_OBJECT is used in a source file and the generated code needs the
// full definition.
QTEST_MAIN(TestRelayOrderBadges)
#include "tst_relay_order_badges.moc"
