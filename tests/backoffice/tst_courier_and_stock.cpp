/*
 * Runs the courier, shipping, stock and production plan calls of ApiService against a fake back
 * office and compares both the request sent and the result. Each row of a data table names an
 * operation by key, gives the canned answer, and lists the expected request line, authorization,
 * body and printed result. The key is looked up in a hash of lambdas, whose fixed arguments
 * explain the numbers in the expected paths. The rig is started before and stopped after each row,
 * so a row depends on nothing that an earlier one sent. A last test closes the port and looks at
 * the results when no connection can be made.
 */
#include "ApiService.h"
#include "CallTable.h"

namespace {
// Rows also pass this to readerError to build the expected text, so the page served and the page
// behind the expected message have to stay the same.
const QByteArray kHtml = "<html><body>Bad gateway</body></html>";

// Maps an operation key to a lambda that starts the call and turns its result into text, which
// lets calls with different result types share one table. The arguments are fixed here: changing
// the 12 in "rates" also means changing the path in the rows that use it.
QHash<QString, Call> allCalls()
{
    // Lambdas that pass this capture it by copy, because they run long after this function has
    // returned.
    const auto none = std::nullopt;
    return {
        { "rates", [](ApiService& a) { return showTask(a.getShiprocketRates(12)); } },
        { "book",
            [=](ApiService& a) { return showTask(a.bookShiprocketDelivery(12, none, "normal", none)); } },
        { "bookFull",
            [](ApiService& a) { return showTask(a.bookShiprocketDelivery(12, 5, "hyperlocal", 80.5, 1.25)); } },
        { "cancelShip", [](ApiService& a) { return showTask(a.cancelShiprocketDelivery(12)); } },
        { "tracking", [](ApiService& a) { return showTask(a.getShiprocketTracking(12)); } },
        { "checkRate", [](ApiService& a) { return showTask(a.checkShiprocketRate(3, "411001", 0.5)); } },
        { "label", [](ApiService& a) { return showTask(a.getShippingLabel(12)); } },
        { "state", [](ApiService& a) { return showTask(a.courierDeliveryState(12)); } },
        { "quotes", [](ApiService& a) { return showTask(a.requestCourierQuotes(12)); } },
        { "accept", [](ApiService& a) { return showTask(a.acceptCourierQuote(12, 4)); } },
        { "bookPartner", [](ApiService& a) { return showTask(a.bookPartnerCourier(12)); } },
        { "trackOrkestro", [](ApiService& a) { return showTask(a.trackCourierDelivery(12, "orkestro")); } },
        { "trackCapital", [](ApiService& a) { return showTask(a.trackCourierDelivery(12, "Orkestro")); } },
        { "trackNone", [=](ApiService& a) { return showTask(a.trackCourierDelivery(12, none)); } },
        { "cancelOrkestro",
            [](ApiService& a) { return showTask(a.cancelCourierDelivery(12, "orkestro")); } },
        { "cancelHubrise", [](ApiService& a) { return showTask(a.cancelCourierDelivery(12, "hubrise")); } },
        { "transfers", [](ApiService& a) { return showTask(a.getIncomingTransfers(3, "")); } },
        { "transfersFiltered", [](ApiService& a) { return showTask(a.getIncomingTransfers(1, "pending")); } },
        { "transfer", [](ApiService& a) { return showTask(a.getIncomingTransferDetail(8)); } },
        { "receive",
            [](ApiService& a) {
                // The map becomes the request body as it stands; the receive rows expect
                // {"items":[1,2]}.
                return showTask(a.receiveIncomingTransfer(8, { { "items", QVariantList { 1, 2 } } }));
            } },
        { "reject", [](ApiService& a) { return showTask(a.rejectIncomingTransfer(8, "Damaged")); } },
        { "issues", [](ApiService& a) { return showTask(a.getStockIssues(0, 1, "")); } },
        { "issuesDevice", [](ApiService& a) { return showTask(a.getStockIssues(7, 2, "received")); } },
        { "issue", [](ApiService& a) { return showTask(a.getStockIssueDetail(5)); } },
        { "receiveIssue",
            [](ApiService& a) { return showTask(a.receiveStockIssue(5, { { "note", "ok" } })); } },
        { "transferDc", [](ApiService& a) { return showTask(a.downloadIncomingTransferDc(8)); } },
        { "issueDc", [](ApiService& a) { return showTask(a.downloadStockIssueDc(5)); } },
        { "plans", [](ApiService& a) { return showTask(a.getProductionPlans(3)); } },
        { "plansStatus", [](ApiService& a) { return showTask(a.getProductionPlans(3, "draft")); } },
        { "plan", [](ApiService& a) { return showTask(a.getProductionPlanDetail(2)); } },
        { "planStatus",
            [](ApiService& a) { return showTask(a.updateProductionPlanStatus(2, "in_progress")); } },
        { "execute", [](ApiService& a) { return showTask(a.executeAllProductionPlanItems(2, 3)); } },
        { "kot", [](ApiService& a) { return showTask(a.recordProductionKotPrint(2)); } },
    };
}

// Leaves out the content type that raw also accepts, so rows with another type, such as a PDF,
// call raw directly.
FakeResponse answer(int status, const QByteArray& body)
{
    return raw(status, body);
}

// Returns the reference from QTest so that a row can go on streaming its columns; the order of the
// values must follow callColumns.
QTestData& row(const char* name)
{
    return QTest::newRow(name);
}

// Builds the expected text with the same printing helper as the results. QVariantMap sorts its
// keys, so message comes before success whatever the order written here.
QString failedMap(const QString& message)
{
    return shown(QVariantMap { { "success", false }, { "message", message } });
}
}

