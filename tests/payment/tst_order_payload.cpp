// The order payload: keys and their order, presence rules, codes, the
// split entries and the business date.
#include "BusinessDate.h"
#include "OrderPayloadBuilder.h"
#include "PaymentTestKit.h"
#include "TransactionNumbers.h"

namespace {
// Every key a payload may carry, in the one order they are written in.
const QStringList AllKeys { "address_id", "branch_id", "customer_id", "device_id",
    "delivery_charge", "delivery_classification", "delivery_speed", "packing_charges",
    "service_charge_apply", "service_charge_amount", "service_charge_tax", "service_charge_label",
    "delivery_time", "dining_table_id", "seat_screen", "seat_label", "table_name", "discount",
    "is_advance_order", "items", "order_type", "source", "subtotal", "total_tax", "round_off",
    "total", "original_total", "order_datetime", "order_date", "order_time", "business_date",
    "pos_payment_method", "pos_payment_note", "payment_status", "order_status", "transaction_no",
    "discount_type", "discount_value", "membership_plan_name", "cooking_instruction",
    "served_by_employee_id", "payments", "order_id", "offer_ids", "total_offer_discount",
    "loyalty_points_used" };

// The keys in the written text, in order.
QStringList writtenKeys(const CheckoutPayload& payload)
{
    // The keys are read back from the text because QJsonObject sorts its keys, so object() could
    // not show the order they were written in.
    return CheckoutPayload::fromJson(payload.toJson())->keys();
}

// The payload text as each member written on its own by Qt's writer.
QByteArray memberByMember(const QList<std::pair<QString, QJsonValue>>& members)
{
    // Builds the expected text without going through CheckoutPayload. An empty list gives "{}".
    QByteArray out("{");
    for (const auto& [key, value] : members) {
        // A size above 1 means a member already follows the opening brace, so the first member
        // gets no comma before it.
        if (out.size() > 1)
            out += ',';
        // Each object holds a single member, since one QJsonObject with all of them would write
        // them sorted by key and lose the list's order.
        const QByteArray member
            = QJsonDocument(QJsonObject { { key, value } }).toJson(QJsonDocument::Compact);
        // Drops the outer braces: {"total":12.5} has 14 characters, and mid(1, 12) leaves
        // "total":12.5.
        out += member.mid(1, member.size() - 2);
    }
    return out + '}';
}

// Accepts gaps, so a payload without optional keys still passes. A repeated key fails because its
// index equals the last one, and a key missing from AllKeys fails because indexOf gives -1.
bool inCanonicalOrder(const QStringList& keys)
{
    // Starts below the first index so that address_id, at index 0, counts as a step forward.
    qsizetype at = -1;
    for (const QString& key : keys) {
        const qsizetype next = AllKeys.indexOf(key);
        if (next <= at)
            return false;
        at = next;
    }
    return true;
}
}

// Tests that need a controller build their own PaymentFixture, set its cart figures and context,
// and then ask for a payload, so no state passes from one row to the next. A slot ending in _data
// supplies the rows for the slot of the same name.
class TestOrderPayload : public QObject {
    Q_OBJECT

private slots:
    void takeawayCashWithNothingBound()
    {
        PaymentFixture f;
        auto& payment = f.makeController();
        const CheckoutPayload p = payment.createOrderPayload({ true, PaymentMethod::Cash });
        const QJsonObject o = p.object();
        // An exact list, so an optional key that slips in fails as surely as a missing one. The 14
        // other entries of AllKeys, among them the service charge, seat, split and offer keys,
        // must be absent here.
        QCOMPARE(writtenKeys(p),
            (QStringList { "address_id", "branch_id", "customer_id", "device_id",
                "delivery_charge", "packing_charges", "delivery_time", "dining_table_id",
                "table_name", "discount", "is_advance_order", "items", "order_type", "source",
                "subtotal", "total_tax", "round_off", "total", "original_total", "order_datetime",
                "order_date", "order_time", "business_date", "pos_payment_method",
                "pos_payment_note", "payment_status", "order_status", "transaction_no",
                "discount_type", "discount_value", "membership_plan_name",
                "cooking_instruction" }));
        QCOMPARE(o.value("order_type").toInt(), 10);
        // These keys must be written with a null. value() gives Undefined for an absent key, and
        // isNull() is false for that, so the check also proves the key is there.
        for (const char* key : { "address_id", "delivery_time", "dining_table_id", "table_name" })
            QVERIFY2(o.value(key).isNull(), key);
        // 5 goes with the leading true in the options; draftHold and unpaidSplitCarriesNoPayments
        // pass false, and draftHold expects 10.
        QCOMPARE(o.value("payment_status").toInt(), 5);
        // The method codes pinned in this class are 1 for cash, 2 for card, 3 for online and 4 for
        // other.
        QCOMPARE(o.value("pos_payment_method").toInt(), 1);
        QCOMPARE(o.value("pos_payment_note").toString(), "cash payment");
        QVERIFY2(numberedFrom(o.value("transaction_no").toString(), "CASH_", f.clock.epochMs()),
            qPrintable(o.value("transaction_no").toString()));
        // Unlike address_id, which stays as a null, order_id is left out altogether when no order
        // is bound.
        QVERIFY(!o.contains("order_id"));
        QCOMPARE(o.value("branch_id").toInt(), 3);
        QCOMPARE(o.value("device_id").toInt(), 9);
        QCOMPARE(o.value("source").toInt(), 15);
        QCOMPARE(o.value("order_datetime").toString(), "2026-06-11 14:00:00");
        // The fixture's cart records each packaging request, so comparing the whole list also
        // proves there was just one.
        QCOMPARE(f.cart.packagingFor, QStringList { "takeaway" });
        // The recorded flag is false when no order is bound; boundOrder covers the cases where it
        // turns true.
        QCOMPARE(f.cart.itemRequests, QList<bool> { false });
    }

