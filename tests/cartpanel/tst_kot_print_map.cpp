/*
 * Checks how an order, or the lines of a cart, becomes the fixed set of fields a kitchen ticket is
 * printed from, and how single values turn into text on the way. The data-driven tests pin one
 * formatter each: date and time, walk-in customers, KOT number, order type. The two map tests then
 * run whole inputs through fromOrderData and fromCartLines with the same context, which fills what
 * the order doesn't give. The last test covers the number, label and field texts of
 * CartPanelController. All of it calls static functions, so the tests share no state and can run
 * in any order.
 */
#include "CartItem.h"
#include "CartPanelController.h"
#include "KotPrintMap.h"
#include "ReceiptUtils.h"

#include <QtTest>

// The KOT print map of the cart panel and the success screen, and the
// small text forms of the panel's fields.
class TestKotPrintMap : public QObject {
    Q_OBJECT

    static KotMapContext context()
    {
        // Values such as the serial number S-9 and the branch MG Road differ from those in the
        // test orders, so a result shows whether it came from the order or from here.
        KotMapContext c;
        c.branchName = QStringLiteral("MG Road");
        c.tenantName = QStringLiteral("Brelvo Foods");
        c.deviceId = 77;
        c.branchId = 12;
        c.userName = QStringLiteral("Asha");
        c.userId = 5;
        c.tableOrderId = QStringLiteral("901");
        c.orderSerialNo = QStringLiteral("S-9");
        c.tableValue = QStringLiteral("T4");
        c.selectedService = QStringLiteral("DINEIN");
        c.orderCookingInstruction = QStringLiteral("no onion");
        return c;
    }

private slots:
    // Each input is formatted twice: "cart" is the default form, "success" the one with the third
    // argument true. They part only where there is no time.
    void dateText_data()
    {
        QTest::addColumn<QVariant>("date");
        QTest::addColumn<QVariant>("time");
        QTest::addColumn<QString>("cart");
        QTest::addColumn<QString>("success");
        QTest::newRow("afternoon") << QVariant("2025-03-05") << QVariant("14:07:00")
                                   << "5 Mar 2025, 2:07 PM" << "5 Mar 2025, 2:07 PM";
        // On the 12-hour clock hour 0 is written as 12 AM, and hour 12 in the next row as 12 PM.
        // That row also shows that seconds may be left out.
        QTest::newRow("after midnight") << QVariant("2025-12-31") << QVariant("00:30:00")
                                        << "31 Dec 2025, 12:30 AM" << "31 Dec 2025, 12:30 AM";
        QTest::newRow("noon") << QVariant("2025-01-01") << QVariant("12:00") << "1 Jan 2025, 12:00 PM"
                              << "1 Jan 2025, 12:00 PM";
        // The default form takes a missing time as midnight and prints 12:00 AM; the other form
        // prints the date alone.
        QTest::newRow("no time") << QVariant("2025-03-05") << QVariant() << "5 Mar 2025, 12:00 AM"
                                 << "5 Mar 2025";
        // Dates and times without separators are read too. The zone mark doesn't shift the time:
        // 1407Z stays 2:07 PM.
        QTest::newRow("compact with zone") << QVariant("20250305") << QVariant("1407Z")
                                           << "5 Mar 2025, 2:07 PM" << "5 Mar 2025, 2:07 PM";
        // A date that can't be read is not dropped: the raw date and time come back joined by a
        // space.
        QTest::newRow("not iso") << QVariant("31/12/2025") << QVariant("10:00") << "31/12/2025 10:00"
                                 << "31/12/2025 10:00";
        // A date text with its own time isn't reformatted. As the time is empty, it comes back
        // without a trailing space.
        QTest::newRow("date carries time") << QVariant("2025-03-05 14:07:00") << QVariant("")
                                           << "2025-03-05 14:07:00" << "2025-03-05 14:07:00";
        // An impossible month isn't rolled over into the next year; the text stays raw.
        QTest::newRow("month 13") << QVariant("2025-13-01") << QVariant("10:00") << "2025-13-01 10:00"
                                  << "2025-13-01 10:00";
        // A blank time counts as none, so nothing is left to print, not even a space.
        QTest::newRow("nothing") << QVariant() << QVariant(" ") << "" << "";
    }
    void dateText()
    {
        QFETCH(QVariant, date);
        QFETCH(QVariant, time);
        QFETCH(QString, cart);
        QFETCH(QString, success);
        QCOMPARE(KotPrintMap::formatReceiptDateTime(date, time), cart);
        QCOMPARE(KotPrintMap::formatReceiptDateTime(date, time, true), success);
    }