// Courier, shipping, stock and production plan operations against the fake
// back office.
class TestCourierAndStock : public QObject {
    Q_OBJECT
    BackOfficeRig rig;
    // Lives as long as the test object, while the fake server is restarted for each row.
    ApiService api;
    QHash<QString, Call> calls = allCalls();

    // The pointer is read on each call rather than kept, so a test reaches the server of the
    // current rig run.
    FakeBackOffice& fake() { return *rig.fake; }

private slots:
    // Qt Test calls this before each data row, not just once per function. If the check fails, the
    // row's test body is skipped.
    void init() { QVERIFY(rig.start(QStringLiteral("k"))); }
    // Also runs after a failed row, so the next one can start the rig again.
    void cleanup() { rig.stop(); }

    void courierCalls_data()
    {
        // Declares the columns, which must happen before the first row. They are filled in this
        // order: operation key, answer, request line, authorization, body, result.
        callColumns();
        const QString b = "Bearer"; // "Bearer " without a token, trimmed by the HTTP reader
        // An empty array stands for a request without a body.
        const QByteArray none;
        const QString rates = "GET /admin/shiprocket/rates/pos-order/12";
        // A success prints as ok and the whole answer. Its keys come out sorted, which is why data
        // precedes status here though the server sent them the other way round.
        row("rates") << "rates" << answer(200, R"({"status":true,"data":{"serviceable":true}})")
                     << rates << b << none << R"(ok|{"data":{"serviceable":true},"status":true})";
        // HTTP 200 is not enough: a false status in the answer makes the call fail with the
        // server's message.
        row("rates refused") << "rates" << answer(200, R"({"status":false,"message":"No couriers"})")
                             << rates << b << none << "fail|No couriers";
        // Without a message the call falls back on a text of its own.
        row("rates refused bare") << "rates" << answer(200, R"({"status":false})") << rates << b
                                  << none << "fail|Failed to get shipping rates";
        // A page that is not JSON gives the reader's error text here, not the call's fallback.
        row("rates HTML") << "rates" << raw(500, kHtml, "text/html") << rates << b << none
                          << "fail|" + readerError(kHtml);
        const QString book = "POST /admin/shiprocket/book-delivery/pos-order/12";
        // An absent courier is sent as an explicit null, whereas the absent freight and weight are
        // left out of the body altogether.
        row("book, no courier") << "book" << answer(200, R"({"status":true})") << book << b
                                << QByteArray(R"({"courier_id":null,"delivery_type":"normal"})")
                                << R"(ok|{"status":true})";
        // The answer is a 201, and the booking counts as failed although its status is true. The
        // same body with 200 succeeds in the row before.
        row("book, all fields") << "bookFull" << answer(201, R"({"status":true})") << book << b
                                << QByteArray(R"({"courier_id":5,"delivery_type":"hyperlocal","freight":80.5,"confirmed_weight_kg":1.25})")
                                << "fail|Failed to book delivery";
        // No reason was given, yet the key is still sent as null.
        row("cancel") << "cancelShip" << answer(400, R"({"message":"Too late"})")
                      << "POST /admin/shiprocket/cancel-delivery/pos-order/12" << b
                      << QByteArray(R"({"reason":null})") << "fail|Too late";
        row("tracking") << "tracking" << answer(200, R"({"status":true,"data":{"activities":[]}})")
                        << "GET /admin/shiprocket/track/pos-order/12" << b << none
                        << R"(ok|{"data":{"activities":[]},"status":true})";
        row("check rate") << "checkRate" << answer(200, R"({"status":false})")
                          << "POST /admin/shiprocket/check-rate" << b
                          << QByteArray(R"({"branch_id":3,"delivery_postcode":"411001","weight_kg":0.5})")
                          << "fail|Failed to check delivery rate";
        const QString label = "GET /admin/pos-order/shipping-label/12";
        // Label results are a map with a success key instead of the ok and fail form, and the
        // server's own status key is dropped from it.
        row("label") << "label"
                     << answer(200, R"({"status":true,"type":"pdf","label_url":"labels/12.pdf"})")
                     << label << b << none
                     << R"({"label_url":"labels/12.pdf","success":true,"type":"pdf"})";
        row("label 404") << "label" << answer(404, "{}") << label << b << none
                         << failedMap("Failed to generate shipping label");
        // The page arrives with HTTP 200, so it is the unreadable body alone that makes this fail.
        row("label HTML") << "label" << html(200) << label << b << none
                          << failedMap(readerError(kHtml));
        const QString hubrise = "/admin/hubrise-delivery/orders/12";
        const QString orkestro = "/admin/courier-delivery/orders/12";
        // The result gains a delivery_status key copied from hubrise_delivery_status, and the
        // original key stays beside it.
        row("state") << "state" << answer(200, R"({"status":true,"data":{"hubrise_delivery_status":"picked"}})")
                     << "GET " + hubrise + "/status" << b << none
                     << R"(ok|{"data":{"delivery_status":"picked","hubrise_delivery_status":"picked"},"status":true})";
        // When the answer has no data, a data map is still made, with a null delivery_status, so a
        // reader of the result finds the key either way.
        row("state without data") << "state" << answer(200, R"({"status":true})")
                                  << "GET " + hubrise + "/status" << b << none
                                  << R"(ok|{"data":{"delivery_status":null},"status":true})";
        // Unlike the rates call, this one hides the reader's error behind its own text.
        row("quotes 502 HTML") << "quotes" << html(502) << "POST " + hubrise + "/book" << b << none
                               << "fail|Could not request courier quotes";
        // The path carries the order, 12, and then the quote, 4.
        row("accept quote") << "accept" << answer(200, R"({"status":true})")
                            << "POST " + hubrise + "/quotes/4/accept" << b << none
                            << R"(ok|{"status":true})";
        row("book partner") << "bookPartner" << answer(422, R"({"message":"No riders"})")
                            << "POST " + orkestro + "/book" << b << none << "fail|No riders";
        // The provider text picks both the path and the verb: "orkestro" posts a refresh to the
        // courier-delivery path.
        row("track orkestro") << "trackOrkestro" << answer(200, R"({"status":true})")
                              << "POST " + orkestro + "/refresh" << b << none
                              << R"(ok|{"status":true})";
        // The comparison is case sensitive, so a capital O takes the other branch, a GET on the
        // hubrise path.
        row("track Orkestro") << "trackCapital" << answer(200, R"({"status":true})")
                              << "GET " + hubrise + "/track" << b << none << R"(ok|{"status":true})";
        // Two rules in one row: no provider means the hubrise path, and a status sent as the text
        // "true" does not count as true.
        row("track, no provider") << "trackNone" << answer(200, R"({"status":"true"})")
                                  << "GET " + hubrise + "/track" << b << none
                                  << "fail|Could not refresh the delivery status";
        row("cancel orkestro") << "cancelOrkestro" << answer(200, R"({"status":true})")
                               << "POST " + orkestro + "/cancel" << b << none
                               << R"(ok|{"status":true})";
        // Cancelling chooses its path by provider as tracking does, but both branches use POST.
        row("cancel hubrise") << "cancelHubrise" << answer(500, "{}") << "POST " + hubrise + "/cancel"
                              << b << none << "fail|Could not cancel the delivery";
    }
    void courierCalls() { checkCall(fake(), api, calls); }