    void unpaidWithoutMethod()
    {
        PaymentFixture f;
        // The base payload is built without any payment options, which is why it falls back to
        // method 4, status 10 and a null transaction number.
        const QJsonObject o = f.makeController().buildBaseOrderPayload().object();
        QCOMPARE(o.value("pos_payment_method").toInt(), 4);
        QCOMPARE(o.value("pos_payment_note").toString(), "other payment");
        QCOMPARE(o.value("payment_status").toInt(), 10);
        QVERIFY(o.value("transaction_no").isNull());
        QVERIFY(o.value("order_status").isNull());
    }

    void totalIsTextOriginalTotalANumber()
    {
        PaymentFixture f;
        // A whole amount shows the difference best: as text it keeps one decimal, "150.0", while
        // the number is written as plain 150.
        f.cart.money.grandTotalWithOffers = 150;
        const CheckoutPayload p = f.makeController().createOrderPayload({ true, PaymentMethod::Card });
        // Searches the raw text, since the quotes around the value are the point and a parsed
        // object would hide how it was spelled.
        QVERIFY(p.toJson().contains(R"("total":"150.0")"));
        QVERIFY(p.toJson().contains(R"("original_total":150)"));
        QCOMPARE(OrderPayloadBuilder::totalText(249.75), "249.75");
        QCOMPARE(OrderPayloadBuilder::parseTotalAmount(QJsonValue("249.75")), 249.75);
        // Text that is no number, and a null, both read as 0.0 instead of raising an error, so a
        // caller cannot tell them from a real zero.
        QCOMPARE(OrderPayloadBuilder::parseTotalAmount(QJsonValue("abc")), 0.0);
        QCOMPARE(OrderPayloadBuilder::parseTotalAmount(QJsonValue()), 0.0);
    }

