// The relay's records read from answer maps: the accept flags, the dates and
// labels, shipments, courier rates and the detail getters.
#include "DeliveryRates.h"
#include "PairedOutlet.h"
#include "RelayOrder.h"
#include "RelayFeedMessage.h"
#include "RelayOrderDetail.h"
#include "RelayRead.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

namespace {
// As only objects are read, malformed text or a list at the root ends as an empty map, and the
// records then show their defaults.
QVariantMap relayRecordsJson(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object().toVariantMap();
}
}

class TestRelayRecords : public QObject {
    Q_OBJECT
private slots:
    void manualAccept_data();
    void manualAccept();
    void scheduledLabel_data();
    void scheduledLabel();
    void numberOrText_data();
    void numberOrText();
    void statusUpdate_data();
    void statusUpdate();
    void summaryFields();
    void rates();
    void detailGetters();
    void outletRoundTrip();
};

// requires_manual_accept decides when it holds a value. A null counts as absent and passes the
// question to requires_acceptance; with neither key the order needs accepting, so an incomplete
// answer is not taken as accepted.
void TestRelayRecords::manualAccept_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("expected");
    QTest::newRow("manual false wins") << QByteArray(R"({"requires_manual_accept":false,"requires_acceptance":true})") << false;
    QTest::newRow("neither key") << QByteArray("{}") << true;
    QTest::newRow("manual null, acceptance false") << QByteArray(R"({"requires_manual_accept":null,"requires_acceptance":false})") << false;
    QTest::newRow("manual true") << QByteArray(R"({"requires_manual_accept":true})") << true;
}

void TestRelayRecords::manualAccept()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, expected);
    QCOMPARE(RelayOrder::fromJson(relayRecordsJson(json.constData())).requiresManualAccept, expected);
}

// The day is passed in as a column, so no clock has to be replaced.
void TestRelayRecords::scheduledLabel_data()
{
    QTest::addColumn<QString>("deliveryTime");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("expected");
    const QString at = QStringLiteral("2025-03-04 18:30:00");
    QTest::newRow("today") << at << QDate(2025, 3, 4) << QStringLiteral("Today 18:30");
    QTest::newRow("tomorrow") << at << QDate(2025, 3, 3) << QStringLiteral("Tomorrow 18:30");
    // Only the same day and the next one get a word. Other days, including past ones, are written
    // out: 4 March 2025 seen from the 5th is still "Tue 4 Mar, 18:30".
    QTest::newRow("later") << at << QDate(2025, 3, 1) << QStringLiteral("Tue 4 Mar, 18:30");
    QTest::newRow("earlier") << at << QDate(2025, 3, 5) << QStringLiteral("Tue 4 Mar, 18:30");
    // Text that is no date is shown as it is, while blanks alone count as no delivery time.
    QTest::newRow("free text") << QStringLiteral("ASAP") << QDate(2025, 3, 4) << QStringLiteral("ASAP");
    QTest::newRow("blanks") << QStringLiteral("   ") << QDate(2025, 3, 4) << QString();
}

void TestRelayRecords::scheduledLabel()
{
    QFETCH(QString, deliveryTime);
    QFETCH(QDate, today);
    QFETCH(QString, expected);
    const RelayOrder order = RelayOrder::fromJson({ { QStringLiteral("delivery_time"), deliveryTime } });
    QCOMPARE(order.scheduledLabel(today).value_or(QString()), expected);
    // value_or() above makes no label and an empty label look alike. This tells them apart: where
    // nothing is expected, the optional itself must be empty.
    QCOMPARE(order.scheduledLabel(today).has_value(), !expected.isEmpty());
}

// Fractions are cut towards zero, so 7.9 gives 7 and "-7.9" gives -7, and numbers and their text
// forms follow the same rule.
void TestRelayRecords::numberOrText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected"); // invalid: none
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    constexpr qint64 bottom = std::numeric_limits<qint64>::min();
    QTest::newRow("number") << QVariant(12) << QVariant(qint64(12));
    QTest::newRow("fraction") << QVariant(7.9) << QVariant(qint64(7));
    QTest::newRow("text") << QVariant(" 10 ") << QVariant(qint64(10));
    QTest::newRow("fraction text") << QVariant("-7.9") << QVariant(qint64(-7));
    // 1e28 is far above the 64-bit limit of about 9.22e18 and is held at that limit, not wrapped
    // or refused; the negative text ends at the lower limit in the same way.
    QTest::newRow("number beyond the range") << QVariant(1e28) << QVariant(top);
    QTest::newRow("text beyond the range") << QVariant("10000000000000000000000000000") << QVariant(top);
    QTest::newRow("text below the range") << QVariant("-1e28") << QVariant(bottom);
    QTest::newRow("word") << QVariant("ten") << QVariant();
    // "inf" can be read as a floating-point value but is no usable number, so it gives none
    // instead of the upper limit.
    QTest::newRow("infinite text") << QVariant("inf") << QVariant();
    // A flag is refused, although QVariant itself would turn true into 1.
    QTest::newRow("flag") << QVariant(true) << QVariant();
}