    void stockCalls_data()
    {
        callColumns();
        const QString b = "Bearer";
        // The dash is the expected value for a request with no Authorization header at all, as
        // opposed to a header without a token.
        const QString standard = "-"; // no token: the standard set has no Authorization
        const QByteArray none;
        // An empty status filter is left out of the query. The result takes the answer's data and
        // puts it under data next to success.
        row("transfers") << "transfers" << answer(200, R"({"data":{"data":[],"last_page":1}})")
                         << "GET /pos/incoming-transfers?page=3&per_page=20" << standard << none
                         << R"({"data":{"data":[],"last_page":1},"success":true})";
        row("transfers filtered") << "transfersFiltered" << answer(500, R"({"message":"Later"})")
                                  << "GET /pos/incoming-transfers?page=1&per_page=20&status=pending"
                                  << standard << none << failedMap("Later");
        // If the answer has no data key, the whole answer is taken as the data.
        row("transfer without data") << "transfer" << answer(200, R"({"id":8})")
                                     << "GET /pos/incoming-transfers/8" << standard << none
                                     << R"({"data":{"id":8},"success":true})";
        const QString receive = "POST /pos/incoming-transfers/8/receive";
        const QByteArray receipt = R"({"items":[1,2]})";
        // Here the whole answer goes under data, even though it has a data key of its own, so the
        // result nests one level deeper than in the list calls.
        row("receive") << "receive" << answer(200, R"({"success":true,"data":{}})") << receive
                       << standard << receipt << R"({"data":{"data":{},"success":true},"success":true})";
        row("receive 422") << "receive" << answer(422, R"({"message":"Qty mismatch"})") << receive
                           << standard << receipt << failedMap("Qty mismatch");
        row("receive 500 HTML") << "receive" << html(500) << receive << standard << receipt
                                << failedMap(readerError(kHtml));
        // A rejection reports success alone; the data in the answer is not passed on.
        row("reject") << "reject" << answer(200, R"({"data":{"x":1}})")
                      << "POST /pos/incoming-transfers/8/reject" << standard
                      << QByteArray(R"({"reason":"Damaged"})") << R"({"success":true})";
        // Device 0 and an empty status both mean no filter, and neither reaches the query.
        row("issues, no device") << "issues" << answer(200, R"({"data":[]})")
                                 << "GET /pos/stock-issues?page=1&per_page=20" << standard << none
                                 << R"({"data":[],"success":true})";
        // The expected query is matched as text, so status has to come before device_id.
        row("issues of a device") << "issuesDevice" << answer(200, R"({"data":[]})")
                                  << "GET /pos/stock-issues?page=2&per_page=20&status=received&device_id=7"
                                  << standard << none << R"({"data":[],"success":true})";
        row("issue 404") << "issue" << answer(404, "{}") << "GET /pos/stock-issues/5" << standard
                         << none << failedMap("Failed to load stock issue");
        row("receive issue 500") << "receiveIssue" << answer(500, "{}")
                                 << "POST /pos/stock-issues/5/receive" << standard
                                 << QByteArray(R"({"note":"ok"})") << failedMap("Failed to receive stock");
        // Downloads print as hexadecimal: the six characters %PDF-1 become 25 50 44 46 2d 31.
        row("transfer challan") << "transferDc" << raw(200, "%PDF-1", "application/pdf")
                                << "GET /pos/incoming-transfers/8/dc" << standard << none
                                << "bytes:255044462d31";
        // A failed download gives no value and no message, so the caller cannot tell the cause
        // from the result.
        row("transfer challan 404") << "transferDc" << answer(404, "{}")
                                    << "GET /pos/incoming-transfers/8/dc" << standard << none << "none";
        // The bytes are handed over without a look at their content; a JSON body comes through
        // unchanged.
        row("issue challan, not a PDF") << "issueDc" << raw(200, "{\"a\":1}")
                                        << "GET /pos/stock-issues/5/dc" << standard << none
                                        << "bytes:7b2261223a317d";
        // An empty body with HTTP 200 is still a value, distinct from the "none" of a failure.
        row("issue challan empty") << "issueDc" << raw(200, "") << "GET /pos/stock-issues/5/dc"
                                   << standard << none << "bytes:";
        // Ends in an ampersand so that a status filter can be put between this and the paging
        // part.
        const QString plans = "GET /production-plans?branch_id=3&";
        const QString sort = "per_page=50&sort_by=planned_date&sort_order=desc";
        // The plan list keeps the whole answer under data, while the single plan further down is
        // unwrapped first.
        row("plans") << "plans" << answer(200, R"({"data":[]})") << plans + sort << b << none
                     << R"({"data":{"data":[]},"success":true})";
        row("plans of a status") << "plansStatus" << answer(200, "{}") << plans + "status=draft&" + sort
                                 << b << none << R"({"data":{},"success":true})";
        row("plans 500") << "plans" << answer(500, "{}") << plans + sort << b << none
                         << failedMap("Failed to load plans");
        row("plan") << "plan" << answer(200, R"({"data":{"id":2}})") << "GET /production-plans/2" << b
                    << none << R"({"data":{"id":2},"success":true})";
        row("plan 404") << "plan" << answer(404, "{}") << "GET /production-plans/2" << b << none
                        << failedMap("Failed to load plan");
        const QString status = "PATCH /production-plans/2/status";
        const QByteArray statusBody = R"({"status":"in_progress"})";
        // Plan changes go out without authorization, though the plan reads above carry the header.
        // The answer's data is dropped on success.
        row("plan status") << "planStatus" << answer(200, R"({"data":{}})") << status << standard
                           << statusBody << R"({"success":true})";
        row("plan status 422") << "planStatus" << answer(422, R"({"message":"Bad"})") << status
                               << standard << statusBody << failedMap("Bad");
        row("plan status 500") << "planStatus" << answer(500, "{}") << status << standard
                               << statusBody << failedMap("Failed to update status");
        const QString execute = "POST /production-plans/2/execute-all";
        const QByteArray branch = R"({"branch_id":3})";
        row("execute") << "execute" << answer(200, R"({"data":{"done":3}})") << execute << standard
                       << branch << R"({"data":{"done":3},"success":true})";
        // This call reads the key error and not message, so the server's "x" is ignored and the
        // fallback text is used.
        row("execute 400 message only") << "execute" << answer(400, R"({"message":"x"})") << execute
                                        << standard << branch
                                        << failedMap("Failed to execute plan items");
        row("execute 400 error") << "execute" << answer(400, R"({"error":"Short of flour"})")
                                 << execute << standard << branch << failedMap("Short of flour");
        const QString kot = "POST /production-plans/2/record-kot-print";
        // A success without a count keeps the key with null instead of leaving it out.
        row("KOT print without count") << "kot" << answer(200, "{}") << kot << b << none
                                       << R"({"kot_print_count":null,"success":true})";
        row("KOT print") << "kot" << answer(200, R"({"kot_print_count":3})") << kot << b << none
                         << R"({"kot_print_count":3,"success":true})";
        // The count in a failed answer is not passed on.
        row("KOT print 500") << "kot" << answer(500, R"({"kot_print_count":3})") << kot << b << none
                             << R"({"success":false})";
    }
    void stockCalls() { checkCall(fake(), api, calls); }