    // Everything a delivery can carry, in the table's order.
    void deliveryWithEveryOptionalKeyKeepsTheOrder()
    {
        PaymentFixture f;
        f.context.service = "DELIVERY";
        f.context.addressId = 77;
        // Two offer ids and a discount of 25, which bring in offer_ids and total_offer_discount.
        f.context.applied = AppliedOffers { { 4, 6 }, 25 };
        f.cart.money.deliveryFee = 40;
        f.cart.money.deliverySpeed = QStringLiteral("air");
        // Setting this brings in the four service_charge keys together; the takeaway test leaves
        // it alone and has none of them.
        f.cart.money.serviceCharge = CartFigures::ServiceCharge { 10, 1.8, "Service Charge" };
        f.cart.money.servedByEmployeeId = 12;
        f.cart.money.loyaltyRedeemPoints = 50;
        f.cart.money.isMembershipDiscount = true;
        f.cart.money.membershipPlanName = "Gold";
        auto& payment = f.makeController();
        // The lines have to be set before the payload is created, as they decide whether it
        // carries payments.
        payment.setConfirmedSplitLines({ { "cash", 300 }, { "card", 200 } });
        const CheckoutPayload p = payment.createOrderPayload({ true, PaymentMethod::Cash });
        const QStringList keys = writtenKeys(p);
        QVERIFY(inCanonicalOrder(keys));
        QStringList expected = AllKeys;
        // The seat keys appear only in the dine-in test, and order_id needs a bound order, so a
        // delivery with everything else set still lacks these three.
        for (const char* absent : { "seat_screen", "seat_label", "order_id" })
            expected.removeAll(absent);
        QCOMPARE(keys, expected);
        const QJsonObject o = p.object();
        QCOMPARE(o.value("order_type").toInt(), 5);
        QCOMPARE(o.value("address_id").toInt(), 77);
        QCOMPARE(o.value("delivery_charge").toDouble(), 40.0);
        // The classification is "normal" although the speed was set to "air": the two keys are
        // independent here.
        QCOMPARE(o.value("delivery_classification").toString(), "normal");
        // Half an hour after 14:00:00, the time the takeaway test reads from the same fixture
        // clock.
        QCOMPARE(o.value("delivery_time").toString(), "14:30:00");
        QCOMPARE(o.value("offer_ids").toArray(), (QJsonArray { 4, 6 }));
        QCOMPARE(o.value("membership_plan_name").toString(), "Gold");
        QCOMPARE(f.cart.packagingFor, QStringList { "delivery" });
    }

    void splitPayments_data()
    {
        QTest::addColumn<QList<SplitPaymentLine>>("lines");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("entries");
        // The larger line decides the method of the whole order: 300 in cash beats 200 by card, so
        // the code is 1. The note lists both lines with two decimals.
        QTest::newRow("300 cash + 200 card")
            << QList<SplitPaymentLine> { { "cash", 300 }, { "card", 200 } } << 1
            << "Split: Cash 300.00 + Card 200.00" << 2;
        // With 250 on each side the earlier line wins, giving 2 for card; swapping the lines would
        // change the expected code.
        QTest::newRow("a tie goes to the first line")
            << QList<SplitPaymentLine> { { "card", 250 }, { "online", 250 } } << 2
            << "Split: Card 250.00 + Online 250.00" << 2;
        // "upi" counts as online, both in the code 3 and in the note's wording.
        QTest::newRow("online dominant") << QList<SplitPaymentLine> { { "cash", 100 }, { "upi", 400 } }
                                         << 3 << "Split: Cash 100.00 + Online 400.00" << 2;
        // A single line is ignored, even though it says card: the order keeps the cash method
        // passed in the options and writes no payments key.
        QTest::newRow("one line is no split")
            << QList<SplitPaymentLine> { { "card", 500 } } << 1 << "cash payment" << 0;
    }
    void splitPayments()
    {
        QFETCH(QList<SplitPaymentLine>, lines);
        QFETCH(int, method);
        QFETCH(QString, note);
        QFETCH(int, entries);
        PaymentFixture f;
        auto& payment = f.makeController();
        payment.setConfirmedSplitLines(lines);
        const QJsonObject o = payment.createOrderPayload({ true, PaymentMethod::Cash }).object();
        QCOMPARE(o.value("pos_payment_method").toInt(), method);
        QCOMPARE(o.value("pos_payment_note").toString(), note);
        QCOMPARE(o.contains("payments"), entries > 0);
        const QJsonArray payments = o.value("payments").toArray();
        // An absent payments key reads as an empty array, so this also holds for the row with 0
        // entries.
        QCOMPARE(payments.size(), entries);
        const QString txn = o.value("transaction_no").toString();
        for (int i = 0; i < entries; ++i) {
            const QJsonObject entry = payments[i].toObject();
            // Entries share the order's transaction number and add their position counted from 1,
            // so the first two end in _1 and _2, in the order of the lines.
            QCOMPARE(entry.value("transaction_no").toString(), txn + "_" + QString::number(i + 1));
            QCOMPARE(entry.value("amount").toDouble(), lines[i].amount);
            // Compares with the shared mapping instead of fixed numbers; the codes themselves are
            // pinned by the method column.
            QCOMPARE(entry.value("method").toInt(), SplitPayment::methodCode(lines[i]));
        }
    }

    void unpaidSplitCarriesNoPayments()
    {
        PaymentFixture f;
        auto& payment = f.makeController();
        // The same split that yields two entries when paid. Here the lines are still set on the
        // controller, but the unpaid order ignores them and takes the method from its options.
        payment.setConfirmedSplitLines({ { "cash", 300 }, { "card", 200 } });
        const QJsonObject o = payment.createOrderPayload({ false, PaymentMethod::Other }).object();
        QVERIFY(!o.contains("payments"));
        QCOMPARE(o.value("pos_payment_method").toInt(), 4);
    }

