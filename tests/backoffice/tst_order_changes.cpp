/*
 * Runs seven order-changing calls of ApiService and checks the request each one sends, how it
 * reads good and bad answers, and what it reports when the connection is refused. The calls return
 * three different types; orderChangesRun waits for the task and a read overload turns its result
 * into a ChangeResult, so one set of checks serves every row. The data tables carry the call
 * itself as a std::function, next to what is expected of it. The rig is started before and stopped
 * after each row, and a test sets the fake's answer or closes the port before it makes the call.
 */
#include "ApiService.h"
#include "BackOfficeRig.h"
#include "Clock.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {
// What any of the change operations gave back, in one shape.
struct ChangeResult {
    bool success = false;
    // Unset means the result had no message at all, which the tables tell apart from an empty
    // text.
    std::optional<QString> message;
    QJsonValue data = QJsonValue::Undefined; // undefined: left out
    // Filled only from an ApiResponse; for the other two result types it stays false.
    bool connectivity = false;
    // Filled only from an ApiOutcome.
    std::optional<RequestError> requestError;
};

// The keys are tested with contains, so an absent message or data stays absent instead of turning
// into an empty text or a null. Nothing the map may say about connectivity is carried over.
ChangeResult read(const QVariantMap& map)
{
    ChangeResult r;
    r.success = map.value("success").toBool();
    if (map.contains("message"))
        r.message = map.value("message").toString();
    if (map.contains("data"))
        r.data = QJsonValue::fromVariant(map.value("data"));
    return r;
}

ChangeResult read(const ApiResponse& response)
{
    ChangeResult r;
    r.success = response.success;
    r.message = response.message;
    // Unset data becomes undefined, which equals the "left out" value of the tables; a JSON null
    // would not.
    r.data = response.data.value_or(QJsonValue::Undefined);
    r.connectivity = response.isConnectivityError;
    return r;
}

// Data and message exclude each other here: an outcome with a value gives only its data, so a
// successful row expects kNone as its message, and one without gives only the message.
ChangeResult read(const ApiOutcome<QJsonObject>& outcome)
{
    ChangeResult r;
    r.success = outcome.ok();
    if (outcome)
        r.data = *outcome;
    else
        r.message = outcome.message;
    r.requestError = outcome.requestError;
    return r;
}

using OrderChangesCall = std::function<ChangeResult(const ApiService&)>;

// QCoro::waitFor runs an event loop until the task is finished, so the tests can stay plain
// functions. The type T of the task picks the read overload; a call with a new result type needs
// an overload of its own.
template <class T> ChangeResult orderChangesRun(QCoro::Task<T>&& task)
{
    return read(QCoro::waitFor(std::move(task)));
}

// Used both as the argument of the kitchen call and in the body expected of it.
const QJsonArray kKitchenItems { QJsonObject { { "id", 1 }, { "kitchen_status", "sent" } } };

// These ready calls have fixed arguments, for tables where the answer matters and not the request.
// The type is spelled out because each lambda has a type of its own, while the data column holds
// exactly OrderChangesCall.
const OrderChangesCall dispatch = [](const ApiService& api) { return orderChangesRun(api.dispatchOrder("DHL", 812)); };
const OrderChangesCall sendBill = [](const ApiService& api) { return orderChangesRun(api.sendBill(812)); };
const OrderChangesCall cancel = [](const ApiService& api) { return orderChangesRun(api.cancelOrder("812")); };
const OrderChangesCall paymentMethod
    = [](const ApiService& api) { return orderChangesRun(api.changeOrderPaymentMethod("812", 3)); };
const OrderChangesCall refund = [](const ApiService& api) { return orderChangesRun(api.processRefund("812")); };
const OrderChangesCall servedBy
    = [](const ApiService& api) { return orderChangesRun(api.updateOrderItemServedBy("812", "55", 9)); };
