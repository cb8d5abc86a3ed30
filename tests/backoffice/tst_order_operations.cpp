/*
 * Drives the back-office client against an in-process fake server and checks both sides: the
 * outcome the caller gets and the requests that were sent. A test sets answers on the fake by
 * method and path, calls the client, waits for the coroutine and then reads the recorded requests.
 * The server is started before each test row and the shared state is taken down after it. Timeout
 * tests swap in a hand-driven clock and hold the task themselves, so that seconds pass without
 * real waiting. A recurring theme is telling "the server took it" from "nothing was sent", because
 * that decides whether a retry could double an order.
 */
#include "ApiService.h"
#include "AppLogger.h"
#include "BackOfficeRig.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "FreshAppLogger.h"
#include "OrderFixtures.h"
#include "OrderPayload.h"
#include "PrintRecord.h"
#include "ServiceRegistry.h"

#include <QCoro/QCoroTimer>
#include <QtTest>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {
// The client's own text for a conflict in which the server names neither an order nor a reason.
const QString kConflictTable = QStringLiteral("Table already has an active order");

FakeResponse fixture(const QString& name, int status = 200)
{
    return FakeResponse::json(OrderFixtures::load(name), status);
}

// A value that arrives after a real suspension, so a payload holding it is still incomplete when
// the client gets it. The parameter is taken by value because it must survive the suspension
// inside the coroutine; a reference to a temporary would dangle.
QCoro::Task<QVariant> later(QVariant value)
{
    co_await QCoro::sleepFor(1ms);
    co_return value;
}

// Being a coroutine, it stores the exception in its task, and the exception comes out where the
// task is awaited, not where this is called.
QCoro::Task<QVariant> failing()
{
    co_await QCoro::sleepFor(1ms);
    throw std::runtime_error("price lookup failed");
}
}

// The order operations of the back-office client against a fake back office.
class TestOrderOperations : public QObject {
    Q_OBJECT
    BackOfficeRig rig;
    // Refers to the pointer inside the rig, not to the server it holds, so a server put there
    // later is seen here as well. It must stay below rig, because members are initialised in the
    // order they are declared.
    std::unique_ptr<FakeBackOffice>& fake = rig.fake;
    ApiService api;

    // Blocks on the task while an event loop keeps running, so sockets and timers still work.
    // Tests that move the clock themselves cannot use it, since it returns only when the task is
    // finished.
    template <class T> static T run(QCoro::Task<T>&& task)
    {
        return QCoro::waitFor(std::move(task));
    }

    // Sets the three answers of a merge: the table's order conflicts with running order 812, the
    // lines are added to it, and its details are read. Tests that need one step to go wrong set
    // that route again afterwards, and the later answer replaces this one.
    void serveRunningOrder812()
    {
        fake->on("POST", "/pos/orders",
            FakeResponse::json(
                { { "order_id", 812 }, { "message", "Added to running order" } }, 409));
        fake->on("POST", "/pos/orders/{id}/add-items", fixture("add_items.json", 201));
        fake->on("GET", "/admin/pos-order/show/{id}", fixture("order_details.json"));
    }

private slots:
    // QtTest calls this before each test function and again for each data row, so recorded
    // requests do not carry over between rows.
    void init() { QVERIFY(rig.start(QStringLiteral("k"))); }
    // Runs after a failed check too, which is why shared state is undone here and not at the end
    // of the tests.
    void cleanup()
    {
        ServiceRegistry::instance().reset();
        DatabaseService().closeDatabase();
        rig.stop();
    }

    // ------------------------------------------------------------ placement