    void businessDate_data()
    {
        QTest::addColumn<QString>("closing");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("date");
        const QDate june11(2026, 6, 11);
        // 01:40 is before the 03:00 closing, so the sale still belongs to the day before.
        QTest::newRow("03:00, at 01:40") << "03:00" << QDateTime(june11, QTime(1, 40)) << "2026-06-10";
        // The closing minute itself already counts as the new day, so the comparison must stay
        // strict.
        QTest::newRow("03:00, at 03:00") << "03:00" << QDateTime(june11, QTime(3, 0)) << "2026-06-11";
        QTest::newRow("02:00, at 23:30") << "02:00" << QDateTime(june11, QTime(23, 30)) << "2026-06-11";
        QTest::newRow("02:00, at 01:59") << "02:00" << QDateTime(june11, QTime(1, 59)) << "2026-06-10";
        // 09:00 is also earlier than its closing time, yet the date stays: a closing time in the
        // afternoon does not pull the morning back to the previous day.
        QTest::newRow("14:00 never moves") << "14:00" << QDateTime(june11, QTime(9, 0)) << "2026-06-11";
        QTest::newRow("no closing time") << "" << QDateTime(june11, QTime(1, 0)) << "2026-06-11";
        // The hour is still used when the minutes cannot be read: 01:59 lies before hour 2, so the
        // date moves back.
        QTest::newRow("unreadable minute") << "02:xx" << QDateTime(june11, QTime(1, 59)) << "2026-06-10";
        // Moving back a day has to be done on the date as a whole, since the 1st of July becomes
        // the 30th of June.
        QTest::newRow("first of the month") << "03:00" << QDateTime(QDate(2026, 7, 1), QTime(0, 5)) << "2026-06-30";
    }
    void businessDate()
    {
        QFETCH(QString, closing);
        QFETCH(QDateTime, moment);
        QFETCH(QString, date);
        // Checks the rule on its own first, then through the day_closing_time setting and the
        // fixture's clock, so a failure shows which half is wrong.
        QCOMPARE(BusinessDate::resolve(moment, closing), date);
        PaymentFixture f(QJsonObject { { "day_closing_time", closing } });
        f.clock.setNow(moment);
        const QJsonObject o = f.makeController().buildBaseOrderPayload().object();
        QCOMPARE(o.value("business_date").toString(), date);
        // order_date keeps the calendar day even when business_date moves: at 01:40 with a 03:00
        // closing they are 2026-06-11 and 2026-06-10.
        QCOMPARE(o.value("order_date").toString(), moment.toString("yyyy-MM-dd"));
    }

    void boundOrder_data()
    {
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<QString>("orderNumber");
        QTest::addColumn<bool>("hasOrderId");
        QTest::addColumn<bool>("allItems");
        QTest::newRow("nothing bound") << "" << "" << false << false;
        QTest::newRow("id 0 is no order") << "0" << "" << false << false;
        // The order number alone is enough to request all items, while order_id still depends on a
        // non-zero id.
        QTest::newRow("id 0 with a number takes every line") << "0" << "POS-9-1" << false << true;
        QTest::newRow("a server order") << "812" << "SN-812" << true << true;
    }
    void boundOrder()
    {
        QFETCH(QString, orderId);
        QFETCH(QString, orderNumber);
        QFETCH(bool, hasOrderId);
        QFETCH(bool, allItems);
        PaymentFixture f;
        f.context.table.orderId = orderId;
        f.context.table.orderNumber = orderNumber;
        const QJsonObject o = f.makeController().createOrderPayload({ true, PaymentMethod::Cash }).object();
        QCOMPARE(o.contains("order_id"), hasOrderId);
        // The id is bound as text but written as a number: toInteger() gives 0 for a JSON string,
        // so "812" left as text would fail.
        if (hasOrderId)
            QCOMPARE(o.value("order_id").toInteger(), orderId.toLongLong());
        QCOMPARE(f.cart.itemRequests, QList<bool> { allItems });
    }

