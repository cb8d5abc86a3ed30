/*
 * Runs the customer detail and dues controllers against a fake back office and compares their
 * public state, the requests they sent and the snackbar text with expected values. A test
 * registers answers by verb and path, builds a controller on the rig's api, lets the event loop
 * run until the loading or marking flags drop, and then reads both sides. The rig with its fake
 * server, clock and database is built anew for every test and data row, while the snackbar and the
 * company settings are process-wide and have to be put back. Answers must be registered before the
 * load or press that needs them.
 */
#include "AppConfig.h"
#include "AppSnackbar.h"
#include "Settings.h"
#include "CustomerDetailController.h"
#include "CustomerDuesController.h"
#include "CustomersRig.h"
#include "DemoSeed.h"
#include "DuesSlips.h"
#include "JsonKinds.h"
#include "OrderNumbers.h"
#include "TransactionNumbers.h"
#include "UserList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <algorithm>
#include <memory>


namespace {
// The 7 in these two paths has to match the customerId that openDetail() passes by default;
// another id would ask for paths with no registered answer.
const QString kDuesTestOrdersPath = QStringLiteral("/pos/customer/7/orders");
const QString kDuesTestShowPath = QStringLiteral("/admin/customer/show/7");
const QString kDuesTestListPath = QStringLiteral("/pos/customer-dues");
// Both screens post their payments here, so a test counts the requests to this path to prove that
// a payment was or was not sent.
const QString kDuesTestPayPath = QStringLiteral("/frontend/customer/order/payment-update");

// Expected after a 500 on either screen. It is written in the "title / message" form that
// duesTestNotice() builds, so the two can be compared directly.
const QString kDuesTestPerhaps
    = QStringLiteral("Not confirmed / The payment may have been recorded. Check the order before collecting again.");

// Joins title and message so that one comparison covers both, and a failure prints the whole
// notice.
QString duesTestNotice()
{
    return AppSnackbar::instance().title() + QStringLiteral(" / ") + AppSnackbar::instance().message();
}

// Stands for a connection lost during the exchange. The tests keep it apart from a 500 because the
// payment notices differ: a drop reads "Failed to update payment status", a 500 reads "Not
// confirmed".
FakeResponse duesTestDropped()
{
    FakeResponse r = FakeResponse::json({});
    r.dropConnection = true;
    return r;
}

// Builds one order as the back office lists it. Passing QJsonValue::Undefined for the amount or
// the date leaves that key out altogether, which is how the incomplete orders are made. Status 1
// is expected to show as unpaid and 5 as paid.
QJsonObject duesTestOrder(qint64 id, const QJsonValue& amount, const QJsonValue& when, int status = 1)
{
    QJsonObject o { { "id", id }, { "order_serial_no", QStringLiteral("ORD-%1").arg(id) },
        { "total_currency_price", QStringLiteral("₹%1").arg(amount.toDouble(), 0, 'f', 2) }, { "payment_status", status },
        { "order_items", 2 }, { "order_type_text", "Takeaway" } };
    if (!amount.isUndefined())
        o.insert("total_amount_price", amount);
    if (!when.isUndefined())
        o.insert("order_datetime", when);
    return o;
}

// Unpaid: two in March 2024, one in January 2025, one without a date and
// one without an amount in a thirteenth month.
QJsonArray duesTestUnpaid()
{
    // The amounts add up to 100.5 + 49.25 + 20 + 0 + 30 = 199.75, and the two March orders to
    // 130.5. Several tests expect these sums, so a changed amount has to be followed there.
    return { duesTestOrder(11, 100.5, "2024-03-05 10:00:00"), duesTestOrder(12, 49.25, "2025-01-09 18:30:00"),
        duesTestOrder(13, 20, QJsonValue::Undefined), duesTestOrder(14, QJsonValue::Undefined, "2024-13-02 09:00"),
        duesTestOrder(15, 30, "2024-03-28 12:00:00") };
}

// Builds one customer of the dues list with an order for each id. The total is a QJsonValue so
// that a row can send text or a boolean in place of a number.
QJsonObject duesTestEntry(qint64 id, const QString& name, const QJsonValue& total, QJsonArray ids)
{
    QJsonArray orders;
    // Each order is worth 10 whatever total_due says, so a total worked out from the orders would
    // not match the expected one. The order type is left out on purpose: duesAnswers() expects
    // "POS" in its place.
    for (const QJsonValue& order : ids)
        orders.append(QJsonObject { { "id", order }, { "order_serial_no", QStringLiteral("S-%1").arg(order.toInt()) },
            { "order_datetime", "2025-02-20 13:15" }, { "total", 10 }, { "total_formatted", "₹10.00" },
            { "order_items", 1 } });
    return { { "customer_id", id }, { "customer_name", name }, { "customer_phone", "98450" + QString::number(id) },
        { "country_code", "+91" }, { "total_due", total }, { "order_count", ids.size() }, { "order_ids", ids },
        { "orders", orders } };
}

// Wraps the entries in the back office's envelope. Without a summary argument the key is absent,
// not null, which is the "no summary" case.
FakeResponse duesTestAnswer(const QJsonArray& data, const QJsonValue& summary = QJsonValue::Undefined)
{
    QJsonObject body { { "status", true }, { "data", data }, { "message", "ok" } };
    if (!summary.isUndefined())
        body.insert("summary", summary);
    return FakeResponse::json(body);
}

// Flattens entries to "id:name:total", for example "3:Ravi:12.5", so that order, duplicates and
// parsed totals are checked in one list comparison.
QStringList duesTestNames(const QList<CustomerDueEntry>& entries)
{
    QStringList out;
    for (const CustomerDueEntry& e : entries)
        out << QStringLiteral("%1:%2:%3").arg(e.customerId).arg(e.customerName).arg(e.totalDue);
    return out;
}
} // namespace

// The customer detail page's and the dues screen's controllers over a fake
// back office, the customer cache and a manual clock.
class TestCustomerDues : public QObject {
    Q_OBJECT
    std::unique_ptr<CustomersRig> rig;