void TestRelayRecords::numberOrText()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    const std::optional<qint64> read = RelayRead::numberOrText(value);
    // An invalid expected value stands for no result. If the two disagree, QCOMPARE leaves the
    // function, so the value is compared only when both sides have one.
    QCOMPARE(read.has_value(), expected.isValid());
    if (read)
        QCOMPARE(*read, expected.toLongLong());
}

// An order update's numbers as Qt reads them (rounded), and none beyond
// the 64-bit range rather than the lowest integer.
void TestRelayRecords::statusUpdate_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("update"); // "-": none
    QTest::newRow("numbers") << QByteArray(R"({"order_id":91,"status":19})") << "91/19";
    // 90.5 is rounded to 91 here, while RelayRead::numberOrText() cuts fractions off. The status
    // may come as text.
    QTest::newRow("fraction rounds") << QByteArray(R"({"order_id":90.5,"status":"19"})") << "91/19";
    QTest::newRow("status missing") << QByteArray(R"({"order_id":91})") << "-";
    QTest::newRow("word") << QByteArray(R"({"order_id":91,"status":"done"})") << "-";
    // An id out of range drops the whole update, unlike numberOrText(), which would hold it at the
    // limit; a clamped id could point to the wrong order.
    QTest::newRow("id beyond the range") << QByteArray(R"({"order_id":1e300,"status":19})") << "-";
    // -9.3e18 lies just below the lowest 64-bit value, about -9.22e18, so it tests the edge more
    // closely than 1e300 does.
    QTest::newRow("status beyond the range")
        << QByteArray(R"({"order_id":91,"status":-9.3e18})") << "-";
}

// Joins the pair as "id/status" so that one text column covers both numbers, with "-" for no
// update. One unreadable part is enough to get none.
void TestRelayRecords::statusUpdate()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, update);
    const auto read = RelayFeedMessage::statusUpdate(relayRecordsJson(message.constData()));
    QCOMPARE(
        read ? QStringLiteral("%1/%2").arg(read->first).arg(read->second) : QStringLiteral("-"),
        update);
}

// The first order takes the fallback for each field, the second sends values of the wrong shape.
void TestRelayRecords::summaryFields()
{
    // An empty source_text gives way to the platform's name and a null placed_at to created_at.
    // The id 7.9 is cut to 7, the order type is read from text, and the empty total becomes
    // "0.00".
    const RelayOrder order = RelayOrder::fromJson(relayRecordsJson(R"({"id":7.9,"order_type":"10",
        "source_text":"","aggregator_platform":{"platform_name":"Swiggy"},"placed_at":null,
        "created_at":"2025-03-04T10:00:00","total_formatted":"","shipment":{"status":3}})"));
    QCOMPARE(order.id, 7);
    QCOMPARE(order.orderType, 10);
    QCOMPARE(RelayOrderLabels::orderTypeLabel(order), QStringLiteral("Pick-up"));
    QCOMPARE(order.sourceText, QStringLiteral("Swiggy"));
    QCOMPARE(order.placedAt, QDateTime(QDate(2025, 3, 4), QTime(10, 0)));
    QCOMPARE(order.totalDisplay(), QStringLiteral("0.00"));
    // QVERIFY leaves the test if there is no shipment, so the lines below can use it without a
    // further check.
    QVERIFY(order.shipment);
    // A status sent as the number 3 is kept as text, and a missing AWB code is an empty string.
    QCOMPARE(order.shipment->status, QStringLiteral("3"));
    QCOMPARE(order.shipment->awbCode, QString());

    // Wrong shapes count as absent: a platform that is plain text gives no source, and a shipment
    // that is a list gives no shipment. A date that cannot be read leaves placedAt unset, and type
    // 15 has no label.
    const RelayOrder odd = RelayOrder::fromJson(relayRecordsJson(
        R"({"order_type":15,"aggregator_platform":"Zomato","placed_at":"yesterday","shipment":[1]})"));
    QCOMPARE(RelayOrderLabels::orderTypeLabel(odd), QString());
    QCOMPARE(odd.sourceText, QString());
    QVERIFY(!odd.placedAt);
    QVERIFY(!odd.shipment);
}