const OrderChangesCall kitchen
    = [](const ApiService& api) { return orderChangesRun(api.updateKitchenStatus(812, kKitchenItems)); };

// Gives a QString column a way to expect a missing message; it must differ from every text a call
// can return.
const QString kNone = QStringLiteral("(none)"); // no "message" in the result
const QString kInvalidAnswer = QStringLiteral("Invalid server response. Please try again.");
const QString kNoInternet
    = QStringLiteral("No internet connection. Please check your network and try again.");
}

// Needed for the std::function to be a test data column; it has to stay at global scope.
Q_DECLARE_METATYPE(OrderChangesCall)

// Dispatch, bill, cancel, payment method, refund, served-by and kitchen
// status changes against a fake back office.
class TestOrderChanges : public QObject {
    Q_OBJECT
    BackOfficeRig rig;
    // Refers to the pointer inside the rig, not to the fake it points at, so it stays right when a
    // start puts a new fake there.
    std::unique_ptr<FakeBackOffice>& fake = rig.fake;
    ApiService api;

private slots:
    // Runs before every data row, not just once for each test. The key given here is the x-api-key
    // value that requests() expects.
    void init() { QVERIFY(rig.start(QStringLiteral("k"))); }
    // Also runs after refusedConnection has closed the port, so stop has to cope with a rig in
    // that state.
    void cleanup() { rig.stop(); }

