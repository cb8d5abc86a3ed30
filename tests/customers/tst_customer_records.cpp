/*
 * Checks how customer-related records are read from JSON and written back, without any network or
 * storage. Raw JSON text goes through parse() into a record's reading function, and the test then
 * looks at the fields, the written object or the reported failure. The records differ in
 * strictness: a value of the wrong kind fails a whole customer, while an unusable tag is just left
 * out of its list. The tests share no state and can run in any order.
 */
#include "BookingCustomer.h"
#include "Customer.h"
#include "CustomerAddress.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {
// Text that is not a JSON object yields an empty object, which the customer reader accepts as a
// record full of defaults.
QJsonObject parse(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

// Keys are written in sorted order, so two objects with the same content give the same text and
// can be compared directly.
QString compact(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}
}

// The customer, tag, badge, booking-guest and address records.
class TestCustomerRecords : public QObject {
    Q_OBJECT

private slots:
    void bareCustomerTakesTheDefaults()
    {
        const auto c = Customer::fromJson(parse(R"({"id": 7})"));
        QVERIFY(c);
        QCOMPARE(c->id, 7);
        QCOMPARE(c->name, QStringLiteral("Unknown"));
        // A missing phone is kept apart from an empty one: the field holds no value at all.
        QCOMPARE(c->phone, std::nullopt);
        QCOMPARE(c->email, std::nullopt);
        QCOMPARE(c->gstin, std::nullopt);
        QCOMPARE(c->companyName, std::nullopt);
        QCOMPARE(c->totalDue, 0.0);
        QCOMPARE(c->dueOrderCount, 0);
        QVERIFY(!c->customerInsights);
        QVERIFY(c->tags.isEmpty());
        const QJsonObject json = c->toJson();
        // The same ten keys are written whatever is set, with null for what is absent, so a reader
        // can count on finding each key. The parentheses keep the macro from splitting the list at
        // its commas.
        QCOMPARE(json.keys(),
            (QStringList { "company_name", "customer_insights", "due_order_count", "email", "gstin",
                "id", "name", "phone", "tags", "total_due" }));
        QVERIFY(json.value("phone").isNull());
        QVERIFY(json.value("customer_insights").isNull());
        QCOMPARE(json.value("tags"), QJsonValue(QJsonArray()));
    }

    void fullCustomerRoundTrips()
    {
        const QJsonObject in = parse(R"({"id": 12, "name": "Kavya Iyer", "phone": "9876500012", "email": "kavya@example.in", "gstin": "27ABCDE1234F1Z5", "company_name": "Iyer Traders", "total_due": 120, "due_order_count": 3, "customer_insights": {"is_vip_customer": true, "at_risk": true}, "tags": [{"id": 4, "name": "Regular", "color": "\u00230a0B0c", "kind": "auto"}]})");
        const auto c = Customer::fromJson(in);
        QVERIFY(c);
        QCOMPARE(c->totalDue, 120.0);
        QVERIFY(c->toJson().value("total_due").isDouble());
        QVERIFY(c->isB2B());
        const auto again = Customer::fromJson(c->toJson());
        QVERIFY(again);
        // The second write is compared with the first and not with the input, because writing adds
        // absent keys and normalizes values such as the color.
        QCOMPARE(compact(again->toJson()), compact(c->toJson()));
        // The input only had at_risk; it is read as the dormant flag and written under the newer
        // key is_dormant.
        QCOMPARE(again->toJson().value("customer_insights").toObject().value("is_dormant"), QJsonValue(true));
        QCOMPARE(again->tags.at(0).toJson().value("color"), QJsonValue("#0a0b0c"));
    }