    void walkIn_data()
    {
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QVariant>("email");
        QTest::addColumn<bool>("walkIn");
        QTest::newRow("walking") << QVariant("Walking Customer") << QVariant() << true;
        QTest::newRow("walk-in") << QVariant("WALK-IN customer") << QVariant("") << true;
        QTest::newRow("guest") << QVariant("gUeSt") << QVariant() << true;
        // Without a name the customer counts as a walk-in, even with an ordinary mail address.
        QTest::newRow("no name") << QVariant() << QVariant("a@b.co") << true;
        // The mail alone can decide it, against an ordinary name and whatever the case of the
        // letters.
        QTest::newRow("walking email") << QVariant("Ravi") << QVariant("WALKING@shop.in") << true;
        QTest::newRow("named") << QVariant("Ravi") << QVariant("ravi@shop.in") << false;
        QTest::newRow("walk-in mail domain") << QVariant("Ravi") << QVariant("walkin-77@Walkin.Brelvo.Local") << true;
        QTest::newRow("placeholder mail") << QVariant("Counter") << QVariant("walkin@brelvo.local") << true;
        // "Guest" counts only as the whole name; a longer name that starts with it belongs to a
        // real customer.
        QTest::newRow("guest house") << QVariant("Guest House") << QVariant() << false;
    }
    void walkIn()
    {
        QFETCH(QVariant, name);
        QFETCH(QVariant, email);
        QFETCH(bool, walkIn);
        QCOMPARE(ReceiptUtils::isWalkInCustomer(name, email), walkIn);
    }

    // The order's own number comes first, then the kot_no of its first item, then the fixed
    // KOT-001.
    void kotNumber_data()
    {
        QTest::addColumn<QVariantMap>("order");
        QTest::addColumn<QString>("number");
        const QVariantList firstNo { QVariantMap { { "kot_no", "K-7" } } };
        const QVariantList firstNull { QVariantMap { { "kot_no", QVariant::fromValue(nullptr) } } };
        QTest::newRow("none") << QVariantMap() << "KOT-001";
        QTest::newRow("given") << QVariantMap { { "kot_number", "K-12" } } << "K-12";
        // Zero is a number that was given, so it doesn't fall through to the default.
        QTest::newRow("zero") << QVariantMap { { "kot_number", 0 } } << "0";
        // JSON numbers arrive as doubles, so a whole one has to lose its decimals: 42.0 prints as
        // 42.
        QTest::newRow("whole number") << QVariantMap { { "kot_number", 42.0 } } << "42";
        QTest::newRow("fraction") << QVariantMap { { "kot_number", 4.5 } } << "4.5";
        // 9.2e20 is past the largest 64-bit integer, about 9.22e18, so it keeps its floating-point
        // form instead of being cast.
        QTest::newRow("beyond 64 bits") << QVariantMap { { "kot_number", 9.2e20 } } << "9.2e+20";
        QTest::newRow("far beyond") << QVariantMap { { "kot_number", -1e300 } } << "-1e+300";
        // Empty text still counts as given: it blocks the step to the first item, so K-7 is passed
        // over and KOT-001 results. Compare the null number below, which counts as missing and
        // lets K-7 through.
        QTest::newRow("empty text") << QVariantMap { { "kot_number", "" }, { "order_items", firstNo } }
                                    << "KOT-001";
        QTest::newRow("first item") << QVariantMap { { "order_items", firstNo } } << "K-7";
        QTest::newRow("first item null") << QVariantMap { { "order_items", firstNull } } << "KOT-001";
        QTest::newRow("null number") << QVariantMap { { "kot_number", QVariant::fromValue(nullptr) },
            { "order_items", firstNo } } << "K-7";
    }
    void kotNumber()
    {
        QFETCH(QVariantMap, order);
        QFETCH(QString, number);
        QCOMPARE(KotPrintMap::kotNumber(order), number);
    }

