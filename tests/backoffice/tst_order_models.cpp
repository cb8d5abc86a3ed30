/*
 * Feeds JSON answers to the order models and checks what comes back: a value, a null where the
 * input is unusable, or an error naming the key that broke the read. The two larger tables change
 * at most one place in a stored fixture, so a failing row points at one reading rule. Their bodies
 * stay raw bytes until a decimal scope is opened over them, and are then parsed and handed to a
 * model. Order details are compared one field per row through a lookup by name, which turns an
 * absent value into an invalid QVariant. The other tests build small JSON objects in place.
 */
#include "DiningOrderResponse.h"
#include "JsonKinds.h"
#include "OrderDetails.h"
#include "OrderFixtures.h"
#include "OrderListResponse.h"
#include "OrderResponse.h"

#include <QtTest>

using namespace orderdetails;
using OrderFixtures::patched;

namespace {
// Undefined means the key is taken out of the fixture, which is a different case from the explicit
// null that QJsonValue() gives: without service_charge_amount the charge reads as 0, while a null
// tax_rate reads as an empty text.
const QJsonValue kRemove(QJsonValue::Undefined);

// An empty optional becomes an invalid QVariant, so a table row can expect "null" with a
// default-built QVariant and still tell it from 0 or an empty text.
template <class T> QVariant optional(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// One field of a read order, by a short name the table uses.
QVariant field(const OrderDetails& d, const QString& name)
{
    // value(0) gives a default-built line when the list is empty, so looking up an order field
    // does not depend on the order having lines.
    const OrderItem line = d.orderItems.value(0);
    if (name == "pax")
        return optional(d.pax);
    if (name == "orderSerialNo")
        return optional(d.orderSerialNo);
    if (name == "brandName")
        return optional(d.brandName);
    if (name == "aggregatorExtras")
        return d.aggregatorExtras ? QVariant(d.aggregatorExtras->toVariantMap()) : QVariant();
    if (name == "cancellationReason")
        return optional(d.cancellationReason);
    if (name == "discountValue")
        return optional(d.discountValue);
    if (name == "serviceChargeWaived")
        return d.serviceChargeWaived;
    if (name == "serviceChargeAmount")
        return d.serviceChargeAmount;
    // Two levels can be missing here, the summary and the percentage inside it, and both come out
    // as the same invalid QVariant.
    if (name == "percentageSaved")
        return d.offerSummary ? optional(d.offerSummary->percentageSaved) : QVariant();
    if (name == "riderStatus")
        return d.riderInfo ? d.riderInfo->displayStatus() : QVariant();
    if (name == "riderUpdate")
        return d.riderInfo->statusUpdates.value(0).displayLabel();
    // A missing tax list gives an invalid QVariant, while a line with a null rate gives an empty
    // text. The rows "no order tax lines" and "order tax null rate" rely on that difference.
    if (name == "orderTaxRate")
        return d.taxBreakdown ? d.taxBreakdown->value(0).displayRate() : QVariant();
    if (name == "offerName")
        return optional(d.appliedOffers.value(0).offerName);
    if (name == "freeQuantity")
        return optional(d.freeItems.value(0).quantity);
    if (name == "quantity")
        return optional(line.quantity);
    if (name == "kitchenStatus")
        return optional(line.kitchenStatus);
    if (name == "isComp")
        return line.isComp;
    if (name == "spiceLevel")
        return line.spiceLevel;
    if (name == "shortCode")
        return optional(line.shortCode);
    if (name == "kotNo")
        return optional(line.kotNo);
    if (name == "comboGroups")
        return int(line.comboGroups.size());
    if (name == "itemTaxRate")
        return line.taxBreakdown ? line.taxBreakdown->value(0).displayRate() : QVariant();
    // Joins the mode and packaging cost of the second extra, so one row checks both. An absent
    // mode shows as "-" and an absent cost as -1, so "fixed0" can come only from mode "fixed" and
    // a cost of 0, and two absent values would read "--1".
    if (name == "sweetBox")
        return line.itemExtras.value(1).sweetBoxPricingMode.value_or("-")
            + QString::number(line.itemExtras.value(1).sweetBoxPackagingCost.value_or(-1));
    if (name == "inclusiveTax")
        return optional(line.isInclusiveTax);
    // Aborts the run, so a misspelt name in the table cannot pass as a null that some row happens
    // to expect.
    qFatal("unknown field %s", qPrintable(name));
}
}

// The order answer models: what each reading rule accepts, gives and refuses.
class TestOrderModels : public QObject {
    Q_OBJECT

private slots:
    // An empty path leaves the fixture as stored, so those rows check values already in the file.
    // The others put one value at a dotted path and look at the field it should affect.
    void orderDetails_data()
    {
        QTest::addColumn<QString>("path"); // changed in the full answer; "" for none
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected"); // "fail:<key>" for a refused read

        // Keeps the rows short by taking plain literals. The values must be streamed in the order
        // of the columns above, because QtTest matches them by position and type.
        const auto row = [](const char* name, const char* path, const QJsonValue& value,
                             const char* field, const QVariant& expected) {
            QTest::newRow(name) << QString::fromLatin1(path) << value << QString::fromLatin1(field)
                                << expected;
        };
        // An invalid QVariant, equal to what the lookup gives for an empty optional.
        const QVariant none;
        // The fraction is cut off, not rounded: 2.9 gives 2. Compare percentage_saved, where 12.5
        // gives 13.
        row("pax 2.9 gives 2", "", {}, "pax", qint64(2));
        row("pax text fails", "data.pax", "3", "", "fail:data.pax");
        // A number too large for 64 bits is treated as unusable and gives null, whereas a value of
        // the wrong kind, such as the text in the row above, fails the whole read.
        row("pax beyond an integer gives null", "data.pax", 1e30, "pax", none);
        row("order_type text fails", "data.order_type", "3", "", "fail:data.order_type");
        row("order_type decimal fails", "data.order_type", "#20.0", "", "fail:data.order_type");
        row("serial number as text", "data.order_serial_no", 1042, "orderSerialNo", "1042");
        // The # marks a number to be written into the body exactly as spelt. It does not reach the
        // model, which gives "12.0" and not "#12.0" or "12".
        row("decimal as text keeps a fraction", "data.order_serial_no", "#12.0", "orderSerialNo",
            "12.0");
        // The same wrong kind has two outcomes: a list in aggregator_extras is dropped to null,
        // but a list in shiprocket refuses the order.
        row("aggregator_extras list gives null", "", {}, "aggregatorExtras", none);
        row("shiprocket list fails", "data.shiprocket", QJsonArray { 1 }, "",
            "fail:data.shiprocket");
        row("brand trimmed", "", {}, "brandName", "Brelvo Kitchen");
        row("blank brand gives null", "data.brand_name", "   ", "brandName", none);
        // The stored answer gets its cancellation text from reason. The next row sets
        // cancellation_reason as well and shows that it takes precedence.
        row("reason stands in for cancellation", "", {}, "cancellationReason", "Customer left");
        row("cancellation_reason wins", "data.cancellation_reason", "Duplicate",
            "cancellationReason", "Duplicate");
        row("discount_value from text", "", {}, "discountValue", 12.5);
        row("discount_value not a number", "data.discount_value", "n/a", "discountValue", none);
        // The number 1 does not count as true here, unlike is_comp further down, where 1 does.
        row("waived only by true", "data.service_charge_waived", 1, "serviceChargeWaived", false);
        row("waived true", "", {}, "serviceChargeWaived", true);
        row("service charge absent gives 0", "data.service_charge_amount", kRemove,
            "serviceChargeAmount", 0.0);
        row("service charge text fails", "data.service_charge_amount", "1.5", "",
            "fail:data.service_charge_amount");
        row("validated reason must be text", "data.reason", 5, "", "fail:data.reason");
        row("validated integer", "data.is_advance_order", "0", "", "fail:data.is_advance_order");
        // Halves round away from zero: 12.5 gives 13 and -2.5 gives -3. A text is taken only when
        // it is a whole number, so "12" gives 12 but "12.5" gives null instead of 13.
        row("percentage 12.5 gives 13", "", {}, "percentageSaved", qint64(13));
        row("percentage -2.5 gives -3", "data.offer_summary.percentage_saved", -2.5,
            "percentageSaved", qint64(-3));
        row("percentage text 12", "data.offer_summary.percentage_saved", "12", "percentageSaved",
            qint64(12));
        row("percentage text 12.5", "data.offer_summary.percentage_saved", "12.5",
            "percentageSaved", none);
        // The status is looked up without regard to case. A status the table does not know is
        // shown as it came, and a missing one reads "Unknown".
        row("rider status any case", "", {}, "riderStatus", "Out for Delivery");
        row("rider status not in table", "data.rider_info.current_status", "picked", "riderStatus",
            "picked");
        row("no rider status", "data.rider_info.current_status", kRemove, "riderStatus", "Unknown");
        row("rider update label", "", {}, "riderUpdate", "Assigned");
        row("offer name from name", "", {}, "offerName", "Happy hour");
        // Trailing zeros after the point are dropped, and type 5 adds no percent sign. The item
        // tax row below has type 10 and gets one.
        row("order tax 18.00 type 5", "", {}, "orderTaxRate", "18");
        row("order tax null rate", "data.tax_breakdown.0.tax_rate", QJsonValue(), "orderTaxRate",
            "");
        row("no order tax lines", "data.tax_breakdown", kRemove, "orderTaxRate", none);
        row("free item quantity text", "", {}, "freeQuantity", 1.5);
        row("quantity text 1.5", "data.order_items.0.quantity", "1.5", "quantity", 1.5);
        row("quantity 2 gives 2.0", "", {}, "quantity", 2.0);
        row("quantity not a number", "data.order_items.0.quantity", "two", "quantity", none);
        // Text that is not a number gives null, but a boolean is the wrong kind and refuses the
        // read. The fixture path writes the index as ".0", while the error writes it as "[0]".
        row("quantity true fails", "data.order_items.0.quantity", true, "",
            "fail:data.order_items[0].quantity");
        // A status sent as text is parsed, and unusable text gives null. A number spelt 3.0 is
        // refused, although its value is whole.
        row("kitchen status text 3", "data.order_items.0.kitchen_status", "3", "kitchenStatus",
            qint64(3));
        row("kitchen status text not a number", "data.order_items.0.kitchen_status", "x",
            "kitchenStatus", none);
        row("kitchen status decimal fails", "data.order_items.0.kitchen_status", "#3.0", "",
            "fail:data.order_items[0].kitchen_status");
        // The number 1 counts as true, while 0 and the text "1" are false, and none of them fails
        // the read.
        row("comp 0 is false", "", {}, "isComp", false);
        row("comp 1", "data.order_items.0.is_comp", 1, "isComp", true);
        row("comp text 1", "data.order_items.0.is_comp", "1", "isComp", false);
        row("spice from text", "", {}, "spiceLevel", 3);
        // The level is held within 0 to 5: 9.7 ends at 5 and -2 at 0.
        row("spice above 5", "data.order_items.0.spice_level", 9.7, "spiceLevel", 5);
        row("spice negative", "data.order_items.0.spice_level", -2, "spiceLevel", 0);
        row("short code as text", "", {}, "shortCode", "101");
        row("kot number as text", "", {}, "kotNo", "3");
        row("combo groups kept", "", {}, "comboGroups", 1);
        // A map where a list belongs leaves the groups empty and does not fail the order.
        row("combo groups as a map", "data.order_items.0.combo_groups", QJsonObject(),
            "comboGroups", 0);
        row("inclusive tax text is null", "data.order_items.0.is_inclusive_tax", "yes",
            "inclusiveTax", none);
        row("item tax 5 type 10", "", {}, "itemTaxRate", "5%");
        // A rate already formatted by the server is shown untouched, blank included, in place of
        // the "5%" built from rate and type.
        row("item tax formatted rate wins", "data.order_items.0.tax_breakdown.0.formatted_rate",
            "5 %", "itemTaxRate", "5 %");
        row("sweet box defaults", "", {}, "sweetBox", "fixed0");
        // Quantity has nothing to do with the extra's name. It is compared because reaching it
        // shows that the order was still read.
        row("extra name of the wrong kind never fails", "data.order_items.0.item_extras.0.name",
            QJsonArray(), "quantity", 2.0);
        // Inside the same extra, a broken item_id does refuse the order, and the error gives the
        // full path through both lists.
        row("extra item id decimal fails", "data.order_items.0.item_extras.0.item_id", 1.5, "",
            "fail:data.order_items[0].item_extras[0].item_id");
        row("transaction payment method number fails", "data.transaction.payment_method", 1, "",
            "fail:data.transaction.payment_method");
        row("branch restaurant id text fails", "data.branch.restaurant.id", "7", "",
            "fail:data.branch.restaurant.id");
        row("branch settings must be a map", "data.branch.kiosk_settings", "on", "",
            "fail:data.branch.kiosk_settings");
        row("user validated text", "data.user.first_name", 1, "", "fail:data.user.first_name");
        row("order line must be a map", "data.order_items.0", 5, "", "fail:data.order_items[0]");
    }
    void orderDetails()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        QString error;
        // The body is kept as text because parsing loses the spelling of a number: 12 and 12.0
        // become equal values.
        const QByteArray body
            = OrderFixtures::text(QStringLiteral("order_details.json"), path, value);
        // Must exist before the read and last until it ends, since the model can tell 12.0 from 12
        // only with the help of the original bytes. Without it the rows that use # could not give
        // their results.
        const JsonKinds::DecimalScope decimals(body);
        const auto read
            = OrderDetailsResponse::fromJson(QJsonDocument::fromJson(body).object(), &error);
        const QString text = expected.toString();
        // Refusals share the expected column with values. The prefix has five characters, so
        // mid(5) leaves the bare key, and the quotes around it keep "data.pax" from matching a
        // longer key.
        if (text.startsWith(QLatin1String("fail:"))) {
            QVERIFY(!read);
            QVERIFY2(error.contains(QStringLiteral("\"%1\"").arg(text.mid(5))), qPrintable(error));
            return;
        }
        // A read can succeed and still hold no order, so both levels are checked before the order
        // is dereferenced.
        QVERIFY2(read && read->data, qPrintable(error));
        // The leading :: is needed because the fetched variable of the same name hides the lookup
        // function here.
        QCOMPARE(::field(*read->data, field), expected);
    }

