/*
 * Feeds JSON and stored rows to the three offer records and checks what they read, refuse, write
 * back and answer about kind, day, time and dates. A record that cannot be read comes back empty,
 * so the tests check the result before they look inside it. The records differ in strictness: an
 * id given as text is refused by the cart offer but read as a number by the stored offer. Most
 * tests take their rows from a data function of the same name. The day and time questions get
 * their moment as an argument; only the round trip needs the shared clock.
 */
#include "CartOffer.h"
#include "Clock.h"
#include "CompleteOffer.h"
#include "Offer.h"
#include "OfferKinds.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {
// Text that does not parse gives an empty object, not an error, so a slip in a literal shows up as
// missing fields.
QJsonObject offerRecordsParse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Starts from an id and a name, so a row needs to give only what it is about. Extra keys replace
// these two: a null name takes the place of "Lunch", and an id of 7 that of 1.
QJsonObject completeWith(const QJsonObject& extra)
{
    QJsonObject o { { "id", 1 }, { "name", "Lunch" } };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Thursday 17 December 2026 at the given time of day.
QDateTime seventeenthAt(int hour, int minute)
{
    return QDateTime(QDate(2026, 12, 17), QTime(hour, minute));
}
}

// The offer records: the cart offer, the stored row and the complete offer
// the offline engine reads, with the day and time windows.
class TestOfferRecords : public QObject {
    Q_OBJECT

private slots:
    // An empty object is a readable cart offer. Missing numbers become 0 and stackable becomes
    // true, while a missing discount value stays unset, so it can be told from a discount of 0.
    void cartOfferDefaults()
    {
        const auto offer = CartOffer::fromJson({});
        QVERIFY(offer);
        QCOMPARE(offer->id, 0);
        QVERIFY(offer->name.isEmpty() && offer->type.isEmpty() && offer->displayText.isEmpty());
        QCOMPARE(offer->savingsAmount, 0.0);
        QCOMPARE(offer->totalBenefit, 0.0);
        QVERIFY(offer->freeItems.isEmpty());
        QVERIFY(offer->stackable);
        QVERIFY(!offer->discountValue);
    }