    // Opens the store and saves the records as the last synced customers. It has to run before the
    // controller falls back to the cache; a test that skips it and does not call openStore()
    // itself runs without a store. A failing QVERIFY leaves this helper alone, so the calling test
    // is marked failed but runs on.
    void cacheCustomers(const QList<QJsonObject>& records)
    {
        QVERIFY(rig->openStore());
        QVariantList rows;
        for (const QJsonObject& r : records)
            rows << r.toVariantMap();
        QVERIFY(rig->database->saveCustomers(rows).ok());
    }
    // A cached customer with the two fields the offline views read. The count is given separately
    // from the amount because the cache holds no orders to count.
    static QJsonObject owing(qint64 id, const QString& name, double due, int count)
    {
        QJsonObject c = CustomersRig::customer(id, name);
        c["total_due"] = due;
        c["due_order_count"] = count;
        return c;
    }
    // The detail page's three answers: the profile, the latest and the unpaid orders.
    void answerDetail(const QJsonArray& unpaid)
    {
        // The fractional 120.6 points are there to show the rounding: the loading test expects
        // "121".
        rig->fake.on("GET", kDuesTestShowPath,
            FakeResponse::json({ { "status", true },
                { "data", QJsonObject { { "id", 7 }, { "name", "Asha Rao" }, { "phone", "9845012345" },
                              { "email", "asha@example.in" }, { "company_name", "Rao Traders" }, { "gstin", "29ABCDE1234F1Z5" },
                              { "loyalty", QJsonObject { { "points", QJsonObject { { "available", 120.6 } } },
                                               { "stats", QJsonObject { { "total_orders", 14 } } } } } } } }));
        // Both order lists share one path and differ by the query, so the handler picks the answer
        // from unpaid=1. The list is captured by value; calling answerDetail() again is how a test
        // changes what the next reload finds.
        rig->fake.on("GET", kDuesTestOrdersPath, [unpaid](const RecordedRequest& r) {
            if (r.query.queryItemValue("unpaid") == "1")
                return FakeResponse::json({ { "data", unpaid } });
            return FakeResponse::json({ { "data",
                QJsonArray { duesTestOrder(1, 80, "2025-02-01 09:00:00", 5), duesTestOrder(2, 40, "2025-02-02 10:00:00") } } });
        });
    }
    // Builds the controller and starts its load, but returns before the answers are in. Callers
    // wait for detailIdle() before they read anything that was loaded.
    std::unique_ptr<CustomerDetailController> openDetail(const QVariant& arguments = QVariantMap { { "customerId", 7 } })
    {
        auto detail = std::make_unique<CustomerDetailController>(&rig->api, arguments);
        detail->onInit();
        return detail;
    }
    // The profile, the orders and the dues have a loading flag each, and their answers may come in
    // any order, so the page counts as loaded when the three flags are down.
    static bool detailIdle(const CustomerDetailController& d)
    {
        return !d.isLoadingCustomer() && !d.isLoadingOrders() && !d.isLoadingDues();
    }

private slots:
    void init()
    {
        // Qt Test calls init() and cleanup() around every test function and every data row, so no
        // row sees requests, cached customers or clock changes of the row before.
        AppSnackbar::instance().reset();
        rig = std::make_unique<CustomersRig>();
    }
    void cleanup()
    {
        // Controllers are built on a pointer to the rig's api. They are locals of the test
        // function and so are gone before the rig is destroyed here.
        rig.reset();
        AppSnackbar::instance().reset();
    }

    // ------------------------------------------------------------ detail

    void detailRouteArguments_data()
    {
        QTest::addColumn<QVariant>("arguments");
        // Four ways to open the page without a usable id: the wrong container, a zero, the wrong
        // key and an invalid QVariant. Each has to end as customer id 0 with no load started.
        QTest::newRow("not a map") << QVariant(QVariantList { 7 });
        QTest::newRow("id 0") << QVariant(QVariantMap { { "customerId", 0 } });
        QTest::newRow("no id") << QVariant(QVariantMap { { "id", 7 } });
        QTest::newRow("nothing") << QVariant();
    }
    void detailRouteArguments()
    {
        QFETCH(QVariant, arguments);
        answerDetail(duesTestUnpaid());
        auto detail = openDetail(arguments);
        QCOMPARE(detail->customerId(), 0);
        // Checked without waiting: a real load raises its flags inside onInit(), so being idle at
        // this point means that none was begun.
        QVERIFY(detailIdle(*detail));
        // A request would have been sent by now: the answers of a real load
        // come back within these events.
        auto check = std::make_unique<CustomerDetailController>(&rig->api, QVariantMap { { "customerId", 7 } });
        check->onInit();
        QTRY_VERIFY(detailIdle(*check));
        // Three requests make one full load, and the second controller accounts for them. One
        // request from the first controller would make it four.
        QCOMPARE(rig->fake.requests().size(), 3);
        QVERIFY(detail->customer().isEmpty());
        QVERIFY(detail->orders().isEmpty());
        QVERIFY(detail->ordersMessage().isEmpty());
        QVERIFY(detail->duesMessage().isEmpty());
    }