    void requests_data()
    {
        QTest::addColumn<OrderChangesCall>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("body"); // undefined: no body at all

        QTest::newRow("dispatch with tracking")
            << OrderChangesCall([](const ApiService& api) {
                   return orderChangesRun(api.dispatchOrder("DHL", 812, "TRK-1", "https://track.example/1"));
               })
            << QByteArray("POST") << "/admin/pos-order/dispatch/812"
            << QJsonValue(QJsonObject { { "courier_name", "DHL" }, { "tracking_number", "TRK-1" },
                   { "tracking_url", "https://track.example/1" } });
        // Empty tracking texts are left out of the body, not sent as empty values.
        QTest::newRow("dispatch without tracking")
            << OrderChangesCall([](const ApiService& api) {
                   return orderChangesRun(api.dispatchOrder("Own rider", 812, "", ""));
               })
            << QByteArray("POST") << "/admin/pos-order/dispatch/812"
            << QJsonValue(QJsonObject { { "courier_name", "Own rider" } });
        // Undefined asks for a request without a single body byte, unlike the refund below, which
        // sends an object with nothing in it.
        QTest::newRow("send bill")
            << sendBill << QByteArray("POST") << "/admin/pos-order/send-bill/812"
            << QJsonValue(QJsonValue::Undefined);
        // The slash and the space must be percent-encoded, or "A/7 x" would split into two path
        // segments: it goes out as A%2F7%20x. The reason is the default the call fills in itself.
        QTest::newRow("cancel, default reason")
            << OrderChangesCall([](const ApiService& api) { return orderChangesRun(api.cancelOrder("A/7 x")); })
            << QByteArray("POST") << "/pos/orders/A%2F7%20x/cancel"
            << QJsonValue(QJsonObject { { "reason", "Customer wants to cancel entire order" } });
        QTest::newRow("cancel with a reason")
            << OrderChangesCall([](const ApiService& api) { return orderChangesRun(api.cancelOrder("812", "Duplicate")); })
            << QByteArray("POST") << "/pos/orders/812/cancel"
            << QJsonValue(QJsonObject { { "reason", "Duplicate" } });
        QTest::newRow("payment method") << OrderChangesCall([](const ApiService& api) {
            return orderChangesRun(api.changeOrderPaymentMethod("A/7 x", 3));
        }) << QByteArray("POST") << "/pos/orders/A%2F7%20x/change-payment-method"
                                        << QJsonValue(QJsonObject { { "pos_payment_method", 3 } });
        QTest::newRow("refund sends an empty object")
            << OrderChangesCall([](const ApiService& api) { return orderChangesRun(api.processRefund("A/7 x")); })
            << QByteArray("POST") << "/pos/orders/A%2F7%20x/process-refund"
            << QJsonValue(QJsonObject());
        QTest::newRow("refund with its key")
            << OrderChangesCall([](const ApiService& api) { return orderChangesRun(api.processRefund("812", "R-1")); })
            << QByteArray("POST") << "/pos/orders/812/process-refund"
            << QJsonValue(QJsonObject { { "client_refund_key", "R-1" } });
        // Inside a body the ids go out as they are: "A/7" is not encoded and "55" stays text,
        // while the employee id is a number.
        QTest::newRow("served by, ids as text")
            << OrderChangesCall([](const ApiService& api) {
                   return orderChangesRun(api.updateOrderItemServedBy("A/7", "55", 9));
               })
            << QByteArray("PUT") << "/waiter/orders/update-item-served-by"
            << QJsonValue(QJsonObject { { "order_id", "A/7" }, { "order_item_id", "55" },
                   { "served_by_employee_id", 9 } });
        // Clearing the employee sends an explicit null; the key is not dropped.
        QTest::newRow("served by nobody")
            << OrderChangesCall([](const ApiService& api) {
                   return orderChangesRun(api.updateOrderItemServedBy("812", "55", std::nullopt));
               })
            << QByteArray("PUT") << "/waiter/orders/update-item-served-by"
            << QJsonValue(QJsonObject { { "order_id", "812" }, { "order_item_id", "55" },
                   { "served_by_employee_id", QJsonValue::Null } });
        // The call takes the bare array and wraps it under "items".
        QTest::newRow("kitchen status")
            << kitchen << QByteArray("POST") << "/pos/orders/812/update-kitchen-status"
            << QJsonValue(QJsonObject { { "items", kKitchenItems } });
    }
    // Method, path, authorised headers and body; none of them gives up
    // before the standard limit on the clock.
    void requests()
    {
        QFETCH(OrderChangesCall, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonValue, body);
        ManualClock clock;
        Clock::setInstance(&clock);
        fake->setFallback([&](const RecordedRequest&) {
            // Moves the clock to one millisecond short of the standard limit while the request is
            // still open. A call with a shorter limit would give up here and fail the success
            // check below.
            clock.advance(ApiService::kStandardTimeoutMs - 1);
            // The success flag is needed by the served-by call, which does not accept a 200
            // without it; the other calls share the same answer.
            return FakeResponse::json(
                { { "success", true }, { "message", "ok" }, { "data", QJsonObject() } });
        });
        const ChangeResult result = call(api);
        QVERIFY2(result.success, qPrintable(result.message.value_or(QString())));
        // Exactly one request: a retry or an extra lookup by the call would fail here.
        QCOMPARE(fake->requests().size(), 1);
        const RecordedRequest r = fake->requests().first();
        QCOMPARE(r.method, method);
        QCOMPARE(r.path, path);
        // Logged out, the authorised form still sends the bare word.
        QCOMPARE(frameHeaders(r),
            (HeaderList { { "Content-Type", "application/json" }, { "Accept", "application/json" },
                { "x-api-key", "k" }, { "X-Tenant", "0" }, { "Authorization", "Bearer" } }));
        // Looks at the raw bytes first, so that no body and an empty object cannot be mixed up by
        // the JSON comparison that follows.
        QCOMPARE(r.body.isEmpty(), body.isUndefined());
        if (!body.isUndefined())
            QCOMPARE(QJsonValue(r.json()), body);
    }