    void noNetwork()
    {
        // Closed before the first call, so no request below can get an answer.
        rig.closePort();
        // waitFor runs the event loop until the coroutine ends. The result tests as false and also
        // carries a requestError, which tells a network failure from a refusal by the server.
        const auto booked = QCoro::waitFor(api.getShiprocketRates(12));
        QVERIFY(!booked);
        QVERIFY(booked.requestError.has_value());
        const auto tracked = QCoro::waitFor(api.trackCourierDelivery(12, QStringLiteral("orkestro")));
        QVERIFY(tracked.requestError.has_value());
        // The same "none" as for a 404: for downloads the two kinds of failure look alike.
        QCOMPARE(QCoro::waitFor(calls["transferDc"](api)), QStringLiteral("none"));
        QCOMPARE(QCoro::waitFor(calls["kot"](api)), QStringLiteral(R"({"success":false})"));
        // The message holds the network error, whose wording is not fixed here, so just the end of
        // the text is compared: the closing quote of message followed by success, which sorts
        // after it.
        const QString label = QCoro::waitFor(calls["label"](api));
        QVERIFY2(label.endsWith(QStringLiteral("\",\"success\":false}")), qPrintable(label));
    }
};

// Needs an event loop for the network but no window system, so it runs without a display.
QTEST_GUILESS_MAIN(TestCourierAndStock)
#include "tst_courier_and_stock.moc"