    void detailLoadsProfileOrdersAndDuesByMonth()
    {
        answerDetail(duesTestUnpaid());
        auto detail = openDetail();
        // The flags must be up as soon as onInit() returns. Otherwise the wait on the next line
        // could pass before the load had begun.
        QVERIFY(detail->isLoadingCustomer() && detail->isLoadingOrders() && detail->isLoadingDues());
        QTRY_VERIFY(detailIdle(*detail));

        const QList<RecordedRequest> lists = rig->fake.requestsTo(kDuesTestOrdersPath);
        QCOMPARE(lists.size(), 2);
        QStringList queries;
        for (const RecordedRequest& r : lists)
            queries << r.query.toString();
        // Sorted so that the comparison does not depend on which of the two lists is asked for
        // first.
        queries.sort();
        QCOMPARE(queries, QStringList({ "per_page=100", "per_page=200&unpaid=1" }));
        QCOMPARE(rig->fake.requestsTo(kDuesTestShowPath).size(), 1);

        QCOMPARE(detail->customerName(), QStringLiteral("Asha Rao"));
        QCOMPARE(detail->customerGstin(), std::optional<QString>("29ABCDE1234F1Z5"));
        QCOMPARE(detail->loyaltyPoints(), QStringLiteral("121"));
        QCOMPARE(detail->loyaltyOrders(), QStringLiteral("14"));
        QCOMPARE(detail->orders().size(), 2);
        const QVariantList rows = detail->orderRows();
        // The first order has status 5 and the second status 1.
        QCOMPARE(rows.at(0).toMap().value("paid").toBool(), true);
        QCOMPARE(rows.at(1).toMap().value("paid").toBool(), false);

        QCOMPARE(detail->dueOrders().size(), 5);
        QCOMPARE(detail->grandTotalDue(), 199.75); // the order without an amount counts 0
        QStringList groups;
        // Writes each group as label, count and sum. Order 13 has no date and goes under
        // "Unknown", order 14's month 13 is held to December with a sum of 0, and orders 11 and 15
        // make March's 100.5 + 30 = 130.5.
        for (const auto& [label, orders] : detail->dueOrdersByMonth())
            groups << QStringLiteral("%1 x%2 %3").arg(label).arg(orders.size()).arg(CustomerDetailController::monthTotal(orders));
        // Sorted as text, greatest first.
        QCOMPARE(groups, QStringList({ "Unknown x1 20", "Mar 2024 x2 130.5", "Jan 2025 x1 49.25", "Dec 2024 x1 0" }));
        // March is at index 1 because dueMonths() keeps the text order checked above, where
        // "Unknown" comes before "Mar 2024". The two summaries also cover the plural and the
        // singular wording.
        const QVariantMap march = detail->dueMonths().at(1).toMap();
        QCOMPARE(march.value("summary").toString(), QStringLiteral("2 orders — ₹130.50"));
        QCOMPARE(detail->dueMonths().at(0).toMap().value("summary").toString(), QStringLiteral("1 order — ₹20.00"));
    }

    void detailOffline_data()
    {
        QTest::addColumn<double>("cachedDue");
        QTest::addColumn<bool>("cached");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("message");
        const QString offline = QStringLiteral("Offline — showing last synced total. Order-level details and \"mark as paid\" "
                                               "need an internet connection.");
        const QString unable = QStringLiteral("Unable to load dues. Requires an internet connection.");
        // The cached total is shown only if the customer is cached and owes something. A cached
        // due of 0 gets the same "Unable to load" text as an unknown customer, so a stale zero is
        // not presented as a known balance.
        QTest::newRow("cached due") << 45.5 << true << QStringLiteral("₹45.50 due (3 orders)") << offline;
        QTest::newRow("cached without due") << 0.0 << true << QString() << unable;
        QTest::newRow("not cached") << 45.5 << false << QString() << unable;
    }
    void detailOffline()
    {
        QFETCH(double, cachedDue);
        QFETCH(bool, cached);
        QFETCH(QString, line);
        QFETCH(QString, message);
        // In the "not cached" row the store does hold a customer, but under id 8, so the lookup
        // for 7 has to miss by id and not merely find an empty table.
        cacheCustomers({ owing(cached ? 7 : 8, "Asha Cached", cachedDue, 3) });
        // The fallback covers every request without an answer of its own, so the profile, the
        // orders and the dues all fail in this test.
        rig->fake.setFallback([](const RecordedRequest&) { return duesTestDropped(); });
        auto detail = openDetail();
        QTRY_VERIFY(detailIdle(*detail));
        QCOMPARE(detail->ordersMessage(), QStringLiteral("Unable to load orders. Requires an internet connection."));
        QCOMPARE(detail->duesMessage(), message);
        QCOMPARE(detail->cachedDueLine(), line);
        QCOMPARE(detail->showingCachedDues(), !line.isEmpty());
        QVERIFY(detail->dueOrders().isEmpty());
        // The name comes from the cache even when the cached due is 0; the dues message and the
        // profile are decided separately.
        QCOMPARE(detail->customerName(), cached ? QStringLiteral("Asha Cached") : QString());
    }