    void answers_data()
    {
        QTest::addColumn<OrderChangesCall>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QJsonValue>("data"); // undefined: left out

        // The shared bodies differ on purpose: bare has no message and brings out each call's own
        // default text, and closed carries data with an error, which shows whether a call keeps or
        // drops it.
        const QByteArray done = R"({"message":"Done","data":{"id":7}})";
        const QByteArray bare = R"({"data":{"id":7}})";
        const QByteArray closed = R"({"message":"Order is closed","data":{"id":7}})";
        const QByteArray html = "<html>oops</html>";
        const QJsonValue id7 = QJsonObject { { "id", 7 } };
        const QJsonValue none = QJsonValue::Undefined;

        // The server sent "Done", yet a successful dispatch passes on no message, only the data.
        QTest::newRow("dispatch 201 has no message")
            << dispatch << 201 << done << true << kNone << id7;
        QTest::newRow("dispatch 422")
            << dispatch << 422 << closed << false << "Order is closed" << none;
        QTest::newRow("dispatch 500 without message")
            << dispatch << 500 << QByteArray("{}") << false << "Dispatch failed" << none;
        // Dispatch reports the JSON reader's own error text, where the bill, cancel and served-by
        // calls give the general kInvalidAnswer.
        QTest::newRow("dispatch not JSON")
            << dispatch << 200 << html << false << readerError(html) << none;

        QTest::newRow("bill 200") << sendBill << 200 << done << true << "Done" << id7;
        QTest::newRow("bill 201 without message")
            << sendBill << 201 << bare << true << "Bill sent successfully" << id7;
        QTest::newRow("bill 422 without message")
            << sendBill << 422 << QByteArray("{}") << false << "Failed to send bill" << none;
        QTest::newRow("bill not JSON")
            << sendBill << 200 << html << false << kInvalidAnswer << none;

        QTest::newRow("cancel 200 without message")
            << cancel << 200 << bare << true << "Order cancelled successfully" << id7;
        // Cancel takes 200 alone as success. The message and data of a 201 still reach the caller,
        // so "Done" can come with a failure.
        QTest::newRow("cancel 201 is refused") << cancel << 201 << done << false << "Done" << id7;
        QTest::newRow("cancel 422 without message")
            << cancel << 422 << QByteArray("{}") << false << "Failed to cancel order" << none;
        QTest::newRow("cancel 500 page")
            << cancel << 500 << html << false << kInvalidAnswer << none;

        QTest::newRow("payment method 200")
            << paymentMethod << 200 << done << true << "Done" << id7;
        QTest::newRow("payment method 200 without message")
            << paymentMethod << 200 << bare << true << "Payment method updated" << id7;
        QTest::newRow("payment method 500 without message")
            << paymentMethod << 500 << QByteArray("{}") << false
            << "Failed to update the payment method" << none;

        QTest::newRow("refund 200 without message")
            << refund << 200 << bare << true << "Refund initiated successfully" << id7;
        // Unlike a dispatch with the same 422 body, a failed refund hands the data on to its
        // caller.
        QTest::newRow("refund 422 keeps data")
            << refund << 422 << closed << false << "Order is closed" << id7;
        QTest::newRow("refund 500 without message") << refund << 500 << QByteArray("{}") << false
                                                    << "Failed to initiate the refund" << none;

        // Success here takes both a status of 200 and "success": true in the body; the next three
        // rows break one of the two at a time.
        QTest::newRow("served by 200 success")
            << servedBy << 200 << QByteArray(R"({"success":true,"data":{"id":7}})") << true
            << "Served by updated" << id7;
        QTest::newRow("served by 200 success false")
            << servedBy << 200 << QByteArray(R"({"success":false})") << false
            << "Failed to update served by" << none;
        // A missing flag counts as false, even though the message and the data are passed on.
        QTest::newRow("served by 200 without success")
            << servedBy << 200 << done << false << "Done" << id7;
        QTest::newRow("served by 422 success true")
            << servedBy << 422 << QByteArray(R"({"success":true,"message":"Off shift"})") << false
            << "Off shift" << none;
        QTest::newRow("served by not JSON")
            << servedBy << 200 << html << false << kInvalidAnswer << none;

        // The data is the whole answer object, not its "data" member, so a body without that
        // member still gives a full result.
        QTest::newRow("kitchen 201 gives the whole answer")
            << kitchen << 201 << QByteArray(R"({"success":true,"updated":2})") << true << kNone
            << QJsonValue(QJsonObject { { "success", true }, { "updated", 2 } });
        // On an error status the raw body is appended to the message unparsed, so a JSON answer
        // and an HTML page are treated alike.
        QTest::newRow("kitchen 422")
            << kitchen << 422 << closed << false
            << "Failed to update kitchen status: " + QString(closed) << none;
        QTest::newRow("kitchen 500 page")
            << kitchen << 500 << html << false
            << "Failed to update kitchen status: " + QString(html) << none;
        QTest::newRow("kitchen 200 not JSON")
            << kitchen << 200 << html << false << readerError(html) << none;
    }
    void answers()
    {
        QFETCH(OrderChangesCall, call);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QString, message);
        QFETCH(QJsonValue, data);
        fake->setFallback([&](const RecordedRequest&) { return raw(status, body); });
        const ChangeResult result = call(api);
        QCOMPARE(result.success, success);
        QCOMPARE(result.message.value_or(kNone), message);
        QCOMPARE(result.data, data);
        // The server did answer, so no row may report a connection problem or a request error,
        // whatever its status or body.
        QVERIFY(!result.connectivity);
        QVERIFY(!result.requestError);
    }

    // The calls differ in how they report the same refusal: refund and served-by set the
    // connectivity flag, kitchen alone hands out the request error, and the rest show it only in
    // their message.
    void refusedConnection_data()
    {
        QTest::addColumn<OrderChangesCall>("call");
        QTest::addColumn<QString>("message"); // "": the request error's own text
        QTest::addColumn<bool>("connectivity");
        QTest::addColumn<bool>("raised");
        QTest::newRow("dispatch") << dispatch << "" << false << false;
        QTest::newRow("bill") << sendBill << kNoInternet << false << false;
        QTest::newRow("cancel") << cancel << kNoInternet << false << false;
        QTest::newRow("payment method") << paymentMethod << kNoInternet << false << false;
        QTest::newRow("refund") << refund << kNoInternet << true << false;
        QTest::newRow("served by") << servedBy << kNoInternet << true << false;
        QTest::newRow("kitchen") << kitchen << "" << false << true;
    }
    void refusedConnection()
    {
        QFETCH(OrderChangesCall, call);
        QFETCH(QString, message);
        QFETCH(bool, connectivity);
        QFETCH(bool, raised);
        // Must come before the probe and the call, as both have to meet the closed port.
        rig.closePort();
        // A plain request to the same closed port supplies the error text that dispatch and
        // kitchen are expected to pass on, so the wording need not be written into the table.
        ApiRequest probe;
        probe.path = QStringLiteral("/probe");
        const HttpAnswer refused = QCoro::waitFor(api.send(probe));
        // Guards the read of refused.error below, which needs an error to be there.
        QVERIFY(refused.failed());

        const ChangeResult result = call(api);
        QVERIFY(!result.success);
        // For the bill row this compares with kNoInternet; for dispatch, whose message is "", with
        // the text the probe received.
        QCOMPARE(result.message.value_or(kNone), message.isEmpty() ? refused.error->text : message);
        QCOMPARE(result.connectivity, connectivity);
        QVERIFY(result.data.isUndefined());
        // Stops the row on a mismatch, so the kind below is read only when a request error is
        // present.
        QCOMPARE(result.requestError.has_value(), raised);
        if (raised)
            QCOMPARE(result.requestError->kind, RequestError::Kind::Socket);
    }
};

// Sets up a core application without a GUI, which gives QCoro::waitFor the event loop support it
// needs and lets the tests run without a display.
QTEST_GUILESS_MAIN(TestOrderChanges)
#include "tst_order_changes.moc"