    void orderTypeAndToken_data()
    {
        QTest::addColumn<QVariant>("type");
        QTest::addColumn<QString>("text");
        // An order without a type is printed as Takeaway, the same as code 10.
        QTest::newRow("none") << QVariant() << "Takeaway";
        QTest::newRow("5") << QVariant(5) << "Delivery";
        QTest::newRow("15") << QVariant(15) << "POS";
        QTest::newRow("20") << QVariant(20) << "Dine In";
        QTest::newRow("10") << QVariant(10) << "Takeaway";
        // Text is matched without regard to case or outer spaces; the next row shows that a word
        // inside a longer text is enough.
        QTest::newRow("dine_in") << QVariant(" DINE_IN ") << "Dine In";
        QTest::newRow("table") << QVariant("table order") << "Dine In";
        QTest::newRow("pos") << QVariant("pos") << "POS";
        QTest::newRow("pickup") << QVariant("Pickup") << "Takeaway";
        // Text that matches no known type is printed as it came.
        QTest::newRow("other") << QVariant("Catering") << "Catering";
        QTest::newRow("20.0") << QVariant(20.0) << "Dine In";
        // Just past the 64-bit range, so it must not be cast to an integer to be compared with the
        // codes.
        QTest::newRow("beyond 64 bits") << QVariant(9.3e18) << "9.3e+18";
    }
    void orderTypeAndToken()
    {
        QFETCH(QVariant, type);
        QFETCH(QString, text);
        QCOMPARE(KotPrintMap::formatOrderType(type), text);
        // The token checks don't depend on the row and simply run along with each. A day prefix
        // such as D20250305- is cut off, leaving 14, while the short prefix in A-3 is part of the
        // token and stays.
        QCOMPARE(KotPrintMap::displayToken(QStringLiteral("D20250305-14")), QStringLiteral("14"));
        QCOMPARE(KotPrintMap::displayToken(QStringLiteral("A-3")), QStringLiteral("A-3"));
    }