    void conflictMergesIntoTheRunningOrder()
    {
        serveRunningOrder812();
        // Not const, because the placement writes the client order key into this map.
        QVariantMap payload { { "order_type", 20 }, { "items", QVariantList { 1, 2 } } };
        const auto placed = run(api.placeDiningOrder(payload));
        QVERIFY2(placed, qPrintable(placed.message));
        QVERIFY(placed->isExistingOrder);
        QCOMPARE(placed->id, 812);
        // The conflict answer has no serial number. This one is read from the order details, as
        // the test with unreadable details shows by getting an empty one.
        QCOMPARE(placed->orderSerialNo, QStringLiteral("DI-1042"));
        QCOMPARE(placed->message, QStringLiteral("Added to running order"));
        QCOMPARE(placed->responseData.value("id"), QJsonValue(812));

        const QString key = payload.value("client_order_key").toString();
        QVERIFY(!key.isEmpty()); // stays in the caller's payload for a retry
        const auto requests = fake->requests();
        // The order is fixed: the refused placement, the added lines, then the details.
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[1].path, QStringLiteral("/pos/orders/812/add-items"));
        QCOMPARE(requests[1].json(), requests[0].json()); // same payload, same key
        QCOMPARE(requests[1].json().value("client_order_key").toString(), key);
        QCOMPARE(requests[2].method, QByteArray("GET"));
        QCOMPARE(requests[2].path, QStringLiteral("/admin/pos-order/show/812"));
    }

    void refusedPlacements_data()
    {
        QTest::addColumn<bool>("dineIn");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message"); // "" for the body itself
        // With an empty body the client supplies its own conflict text; in the next row the
        // server's message is passed on.
        QTest::newRow("409 without order or message")
            << true << 409 << QByteArray("{}") << kConflictTable;
        QTest::newRow("409 with a message")
            << true << 409 << QByteArray(R"({"message":"Table 4 is busy"})") << "Table 4 is busy";
        // An order id sent as text is not converted. Adding lines to a guessed order would be
        // worse than failing, so the row expects the type error and a single request.
        QTest::newRow("409 order id as text")
            << true << 409 << QByteArray(R"({"order_id":"812"})")
            << "Type error at \"order_id\": expected an integer, got text";
        // Merging belongs to dine-in placements with status 409. A delivery order with a perfectly
        // good order_id still fails, and so does a dine-in order with 422; both give the raw body
        // as message.
        QTest::newRow("delivery 409 fails with the body")
            << false << 409 << QByteArray(R"({"order_id":812})") << "";
        QTest::newRow("dine-in 422 fails with the body")
            << true << 422 << QByteArray(R"({"message":"Bad"})") << "";
    }
    void refusedPlacements()
    {
        QFETCH(bool, dineIn);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // The two kinds of placement use different routes, so the answer is set on the one that
        // this row will call.
        fake->on("POST", dineIn ? "/pos/orders" : "/admin/pos", raw(status, body));
        QVariantMap payload { { "order_type", dineIn ? 20 : 10 } };
        const auto placed = run(
            dineIn ? api.placeDiningOrder(payload) : api.placeDeliveryAndTakeAwayOrder(payload));
        QVERIFY(!placed);
        QCOMPARE(placed.message, message.isEmpty() ? QString::fromUtf8(body) : message);
        QCOMPARE(placed.httpStatus, status);
        QCOMPARE(fake->requests().size(), 1); // nothing was added anywhere
    }

    // Once the lines are added, a failure to read the details must not turn the result into an
    // error, or the caller might send the same lines again. The id from the conflict is enough;
    // the serial number is left empty.
    void mergeStandsWhenTheDetailsCannotBeRead()
    {
        serveRunningOrder812();
        fake->on("GET", "/admin/pos-order/show/{id}", FakeResponse::failure(500, "down"));
        QVariantMap payload { { "order_type", 20 } };
        const auto placed = run(api.placeDiningOrder(payload));
        QVERIFY2(placed, qPrintable(placed.message));
        QVERIFY(placed->isExistingOrder);
        QCOMPARE(placed->id, 812);
        QCOMPARE(placed->orderSerialNo, QString());
        QCOMPARE(fake->requestsTo("/pos/orders/812/add-items").size(), 1);
    }

    void mergeFailsWhenTheLinesAreRefused()
    {
        serveRunningOrder812();
        // Has to come after the shared setup, because the last answer set for a route is the one
        // served.
        fake->on("POST", "/pos/orders/{id}/add-items", raw(500, "boom"));
        QVariantMap payload { { "order_type", 20 } };
        const auto placed = run(api.placeDiningOrder(payload));
        QVERIFY(!placed);
        QCOMPARE(placed.message, QStringLiteral("Failed to add items to order: boom"));
        QCOMPARE(placed.httpStatus, 500);
        // Nothing was accepted in this case: the placement got 409 and the added lines got 500.
        QVERIFY(!placed.acceptedByServer());
    }

    // The hard case of a merge: the server adds the lines but its answer is lost, so the caller
    // sees a failure and tries again. The key kept in the payload is what lets the server
    // recognise the second attempt.
    void retryAfterLostAddItemsAnswerAddsTheLinesOnce()
    {
        serveRunningOrder812();
        // The back office dedupes added lines on the order key, as it does orders.
        QSet<QString> keysSeen;
        int linesAdded = 0;
        bool loseAnswers = true;
        // Captures the counters by reference, so one handler serves both attempts and loseAnswers
        // can be switched between them.
        fake->on("POST", "/pos/orders/{id}/add-items", [&](const RecordedRequest& r) {
            const QString key = r.json().value("client_order_key").toString();
            // The first request brings a new key and counts 2 lines. The retry brings the same key
            // and counts none, so the total stays at 2; with a new key it would reach 4.
            if (!key.isEmpty() && !keysSeen.contains(key)) {
                keysSeen.insert(key);
                linesAdded += r.json().value("items").toArray().size();
            }
            // The connection is dropped after the lines are counted, which models a change that
            // was made but not confirmed.
            if (loseAnswers) {
                FakeResponse lost;
                lost.dropConnection = true;
                return lost;
            }
            return fixture("add_items.json", 201);
        });
        QVariantMap payload { { "order_type", 20 }, { "items", QVariantList { 1, 2 } } };
        const auto first = run(api.placeDiningOrder(payload));
        QVERIFY(!first);
        // No answer arrived, so there is no HTTP status, and the reason is found in requestError
        // instead.
        QCOMPARE(first.httpStatus, 0);
        QVERIFY(first.requestError.has_value());

        loseAnswers = false;
        // Must be the same map as before, because the first call left the key in it. A fresh map
        // would start without that key.
        const auto retried = run(api.placeDiningOrder(payload));
        QVERIFY2(retried, qPrintable(retried.message));
        QVERIFY(retried->isExistingOrder);
        QCOMPARE(linesAdded, 2);
        QCOMPARE(keysSeen.size(), 1);
        // Checks the key on each add-items request, the lost ones included, against the one the
        // caller still holds.
        for (const RecordedRequest& r : fake->requestsTo("/pos/orders/812/add-items"))
            QCOMPARE(r.json().value("client_order_key").toString(),
                payload.value("client_order_key").toString());
    }

    // A 2xx answer that cannot be read is still an accepted change. The status has to survive the
    // failed read, so that a caller can tell this case from a refusal and need not repeat the
    // order.
    void acceptedAnswersThatCannotBeReadCarryTheirStatus_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failingKey");
        QTest::newRow("placement serial as a number")
            << "place" << 201 << QByteArray(R"({"data":{"id":5,"order_serial_no":5}})")
            << "data.order_serial_no";
        // Valid JSON is not enough: without data there is no order to return, and the error names
        // that key.
        QTest::newRow("placement without data")
            << "place" << 200 << QByteArray(R"({"x":1})") << "data";
        QTest::newRow("add-items total as a number")
            << "add" << 200 << QByteArray(R"({"data":{"id":5,"total_currency_price":12.5}})")
            << "data.total_currency_price";
        QTest::newRow("draft id as text")
            << "draft" << 200 << QByteArray(R"({"data":{"id":"57"}})") << "data.id";
        // The number is spelt out in the bytes, because 57.0 is refused where 57 would be
        // accepted.
        QTest::newRow("draft id 57.0")
            << "draft" << 201 << QByteArray(R"({"data":{"id":57.0}})") << "data.id";
    }
    void acceptedAnswersThatCannotBeReadCarryTheirStatus()
    {
        QFETCH(QString, operation);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failingKey);
        // Answers whatever route the chosen operation uses, so the table does not need to list
        // paths.
        fake->setFallback([&](const RecordedRequest&) { return raw(status, body); });
        QVariantMap payload { { "order_type", 10 } };
        // The operations return different result types. Converting each to an outcome of int keeps
        // the status and message, so one set of checks fits them all.
        ApiOutcome<int> outcome;
        if (operation == "place")
            outcome = ApiOutcome<int>::from(run(api.placeDeliveryAndTakeAwayOrder(payload)));
        else if (operation == "add")
            outcome = ApiOutcome<int>::from(run(api.addItemToDiningOrder(5, payload)));
        else
            outcome = ApiOutcome<int>::from(run(api.updateDraftOrder(57, payload)));
        QCOMPARE(outcome.httpStatus, status);
        // True although the outcome itself is a failure: this reports what the server did, not
        // whether its answer was understood.
        QVERIFY(outcome.acceptedByServer());
        QVERIFY2(outcome.message.contains(QStringLiteral("\"%1\"").arg(failingKey)),
            qPrintable(outcome.message));
    }

    void pendingValuesAreResolvedBeforeSending_data()
    {
        QTest::addColumn<bool>("draft");
        QTest::newRow("add items") << false;
        QTest::newRow("draft update") << true;
    }
    // Both operations must wait for unfinished values in the payload and send the finished ones,
    // leaving the caller's map as it was.
    void pendingValuesAreResolvedBeforeSending()
    {
        QFETCH(bool, draft);
        fake->on("POST", "/pos/orders/{id}/add-items", fixture("add_items.json"));
        fake->on("PUT", "/pos/orders/{id}/update-draft", fixture("draft_update.json"));
        // Covers three positions: directly in the map, in a map inside a list, and directly in a
        // list next to a plain value.
        QVariantMap payload { { "qty", PendingValue::in(later(5)) },
            { "lines",
                QVariantList { QVariantMap { { "name", PendingValue::in(later("Tea")) } },
                    PendingValue::in(later(7)), 3 } } };
        const auto changed = draft
            ? ApiOutcome<int>::from(run(api.updateDraftOrder(57, payload)))
            : ApiOutcome<int>::from(run(api.addItemToDiningOrder(812, payload)));
        // An empty message means that no step failed. On a failure QCOMPARE prints the text, which
        // says more than a bare false.
        QCOMPARE(changed.message, QString());
        const QJsonObject sent = fake->requests().value(0).json();
        QCOMPARE(sent.value("qty"), QJsonValue(5));
        // Resolved values take the place of the pending ones: the list is still a map, 7 and 3, in
        // that order.
        QCOMPARE(sent.value("lines"),
            QJsonValue(QJsonArray { QJsonObject { { "name", "Tea" } }, 7, 3 }));
        QVERIFY(PendingValue::isPending(payload.value("qty"))); // the caller's map is unchanged
    }

    void unresolvablePayloadsAreNotSent_data()
    {
        QTest::addColumn<QVariantMap>("payload");
        QTest::addColumn<QString>("message");
        // Values are resolved inside a list but not inside a list within that list. What is left
        // over is reported by its path, here the first entry of the first entry of lines.
        QTest::newRow("pending inside a list inside a list")
            << QVariantMap { { "lines",
                   // QVariant spelt out: clang reads a list of one list as a copy.
                   QVariantList { QVariant(QVariantList { PendingValue::in(later(1)) }) } } }
            << "Converting object to an encodable object failed: \"lines[0][0]\" is a value still "
               "being computed";
        // The text of the exception becomes the message of the outcome, so the error does not
        // escape into the caller's coroutine.
        QTest::newRow("a pending value fails")
            << QVariantMap { { "price", PendingValue::in(failing()) } } << "price lookup failed";
    }
    void unresolvablePayloadsAreNotSent()
    {
        QFETCH(QVariantMap, payload);
        QFETCH(QString, message);
        const auto added = run(api.addItemToDiningOrder(812, payload));
        QVERIFY(!added);
        QCOMPARE(added.message, message);
        // Status 0 and an empty request list together show that the client stopped before using
        // the network.
        QCOMPARE(added.httpStatus, 0);
        QVERIFY(fake->requests().isEmpty());
    }

    // ---------------------------------------------------------------- reads

    void orderDetailsAreCachedWithoutWaiting_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("readable");
        QTest::newRow("full order") << "" << QJsonValue() << true;
        QTest::newRow("unreadable order is still cached")
            << "data.order_type" << QJsonValue("3") << false;
    }
    void orderDetailsAreCachedWithoutWaiting()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(bool, readable);
        // The fetch is given nothing but an id, so the database has to be registered before the
        // call for the client to find it.
        auto* db = ServiceRegistry::instance().put(new DatabaseService);
        const QJsonObject answer = OrderFixtures::patched("order_details.json", path, value);
        fake->on("GET", "/admin/pos-order/show/812", FakeResponse::json(answer));
        const auto fetched = run(api.fetchOrderDetails(812));
        QCOMPARE(fetched.ok(), readable);
        // On an unreadable order the outcome fails but keeps status 200, as the server did answer.
        if (readable)
            QCOMPARE(fetched->data->orderSerialNo, QStringLiteral("DI-1042"));
        else
            QCOMPARE(fetched.httpStatus, 200);
        // The fetch does not wait for the write, so the cache may still be empty when it returns.
        // The macro keeps the event loop running until the entry appears or its time is up.
        QTRY_VERIFY(db->getCachedOrderDetails(812)->has_value());
        // Compares the whole data map, which shows that the raw answer is cached and not the
        // values the model kept. The first star opens the read's outcome, the second the cached
        // entry in it.
        QCOMPARE(QJsonObject::fromVariantMap(**db->getCachedOrderDetails(812)),
            answer.value("data").toObject());
    }

    void failedReads_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // 500 bytes, of which the message may quote the first 200. The letters change at 300, so
        // the expected text holds nothing but "a", and a missing cut would show up as a longer
        // text.
        const QByteArray long500 = QByteArray(300, 'a') + QByteArray(200, 'b');
        QTest::newRow("listing 401") << "listing" << 401 << long500
                                     << "Session expired (401). Please log out and log back in. "
                                        "Body: "
                + QString(200, QLatin1Char('a'));
        // Other statuses name the code and quote the body, without the advice to log in again that
        // 401 gets.
        QTest::newRow("listing 503") << "listing" << 503 << QByteArray("down")
                                     << "Failed to load order listing (HTTP 503). Body: down";
        // The two ways of reading details word their failures differently: one leaves the status
        // out, the other puts it at the end.
        QTest::newRow("details 404")
            << "details" << 404 << QByteArray("{}") << "Failed to load order details";
        QTest::newRow("bare details 500")
            << "bare" << 500 << QByteArray("{}") << "Failed to get order details: 500";
        // Status 200 with a body that is not JSON is a failure too. The message then comes from
        // the JSON reader.
        QTest::newRow("bare details not JSON")
            << "bare" << 200 << QByteArray("<html>") << readerError("<html>");
        QTest::newRow("customer orders 500")
            << "customer" << 500 << QByteArray("{}") << "Failed to load customer orders (HTTP 500)";
    }
    void failedReads()
    {
        QFETCH(QString, operation);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        fake->setFallback([&](const RecordedRequest&) { return raw(status, body); });
        ApiOutcome<int> outcome;
        if (operation == "listing")
            outcome = ApiOutcome<int>::from(run(api.fetchOrderListing("/pos/orders?page=1")));
        else if (operation == "details")
            outcome = ApiOutcome<int>::from(run(api.fetchOrderDetails(5)));
        else if (operation == "bare")
            outcome = ApiOutcome<int>::from(run(api.getOrderDetails(5)));
        else
            outcome = ApiOutcome<int>::from(run(api.fetchCustomerOrders(9, 20, true)));
        QCOMPARE(outcome.message, message);
        QCOMPARE(outcome.httpStatus, status);
    }

    void deliveryOrdersQuery_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("query");
        // A blank is a search like any other and is sent as "+". An empty search leaves the
        // parameter out altogether.
        QTest::newRow("blank search") << " "
                                      << "tab=ready&page=2&per_page=10&order_serial_no=+";
        QTest::newRow("empty search") << ""
                                      << "tab=ready&page=2&per_page=10";
        // The & has to be sent as %26; left bare, it would end the value after "A" and start
        // another parameter.
        QTest::newRow("encoded search") << "A&1"
                                        << "tab=ready&page=2&per_page=10&order_serial_no=A%261";
    }
    void deliveryOrdersQuery()
    {
        QFETCH(QString, search);
        QFETCH(QString, query);
        fake->on("GET", "/pos/orders/delivery-orders",
            FakeResponse::json({ { "data", QJsonArray { QJsonObject { { "id", 1 } } } } }));
        const auto listed = run(api.fetchDeliveryOrders(search, 2, "ready"));
        QVERIFY2(listed, qPrintable(listed.message));
        QCOMPARE(listed->rows.size(), 1);
        // Compared in encoded form, because decoding would hide the difference between an escaped
        // & and a bare one.
        QCOMPARE(fake->requests().value(0).query.query(QUrl::FullyEncoded), query);
    }

    // The unpaid filter appears in the query when it is asked for. Without the third argument the
    // parameter is absent, not sent as 0.
    void customerOrdersQuery()
    {
        fake->on("GET", "/pos/customer/9/orders", FakeResponse::json({}));
        QVERIFY(run(api.fetchCustomerOrders(9, 20, true)));
        QVERIFY(run(api.fetchCustomerOrders(9, 20)));
        QCOMPARE(fake->requests().value(0).query.query(), QStringLiteral("per_page=20&unpaid=1"));
        QCOMPARE(fake->requests().value(1).query.query(), QStringLiteral("per_page=20"));
    }

    // -------------------------------------------------------------- changes

    void paymentStatus_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        // Status 200 alone does not confirm a payment. An answer that says applied is false must
        // keep the order open.
        QTest::newRow("applied false")
            << "12.5" << 200 << QByteArray(R"({"applied":false})") << false
            << "Payment was not confirmed by the server. Please retry or contact support before "
               "closing this order.";
        // Only a true or absent flag confirms the payment.
        for (const char* flag : { R"({"applied":"false"})", R"({"applied":0})", R"({"applied":1})", R"({"applied":null})" })
            QTest::newRow(flag) << "12.5" << 200 << QByteArray(flag) << false
                                << "Payment was not confirmed by the server. Please retry or contact support before "
                                   "closing this order.";
        // True and absent both count as confirmed, the latter with status 201 as well.
        QTest::newRow("applied true") << "12.5" << 200 << QByteArray(R"({"applied":true})") << true
                                      << "Payment updated successfully";
        QTest::newRow("applied absent") << "12.5" << 201 << QByteArray(R"({"data":{}})") << true
                                        << "Payment updated successfully";
        // A refusal shows the server's own message when there is one; the next row has none and
        // gets a fixed text.
        QTest::newRow("refused") << "12.5" << 422 << QByteArray(R"({"message":"Order closed"})")
                                 << false << "Order closed";
        QTest::newRow("refused without message")
            << "12.5" << 500 << QByteArray("{}") << false << "Failed to update payment status";
        // The cashier reads a plain text, never the reader's error.
        QTest::newRow("not JSON") << "12.5" << 200 << QByteArray("<html>") << false
                                  << "Invalid server response. Please try again.";
        // The unreadable body decides the text before the status does: this 500 gets the wording
        // for an invalid response, not "Failed to update payment status".
        QTest::newRow("server error page")
            << "12.5" << 500 << QByteArray("500 Internal Server Error") << false
            << "Invalid server response. Please try again.";
    }
    void paymentStatus()
    {
        QFETCH(QString, amount);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QString, message);
        fake->on("POST", "/frontend/customer/order/payment-update", raw(status, body));
        const QVariantMap result = run(api.updatePaymentStatus(amount, { 812, 813 }, "cash", "paid",
            "T-1", QJsonArray { QJsonObject { { "method", "cash" } } }));
        QCOMPARE(result.value("success").toBool(), success);
        QCOMPARE(result.value("message").toString(), message);
        const QJsonObject sent = fake->requests().value(0).json();
        // The caller gives the amount as text, but it goes out as a JSON number.
        QCOMPARE(sent.value("amount"), QJsonValue(12.5));
        QCOMPARE(sent.value("order_ids"), QJsonValue(QJsonArray { 812, 813 }));
        QCOMPARE(sent.value("payments").toArray().size(), 1);
    }

    // A decimal comma does not parse. The call must end there with a message that quotes the
    // input, because sending 12 or 0 instead would book a wrong payment.
    void paymentAmountThatDoesNotParseIsNotSent()
    {
        // The route would answer with success, so a failed result can only come from the client's
        // own check.
        fake->on("POST", "/frontend/customer/order/payment-update", FakeResponse::json({}));
        const QVariantMap result
            = run(api.updatePaymentStatus("12,50", { 812 }, "cash", "paid", "T"));
        QCOMPARE(result.value("success").toBool(), false);
        QVERIFY(result.value("message").toString().contains("12,50"));
        QVERIFY(fake->requests().isEmpty());
    }

    void orderStatus()
    {
        fake->on("POST", "/admin/pos-order/change-status/5",
            raw(500, "<html>Server Error</html>", "text/html"));
        // An error page in HTML is reported through the JSON reader's error. No reason was given,
        // so the key is left out of the request and not sent empty.
        const QVariantMap failed = run(api.updateOrderStatus(5, 3));
        QCOMPARE(failed.value("success").toBool(), false);
        QCOMPARE(failed.value("message").toString(), readerError("<html>Server Error</html>"));
        QVERIFY(!fake->requests().value(0).json().contains("reason"));

        // Setting the route again replaces the failing answer. The recorded requests go on
        // counting, which is why the second call is looked up at index 1.
        fake->on("POST", "/admin/pos-order/change-status/5", FakeResponse::json({ { "data", 1 } }));
        const QVariantMap done = run(api.updateOrderStatus(5, 3, "late"));
        QCOMPARE(
            done.value("message").toString(), QStringLiteral("Order status updated successfully"));
        QCOMPARE(fake->requests().value(1).json().value("reason"), QJsonValue("late"));
    }

    void serviceCharge_data()
    {
        QTest::addColumn<bool>("waived");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::newRow("waived false 422") << false << 422 << QStringList { "waived" } << false
                                          << "Could not change the service charge";
        // Waiving sends a reason key even though the caller passed an empty text, while taking the
        // waiver back sends just the flag.
        QTest::newRow("waived true") << true << 200 << QStringList { "reason", "waived" } << true
                                     << "Service charge updated";
    }
    void serviceCharge()
    {
        QFETCH(bool, waived);
        QFETCH(int, status);
        QFETCH(QStringList, keys);
        QFETCH(bool, success);
        QFETCH(QString, message);
        fake->on("POST", "/pos/orders/{id}/service-charge", raw(status, "{}"));
        const ApiResponse r = run(api.setOrderServiceChargeWaived("77", QString(), waived));
        QCOMPARE(r.success, success);
        QCOMPARE(r.message, message);
        // QJsonObject gives its keys in sorted order, so the expected lists must be sorted too:
        // "reason" before "waived".
        QCOMPARE(fake->requests().value(0).json().keys(), keys);
    }

    void splitTimesOutAfter30Seconds()
    {
        // Declared before the logger that takes it, and therefore destroyed after it.
        ManualClock clock;
        FreshAppLogger logger(clock);
        AppLogger::initialize(QStringLiteral("v"));
        FakeResponse silent;
        silent.neverAnswer = true;
        fake->on("POST", "/waiter/orders/77/split", silent);
        // The task is kept and not waited for, because it can finish only once the clock is moved
        // below.
        auto task = api.splitOrder({ 1, 2 }, 77);
        // The request must have reached the server before time moves on; otherwise the clock could
        // advance before the wait for an answer has begun.
        QTRY_COMPARE(fake->requests().size(), 1);
        // One millisecond short of the limit the task must still be waiting: 29999 + 1 = 30000.
        clock.advance(29999);
        QVERIFY(!task.isReady());
        clock.advance(1);
        const QVariantMap result = QCoro::waitFor(task);
        QCOMPARE(result.value("success").toBool(), false);
        QCOMPARE(result.value("message").toString(),
            QStringLiteral(
                "The server took too long to respond. Check the connection and try again."));
        // The data key is present and null on failure, so a caller can read it without asking
        // first whether it exists.
        QVERIFY(result.contains("data") && result.value("data").isNull());
        QVERIFY(FreshAppLogger::text().contains("[ERROR] [splitOrder] order 77 timed out\n"));
    }

    void splitRefusals_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // The list written first counts, which is item_ids. A parsed QJsonObject sorts its keys
        // and would offer "a" first, giving "x", so the order has to be taken from the text of the
        // body.
        QTest::newRow("first list of errors, as written") << QByteArray(
            R"({"errors":{"item_ids":["Pick at least one item"],"a":["x"]},"message":"m"})")
                                                          << "Pick at least one item";
        // An empty errors map counts as no errors, and the message is used instead. If the body is
        // not JSON at all, a fixed text with the status is shown.
        QTest::newRow("message") << QByteArray(R"({"errors":{},"message":"Nope"})") << "Nope";
        QTest::newRow("not JSON") << QByteArray("oops")
                                  << "The server could not split this order (HTTP 422).";
    }
    void splitRefusals()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        ManualClock clock;
        FreshAppLogger logger(clock);
        AppLogger::initialize(QStringLiteral("v"));
        fake->on("POST", "/waiter/orders/77/split", raw(422, body));
        const QVariantMap result = run(api.splitOrder({ 1 }, 77));
        QCOMPARE(result.value("success").toBool(), false);
        QCOMPARE(result.value("message").toString(), message);
        // The log gets the raw status and body, although the person at the till sees just the
        // short message.
        QVERIFY(FreshAppLogger::text().contains(
            "[ERROR] [splitOrder] order 77 failed: HTTP 422 " + QString::fromUtf8(body)));
        QCOMPARE(fake->requests().value(0).json().value("item_ids"), QJsonValue(QJsonArray { 1 }));
    }

    void compItem()
    {
        fake->on("POST", "/pos/orders/{id}/add-comp-item", fixture("order_details.json"));
        const auto added = run(api.addCompItem("Birthday", 55, 812));
        QVERIFY2(added, qPrintable(added.message));
        QCOMPARE(added->data->id, 812);
        const QJsonObject sent = fake->requests().value(0).json();
        // The caller gives a reason, an item and an order. Quantity 1 and the three empty lists
        // are added by the client. The outer parentheses keep the macro from splitting the object
        // at its commas.
        QCOMPARE(sent,
            (QJsonObject { { "item_id", 55 }, { "comp_reason", "Birthday" }, { "quantity", 1 },
                { "item_variations", QJsonArray() }, { "item_extras", QJsonArray() },
                { "combo_groups", QJsonArray() } }));

        // A refused item gets a fixed message; the body of the answer is not quoted.
        fake->on("POST", "/pos/orders/{id}/add-comp-item", raw(404, "{}"));
        QCOMPARE(
            run(api.addCompItem("x", 1, 812)).message, QStringLiteral("Failed to add comp item"));
    }

    // ------------------------------------------------------- print tracking

    void kotPrintCount_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        QTest::newRow("count 2") << 200 << QByteArray(R"({"data":{"count":2}})") << 2;
        QTest::newRow("count 2.0") << 200 << QByteArray(R"({"data":{"count":2.0}})") << 0;
        QTest::newRow("count as text") << 200 << QByteArray(R"({"data":{"count":"2"}})") << 0;
        QTest::newRow("500") << 500 << QByteArray(R"({"data":{"count":2}})") << 0;
        QTest::newRow("not JSON") << 200 << QByteArray("x") << 0;
    }
    void kotPrintCount()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        fake->on("GET", "/api/print-records/count", raw(status, body));
        // The arguments hold &, a blank and #, which would each break a query that is put together
        // without escaping.
        QCOMPARE(run(api.getKotPrintCount("K&2", "DI 10#4")), count);
        const RecordedRequest r = fake->requests().value(0);
        // "+" stands for a blank in a query.
        QCOMPARE(r.query.queryItemValue("order_serial_no", QUrl::FullyDecoded).replace('+', ' '),
            QStringLiteral("DI 10#4"));
        // Had the & been sent bare, this value would come back as "K".
        QCOMPARE(r.query.queryItemValue("kot_number", QUrl::FullyDecoded), QStringLiteral("K&2"));
    }

    // A print count is not worth a long wait: after 3999 + 1 milliseconds without an answer the
    // call gives 0, the same result as a failed read.
    void kotPrintCountWaitsFourSeconds()
    {
        ManualClock clock;
        Clock::setInstance(&clock);
        FakeResponse silent;
        silent.neverAnswer = true;
        fake->on("GET", "/api/print-records/count", silent);
        auto task = api.getKotPrintCount("1", "DI-1");
        // Waits for the request to arrive, so that the four seconds are counted from a call
        // already under way.
        QTRY_COMPARE(fake->requests().size(), 1);
        clock.advance(3999);
        QVERIFY(!task.isReady());
        clock.advance(1);
        QCOMPARE(QCoro::waitFor(task), 0);
    }

    void printRecordSync()
    {
        PrintRecord record;
        record.localId = "p-1";
        record.orderNumber = "DI-1042";
        record.printType = "kot";
        record.printedAt = QDateTime(QDate(2026, 3, 15), QTime(10, 0));
        record.printStatus = "success";
        record.deviceId = "T-1";
        record.branchId = 1;
        fake->on("POST", "/api/print-records",
            FakeResponse::json({ { "data", QJsonObject { { "id", 90 } } } }, 201));
        const auto synced = run(api.syncPrintRecord(record));
        QVERIFY2(synced, qPrintable(synced.message));
        QCOMPARE(synced->value("success").toBool(), true);
        // The id of the stored record comes from data.id in the answer, and is handed on under a
        // longer name next to the success flag.
        QCOMPARE(synced->value("server_print_record_id").toLongLong(), 90);
        const QJsonObject sent = fake->requests().value(0).json();
        // Seven members are set above, yet 17 keys are sent: unset ones go along too and are not
        // left out.
        QCOMPARE(sent.keys().size(), 17);
        QCOMPARE(sent, record.toJson());

        fake->on("POST", "/api/print-records", raw(422, R"({"message":"dup"})"));
        const auto refused = run(api.syncPrintRecord(record));
        // On a refusal the body is quoted as it came, without picking out its message.
        QCOMPARE(
            refused.message, QStringLiteral(R"(Failed to sync print record: {"message":"dup"})"));
        QCOMPARE(refused.httpStatus, 422);
    }

    // --------------------------------------------------------- the client

    void timedOutRequestsFreeTheirConnections()
    {
        ManualClock clock;
        Clock::setInstance(&clock);
        FakeResponse silent;
        silent.neverAnswer = true;
        fake->on("GET", "/admin/pos-order/show/{id}", silent);
        fake->on("GET", "/pos/orders", FakeResponse::json({}));
        // More hung reads than the client keeps connections to one host.
        std::vector<QCoro::Task<ApiOutcome<QJsonObject>>> hung;
        for (int id = 1; id <= 8; ++id)
            hung.push_back(api.getOrderDetails(id));
        // Qt opens at most six connections to one host, so six of the eight requests arrive and
        // two wait in the queue.
        QTRY_COMPARE(fake->requests().size(), 6);
        // Eight seconds end all eight reads, the two that were still queued included.
        clock.advance(8000);
        for (auto& task : hung) {
            // This wait has a limit and QCoro::waitFor has none, so a task that does not finish
            // fails the test instead of hanging it.
            QTRY_VERIFY(task.isReady());
            QCOMPARE(QCoro::waitFor(task).requestError->kind, RequestError::Kind::Timeout);
        }
        // Can be answered only if the hung reads have released their connections, which is what
        // this test is about.
        auto later = api.fetchOrderListing("/pos/orders");
        QTRY_VERIFY(later.isReady());
        QVERIFY(QCoro::waitFor(later).ok());
    }
};

QTEST_GUILESS_MAIN(TestOrderOperations)
#include "tst_order_operations.moc"