    void boundOrderIdThatIsNoNumberFailsTheBuild()
    {
        PaymentFixture f;
        f.context.table.orderId = "abc";
        auto& payment = f.makeController();
        // Has to come before the call that logs the warning. It also makes the warning mandatory,
        // as the test fails if no such message arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("=== Error Creating Order Payload ==="));
        // The build gives up with an exception instead of sending a payload without the id or with
        // 0 in its place.
        QVERIFY_THROWS_EXCEPTION(std::exception, payment.createOrderPayload({ true, PaymentMethod::Cash }));
    }

    void dineInTablesAndSeats_data()
    {
        QTest::addColumn<QString>("tableNumber");
        QTest::addColumn<QList<qint64>>("known");
        QTest::addColumn<QString>("seat");
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<QJsonValue>("tableId");
        QTest::addColumn<bool>("seatKeys");
        QTest::newRow("bound table") << "14" << QList<qint64> {} << "" << "" << QJsonValue(14) << false;
        QTest::newRow("table 0") << "0" << QList<qint64> {} << "" << "" << QJsonValue() << false;
        // Without a table number, a single known table is taken as the one meant.
        QTest::newRow("one known table") << "" << QList<qint64> { 5 } << "" << "" << QJsonValue(5) << false;
        // With two known tables the choice would be a guess, so the id stays null.
        QTest::newRow("two known tables") << "" << QList<qint64> { 5, 6 } << "" << "" << QJsonValue() << false;
        QTest::newRow("seat, nothing bound") << "" << QList<qint64> {} << "A1" << "" << QJsonValue() << true;
        // An order id of "0" is enough to drop the seat keys, although boundOrder shows the same
        // id does not count as an order for order_id.
        QTest::newRow("seat with order id 0") << "" << QList<qint64> {} << "A1" << "0" << QJsonValue() << false;
    }
    void dineInTablesAndSeats()
    {
        QFETCH(QString, tableNumber);
        QFETCH(QList<qint64>, known);
        QFETCH(QString, seat);
        QFETCH(QString, orderId);
        QFETCH(QJsonValue, tableId);
        QFETCH(bool, seatKeys);
        // Seat service is on and "Counter" is configured for every row, so the seat keys appear or
        // vanish through the bound context alone.
        PaymentFixture f(QJsonObject { { "seat_service_enabled", true },
            { "seat_screens", QJsonArray { "Counter" } } });
        f.context.service = "DINEIN";
        f.context.table.tableNumber = tableNumber;
        f.context.table.tableValue = "T-14";
        f.context.table.seatLabel = seat;
        f.context.table.seatScreen = seat.isEmpty() ? QString() : QStringLiteral("Counter");
        f.context.table.orderId = orderId;
        f.context.tables = known;
        const QJsonObject o = f.makeController().createOrderPayload({ true, PaymentMethod::Cash }).object();
        // Compared as JSON values, so an expected null matches a written null but not a missing
        // key.
        QCOMPARE(o.value("dining_table_id"), tableId);
        QCOMPARE(o.contains("seat_label"), seatKeys);
        QCOMPARE(o.contains("seat_screen"), seatKeys);
        // The name comes from tableValue in every row, including those whose dining_table_id is
        // null.
        QCOMPARE(o.value("table_name").toString(), "T-14");
        QCOMPARE(o.value("order_type").toInt(), 20);
    }

    void conditionalKeys_data()
    {
        QTest::addColumn<qint64>("servedBy");
        QTest::addColumn<double>("points");
        QTest::addColumn<QString>("loyaltyError");
        QTest::addColumn<bool>("servedKey");
        QTest::addColumn<bool>("loyaltyKey");
        QTest::newRow("served by 0, no points") << qint64(0) << 0.0 << "" << false << false;
        QTest::newRow("served by 12, 50 points") << qint64(12) << 50.0 << "" << true << true;
        // Points to redeem are not enough: while the cart reports an error for them, the key is
        // held back, so the order does not claim points the customer lacks.
        QTest::newRow("points with a loyalty error") << qint64(0) << 50.0 << "Only 20.0 points available" << false << false;
    }
    void conditionalKeys()
    {
        QFETCH(qint64, servedBy);
        QFETCH(double, points);
        QFETCH(QString, loyaltyError);
        QFETCH(bool, servedKey);
        QFETCH(bool, loyaltyKey);
        PaymentFixture f;
        f.cart.money.servedByEmployeeId = servedBy;
        f.cart.money.loyaltyRedeemPoints = points;
        f.cart.money.loyaltyRedeemError = loyaltyError;
        const QJsonObject o = f.makeController().createOrderPayload({ true, PaymentMethod::Cash }).object();
        QCOMPARE(o.contains("served_by_employee_id"), servedKey);
        QCOMPARE(o.contains("loyalty_points_used"), loyaltyKey);
    }