    void mapFromOrderData()
    {
        const QVariantMap order { { "id", 4411 }, { "order_serial_no", "ORD-88" },
            { "branch", QVariantMap { { "name", "Koramangala" },
                            { "restaurant", QVariantMap { { "name", "Spice Co" } } } } },
            { "token", "D20250305-7" }, { "table_name", "T4" }, { "order_type", 20 },
            { "order_date", "2025-03-05" }, { "order_time", "14:07:00" },
            { "user", QVariantMap { { "name", "Guest" }, { "email", "x@y.z" } } },
            { "customer_note", "ring twice" },
            { "order_items", QVariantList { QVariantMap { { "item_name", "Paneer Tikka" }, { "quantity", 2 },
                                 { "kitchen_name", "Grill" }, { "kot_no", "K-3" } } } } };
        const QVariantMap map = KotPrintMap::fromOrderData(order, context());
        QCOMPARE(KotPrintMap::keys().size(), 19);
        // Equal sizes together with the loop below show that the map holds exactly the listed
        // keys: each is present, and there is no room for another.
        QCOMPARE(QStringList(map.keys()).size(), 19);
        for (const QString& key : KotPrintMap::keys())
            QVERIFY2(map.contains(key), qPrintable(key));
        QCOMPARE(KotPrintMap::keys().first(), QStringLiteral("id"));
        QCOMPARE(KotPrintMap::keys().last(), QStringLiteral("print_copy_number"));
        QCOMPARE(map.value("id").toInt(), 4411);
        QCOMPARE(map.value("branch_name").toString(), QStringLiteral("Koramangala"));
        QCOMPARE(map.value("tenant_name").toString(), QStringLiteral("Spice Co"));
        // The order has no kot_number of its own, so the number is that of its first item.
        QCOMPARE(map.value("kot_number").toString(), QStringLiteral("K-3"));
        QCOMPARE(map.value("order_number").toString(), QStringLiteral("ORD-88"));
        QCOMPARE(map.value("token_number").toString(), QStringLiteral("7"));
        QCOMPARE(map.value("order_type").toString(), QStringLiteral("Dine In"));
        QCOMPARE(map.value("order_time").toString(), QStringLiteral("5 Mar 2025, 2:07 PM"));
        // The name Guest marks a walk-in, so no customer name is printed, although the order has
        // one and a mail address too.
        QCOMPARE(map.value("customer_name").toString(), QString());
        // The order's customer_note is what ends up under order_note.
        QCOMPARE(map.value("order_note").toString(), QStringLiteral("ring twice"));
        // The order carries no device, branch id or user id; these three come from the context.
        QCOMPARE(map.value("device_id").toString(), QStringLiteral("77"));
        QCOMPARE(map.value("branch_id").toInt(), 12);
        QCOMPARE(map.value("user_id").toInt(), 5);
        QCOMPARE(map.value("print_copy_number").toString(), QStringLiteral("1"));
        const QVariantList items = map.value("order_items").toList();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].toMap().value("item_name").toString(), QStringLiteral("Paneer Tikka"));
        QCOMPARE(items[0].toMap().value("kitchen_name").toString(), QStringLiteral("Grill"));

        // Without a branch the terminal's names serve; no user id is null.
        KotMapContext signedOut = context();
        signedOut.userId.reset();
        // Even an empty order gives a map that can be printed, with names from the context and the
        // default KOT number.
        const QVariantMap bare = KotPrintMap::fromOrderData({}, signedOut);
        QCOMPARE(bare.value("branch_name").toString(), QStringLiteral("MG Road"));
        QCOMPARE(bare.value("tenant_name").toString(), QStringLiteral("Brelvo Foods"));
        QCOMPARE(bare.value("kot_number").toString(), QStringLiteral("KOT-001"));
        QVERIFY(bare.value("user_id").isNull());
        QCOMPARE(bare.value("order_items").toList().size(), 0);
    }

    void mapFromCartLines()
    {
        CartItem line;
        line.id = QStringLiteral("31");
        line.name = QStringLiteral("Kaju Box");
        line.currencyPrice = QStringLiteral("₹450.00");
        line.quantity = 2;
        line.kitchenId = 3;
        line.kitchenName = QStringLiteral("Sweets");
        // Extras and addons are kept apart on the line, but a ticket has one list: they are joined
        // under "extras", extras first.
        line.customizations = QJsonObject { { "extras", QJsonArray { "Silver foil" } },
            { "addons", QJsonArray { "Gift wrap" } }, { "instruction", "pack tight" },
            { "is_sweet_box", true }, { "sweet_box_name", "Festive" },
            { "sweet_box_items", QJsonArray { QJsonObject { { "name", "Kaju" } } } },
            { "sweet_box_packaging_cost", 20 } };
        const QVariantMap item = KotPrintMap::itemToOrderItemMap(line);
        QCOMPARE(item.value("kitchen_status").toInt(), 0);
        QCOMPARE(item.value("kitchen_id").toInt(), 3);
        QCOMPARE(item.value("extras").toList(), (QVariantList { "Silver foil", "Gift wrap" }));
        QCOMPARE(item.value("sweet_box_name").toString(), QStringLiteral("Festive"));
        // A choice the line doesn't have is left out of the item map, not stored as an empty
        // value.
        QVERIFY(!item.contains("variations"));
        QVERIFY(!item.contains("weight_info"));

        // With no order, the id and the serial number come from the table order in the context.
        const QVariantMap map = KotPrintMap::fromCartLines({ item }, std::nullopt, context());
        QCOMPARE(map.size(), 19);
        QCOMPARE(map.value("id").toString(), QStringLiteral("901"));
        QCOMPARE(map.value("order_serial_no").toString(), QStringLiteral("S-9"));
        // Here the tenant name is the context's branch name, MG Road. fromOrderData with an empty
        // order gives the context's tenant name instead, so the two can't be swapped freely.
        QCOMPARE(map.value("tenant_name").toString(), QStringLiteral("MG Road"));
        QCOMPARE(map.value("kot_number").toString(), QStringLiteral("KOT-001"));
        QCOMPARE(map.value("token_number").toString(), QString());
        QCOMPARE(map.value("table_name").toString(), QStringLiteral("T4"));
        // The selected service is passed on as it stands, "DINEIN", without going through
        // formatOrderType. Only an order's own type is formatted, as the 5 that becomes Delivery
        // below shows.
        QCOMPARE(map.value("order_type").toString(), QStringLiteral("DINEIN"));
        QCOMPARE(map.value("order_time").toString(), QString());
        QCOMPARE(map.value("cooking_instruction").toString(), QStringLiteral("no onion"));
        const QVariantMap printed = map.value("order_items").toList().value(0).toMap();
        QCOMPARE(printed.value("sweet_box_name").toString(), QStringLiteral("Festive"));

        // Once an order is given, its values win over the context: id 5 instead of 901, K-2
        // instead of the default.
        const QVariantMap withOrder = KotPrintMap::fromCartLines(
            { item }, QVariantMap { { "id", 5 }, { "order_type", 5 }, { "kot_number", "K-2" } }, context());
        QCOMPARE(withOrder.value("id").toString(), QStringLiteral("5"));
        QCOMPARE(withOrder.value("order_type").toString(), QStringLiteral("Delivery"));
        QCOMPARE(withOrder.value("kot_number").toString(), QStringLiteral("K-2"));
    }

    void fieldTexts()
    {
        QCOMPARE(CartPanelController::moneyFieldText(12.5), QStringLiteral("12.50"));
        // Zero leaves the money field empty rather than showing 0.00.
        QCOMPARE(CartPanelController::moneyFieldText(0), QString());
        // Whole points are written without decimals; any others get two.
        QCOMPARE(CartPanelController::pointsFieldText(10), QStringLiteral("10"));
        QCOMPARE(CartPanelController::pointsFieldText(10.5), QStringLiteral("10.50"));
        // A focused field keeps what the cashier typed.
        QCOMPARE(CartPanelController::syncedFieldText("12.", true, "15.00"), QStringLiteral("12."));
        QCOMPARE(CartPanelController::syncedFieldText("12.", false, "15.00"), QStringLiteral("15.00"));
        // The label is searched for a word, whatever its case. An empty one gets the neutral icon.
        QCOMPARE(CartPanelController::addressIconForLabel("Work Address"), QStringLiteral("office"));
        QCOMPARE(CartPanelController::addressIconForLabel("HOME"), QStringLiteral("home"));
        QCOMPARE(CartPanelController::addressIconForLabel(""), QStringLiteral("location"));
        QCOMPARE(CartPanelController::smartAmount(12), QStringLiteral("12"));
        QCOMPARE(CartPanelController::smartAmount(12.5), QStringLiteral("12.5"));
        // Only trailing zeros are dropped: 12.50 becomes 12.5, while the inner zero of 12.05
        // stays.
        QCOMPARE(CartPanelController::smartAmount(12.05), QStringLiteral("12.05"));
        // Rounding to two decimals comes first, so 0.001 becomes 0.00 and then 0.
        QCOMPARE(CartPanelController::smartAmount(0.001), QStringLiteral("0"));
        // Beyond what an integer holds, a number keeps its digits.
        QCOMPARE(CartPanelController::smartAmount(1e20), QStringLiteral("100000000000000000000"));
        // Too large for the whole-number form, so this amount takes the two-decimal form although
        // it has no fraction.
        QCOMPARE(
            CartPanelController::pointsFieldText(1e20), QStringLiteral("100000000000000000000.00"));
    }
};

QTEST_GUILESS_MAIN(TestKotPrintMap)
#include "tst_kot_print_map.moc"