    // An answer without an order is a success with nothing in it, not an error, whether data is
    // null or absent.
    void emptyAnswersHoldNoOrder_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::newRow("null data") << QJsonObject { { "data", QJsonValue() } };
        QTest::newRow("no data") << QJsonObject();
    }
    void emptyAnswersHoldNoOrder()
    {
        QFETCH(QJsonObject, answer);
        const auto read = OrderDetailsResponse::fromJson(answer);
        QVERIFY(read);
        QVERIFY(!read->data);
    }

    // An order with nothing but an id is readable. Its lists come out empty, but the tax lines
    // stay null, so "no breakdown sent" remains distinct from "an empty breakdown".
    void missingListsAreEmptyButTaxLinesNull()
    {
        const auto d = OrderDetails::fromJson(QJsonObject { { "id", 1 } });
        QVERIFY(d);
        QVERIFY(d->orderItems.isEmpty() && d->appliedOffers.isEmpty() && d->offerBreakdown.isEmpty()
            && d->freeItems.isEmpty() && d->aggregatorCharges.isEmpty()
            && d->paymentTransactions.isEmpty() && d->paymentLines.isEmpty());
        QVERIFY(!d->taxBreakdown);
    }

    void rateText_data()
    {
        QTest::addColumn<QJsonValue>("rate");
        QTest::addColumn<int>("type"); // 0: none
        QTest::addColumn<QString>("expected");
        // In these rows types 1 and 10 bring the percent sign, while type 5 and no type leave the
        // bare number.
        QTest::newRow("5 type 10") << QJsonValue(5) << 10 << "5%";
        QTest::newRow("12.5 type 1") << QJsonValue(12.5) << 1 << "12.5%";
        QTest::newRow("18.00 type 5") << QJsonValue("18.00") << 5 << "18";
        // Guards the trimming of zeros: 100 must not shrink to 1, and in the next row 12.05 must
        // keep its inner zero.
        QTest::newRow("100 no type") << QJsonValue(100) << 0 << "100";
        QTest::newRow("12.05") << QJsonValue(12.05) << 5 << "12.05";
        // Text that is not a number counts as 0 and is still formatted, giving "0%". A null rate
        // gives an empty text even though type 10 would add a sign.
        QTest::newRow("not a number type 10") << QJsonValue("abc") << 10 << "0%";
        QTest::newRow("null") << QJsonValue() << 10 << "";
    }
    void rateText()
    {
        QFETCH(QJsonValue, rate);
        QFETCH(int, type);
        QFETCH(QString, expected);
        // The table's 0 becomes an empty optional here, so the function sees a missing type and
        // not a type numbered 0.
        QCOMPARE(orderdetails::rateText(rate, type ? std::optional<qint64>(type) : std::nullopt),
            expected);
    }

    void diningOrderResponse()
    {
        // With no id in the answer, order_id takes its place.
        const auto fromOrderId = DiningOrderResponse::fromJson(
            QJsonObject { { "order_id", 9 }, { "order_serial_no", "TA-9" } });
        QVERIFY(fromOrderId);
        QCOMPARE(fromOrderId->id, 9);
        QVERIFY(!fromOrderId->isExistingOrder);
        const QJsonObject json = fromOrderId->toJson();
        // The written form carries the id under both names and keeps the order's other values in
        // response_data, so code looking for either key finds 9.
        QCOMPARE(json.keys().size(), 5);
        QCOMPARE(json.value("id"), QJsonValue(9));
        QCOMPARE(json.value("order_id"), QJsonValue(9));
        QCOMPARE(
            json.value("response_data").toObject().value("order_serial_no"), QJsonValue("TA-9"));
        // When both are sent, id wins over order_id: 3, not 9.
        QCOMPARE(DiningOrderResponse::fromJson({ { "id", 3 }, { "order_id", 9 } })->id, 3);
        QString error;
        // A text id is refused and not parsed, even though "3" would convert.
        QVERIFY(!DiningOrderResponse::fromJson({ { "id", "3" } }, &error));
        QVERIFY(error.contains("\"id\""));
    }

    // Runs two readers with different strictness. The add-items reader accepts a text id and turns
    // an unusable one into 0, while the draft reader fails on both.
    void orderResponse_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("id"); // -1: the read fails
        QTest::addColumn<QString>("failingKey");
        const QString add = QStringLiteral("add_items.json");
        const QString draft = QStringLiteral("draft_update.json");
        QTest::newRow("add-items full answer") << add << "" << QJsonValue() << qint64(812) << "";
        // "57" is parsed to 57, while 57.0 and letters give 0. The total in these answers is a
        // text, so a number there refuses the read.
        QTest::newRow("add-items id text 57")
            << add << "data.id" << QJsonValue("57") << qint64(57) << "";
        QTest::newRow("add-items id 57.0")
            << add << "data.id" << QJsonValue("#57.0") << qint64(0) << "";
        QTest::newRow("add-items id letters")
            << add << "data.id" << QJsonValue("x") << qint64(0) << "";
        QTest::newRow("add-items total as a number")
            << add << "data.total_currency_price" << QJsonValue(12.5) << qint64(-1)
            << "total_currency_price";
        QTest::newRow("add-items line not a map")
            << add << "data.order_items.0" << QJsonValue(5) << qint64(-1) << "order_items[0]";
        QTest::newRow("add-items user not a map")
            << add << "data.user" << QJsonValue("x") << qint64(-1) << "user";
        QTest::newRow("add-items payment modes not a list")
            << add << "data.branch.qrmenu_settings.payment_modes" << QJsonValue("cash")
            << qint64(-1) << "branch.qrmenu_settings.payment_modes";
        QTest::newRow("add-items extra name not text")
            << add << "data.order_items.0.item_extras.0.addon_item_name" << QJsonValue(3)
            << qint64(-1) << "order_items[0].item_extras[0].addon_item_name";
        QTest::newRow("draft full answer") << draft << "" << QJsonValue() << qint64(57) << "";
        // For a draft, a text id, a missing id and 57.0 are each refused, where the other reader
        // would have gone on with some number.
        QTest::newRow("draft id text")
            << draft << "data.id" << QJsonValue("57") << qint64(-1) << "id";
        QTest::newRow("draft without id")
            << draft << "data.id" << QJsonValue(QJsonValue::Undefined) << qint64(-1) << "id";
        // A missing status does not refuse the draft, though a status sent as text does. The row
        // checks the id and serial number, not the status itself.
        QTest::newRow("draft without status reads as 34")
            << draft << "data.status" << QJsonValue(QJsonValue::Undefined) << qint64(57) << "";
        QTest::newRow("draft id 57.0")
            << draft << "data.id" << QJsonValue("#57.0") << qint64(-1) << "id";
        QTest::newRow("draft status text")
            << draft << "data.status" << QJsonValue("34") << qint64(-1) << "status";
        QTest::newRow("draft user id text")
            << draft << "data.user.id" << QJsonValue("4") << qint64(-1) << "user.id";
    }
    void orderResponse()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(qint64, id);
        QFETCH(QString, failingKey);
        const QByteArray body = OrderFixtures::text(fixture, path, value);
        const JsonKinds::DecimalScope decimals(body);
        // The reader is given the inner map while the decimal scope covers the whole body, so this
        // step names the level in between. It has to be alive during the read.
        const JsonKinds::PathStep inData(QStringLiteral("data"));
        const QJsonObject data
            = QJsonDocument::fromJson(body).object().value(QStringLiteral("data")).toObject();
        QString error;
        // The fixture's file name chooses the reader, so a new draft fixture must keep the "draft"
        // prefix.
        const auto read = fixture.startsWith(QLatin1String("draft"))
            ? OrderResponse::fromDraftUpdateJson(data, &error)
            : OrderResponse::fromJson(data, &error);
        // Keys in these errors start at the map handed to the reader, hence "id" here where the
        // order details table has "data." in front.
        if (id < 0) {
            QVERIFY(!read);
            QVERIFY2(error.contains(QStringLiteral("\"%1\"").arg(failingKey)), qPrintable(error));
            return;
        }
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(read->id, id);
        QVERIFY(!read->orderSerialNo.isEmpty());
    }

    void orderList_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("rows"); // -1: the read fails
        QTest::addColumn<qint64>("lastPage");
        // An empty answer is a valid empty list on page 1 of 1, so the paging values are usable
        // without a check for null.
        QTest::newRow("empty answer") << QJsonObject() << 0 << qint64(1);
        QTest::newRow("empty meta") << QJsonObject { { "meta", QJsonObject() } } << 0 << qint64(1);
        // The row count comes from data and not from total: one row is read although the server
        // reports 31.
        QTest::newRow("rows and pages")
            << QJsonObject { { "data", QJsonArray { QJsonObject { { "id", 1 } } } },
                   { "meta", QJsonObject { { "last_page", 4 }, { "total", 31 } } } }
            << 1 << qint64(4);
        QTest::newRow("data not a list") << QJsonObject { { "data", "x" } } << -1 << qint64(0);
        QTest::newRow("counts not a map") << QJsonObject { { "counts", 3 } } << -1 << qint64(0);
    }
    void orderList()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(int, rows);
        QFETCH(qint64, lastPage);
        const auto read = OrderListResponse::fromJson(answer);
        // -1 rows means a refused read. The return below comes before the result is dereferenced.
        QCOMPARE(bool(read), rows >= 0);
        if (!read)
            return;
        QCOMPARE(read->rows.size(), rows);
        QCOMPARE(read->meta.lastPage, lastPage);
        QCOMPARE(read->meta.currentPage, 1);
    }
};

// Runs with a core application, as no widgets are used. The moc include that follows is needed
// because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestOrderModels)
#include "tst_order_models.moc"