    // A key of the wrong kind fails the whole read, naming the key.
    void wrongKindsFail_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("key");
        QTest::newRow("id as text") << R"({"id": "7"})" << "id";
        // A fraction is refused here and not cut off, unlike the booking guest's id further down.
        QTest::newRow("id decimal") << R"({"id": 7.5})" << "id";
        QTest::newRow("name a number") << R"({"id": 7, "name": 5})" << "name";
        QTest::newRow("phone a number") << R"({"id": 7, "phone": 98765})" << "phone";
        QTest::newRow("total due as text") << R"({"id": 7, "total_due": "12"})" << "total_due";
        QTest::newRow("due count decimal") << R"({"id": 7, "due_order_count": 1.5})" << "due_order_count";
        // These last rows have no id, which is no error in itself, so the failure can only come
        // from the insights. A wrong flag inside them is reported under its own name.
        QTest::newRow("insights a list") << R"({"customer_insights": []})" << "customer_insights";
        QTest::newRow("flag as text") << R"({"customer_insights": {"is_new_customer": "yes"}})"
                                      << "is_new_customer";
    }
    void wrongKindsFail()
    {
        QFETCH(QString, json);
        QFETCH(QString, key);
        QString error;
        QVERIFY(!Customer::fromJson(parse(json.toUtf8()), &error));
        // Prints the message actually received when the expected key is not named in it.
        QVERIFY2(error.contains(key), qPrintable(error));
    }

    void gstinEmptyIsNotABusiness()
    {
        // Both an empty GSTIN and a missing one leave the customer a private person; it takes a
        // filled one to make a business.
        QVERIFY(!Customer::fromJson(parse(R"({"gstin": ""})"))->isB2B());
        QVERIFY(!Customer::fromJson(parse(R"({})"))->isB2B());
    }

    void dormantFlag_data()
    {
        QTest::addColumn<QString>("insights");
        QTest::addColumn<bool>("dormant");
        // is_dormant decides whenever it holds a true or false, and at_risk is consulted only when
        // it is missing or null. So false together with at_risk true gives false.
        QTest::newRow("at risk only") << R"({"at_risk": true})" << true;
        QTest::newRow("is_dormant false wins") << R"({"is_dormant": false, "at_risk": true})" << false;
        QTest::newRow("is_dormant null falls back") << R"({"is_dormant": null, "at_risk": true})" << true;
        QTest::newRow("neither") << R"({})" << false;
    }
    void dormantFlag()
    {
        QFETCH(QString, insights);
        QFETCH(bool, dormant);
        const auto read = CustomerBadgeInsights::fromJson(parse(insights.toUtf8()));
        QCOMPARE(read.isDormant, dormant);
        const QJsonObject written = read.toJson();
        // at_risk is read but never written; its meaning survives in is_dormant.
        QCOMPARE(written.keys(), (QStringList { "is_dormant", "is_loyal_customer", "is_new_customer",
                                     "is_repeat_customer", "is_vip_customer" }));
        QCOMPARE(written.value("is_dormant").toBool(), dormant);
    }

    void badgesInTheirOrder()
    {
        CustomerBadgeInsights vipNew;
        // The flags are set in the opposite order to the expected badges, since the list follows a
        // fixed ranking.
        vipNew.isNewCustomer = true;
        vipNew.isVipCustomer = true;
        QCOMPARE(vipNew.badges(),
            (QList<CustomerBadge> { { "VIP", 0xFF9333EA }, { "New", 0xFF16A34A } }));
        CustomerBadgeInsights all { true, true, true, true, true };
        QStringList labels;
        for (const CustomerBadge& b : all.badges())
            labels << b.label;
        QCOMPARE(labels, (QStringList { "VIP", "New", "Repeat", "Loyal", "Dormant" }));
        QCOMPARE(all.badges().at(4).color, 0xFFDC2626u);
        QVERIFY(CustomerBadgeInsights {}.badges().isEmpty());
    }

    void parseColor_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<quint32>("color");
        // The only accepted form is # followed by exactly six hex digits in either case; the
        // opaque alpha FF is put in front, so #A1b2C3 becomes 0xFFA1B2C3. Anything else falls back
        // to 0xFF6366F1, with no trimming and no short or eight-digit forms.
        QTest::newRow("mixed case") << QJsonValue("#A1b2C3") << 0xFFA1B2C3u;
        QTest::newRow("leading blank") << QJsonValue(" #a1b2c3") << 0xFF6366F1u;
        QTest::newRow("three digits") << QJsonValue("#abc") << 0xFF6366F1u;
        QTest::newRow("no hash") << QJsonValue("a1b2c3") << 0xFF6366F1u;
        QTest::newRow("eight digits") << QJsonValue("#ffa1b2c3") << 0xFF6366F1u;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0xFF6366F1u;
        QTest::newRow("not hex") << QJsonValue("#a1b2cg") << 0xFF6366F1u;
    }
    void parseColor()
    {
        QFETCH(QJsonValue, value);
        QTEST(CustomerTag::parseColor(value), "color");
    }

    void tagsWrittenWithSixLowerCaseDigits()
    {
        CustomerTag tag;
        tag.id = 3;
        tag.name = "Corporate";
        // The alpha byte is left out when writing, and leading zeros must be kept: 0xFF00000A
        // becomes #00000a, which parseColor can read again, while an unpadded #a would turn into
        // the fallback color.
        tag.color = 0xFF00000A;
        QCOMPARE(tag.toJson().value("color"), QJsonValue("#00000a"));
        tag.color = 0xFFABCDEF;
        const QJsonObject json = tag.toJson();
        QCOMPARE(json.value("color"), QJsonValue("#abcdef"));
        QCOMPARE(json.keys(), (QStringList { "color", "id", "kind", "name", "source" }));
        QCOMPARE(json.value("kind"), QJsonValue("manual"));
    }

    void badTagsDrop()
    {
        QVERIFY(CustomerTag::listFromJson(QJsonValue("VIP")).isEmpty());
        // Four of the five entries are unusable: a zero id, an empty name, a bare number and an id
        // given as text. Each is skipped on its own, so the good tag after them is still read.
        const QJsonArray tags = QJsonDocument::fromJson(R"([{"id": 0, "name": "Zero"}, {"id": 3, "name": ""}, 17, {"id": "5", "name": "Text id"}, {"id": 4, "name": "Family", "color": "\u00231a2b3c"}])").array();
        const QList<CustomerTag> read = CustomerTag::listFromJson(tags);
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.at(0).id, 4);
        QCOMPARE(read.at(0).color, 0xFF1A2B3Cu);
        QCOMPARE(read.at(0).kind, QStringLiteral("manual"));
        QCOMPARE(read.at(0).source, QStringLiteral("manual"));
    }

    // A tag whose id no integer holds is dropped like any unusable tag.
    void outOfRangeTagIdDrops_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("1e30") << QByteArray(R"([{"id": 1e30, "name": "Huge"}])");
        QTest::newRow("-1e30") << QByteArray(R"([{"id": -1e30, "name": "Huge"}])");
        // The largest signed 64-bit integer is 9223372036854775807, one less than this id. JSON
        // numbers can arrive as doubles, and converting one outside the range is undefined in C++,
        // so the range has to be checked before the conversion.
        QTest::newRow("2^63") << QByteArray(R"([{"id": 9223372036854775808, "name": "Huge"}])");
    }
    void outOfRangeTagIdDrops()
    {
        QFETCH(QByteArray, json);
        QVERIFY(CustomerTag::listFromJson(QJsonDocument::fromJson(json).array()).isEmpty());
    }

    void bookingCustomer()
    {
        // The fraction is cut off, not rounded, so 12.7 gives 12. An email of blanks counts as
        // none, and the missing name becomes an empty text.
        const auto b = BookingCustomer::tryParse(parse(R"({"id": 12.7, "email": "  "})"));
        QVERIFY(b);
        QCOMPARE(b->id, 12);
        QCOMPARE(b->name, QString());
        QCOMPARE(b->phone, std::nullopt);
        QCOMPARE(b->email, std::nullopt);
        QCOMPARE(BookingCustomer::tryParse(parse(R"({"id": 3, "email": " a@b.in "})"))->email,
            std::optional<QString>("a@b.in"));
        // A zero id, a missing id and a value that is not an object all give no guest, without an
        // exception.
        QVERIFY(!BookingCustomer::tryParse(parse(R"({"id": 0, "name": "Zero"})")));
        QVERIFY(!BookingCustomer::tryParse(parse(R"({"name": "No id"})")));
        QVERIFY(!BookingCustomer::tryParse(QJsonValue("guest")));
        // An id of the wrong kind throws instead of returning nothing, so a caller has to expect
        // both outcomes.
        QVERIFY_THROWS_EXCEPTION(std::exception, BookingCustomer::tryParse(parse(R"({"id": "9"})")));
        QCOMPARE(compact(BookingCustomer { 9, "Leela", "900", std::nullopt }.toJson()),
            QStringLiteral(R"({"email":null,"id":9,"name":"Leela","phone":"900"})"));
    }

    void fullAddress_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("full");
        // Empty parts are skipped together with their comma, so no ", ," appears between Leeds and
        // the post code.
        QTest::newRow("empty state skipped")
            << R"({"address": "12 Lake Road", "city": "Leeds", "state": "", "post_code": "LS1 4AP"})"
            << "12 Lake Road, Leeds, LS1 4AP";
        QTest::newRow("street only") << R"({"address": "12 Lake Road", "apartment": ""})" << "12 Lake Road";
        QTest::newRow("all five")
            << R"({"address": "5 Mill St", "apartment": "Flat 2", "city": "York", "state": "N Yorks", "post_code": "YO1 7HH", "label": "Home", "latitude": "53.9", "phone": "07700900123"})"
            << "5 Mill St, Flat 2, York, N Yorks, YO1 7HH";
        // The street is the exception: it is written first even when it is empty, which leaves the
        // leading comma.
        QTest::newRow("empty street still leads") << R"({"city": "Leeds"})" << ", Leeds";
    }
    void fullAddress()
    {
        QFETCH(QString, json);
        const auto a = CustomerAddress::fromJson(parse(json.toUtf8()));
        QVERIFY(a);
        QTEST(a->getFullAddress(), "full");
    }

    void addressWritesTheFixedKeys()
    {
        const auto empty = CustomerAddress::fromJson(QJsonObject {});
        QVERIFY(empty);
        const QJsonObject json = empty->toJson();
        // Ten keys are written even for an empty address, six of them null when unset. The
        // recipient's name and the phone come on top only when they hold text.
        QCOMPARE(json.size(), 10);
        for (const char* key : { "apartment", "city", "state", "post_code", "latitude", "longitude" })
            QVERIFY2(json.contains(key) && json.value(key).isNull(), key);
        QVERIFY(!json.contains("recipient_name"));
        QVERIFY(!json.contains("phone"));
        QCOMPARE(json.value("id"), QJsonValue(0));

        // An empty phone is not written, so after a round trip it is absent and no longer empty.
        const auto full = CustomerAddress::fromJson(parse(R"({"id": 31, "user_id": 7, "label": "Home", "address": "1 Road", "city": "Pune", "recipient_name": "Asha", "phone": ""})"));
        const QJsonObject written = full->toJson();
        QCOMPARE(written.value("recipient_name"), QJsonValue("Asha"));
        QVERIFY(!written.contains("phone")); // empty: comes back absent
        const auto back = CustomerAddress::fromJson(written);
        QCOMPARE(back->details.recipientName, std::optional<QString>("Asha"));
        QCOMPARE(back->details.phone, std::nullopt);
        QCOMPARE(back->details.city, std::optional<QString>("Pune"));
        QVERIFY(!CustomerAddress::fromJson(parse(R"({"id": "31"})")));
    }
};

// Uses a core application without any GUI, which is enough because these records need no window
// system.
QTEST_GUILESS_MAIN(TestCustomerRecords)
#include "tst_customer_records.moc"