    // In the rows that are not readable, the last two columns are only fillers, as the test
    // returns before it uses them.
    void cartOfferReads_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QVariant>("discountValue"); // invalid: none
        QTest::addColumn<bool>("stackable");
        QTest::newRow("discount text") << QByteArray(R"({"discount_value":"12.5"})") << true << QVariant(12.5) << true;
        // A discount value that is no number is dropped and the offer is kept, unlike the fields
        // below, where a wrong type refuses the whole offer.
        QTest::newRow("discount not a number") << QByteArray(R"({"discount_value":"ten"})") << true << QVariant() << true;
        QTest::newRow("discount number") << QByteArray(R"({"discount_value":10})") << true << QVariant(10.0) << true;
        QTest::newRow("not stackable") << QByteArray(R"({"stackable":false})") << true << QVariant() << false;
        // Only a real boolean will do here; the stored offer and the complete offer also take the
        // number 1 for their flags.
        QTest::newRow("stackable as 1") << QByteArray(R"({"stackable":1})") << false << QVariant() << true;
        QTest::newRow("id as text") << QByteArray(R"({"id":"5"})") << false << QVariant() << true;
        QTest::newRow("savings as text") << QByteArray(R"({"savings_amount":"3"})") << false << QVariant() << true;
        QTest::newRow("status not text") << QByteArray(R"({"status":3})") << false << QVariant() << true;
        QTest::newRow("free item id as text") << QByteArray(R"({"free_items":[{"item_id":"4"}]})") << false << QVariant() << true;
    }

    void cartOfferReads()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(QVariant, discountValue);
        QFETCH(bool, stackable);
        QString error;
        const auto offer = CartOffer::fromJson(QJsonDocument::fromJson(json).object(), &error);
        QCOMPARE(bool(offer), readable);
        if (!readable) {
            // A refusal has to give its reason through the error argument.
            QVERIFY(!error.isEmpty());
            return;
        }
        // An invalid variant in the row stands for no value, so presence is compared first and the
        // number only when there is one.
        QCOMPARE(offer->discountValue.has_value(), discountValue.isValid());
        if (discountValue.isValid())
            QCOMPARE(*offer->discountValue, discountValue.toDouble());
        QCOMPARE(offer->stackable, stackable);
    }

    // Quantities are cut to whole numbers, not rounded: 2.9 becomes 2. The bun has neither id nor
    // quantity and gets 0 for both, yet it stays in the list.
    void freeItems()
    {
        const auto offer = CartOffer::fromJson(offerRecordsParse(
            R"({"id":3,"free_items":[{"item_id":9,"name":"Tea","quantity":2.9,"value":40},{"name":"Bun"}]})"));
        QVERIFY(offer);
        QCOMPARE(offer->freeItems.size(), 2);
        QCOMPARE(offer->freeItems[0].itemId, 9);
        QCOMPARE(offer->freeItems[0].quantity, 2);
        QCOMPARE(offer->freeItems[1].itemId, 0);
        QCOMPARE(offer->freeItems[1].quantity, 0);
    }

    // The kind is matched without regard to case, and both "tiered" and "TIERED_DISCOUNT" count as
    // discounts. Kinds that give items or points do not, nor do unknown and empty ones.
    void discountKinds_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("discount");
        for (const char* kind : { "combo", "bundle", "tiered", "coupon", "percentage", "fixed_amount",
                 "Percentage", "TIERED_DISCOUNT" })
            QTest::newRow(kind) << QString::fromLatin1(kind) << true;
        for (const char* kind : { "bogo", "loyalty_points", "", "free_item", "referral" })
            QTest::newRow(*kind ? kind : "empty") << QString::fromLatin1(kind) << false;
    }

    void discountKinds()
    {
        QFETCH(QString, type);
        QFETCH(bool, discount);
        CartOffer offer;
        offer.type = type;
        QCOMPARE(offer.isDiscountOffer(), discount);
    }

    // Text that names no known kind falls back instead of failing: "half price" becomes percentage
    // and "staff" becomes all customers. Case does not matter, as "Buy_X_Get_Y" shows.
    void kindTexts()
    {
        QCOMPARE(OfferTypeExtension::fromString("fixed"), OfferType::fixedAmount);
        QCOMPARE(OfferTypeExtension::fromString("Buy_X_Get_Y"), OfferType::buyXGetY);
        QCOMPARE(OfferTypeExtension::fromString("bundle"), OfferType::bundle);
        QCOMPARE(OfferTypeExtension::fromString("half price"), OfferType::percentage);
        QCOMPARE(OfferTypeExtension::text(OfferType::tieredDiscount), QStringLiteral("TIERED_DISCOUNT"));
        QCOMPARE(CustomerTypeExtension::fromString("vip"), CustomerType::vip);
        QCOMPARE(CustomerTypeExtension::fromString("new"), CustomerType::newCustomer);
        QCOMPARE(CustomerTypeExtension::fromString("staff"), CustomerType::all);
        QString line;
        // QDebug puts a space after each value, the last one included, which is why the expected
        // text ends in a blank.
        QDebug(&line) << OfferType::buyXGetY << CustomerType::newCustomer << OfferItemType::reward;
        QCOMPARE(line, QStringLiteral("OfferType.buyXGetY CustomerType.newCustomer OfferItemType.reward "));
    }

    // A flag is on for the number 1 or a true boolean. The same values as text leave it off, as
    // does a missing key.
    void offerFlags_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("active");
        QTest::newRow("1") << QJsonValue(1) << true;
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("text 1") << QJsonValue("1") << false;
        QTest::newRow("text true") << QJsonValue("true") << false;
        QTest::newRow("0") << QJsonValue(0) << false;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
    }

    void offerFlags()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, active);
        QJsonObject json { { "id", 4 }, { "name", "Lunch" }, { "offer_type", "percentage" } };
        // The undefined value stands for a key that is not there, so nothing is inserted for it.
        if (!value.isUndefined())
            json.insert("is_active", value);
        const auto offer = Offer::fromJson(json);
        QVERIFY(offer);
        QCOMPARE(offer->isActive, active);
        // The flag is followed through the database form as well: written as 1 or 0, then read
        // back to the same boolean.
        const QVariantMap row = offer->toDatabase();
        QCOMPARE(row.value("is_active"), QVariant(active ? 1 : 0));
        QCOMPARE(Offer::fromDatabase(row)->isActive, active);
    }

    // Numbers given as text are accepted, so "8" becomes 8 and "12.50" becomes 12.5. A discount or
    // date that cannot be read is left unset.
    void offerLenientValues()
    {
        const auto offer = Offer::fromJson(offerRecordsParse(R"({"id":"8","name":"Lunch","offer_type":"flat",
            "applicable_products":["12",7,"x"],"discount_value":"abc","min_order_amount":"12.50",
            "start_date":"someday"})"));
        QVERIFY(offer);
        QCOMPARE(offer->id, 8);
        // An entry that is no number becomes 0 and keeps its place, so the list has as many
        // entries after reading as before, and it is stored in that form.
        QCOMPARE(*offer->applicableProducts, (QList<qint64> { 12, 7, 0 }));
        QVERIFY(!offer->discountValue);
        QCOMPARE(*offer->minOrderAmount, 12.5);
        QVERIFY(!offer->startDate);
        QCOMPARE(offer->toDatabase().value("applicable_products").toString(), QStringLiteral("[12,7,0]"));
        // The leniency does not reach the name: a number there refuses the offer.
        QVERIFY(!Offer::fromJson(offerRecordsParse(R"({"id":8,"name":3,"offer_type":"flat"})")));
    }

    // Writes an offer to its database form and reads it back. The 250 milliseconds in the start
    // time show that the creation time is stored to the millisecond.
    void offerRoundTrip()
    {
        ManualClock clock(QDateTime(QDate(2026, 12, 17), QTime(9, 30, 15, 250)));
        Clock::setInstance(&clock);
        auto read = Offer::fromJson(offerRecordsParse(R"({"id":12,"name":"Happy hour","description":"Evenings",
            "offer_type":"bogo","discount_value":12.5,"min_order_amount":300,
            "applicable_products":[4,5],"applicable_categories":[2],
            "start_date":"2026-12-01T10:00:00.000","end_date":"2026-12-31T22:00:00Z",
            "is_active":true,"stackable":1,"conditions":{"buy_quantity":2,"get_quantity":1},
            "raw_complete_json":"{}"})"));
        QVERIFY(read);
        const Offer offer = *read;
        // A minute passes between reading and restoring. If the restored offer were stamped afresh
        // it would say 9:31:15.250; the checks below expect 9:30:15.250, so the time must come
        // from the row.
        clock.advance(60'000);
        const auto back = Offer::fromDatabase(offer.toDatabase());
        // The clock lives on this function's stack and is not needed once the row is read, so it
        // is detached before the checks that follow, which return early on failure.
        Clock::setInstance(nullptr);
        QVERIFY(back);
        QCOMPARE(back->toJson(), offer.toJson());
        // The JSON form leaves out the raw text and the creation time, so comparing the JSON says
        // nothing about them and each is compared by itself.
        QCOMPARE(back->rawCompleteJson, offer.rawCompleteJson);
        QCOMPARE(back->createdAt, offer.createdAt);
        QCOMPARE(back->createdAt, QDateTime(QDate(2026, 12, 17), QTime(9, 30, 15, 250)));
        QCOMPARE(back->endDate, offer.endDate);
        QVERIFY(!offer.toJson().contains("raw_complete_json") && !offer.toJson().contains("created_at"));

        // The optional fields are all missing here. They must still be missing after the trip and
        // not come back as zeros or empty lists.
        const auto sparse = Offer::fromJson(offerRecordsParse(R"({"id":3,"name":"Plain","offer_type":"flat"})"));
        const auto sparseBack = Offer::fromDatabase(sparse->toDatabase());
        QVERIFY(sparseBack);
        QCOMPARE(sparseBack->toJson(), sparse->toJson());
    }

    // Each case starts again from a good row, so only one field is wrong at a time.
    void offerStoredRowErrors()
    {
        const auto offer = Offer::fromJson(offerRecordsParse(R"({"id":3,"name":"Plain","offer_type":"flat"})"));
        QVariantMap row = offer->toDatabase();
        row.insert("created_at", "not a time");
        QVERIFY(!Offer::fromDatabase(row));
        row = offer->toDatabase();
        // A stored id must be a number, although the JSON reader takes one as text.
        row.insert("id", "3");
        QVERIFY(!Offer::fromDatabase(row));
        row = offer->toDatabase();
        // This is valid JSON but a list, not an object. The conditions are dropped and the row is
        // still read.
        row.insert("conditions", "[1]");
        QVERIFY(!Offer::fromDatabase(row)->conditions);
    }

    // A missing or unknown type falls back to percentage, but a value of the wrong form in another
    // field refuses the whole offer. The type in those rows is a filler.
    void completeOfferReads_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("type");
        QTest::newRow("FIXED") << QByteArray(R"({"type":"FIXED"})") << true << int(OfferType::fixedAmount);
        QTest::newRow("fixed") << QByteArray(R"({"type":"fixed"})") << true << int(OfferType::fixedAmount);
        QTest::newRow("Fixed_Amount") << QByteArray(R"({"type":"Fixed_Amount"})") << true << int(OfferType::fixedAmount);
        QTest::newRow("bogo") << QByteArray(R"({"type":"bogo"})") << true << int(OfferType::bogo);
        QTest::newRow("no type") << QByteArray("{}") << true << int(OfferType::percentage);
        QTest::newRow("unknown type") << QByteArray(R"({"type":"mystery"})") << true << int(OfferType::percentage);
        // Stricter than the other two records, which drop a discount that is no number and keep
        // the offer.
        QTest::newRow("amount not a number") << QByteArray(R"({"discount_amount":"abc"})") << false << 0;
        QTest::newRow("priority as text") << QByteArray(R"({"priority":"1"})") << false << 0;
        QTest::newRow("start date not a date") << QByteArray(R"({"start_date":"soon"})") << false << 0;
        QTest::newRow("days not a list") << QByteArray(R"({"valid_days":"Monday"})") << false << 0;
        // A fractional quantity is refused here, while the cart offer cuts it to a whole number.
        QTest::newRow("fractional item quantity") << QByteArray(R"({"offer_items":[{"item_id":1,"quantity":1.5}]})") << false << 0;
        QTest::newRow("name missing") << QByteArray(R"({"name":null})") << false << 0;
    }

    void completeOfferReads()
    {
        QFETCH(QByteArray, extra);
        QFETCH(bool, readable);
        QFETCH(int, type);
        QString error;
        const auto offer = CompleteOffer::fromJson(completeWith(QJsonDocument::fromJson(extra).object()), &error);
        QCOMPARE(bool(offer), readable);
        if (readable)
            QCOMPARE(int(offer->type), type);
        else
            QVERIFY(!error.isEmpty());
    }

    // One offer with many fields set, to check the conversions side by side. Its id of 7 replaces
    // the default 1 and is held as text.
    void completeOfferFields()
    {
        const auto offer = CompleteOffer::fromJson(completeWith(offerRecordsParse(R"({"id":7,"discount_amount":"12.50",
            "auto_apply":1,"stackable":true,"apply_to_all_items":"true","customer_type":"vip",
            "min_customer_orders":2,"offer_items":[
              {"item_type":"PURCHASE","item_id":15},
              {"type":"TYPE_PURCHASE","category_id":3,"item_id":3,"variation_id":44},
              {"item_type":"reward","item_id":9,"quantity":2}]})")));
        QVERIFY(offer);
        QCOMPARE(offer->id, QStringLiteral("7"));
        QCOMPARE(*offer->discountAmount, 12.5);
        // The number 1 and a true boolean switch a flag on; the text "true" leaves
        // apply_to_all_items off.
        QVERIFY(offer->autoApply && offer->stackable && !offer->applyToAllItems);
        QCOMPARE(offer->customerType, CustomerType::vip);
        QCOMPARE(*offer->minCustomerOrders, 2);
        const QList<OfferItem> items = *offer->offerItems;
        QCOMPARE(items.size(), 3);
        // The role may come under "item_type" or "type", in either case and with or without the
        // "TYPE_" prefix. A category id is what makes the second entry a category.
        QVERIFY(items[0].isPurchase() && !items[0].isCategory());
        QCOMPARE(items[0].itemId, QStringLiteral("15"));
        // A missing quantity counts as 1 here, not as 0 as in the cart offer's free items.
        QCOMPARE(items[0].quantity, 1);
        QVERIFY(!items[0].variationId);
        QVERIFY(items[1].isPurchase() && items[1].isCategory());
        QCOMPARE(items[1].itemId, QStringLiteral("3"));
        QCOMPARE(*items[1].variationId, QStringLiteral("44"));
        QVERIFY(!items[2].isPurchase());
        QCOMPARE(items[2].itemId, QStringLiteral("9"));
        QCOMPARE(items[2].quantity, 2);
        // Writing uses the two keys for different things: "type" holds the role and "item_type"
        // says whether the entry is a category. The reward read from "item_type" therefore comes
        // back under "type".
        QCOMPARE(items[2].toJson().value("type"), QJsonValue("reward"));
        QCOMPARE(items[1].toJson().value("item_type"), QJsonValue("category"));
        // The amount is written as text with two decimals, so 12.5 goes out as "12.50".
        QCOMPARE(offer->toJson().value("discount_amount"), QJsonValue("12.50"));
        // A missing id does not refuse the offer; the id becomes the word "null".
        QCOMPARE(CompleteOffer::fromJson(offerRecordsParse(R"({"name":"No id"})"))->id, QStringLiteral("null"));
    }

    // Days are full English names in any case, or numbers counted from 0 for Sunday, given as text
    // or as a number. An empty or absent list sets no limit.
    void validDays_data()
    {
        QTest::addColumn<QJsonValue>("days");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("valid");
        const QDate saturday(2026, 12, 19);
        const QDate sunday(2026, 12, 20);
        const QDate monday(2026, 12, 21);
        // Mixes a name and a number in one list, to show that each entry is matched by itself.
        const QJsonArray weekend { "Saturday", "0" };
        QTest::newRow("Saturday on Saturday") << QJsonValue(weekend) << saturday << true;
        QTest::newRow("0 on Sunday") << QJsonValue(weekend) << sunday << true;
        QTest::newRow("weekend on Monday") << QJsonValue(weekend) << monday << false;
        QTest::newRow("sat") << QJsonValue(QJsonArray { "sat" }) << saturday << false;
        // QDate numbers Sunday as 7, but these lists use 0, so a 7 matches no day here.
        QTest::newRow("7 on Sunday") << QJsonValue(QJsonArray { "7" }) << sunday << false;
        QTest::newRow("1 as a number on Monday") << QJsonValue(QJsonArray { 1 }) << monday << true;
        QTest::newRow("MONDAY") << QJsonValue(QJsonArray { "MONDAY" }) << monday << true;
        QTest::newRow("empty") << QJsonValue(QJsonArray {}) << monday << true;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Null) << sunday << true;
    }

    void validDays()
    {
        QFETCH(QJsonValue, days);
        QFETCH(QDate, date);
        QFETCH(bool, valid);
        const auto offer = CompleteOffer::fromJson(completeWith({ { "valid_days", days } }));
        QVERIFY(offer);
        QCOMPARE(offer->isValidForDay(QDateTime(date, QTime(12, 0))), valid);
    }

    // Times are compared by the minute and both ends belong to the window: with an end of 22:00,
    // 22:00:40 is still inside and 22:01 is not.
    void validTimes_data()
    {
        QTest::addColumn<QJsonValue>("start");
        QTest::addColumn<QJsonValue>("end");
        QTest::addColumn<QTime>("at");
        QTest::addColumn<bool>("valid");
        const QJsonValue none(QJsonValue::Null);
        QTest::newRow("at the start") << QJsonValue("10:00") << QJsonValue("22:00") << QTime(10, 0) << true;
        QTest::newRow("at the end") << QJsonValue("10:00") << QJsonValue("22:00") << QTime(22, 0, 40) << true;
        QTest::newRow("after the end") << QJsonValue("10:00") << QJsonValue("22:00") << QTime(22, 1) << false;
        QTest::newRow("before the start") << QJsonValue("10:00") << QJsonValue("22:00") << QTime(9, 59) << false;
        QTest::newRow("seconds at the start") << QJsonValue("10:00:00") << QJsonValue("22:00:00") << QTime(10, 0) << true;
        QTest::newRow("single-digit hour") << QJsonValue("9:30") << QJsonValue("11:00") << QTime(10, 0) << true;
        // A start later than the end means the window runs over midnight. From 22:00 to 02:00,
        // both 23:30 and 01:59 are inside, and noon is outside.
        QTest::newRow("over midnight, late") << QJsonValue("22:00") << QJsonValue("02:00") << QTime(23, 30) << true;
        QTest::newRow("over midnight, early") << QJsonValue("22:00") << QJsonValue("02:00") << QTime(1, 59) << true;
        QTest::newRow("over midnight, noon") << QJsonValue("22:00") << QJsonValue("02:00") << QTime(12, 0) << false;
        // The window needs both ends to limit anything. With only a start of 10:00, even 03:00 is
        // valid.
        QTest::newRow("only a start") << QJsonValue("10:00") << none << QTime(3, 0) << true;
        // An end that is present but unreadable closes the window altogether, unlike a missing
        // one. The offer itself can still be read.
        QTest::newRow("no time of day") << QJsonValue("10:00") << QJsonValue("late") << QTime(12, 0) << false;
    }

    void validTimes()
    {
        QFETCH(QJsonValue, start);
        QFETCH(QJsonValue, end);
        QFETCH(QTime, at);
        QFETCH(bool, valid);
        const auto offer = CompleteOffer::fromJson(
            completeWith({ { "valid_time_start", start }, { "valid_time_end", end } }));
        QVERIFY(offer);
        QCOMPARE(offer->isValidForTime(QDateTime(QDate(2026, 12, 17), at)), valid);
    }

    // Every row is judged at noon on 17 December 2026. Fields that are not given set no limit, so
    // a bare offer is current.
    void currentOffers_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("current");
        QTest::newRow("active and published") << QByteArray(R"({"status":"active","publish_status":"published"})") << true;
        QTest::newRow("neither given") << QByteArray("{}") << true;
        QTest::newRow("inactive") << QByteArray(R"({"status":"inactive","publish_status":"published"})") << false;
        QTest::newRow("draft") << QByteArray(R"({"status":"active","publish_status":"draft"})") << false;
        QTest::newRow("within dates") << QByteArray(R"({"start_date":"2026-12-01T00:00:00","end_date":"2026-12-31T23:59:00"})") << true;
        QTest::newRow("not started") << QByteArray(R"({"start_date":"2026-12-18T00:00:00"})") << false;
        QTest::newRow("ended") << QByteArray(R"({"end_date":"2026-12-17T11:59:00"})") << false;
        // A date without a time lasts through its whole day, so the offer is still current at
        // noon. The row with 11:59 on the same date has already ended.
        QTest::newRow("ends today, date only") << QByteArray(R"({"end_date":"2026-12-17"})") << true;
        QTest::newRow("ended yesterday, date only") << QByteArray(R"({"end_date":"2026-12-16"})") << false;
    }

    void currentOffers()
    {
        QFETCH(QByteArray, extra);
        QFETCH(bool, current);
        const auto offer = CompleteOffer::fromJson(completeWith(QJsonDocument::fromJson(extra).object()));
        QVERIFY(offer);
        QCOMPARE(offer->isCurrent(seventeenthAt(12, 0)), current);
    }
};

// Supplies this program's main function, so these tests build into a program of their own and need
// no display.
QTEST_GUILESS_MAIN(TestOfferRecords)
#include "tst_offer_records.moc"