    void detailMonthKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        // The month is held to 1 through 12, so 13 reads as December and 0 as January. Text
        // without a dash has no month to read and becomes "Unknown", while a year that is not a
        // number counts as 0, giving "Feb 0".
        QTest::newRow("date and time") << "2024-03-05 10:00:00" << "Mar 2024";
        QTest::newRow("month 13") << "2024-13-01" << "Dec 2024";
        QTest::newRow("month 0") << "2024-00-01" << "Jan 2024";
        QTest::newRow("one piece") << "20240305" << "Unknown";
        QTest::newRow("no year") << "x-02" << "Feb 0";
    }
    void detailMonthKeys()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QCOMPARE(CustomerDetailController::monthKey(text), label);
        QCOMPARE(CustomerDetailController::monthKey(std::nullopt), QStringLiteral("Unknown"));
    }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        // Blanks alone give "?", so the avatar is never empty. With more than two words the first
        // and the last count: "asha devi rao" becomes "AR", not "AD".
        QTest::newRow("empty") << "   " << "?";
        QTest::newRow("one word") << "asha" << "A";
        QTest::newRow("three words") << " asha devi rao " << "AR";
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(CustomerDetailController::initials(name), initials);
    }

    void detailSelection()
    {
        answerDetail(duesTestUnpaid());
        auto detail = openDetail();
        QTRY_VERIFY(detailIdle(*detail));
        // Toggling the same order twice has to leave the selection as it was.
        detail->toggleDueSelection(12);
        detail->toggleDueSelection(12);
        QVERIFY(detail->selectedDueIds().isEmpty());
        QCOMPARE(detail->selectedTotal(), 0.0);
        // Order 14 has no amount, so selecting it is valid and adds 0 to the total.
        detail->toggleDueSelection(14);
        detail->toggleDueSelection(99); // matches no order: adds nothing
        QCOMPARE(detail->selectedTotal(), 0.0);
        detail->clearDueSelection();
        detail->toggleDueSelection(12);
        QVERIFY(!detail->allSelected());
        detail->selectAllDues();
        // Selecting all keeps what was already picked in its place and appends the rest in list
        // order: 12 was chosen first, then follow 11, 13, 14 and 15. The payment sends the ids in
        // selection order, so this order is visible to the back office.
        QCOMPARE(detail->selectedDueIds(), QList<qint64>({ 12, 11, 13, 14, 15 }));
        QVERIFY(detail->allSelected());
        QCOMPARE(detail->selectionText(), QStringLiteral("5 selected — ₹199.75"));
    }

    void detailPayment_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QString>("told");
        QTest::newRow("200") << FakeResponse::json({ { "status", true }, { "message", "Updated" } }) << true
                             << "Success / Orders marked as paid";
        // A 2xx status is not enough: "applied": false means that the payment did not go through,
        // and the server's own message is shown.
        QTest::newRow("201 not applied")
            << FakeResponse::json({ { "status", true }, { "applied", false }, { "message", "Already paid" } }, 201) << false
            << "Error / Already paid";
        QTest::newRow("500") << FakeResponse::failure(500, "down") << false << kDuesTestPerhaps;
    }
    void detailPayment()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, paid);
        QFETCH(QString, told);
        answerDetail(duesTestUnpaid());
        rig->fake.on("POST", kDuesTestPayPath, answer);
        auto detail = openDetail();
        QTRY_VERIFY(detailIdle(*detail));
        // With nothing selected the call returns false and sends no request.
        QVERIFY(!QCoro::waitFor(detail->markSelectedAsPaid("Cash"))); // nothing selected
        QVERIFY(rig->fake.requestsTo(kDuesTestPayPath).isEmpty());

        // 15 is picked before 11 so that the order of order_ids in the request can be told from
        // the list order. The amount is 30 + 100.5 = 130.5.
        detail->toggleDueSelection(15);
        detail->toggleDueSelection(11);
        // The back office now has one unpaid order left.
        answerDetail({ duesTestOrder(12, 49.25, "2025-01-09 18:30:00") });
        // confirmMarkPaid() starts the payment and returns with isMarkingPaid() already up; the
        // test then polls until the flag drops.
        detail->confirmMarkPaid("UPI");
        QVERIFY(detail->isMarkingPaid());
        QTRY_VERIFY(!detail->isMarkingPaid());

        const QList<RecordedRequest> sent = rig->fake.requestsTo(kDuesTestPayPath);
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = sent.first().json();
        QCOMPARE(body.value("order_ids").toArray(), QJsonArray({ 15, 11 }));
        // This screen sends the status as the text "5", while the dues screen sends "success" to
        // the same path. The two bodies are not interchangeable.
        QCOMPARE(body.value("payment_status").toString(), QStringLiteral("5"));
        QCOMPARE(body.value("payment_method").toString(), QStringLiteral("UPI"));
        QCOMPARE(body.value("amount").toDouble(), 130.5);
        QVERIFY2(numberedFrom(body.value("transaction_no").toString(), "DUES-", rig->clock.epochMs()),
            qPrintable(body.value("transaction_no").toString()));

        QCOMPARE(duesTestNotice(), told);
        // Opening the page asks this path twice, for the latest and the unpaid orders. A confirmed
        // payment adds one request for the unpaid list, making 3; a failed one reloads nothing.
        QCOMPARE(rig->fake.requestsTo(kDuesTestOrdersPath).size(), paid ? 3 : 2); // only the dues reload
        QCOMPARE(detail->dueOrders().size(), paid ? 1 : 5);
        // A failed payment keeps the selection, so the cashier can press again for the same
        // orders.
        QCOMPARE(detail->selectedDueIds(), paid ? QList<qint64>() : QList<qint64>({ 15, 11 }));
    }

    // A second "Confirm" while the payment runs pays nothing twice.
    void detailOnePaymentAtATime()
    {
        answerDetail(duesTestUnpaid());
        // A held answer is kept back until releaseHeld(), which keeps the first payment running
        // while the others are tried.
        FakeResponse held = FakeResponse::json({ { "status", true } });
        held.held = true;
        rig->fake.on("POST", kDuesTestPayPath, held);
        auto detail = openDetail();
        QTRY_VERIFY(detailIdle(*detail));
        // Orders have to be selected here: with an empty selection the second call would return
        // false for that reason and prove nothing about the running payment.
        detail->selectAllDues();
        detail->confirmMarkPaid("Cash");
        // Waits until the first payment has reached the fake, so that the attempts below really
        // meet one in progress.
        QTRY_COMPARE(rig->fake.requestsTo(kDuesTestPayPath).size(), 1);
        QVERIFY(!QCoro::waitFor(detail->markSelectedAsPaid("Cash")));
        detail->confirmMarkPaid("Card");
        QVERIFY(detail->isMarkingPaid());
        rig->fake.releaseHeld();
        QTRY_VERIFY(!detail->isMarkingPaid());
        QCOMPARE(rig->fake.requestsTo(kDuesTestPayPath).size(), 1);
    }

    // -------------------------------------------------------------- dues

    void duesAnswers_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<double>("totalDue");
        QTest::addColumn<int>("totalCustomers");
        QTest::addColumn<bool>("offline");
        // The summary differs on purpose from the entries, whose totals in the first row make 150
        // for 2 customers. Seeing 512.75 and 9 proves that the server's figures are used and not a
        // sum.
        const QJsonObject summary { { "total_due", 512.75 }, { "total_customers", 9 } };
        QTest::newRow("duplicates keep the first")
            << duesTestAnswer({ duesTestEntry(3, "Ravi", 100, { 31 }), duesTestEntry(4, "Meera", 50, { 41 }),
                                  duesTestEntry(3, "Ravi again", 70, { 32 }) },
                   summary)
            << QStringList({ "3:Ravi:100", "4:Meera:50" }) << 512.75 << 9 << false;
        // A total sent as text is read when it is a number, so "12.5" gives 12.5. Other text and
        // booleans count as 0 without rejecting the entry.
        QTest::newRow("text totals") << duesTestAnswer({ duesTestEntry(3, "Ravi", "12.5", { 31 }),
                                            duesTestEntry(4, "Meera", "abc", { 41 }), duesTestEntry(5, "Kiran", true, { 51 }) },
                                            summary)
                                     << QStringList({ "3:Ravi:12.5", "4:Meera:0", "5:Kiran:0" }) << 512.75 << 9 << false;
        // Without a summary the number of customers falls back to the number of entries, but the
        // total stays 0 and is not added up to 150.
        QTest::newRow("no summary") << duesTestAnswer({ duesTestEntry(3, "Ravi", 100, { 31 }), duesTestEntry(4, "Meera", 50, { 41 }) })
                                    << QStringList({ "3:Ravi:100", "4:Meera:50" }) << 0.0 << 2 << false;
        // A phone sent as a number is the wrong JSON kind. One such field discards the whole
        // answer, and the screen behaves as if it were offline.
        QJsonObject numericPhone = duesTestEntry(3, "Ravi", 100, { 31 });
        numericPhone["customer_phone"] = 9845012345.0;
        QTest::newRow("numeric phone uses the cache")
            << duesTestAnswer({ numericPhone }, summary) << QStringList({ "21:Big Owner:300", "22:Small Owner:20" }) << 320.0
            << 2 << true;
        // 1e300 does not fit a 64-bit integer. Converting it would give a meaningless id, so the
        // answer is dropped in favour of the cache.
        QJsonObject hugeId = duesTestEntry(3, "Ravi", 100, { 31 });
        hugeId["customer_id"] = 1e300;
        QTest::newRow("customer id beyond an integer uses the cache")
            << duesTestAnswer({ hugeId }, summary)
            << QStringList({ "21:Big Owner:300", "22:Small Owner:20" }) << 320.0 << 2 << true;
        // -9.3e18 lies just below the smallest 64-bit integer, about -9.22e18, so the lower bound
        // is tested as well as the upper one.
        QJsonObject hugeOrderId = duesTestEntry(3, "Ravi", 100, { 31 });
        hugeOrderId["order_ids"] = QJsonArray { -9.3e18 };
        QTest::newRow("order id beyond an integer uses the cache")
            << duesTestAnswer({ hugeOrderId }, summary)
            << QStringList({ "21:Big Owner:300", "22:Small Owner:20" }) << 320.0 << 2 << true;
        QTest::newRow("500 uses the cache") << FakeResponse::failure(500, "down")
                                            << QStringList({ "21:Big Owner:300", "22:Small Owner:20" }) << 320.0 << 2 << true;
    }
    void duesAnswers()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QStringList, entries);
        QFETCH(double, totalDue);
        QFETCH(int, totalCustomers);
        QFETCH(bool, offline);
        // Saved out of order and with one customer who owes nothing. The cached list has to leave
        // out 23 and put the largest debt first, which gives 300 + 20 = 320 for 2 customers.
        cacheCustomers({ owing(22, "Small Owner", 20, 1), owing(23, "Settled", 0, 0), owing(21, "Big Owner", 300, 4) });
        rig->fake.on("GET", kDuesTestListPath, answer);
        CustomerDuesController dues(&rig->api);
        QCoro::waitFor(dues.load());
        QCOMPARE(duesTestNames(dues.entries()), entries);
        QCOMPARE(dues.totalDue(), totalDue);
        QCOMPARE(dues.totalCustomers(), totalCustomers);
        QCOMPARE(dues.isOffline(), offline);
        if (offline) {
            QCOMPARE(dues.errorMessage(), QStringLiteral("Offline — showing last synced totals. Order details and "
                                                         "\"mark as paid\" need an internet connection."));
            QVERIFY(dues.expandedIds().isEmpty());
            // Cached entries carry a count but no order ids, which is why they cannot be paid from
            // this screen. The 4 is the due_order_count stored for customer 21.
            QVERIFY(dues.entries().first().orderIds.isEmpty());
            QCOMPARE(dues.entries().first().orderCount, 4);
        } else {
            QVERIFY(dues.errorMessage().isEmpty());
            // After a load from the server every card starts expanded; cached cards have no orders
            // to open, so none is.
            QCOMPARE(dues.expandedIds().size(), entries.size());
            const CustomerDueOrder first = dues.entries().first().orders.first();
            QCOMPARE(first.dateOnly(), QStringLiteral("2025-02-20"));
            QCOMPARE(first.orderTypeText, QStringLiteral("POS"));
        }
        // Falling back to the cache is reported in errorMessage() and not by a snackbar. The
        // snackbar appears when there is nothing to show at all.
        QVERIFY(!AppSnackbar::instance().showing());
    }

    void duesOrderFields()
    {
        const CustomerDueOrder bare = CustomerDueOrder::fromJson({ { "id", 4.9 } });
        // A fractional id is cut, not rounded: 4.9 becomes 4.
        QCOMPARE(bare.id, 4);
        QCOMPARE(bare.dateOnly(), QStringLiteral("—"));
        QCOMPARE(bare.orderSerialNo, QStringLiteral("—"));
        QCOMPARE(bare.totalFormatted, QStringLiteral("—"));
        // A date that is not in the year-month-day form is returned as it came.
        QCOMPARE(CustomerDueOrder::fromJson({ { "order_datetime", "20/02/2025" } }).dateOnly(), QStringLiteral("20/02/2025"));
        // Order counts are strict where totals are lenient: the text "2" throws here, although a
        // text total_due is accepted. A list element that is not an object throws too.
        const QJsonObject textItems { { "order_items", "2" } };
        const QJsonObject numberInOrders { { "orders", QJsonArray { 1 } } };
        QVERIFY_THROWS_EXCEPTION(JsonKindError, CustomerDueOrder::fromJson(textItems));
        QVERIFY_THROWS_EXCEPTION(JsonKindError, CustomerDueEntry::fromJson(numberInOrders));
    }

    void duesPeriodAndNothingToShow_data()
    {
        QTest::addColumn<bool>("withStore");
        // With a store that holds no debt, or with no store, the result has to be the same message
        // and snackbar.
        QTest::newRow("cache owes nothing") << true;
        QTest::newRow("no store") << false;
    }
    void duesPeriodAndNothingToShow()
    {
        QFETCH(bool, withStore);
        if (withStore)
            cacheCustomers({ owing(23, "Settled", 0, 0) });
        rig->fake.on("GET", kDuesTestListPath, duesTestDropped());
        CustomerDuesController dues(&rig->api);
        // 2592000 seconds are 30 days, the period the screen opens with, counted back from the
        // rig's clock.
        QCOMPARE(dues.fromDate(), rig->clock.now().addSecs(-2592000));
        QCOMPARE(dues.toDate(), rig->clock.now());
        dues.pickDay(true, 2025, 2, 27); // after the end: sent as chosen
        dues.pickDay(false, 2025, 2, 10);
        dues.pickDay(false, 2019, 12, 31); // before the first day: refused
        dues.pickDay(true, 2025, 3, 2); // after today: refused
        QCoro::waitFor(dues.load());
        const RecordedRequest sent = rig->fake.requestsTo(kDuesTestListPath).first();
        // The two refused picks must leave the earlier choices as they were, so 27 February and 10
        // February are sent although the period runs backwards.
        QCOMPARE(sent.query.queryItemValue("from_date"), QStringLiteral("2025-02-27"));
        QCOMPARE(sent.query.queryItemValue("to_date"), QStringLiteral("2025-02-10"));
        const QString text = QStringLiteral("Unable to load dues. Requires an internet connection — any orders marked Due "
                                            "while offline will appear here once synced.");
        QCOMPARE(dues.errorMessage(), text);
        QVERIFY(!dues.isOffline());
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Error"));
        QCOMPARE(AppSnackbar::instance().message(), text);
        QCOMPARE(AppSnackbar::instance().durationMs(), qint64(4000));
        QVERIFY(!AppSnackbar::instance().atTop());
        // Days can be picked from 1 January 2020 up to the clock's today, 1 March 2025, with both
        // ends included.
        QVERIFY(!dues.canPick(2019, 12, 31));
        QVERIFY(dues.canPick(2020, 1, 1));
        QVERIFY(dues.canPick(2025, 3, 1));
        QVERIFY(!dues.canPick(2025, 3, 2));
    }

    void duesSettlement_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QString>("told");
        QTest::newRow("200") << FakeResponse::json({ { "status", true } }) << true
                             << "Payment Recorded / Ravi Kumar's dues marked as paid via UPI";
        // This answer has no message, so the screen's own wording is used.
        QTest::newRow("201 not applied")
            << FakeResponse::json({ { "status", true }, { "applied", false } }, 201) << false
            << "Error / Payment was not confirmed by the server. Please retry or contact support before closing this "
               "order.";
        QTest::newRow("500") << FakeResponse::failure(500, "down") << false << kDuesTestPerhaps;
    }
    void duesSettlement()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, paid);
        QFETCH(QString, told);
        rig->fake.on("GET", kDuesTestListPath,
            duesTestAnswer({ duesTestEntry(3, "Ravi Kumar", 80.5, { 31, 32 }) }, QJsonObject { { "total_due", 80.5 } }));
        // The answer is held back so that the marking state can be seen before the payment ends.
        FakeResponse held = answer;
        held.held = true;
        rig->fake.on("POST", kDuesTestPayPath, held);
        CustomerDuesController dues(&rig->api);
        QCoro::waitFor(dues.load());
        // The card is folded by hand first. After the payment an open card then shows that a
        // reload took place, and a folded one that it did not.
        dues.toggleExpanded(3);
        QVERIFY(dues.expandedIds().isEmpty());
        dues.confirmPayment(3, "UPI");
        // The customer is marked as soon as the press returns, before any answer.
        QCOMPARE(dues.markingIds(), QSet<qint64>({ 3 }));
        QTRY_COMPARE(rig->fake.requestsTo(kDuesTestPayPath).size(), 1);
        rig->fake.releaseHeld();
        QTRY_VERIFY(dues.markingIds().isEmpty());
        const QJsonObject body = rig->fake.requestsTo(kDuesTestPayPath).first().json();
        QCOMPARE(body.value("order_ids").toArray(), QJsonArray({ 31, 32 }));
        QCOMPARE(body.value("payment_status").toString(), QStringLiteral("success"));
        QCOMPARE(body.value("amount").toDouble(), 80.5);
        // The number carries the customer id as well as the time, which the detail screen's
        // "DUES-" prefix does not.
        QVERIFY2(numberedFrom(body.value("transaction_no").toString(), "DUES-3-", rig->clock.epochMs()),
            qPrintable(body.value("transaction_no").toString()));
        QCOMPARE(rig->fake.requestsTo(kDuesTestListPath).size(), paid ? 2 : 1);
        QCOMPARE(dues.expandedIds().contains(3), paid); // a reload expands every card again
        QCOMPARE(duesTestNotice(), told);
    }

    // A press whose answer never came (a dropped exchange, a server error),
    // or that never reached the back office, is pressed again on a screen
    // opened anew: the same number goes, whatever method the second press
    // names, and nothing waits in the payment queue. A refusal ends the act:
    // the next press is a new number.
    void duesRetryKeepsItsNumber_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("first"); // the back office's answer to the first press
        QTest::addColumn<QString>("method"); // of the second press
        QTest::addColumn<QString>("told"); // after the first press
        QTest::addColumn<bool>("sameNumber");
        const QString failed = QStringLiteral("Error / Failed to update payment status");
        // Both screens go through the same five cases. A drop and an unreachable server read
        // "Failed to update", a 500 reads "Not confirmed", and yet in all three the number has to
        // be kept. Only the 422 refusal gives it up.
        for (const QString screen : { "dues", "detail" }) {
            QTest::addRow("%s, dropped", qPrintable(screen)) << screen << "dropped" << "Cash" << failed << true;
            QTest::addRow("%s, 500", qPrintable(screen)) << screen << "500" << "Cash" << kDuesTestPerhaps << true;
            QTest::addRow("%s, 500, then card", qPrintable(screen))
                << screen << "500" << "Card" << kDuesTestPerhaps << true;
            QTest::addRow("%s, unreachable", qPrintable(screen)) << screen << "unreachable" << "Cash" << failed << true;
            QTest::addRow("%s, refused", qPrintable(screen))
                << screen << "refused" << "Cash" << "Error / Amount does not match" << false;
        }
    }
    void duesRetryKeepsItsNumber()
    {
        QFETCH(QString, screen);
        QFETCH(QString, first);
        QFETCH(QString, method);
        QFETCH(QString, told);
        QFETCH(bool, sameNumber);
        // No customers are needed in the store; the check at the end reads its pending payments.
        QVERIFY(rig->openStore());
        // The entry has the same ids and amount as the two orders picked on the detail page, 30 +
        // 100.5 = 130.5, so one set of expectations fits both screens.
        rig->fake.on("GET", kDuesTestListPath,
            duesTestAnswer({ duesTestEntry(7, "Asha Rao", 130.5, { 15, 11 }) }, QJsonObject { { "total_due", 130.5 } }));
        answerDetail(duesTestUnpaid());
        // The screen as the cashier opens it, then the press.
        std::unique_ptr<CustomerDuesController> dues;
        std::unique_ptr<CustomerDetailController> detail;
        const auto open = [&] {
            if (screen == "dues") {
                dues = std::make_unique<CustomerDuesController>(&rig->api);
                QCoro::waitFor(dues->load());
                QCOMPARE(dues->entries().size(), 1);
            } else {
                detail = openDetail();
                QTRY_VERIFY(detailIdle(*detail));
                detail->toggleDueSelection(15);
                detail->toggleDueSelection(11);
            }
        };
        // Whichever controller open() built decides the path. The wait ends when the attempt is
        // over, whether it succeeded or not.
        const auto press = [&](const QString& how) {
            if (dues) {
                dues->confirmPayment(7, how);
                QTRY_VERIFY(dues->markingIds().isEmpty());
            } else {
                detail->confirmMarkPaid(how);
                QTRY_VERIFY(!detail->isMarkingPaid());
            }
        };
        if (first == "dropped")
            rig->fake.on("POST", kDuesTestPayPath, duesTestDropped());
        else if (first == "500")
            rig->fake.on("POST", kDuesTestPayPath, FakeResponse::failure(500, "down"));
        else if (first == "refused")
            rig->fake.on("POST", kDuesTestPayPath, FakeResponse::failure(422, "Amount does not match"));
        open();
        // The connection is cut after the screen has loaded. Cutting it earlier would leave
        // nothing to pay.
        if (first == "unreachable")
            rig->fake.refuse();
        press("Cash");
        QCOMPARE(duesTestNotice(), told);
        // The server has to be back before the screen is opened again, because open() waits for a
        // successful load.
        if (first == "unreachable")
            QVERIFY(rig->fake.resume());

        // The screen is left and opened again.
        dues.reset();
        // Both controllers are destroyed, so a number that comes back on the second press cannot
        // have been kept in a controller's members.
        detail.reset();
        open();
        rig->fake.on("POST", kDuesTestPayPath, FakeResponse::json({ { "status", true } }));
        // The clock moves on 5 seconds so that a number made at the second press would differ from
        // the first. With a standing clock a new number could look like the kept one.
        rig->clock.advance(5000);
        AppSnackbar::instance().reset();
        press(method);
        QCOMPARE(AppSnackbar::instance().title(), screen == "dues" ? QStringLiteral("Payment Recorded") : QStringLiteral("Success"));

        const QList<RecordedRequest> sent = rig->fake.requestsTo(kDuesTestPayPath);
        QVERIFY(!sent.isEmpty());
        // A set counts distinct numbers, however many requests were recorded: 1 when the act goes
        // on, 2 when the refusal ended it.
        QSet<QString> numbers;
        for (const RecordedRequest& request : sent)
            numbers << request.json().value("transaction_no").toString();
        QCOMPARE(numbers.size(), sameNumber ? 1 : 2);
        // A new act's number is made at its press ("DUES-7-<ms>" on the dues screen).
        const QString prefix = screen == "dues" ? QStringLiteral("DUES-7-") : QStringLiteral("DUES-");
        // A kept number holds the time of the first press, 5000 ms before the clock's present
        // time; a new one holds the present time.
        const qint64 pressedAt = rig->clock.epochMs() - (sameNumber ? 5000 : 0);
        QVERIFY2(numberedFrom(sent.last().json().value("transaction_no").toString(), prefix, pressedAt),
            qPrintable(sent.last().json().value("transaction_no").toString()));
        QCOMPARE(sent.last().json().value("payment_method").toString(), method);
        QCOMPARE(sent.last().json().value("order_ids").toArray(), QJsonArray({ 15, 11 }));
        // Never queued: these screens need the connection.
        QCOMPARE(rig->database->getPendingPaymentUpdates()->size(), 0);
    }

    // Money on both screens takes the company's symbol.
    void configuredCurrencySymbol()
    {
        Settings settings;
        // The blank belongs to the symbol, which is how "AED " and 100.50 become "AED 100.50".
        settings.currencySymbol = QStringLiteral("AED ");
        AppConfig::initializeSettings(settings);
        answerDetail(duesTestUnpaid());
        rig->fake.on("GET", kDuesTestListPath, duesTestAnswer({ duesTestEntry(3, "Ravi", 80.5, { 31 }) }));
        auto detail = openDetail();
        QTRY_VERIFY(detailIdle(*detail));
        detail->toggleDueSelection(11);
        CustomerDuesController dues(&rig->api);
        QCoro::waitFor(dues.load());
        // The texts are collected before the reset and compared after it. A failing QCOMPARE
        // leaves the function at once and would otherwise carry the AED symbol into the tests that
        // follow.
        const QStringList shown { detail->selectionText(), detail->grandTotalText(),
            detail->dueMonths().at(1).toMap().value("summary").toString(), dues.cards().first().toMap().value("totalText").toString() };
        AppConfig::resetCompanySettings();
        QCOMPARE(shown, QStringList({ "1 selected — AED 100.50", "AED 199.75", "2 orders — AED 130.50", "AED 80.50" }));
    }

    // What the terminal shows against the demo outlet: three customers owing
    // in the last 30 days, and a settled customer leaving the list.
    void demoOutletDues()
    {
        // The seed fills the same fake that the other tests set up by hand, so the names, ids and
        // counts below have to follow the seed data.
        DemoSeed::seed(rig->fake);
        CustomerDuesController dues(&rig->api);
        QCoro::waitFor(dues.load());
        QCOMPARE(dues.entries().size(), 3);
        QCOMPARE(dues.totalCustomers(), 3);
        auto detail = std::make_unique<CustomerDetailController>(&rig->api, QVariantMap { { "customerId", 311 } });
        detail->onInit();
        QTRY_VERIFY(detailIdle(*detail));
        QCOMPARE(detail->customerName(), QStringLiteral("Eleanor Whitfield"));
        QCOMPARE(detail->orders().size(), 4);
        QCOMPARE(detail->dueOrders().size(), 3);
        detail->selectAllDues();
        QVERIFY(QCoro::waitFor(detail->markSelectedAsPaid("Cash")));
        QVERIFY(detail->dueOrders().isEmpty());
        // dues still holds the list from before customer 311 was settled on the other controller.
        // This payment reloads it, so both settled customers go at once and 3 entries become 1.
        QVERIFY(QCoro::waitFor(dues.markCustomerPaid(dues.entries().at(1), "Card")));
        QCOMPARE(dues.entries().size(), 1);
    }

    // A customer's phone and an order's number read the same on the dues
    // card, the printed statement, the people table and the order pages.
    void duesShowWhatTheRestShows_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("peopleRow");
        QTest::addColumn<QString>("duesLine");
        QTest::addColumn<QString>("printedLine");
        QTest::addColumn<QString>("number");
        QTest::newRow("code and number") << "+91" << "9845012345" << "ORD-9" << "+919845012345" << "+91 9845012345"
                                         << "Phone   : +91 9845012345" << "ORD-9";
        // A phone that already has its country code is not given it a second time, and blanks
        // around it are trimmed, as the next row shows.
        QTest::newRow("phone with its own code") << "+1" << "+15550100123" << "S-31" << "+15550100123" << "+15550100123"
                                                 << "Phone   : +15550100123" << "S-31";
        QTest::newRow("own code among blanks") << "+1" << " +15550100123 " << "S-31" << "+15550100123"
                                               << "+15550100123" << "Phone   : +15550100123" << "S-31";
        // Without a code the printed line keeps the separating blank, so two blanks stand before
        // the number there and none on the card.
        QTest::newRow("no code") << "" << "5550100" << "S-31" << "5550100" << "5550100" << "Phone   :  5550100"
                                 << "S-31";
        // A long terminal serial is shortened to digits: the date 20240503 stays and the last
        // part, 7, is filled up to 007. The short form POS-1-11 gives 111 with no filling.
        QTest::newRow("terminal serial") << "+91" << "9845012345" << "POS-ab12-20240503-7" << "+919845012345"
                                         << "+91 9845012345" << "Phone   : +91 9845012345" << "120240503007";
        QTest::newRow("short terminal serial") << "+91" << "9845012345" << "POS-1-11" << "+919845012345"
                                               << "+91 9845012345" << "Phone   : +91 9845012345" << "111";
    }
    void duesShowWhatTheRestShows()
    {
        QFETCH(QString, code);
        QFETCH(QString, phone);
        QFETCH(QString, serial);
        QFETCH(QString, peopleRow);
        QFETCH(QString, duesLine);
        QFETCH(QString, printedLine);
        QFETCH(QString, number);
        UserList person;
        person.countryCode = code;
        person.phone = phone;
        QCOMPARE(person.shownPhone(), peopleRow);

        QJsonObject entry = duesTestEntry(3, "Ravi", 100, { 31 });
        entry["country_code"] = code;
        entry["customer_phone"] = phone;
        // QJsonArray and QJsonObject hand out copies here, so the changed order has to be put back
        // into the array and the array back into the entry. Without that the serial would never
        // reach the answer.
        QJsonArray orders = entry["orders"].toArray();
        QJsonObject order = orders.first().toObject();
        order["order_serial_no"] = serial;
        orders[0] = order;
        entry["orders"] = orders;
        rig->fake.on("GET", kDuesTestListPath, duesTestAnswer({ entry }));
        CustomerDuesController dues(&rig->api);
        QCoro::waitFor(dues.load());
        const QVariantMap card = dues.card(3);
        QCOMPARE(card.value("phoneLine").toString(), duesLine);
        QCOMPARE(card.value("orders").toList().first().toMap().value("serial").toString(), number);
        QCOMPARE(OrderNumbers::displayNumberFor(serial), number); // the bill's and the order page's number

        QStringList printed;
        for (const QVariant& line : DuesSlips::statementLines("Store", dues.entries().first(), QDate(2025, 2, 1),
                 QDate(2025, 2, 28), 48, QDate(2025, 3, 1)))
            printed << line.toMap().value("text").toString();
        QVERIFY2(printed.contains(printedLine), qPrintable(printed.join('\n')));
        // The statement pads the number to 12 columns before the date. "120240503007" has exactly
        // 12 characters, so its date follows with no gap, while "S-31" gets 8 blanks.
        QVERIFY2(std::any_of(printed.cbegin(), printed.cend(),
                     [&](const QString& line) { return line.startsWith(number.leftJustified(12) + "20-Feb"); }),
            qPrintable(printed.join('\n')));
    }

    void duesCachedCardSettlesNothing()
    {
        cacheCustomers({ owing(21, "Big Owner", 300, 4) });
        rig->fake.on("GET", kDuesTestListPath, duesTestDropped());
        CustomerDuesController dues(&rig->api);
        QCoro::waitFor(dues.load());
        QVERIFY(dues.isOffline());
        // A cached entry has no order ids, so there is nothing the server could settle. The press
        // ends in an error notice, clears the marking state and sends no request.
        dues.confirmPayment(21, "Cash");
        QTRY_COMPARE(AppSnackbar::instance().title(), QStringLiteral("Error"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Failed to update payment status"));
        QVERIFY(dues.markingIds().isEmpty());
        QVERIFY(rig->fake.requestsTo(kDuesTestPayPath).isEmpty());
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The .moc include must stay,
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCustomerDues)
#include "tst_customer_dues.moc"