// Reads an answer with a list of normal couriers and a hyperlocal part keyed by mode, then the
// delivery-time labels.
void TestRelayRecords::rates()
{
    const DeliveryRates rates = DeliveryRates::fromJson(relayRecordsJson(R"({"currency_symbol":"₹",
        "data":{"normal":{"couriers":[{"courier_id":"x","rate":"40.5","etd":"1"},3]},
                "hyperlocal":{"modes":{"air":{"courier_name":"Fly","rate":90,"customer_fee":60}}},
                "customer_speed":"air","paid_delivery_charge":"50"}})"));
    QCOMPARE(rates.currencySymbol, QStringLiteral("₹"));
    // The stray 3 in the list is skipped, and the entry before it survives.
    QCOMPARE(rates.normal.couriers.size(), 1);
    const CourierOption first = rates.normal.couriers.first();
    QCOMPARE(first.courierName, QStringLiteral("Courier"));
    // The id "x" is not a number, so it is left unset, but the courier itself is kept under a
    // default name.
    QVERIFY(!first.courierId);
    // Without a customer_fee the rate is used, here 40.5; the hyperlocal courier below sends both,
    // and its fee of 60 wins over the rate of 90.
    QCOMPARE(first.customerFee, 40.5);
    QCOMPARE(first.deliveryLabel(), QStringLiteral("1 day"));
    QVERIFY(rates.hyperlocal.air);
    QCOMPARE(rates.hyperlocal.air->customerFee, 60.0);
    QCOMPARE(rates.paidDeliveryCharge, 50.0);
    QVERIFY(rates.hasAnyCourier());
    // A list where an object is expected gives no couriers.
    QVERIFY(!DeliveryRates::fromJson(relayRecordsJson(R"({"data":[1]})")).hasAnyCourier());

    CourierOption c;
    // The first pair names its type so that the plain braces after it can follow. A day count of 0
    // is treated like a missing one, and text that is no number is taken as a date and put after
    // "By".
    for (const auto& [days, label] : { std::pair { "4", "4 days" }, { "0", "Delivery time n/a" },
             { "", "Delivery time n/a" }, { "2025-03-06", "By 2025-03-06" } }) {
        c.estimatedDays = QString::fromLatin1(days);
        QCOMPARE(c.deliveryLabel(), QString::fromLatin1(label));
    }
}

// The detail keeps the relay's map and reads from it when asked, so the fallbacks sit in the
// getters.
void TestRelayRecords::detailGetters()
{
    const RelayOrderDetail detail(relayRecordsJson(R"({"items":null,"order_items":[{"a":1},2,{"b":2}],
        "branch":{"id":12,"name":"Wok Co"},"requires_acceptance":true,"order_type":5})"));
    // A null items falls back to order_items, and the 2 between the maps is dropped, which leaves
    // two.
    QCOMPARE(detail.items().size(), 2);
    QCOMPARE(detail.branchId(), 12);
    QCOMPARE(detail.branchName(), QStringLiteral("Wok Co"));
    // The detail does not take a manual accept from requires_acceptance: the key is true here and
    // the answer is still false.
    QVERIFY(!detail.requiresManualAccept());
    QVERIFY(detail.isDelivery());
    QCOMPARE(detail.total().toString(), QStringLiteral("0.00"));
}

// Fixes the stored key names and checks that an outlet written and read back equals the first one.
// QJsonObject returns its keys sorted, so the list is alphabetical and not in field order.
void TestRelayRecords::outletRoundTrip()
{
    const PairedOutlet outlet { 12, QStringLiteral("Wok Co"), QStringLiteral("WK") };
    QCOMPARE(outlet.toJson().keys(), QStringList({ "branch_code", "id", "name" }));
    QCOMPARE(PairedOutlet::fromJson(outlet.toJson().toVariantMap()), outlet);
}

QTEST_GUILESS_MAIN(TestRelayRecords)
#include "tst_relay_records.moc"