    void offersOnlyWhenPresent()
    {
        PaymentFixture f;
        // Applied offers that hold no ids and no discount must look the same in the payload as
        // having none at all, which is tried next.
        f.context.applied = AppliedOffers { {}, 0 };
        QJsonObject o = f.makeController().buildBaseOrderPayload().object();
        QVERIFY(!o.contains("offer_ids"));
        QVERIFY(!o.contains("total_offer_discount"));
        f.context.applied = std::nullopt; // no offers controller
        o = f.controller->buildBaseOrderPayload().object();
        QVERIFY(!o.contains("offer_ids"));
    }

    void textIsQtsWritingOfEachMember_data()
    {
        using Members = QList<std::pair<QString, QJsonValue>>;
        QTest::addColumn<Members>("members");
        QTest::newRow("none") << Members {};
        QTest::newRow("one number") << Members { { "total", 12.5 } };
        // Commas, colons, braces and quotes inside keys and values, which would break a writer or
        // reader that splits the text without tracking strings.
        QTest::newRow("separators inside texts")
            << Members { { "a,b", "x,y:z" }, { "note", "[1,2]{\"k\":3}" }, { "c", 1 } };
        // Covers a control character below the blank, a key ending in a backslash right before its
        // closing quote, and a value that is nothing but a quote.
        QTest::newRow("escapes and quotes") << Members { { "q\"uote", "back\\slash\\" },
            { "ctl", QStringLiteral("tab\tnl\n") + QChar(1) }, { "end\\", "\"" } };
        // The last character lies outside the 16-bit range, so QString holds it as two units that
        // must be written as one character.
        QTest::newRow("non-ASCII") << Members { { QStringLiteral("n\u00e4me"),
            QStringLiteral("Caf\u00e9 \u20b9 \U0001F600") } };
        QTest::newRow("nested") << Members {
            { "items",
                QJsonArray { QJsonObject { { "a", QJsonArray { 1, "2,3", QJsonObject {} } } },
                    QJsonArray {}, QJsonValue::Null } },
            { "empty", QJsonObject {} }, { "flag", false }
        };
        // Values where number formatting tends to differ: one past the 53 bits a double holds
        // exactly, one too large for 32 bits, a small exponent, and NaN, which JSON cannot express
        // and Qt writes as null.
        QTest::newRow("numbers") << Members { { "big", 9007199254740993.0 },
            { "int", qint64(1234567890123) }, { "neg", -0.1 }, { "tiny", 1e-9 },
            { "nan", std::nan("") } };
        // The items are JSON stored inside a string, so their quotes are escaped a second time on
        // writing.
        QTest::newRow("items as text")
            << Members { { "items", "[{\"item_id\":1,\"item_name\":\"Tea, \\\"hot\\\"\"}]" },
                   { "total", "10.00" } };
    }
    void textIsQtsWritingOfEachMember()
    {
        using Members = QList<std::pair<QString, QJsonValue>>;
        // The alias is needed because the macro would take the comma inside the pair type as the
        // end of its first argument.
        QFETCH(Members, members);
        CheckoutPayload payload;
        for (const auto& [key, value] : members)
            payload.insert(key, value);
        QCOMPARE(payload.toJson(), memberByMember(members));
        // A replaced value keeps its place.
        if (!members.isEmpty()) {
            // Inserting under an existing key must overwrite in place. With "a,b", "note" and "c",
            // a writer that appended instead would move "a,b" to the end.
            payload.insert(members.first().first, "again");
            Members replaced = members;
            replaced.first().second = "again";
            QCOMPARE(payload.toJson(), memberByMember(replaced));
        }
    }

    void draftHold()
    {
        PaymentFixture f;
        const QJsonObject o = f.makeController()
                                  .createOrderPayload({ false, PaymentMethod::Other, true })
                                  .object();
        // The third option makes the difference: unpaidWithoutMethod leaves order_status null,
        // while a held draft carries 34 and remains unpaid.
        QCOMPARE(o.value("order_status").toInt(), 34);
        QCOMPARE(o.value("payment_status").toInt(), 10);
    }
};

// Runs the tests with a core application only, so they need no display.
QTEST_GUILESS_MAIN(TestOrderPayload)
#include "tst_order_payload.moc"
