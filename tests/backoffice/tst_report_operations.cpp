/*
 * Checks the report, export and dashboard calls of ApiService in both directions: the request each
 * one sends and the result it makes of an answer. A map links short names to closures that run one
 * call and turn its outcome into text of the form state|message|data. Table rows name a closure,
 * the fake's answer, the expected request and the expected text, and runRow() hands them to
 * checkCall(). The remaining tests reuse the map for headers, the size cap, time limits and a
 * closed port.
 */
#include "ApiService.h"
#include "CallTable.h"

// Runs under TZ=Asia/Kolkata (UTC+05:30), set by CTest: a local midnight is
// the previous day in UTC.
namespace {
const QString kTimeout
    = QStringLiteral("Connection timeout. Please check your internet connection and try again.");
// Built without a time zone, so this is local midnight. The expected strings below hold only at
// UTC+05:30.
const QDateTime kFrom(QDate(2025, 3, 1), QTime(0, 0));
const QDateTime kTo(QDate(2025, 3, 1), QTime(23, 59, 59));
// Most reports send the local calendar day, so start and end of one day give the same date twice.
const QString kDates = QStringLiteral("from_date=2025-03-01&to_date=2025-03-01");
// The same two times as UTC instants, each 5 hours 30 minutes earlier: 00:00 on 1 March becomes
// 18:30 on 28 February, and 23:59:59 becomes 18:29:59. The dashboard calls send this form.
const QString kRange = QStringLiteral(
    "first_date=2025-02-28T18:30:00.000Z&last_date=2025-03-01T18:29:59.000Z");
const ApiService::DateRange kDay { kFrom, kTo };

// Each closure fixes the arguments of one call, so a table row needs only its name. Closures that
// leave an optional argument out capture none by value, as they outlive this function.
QHash<QString, Call> reportOperationsAllCalls()
{
    const auto none = std::nullopt;
    return {
        { "shift", [](ApiService& a) { return showTask(a.fetchEndShiftReport(kFrom, kTo)); } },
        { "shiftNoDates",
            [=](ApiService& a) { return showTask(a.fetchEndShiftReport(none, none)); } },
        { "items", [=](ApiService& a) { return showTask(a.fetchItemsReport(kFrom, none, kTo)); } },
        { "itemsNamed", [](ApiService& a) { return showTask(a.fetchItemsReport(kFrom, "Tea", kTo)); } },
        { "stock", [](ApiService& a) { return showTask(a.fetchLocationStockReport(kFrom, kTo)); } },
        { "summary", [](ApiService& a) { return showTask(a.fetchSalesSummaryReport(kFrom, kTo)); } },
        { "counter", [](ApiService& a) { return showTask(a.fetchCounterSalesReport(9, kFrom, kTo)); } },
        { "sales",
            [](ApiService& a) { return showTask(a.fetchSalesReport(kFrom, "S-12", "2", "paid", "4", kTo)); } },
        { "salesBare",
            [=](ApiService& a) {
                // The serial number is an empty string and not left out like the rest. The "sales
                // bare" row expects no order_serial_no in the request, so empty must count as
                // absent.
                return showTask(a.fetchSalesReport(none, "", none, none, none, none));
            } },
        { "itemsPdf", [=](ApiService& a) { return showTask(a.exportItemsReportToPdf(kFrom, none, kTo)); } },
        { "itemsExcel",
            [=](ApiService& a) { return showTask(a.exportItemsReportToExcel(kFrom, none, kTo)); } },
        { "summaryPdf",
            [](ApiService& a) { return showTask(a.exportSalesSummaryReportToPdf(kFrom, kTo)); } },
        { "summaryExcel",
            [](ApiService& a) { return showTask(a.exportSalesSummaryReportToExcel(kFrom, kTo)); } },
        { "enhanced", [](ApiService& a) { return showTask(a.fetchEnhancedStats(kDay)); } },
        { "enhancedHalf", [=](ApiService& a) { return showTask(a.fetchEnhancedStats({ kFrom, none })); } },
        { "salesSummary", [](ApiService& a) { return showTask(a.fetchSalesSummary(kDay)); } },
        { "orderStats", [](ApiService& a) { return showTask(a.fetchOrderStats(kDay)); } },
        { "menuItems", [](ApiService& a) { return showTask(a.fetchTotalMenuItems(kDay)); } },
        { "totalSales", [](ApiService& a) { return showTask(a.fetchTotalSales(kDay)); } },
        { "aggregator", [](ApiService& a) { return showTask(a.fetchActiveAggregatorOrders(kDay)); } },
        { "aggregatorBare", [](ApiService& a) { return showTask(a.fetchActiveAggregatorOrders()); } },
        { "storeOpen", [](ApiService& a) { return showTask(a.updateUrbanPiperStoreStatus(3, true)); } },
    };
}

FakeResponse reportOperationsAnswer(int status, const QByteArray& body)
{
    return raw(status, body);
}

// Uses a binary content type, so exports are tested with bytes that are not announced as JSON.
FakeResponse file(int status, const QByteArray& bytes)
{
    return raw(status, bytes, "application/octet-stream");
}

QTestData& reportOperationsRow(const char* name)
{
    return QTest::newRow(name);
}
}

// Reports, downloads and the dashboard against the fake back office.
class TestReportOperations : public QObject, CallRig {
    Q_OBJECT
    QHash<QString, Call> calls = reportOperationsAllCalls();

    // The table's branch column: 0 configures neither branch nor device.
    void runRow()
    {
        // Only the last column is read here; the others are the ones callColumns() declares. A
        // branch above 0 also gets device 7, so "device_id=7" in a request goes with branch 3.
        QFETCH(int, branch);
        configureStore(branch, branch > 0 ? 7 : 0);
        checkCall(fake(), api, calls);
    }

private slots:
    // Fails at once if the time zone is not the expected one, which is easier to understand than
    // dozens of rows with shifted dates.
    void initTestCase() { QCOMPARE(kFrom.toUTC().toString(Qt::ISODate), "2025-02-28T18:30:00Z"); }
    void init()
    {
        // If the rig does not start, QTest skips the test function, so no row runs against a
        // server that is not there.
        QVERIFY(startRig());
    }
    void cleanup()
    {
        stopRig();
    }

    void reportCalls_data()
    {
        // Must come before the branch column, since QTest takes the values of a row in column
        // order: call, answer, request, authorization, body, result, and the branch last.
        callColumns();
        QTest::addColumn<int>("branch");
        const QString b = "Bearer"; // "Bearer " without a token, trimmed by the HTTP reader
        const QByteArray none;
        const QString shift = "GET /pos/end-shift-report";
        // With branch 3 configured the request names device and branch before the dates. The rows
        // with branch 0 show that both are left out, not sent as 0.
        reportOperationsRow("shift") << "shift" << reportOperationsAnswer(200, R"({"status":true,"data":{"total":5}})")
                     << shift + "?device_id=7&branch_id=3&" + kDates << b << none
                     << R"(ok||{"total":5})" << 3;
        // Without dates the query is empty as well. The HTTP status is 200, yet "status":false
        // makes it a failure with the server's own message.
        reportOperationsRow("shift, no branch or device") << "shiftNoDates"
                                          << reportOperationsAnswer(200, R"({"status":false,"message":"Closed"})")
                                          << shift << b << none << "fail|Closed" << 0;
        // An HTML page has no message to show, so the text falls back to a fixed one with the
        // status code; the JSON error in the next row is quoted instead.
        reportOperationsRow("shift 404 HTML") << "shift" << html(404) << shift + "?" + kDates << b << none
                              << "fail|Failed to fetch shift report (404)" << 0;
        reportOperationsRow("shift 500 message") << "shift" << reportOperationsAnswer(500, R"({"message":"Down"})")
                                 << shift + "?" + kDates << b << none << "fail|Down" << 0;
        // Unlike the shift report, this one sends branch_id=0 when no branch is configured.
        const QString items = "GET /admin/items-report?paginate=0&branch_id=0&" + kDates;
        reportOperationsRow("items, branch 0 sent") << "items" << reportOperationsAnswer(200, R"({"status":true,"data":{"items":[]}})")
                                    << items << b << none << R"(ok|Success|{"items":[]})" << 0;
        reportOperationsRow("items status false") << "items" << reportOperationsAnswer(200, R"({"status":false})") << items << b
                                  << none << "fail|Failed to fetch report" << 0;
        // The HTTP status outweighs the flag: "status":true in a 500 answer is still a failure.
        reportOperationsRow("items 500 JSON") << "items" << reportOperationsAnswer(500, R"({"status":true,"message":"Oops"})") << items
                              << b << none << "fail|Oops" << 0;
        // The flag must be a real boolean. Text such as "yes" is neither true nor false, so the
        // answer is refused as invalid and not guessed at.
        reportOperationsRow("items flag not a flag") << "items" << reportOperationsAnswer(200, R"({"status":"yes"})") << items << b
                                     << none << "fail|Invalid server response. Please try again."
                                     << 0;
        reportOperationsRow("items named") << "itemsNamed" << reportOperationsAnswer(200, R"({"status":true})") << items + "&name=Tea"
                           << b << none << "ok|Success" << 0;
        // Here "status":false does not matter: a 200 answer is a success and its data is passed
        // on. This call also names its dates date_from and date_to, where the others use from_date
        // and to_date.
        reportOperationsRow("location stock ignores flags")
            << "stock" << reportOperationsAnswer(200, R"({"status":false,"data":[{"id":1}]})")
            << "GET /admin/reports/location-stock?branch_id=3&device_id=7&item_type=production_item&print=1&date_from=2025-03-01&date_to=2025-03-01"
            << b << none << R"(ok||[{"id":1}])" << 3;
        reportOperationsRow("location stock 503") << "stock" << reportOperationsAnswer(503, "{}")
                                  << "GET /admin/reports/location-stock?item_type=production_item&print=1&date_from=2025-03-01&date_to=2025-03-01"
                                  << b << none << "fail|Failed to fetch stock report (503)" << 0;
        // This report is judged by "success" where the items report uses "status". When the server
        // sends no message the text is "Success".
        const QString summary = "GET /admin/sales-summary-report?" + kDates;
        reportOperationsRow("sales summary") << "summary" << reportOperationsAnswer(200, R"({"success":true,"data":{}})")
                             << summary + "&branch_id=3" << b << none << "ok|Success|{}" << 3;
        reportOperationsRow("sales summary refused") << "summary" << reportOperationsAnswer(200, R"({"success":false})") << summary
                                     << b << none << "fail|Failed to fetch report" << 0;
        // The server's "OK" replaces the default "Success". The employee 9 comes from the closure,
        // while branch and device come from the configured store.
        reportOperationsRow("counter sales") << "counter" << reportOperationsAnswer(200, R"({"status":true,"message":"OK","data":{}})")
                             << "GET /admin/counter-sales-report/detail?branch_id=3&device_id=7&employee_id=9&" + kDates
                             << b << none << "ok|OK|{}" << 3;
        reportOperationsRow("counter sales 404") << "counter" << reportOperationsAnswer(404, "{}")
                                 << "GET /admin/counter-sales-report/detail?employee_id=9&" + kDates
                                 << b << none
                                 << "fail|Failed to fetch counter sales report (Status: 404)" << 0;
        // This report sends full UTC instants under the same names that carry calendar days
        // elsewhere, so from_date falls on 28 February. Changing it to plain dates, or the others
        // to instants, would move the range by hours.
        const QString sales = "GET /admin/sales-report?paginate=0&order_column=id&payment_status=paid&status=4&from_date=2025-02-28T18:30:00.000Z&to_date=2025-03-01T18:29:59.000Z&order_serial_no=S-12&payment_method=2";
        reportOperationsRow("sales, UTC instants") << "sales" << reportOperationsAnswer(200, R"({"data":[]})") << sales << b << none
                                   << R"(ok|Success|{"data":[]})" << 0;
        reportOperationsRow("sales 403") << "sales" << reportOperationsAnswer(403, R"({"message":"No"})") << sales << b << none
                         << R"(fail|Success|{"message":"No"})" << 0;
        reportOperationsRow("sales HTML") << "sales" << html(502) << sales << b << none
                          << "fail|Network error occurred" << 0;
        reportOperationsRow("sales bare") << "salesBare" << reportOperationsAnswer(200, "{}")
                          << "GET /admin/sales-report?paginate=0&order_column=id" << b << none
                          << "ok|Success|{}" << 0;
        const QString itemsFile = "?paginate=0&branch_id=0&" + kDates;
        // An empty file is no export: refused, as the sales summary's are.
        reportOperationsRow("items PDF empty") << "itemsPdf" << file(200, "") << "GET /admin/items-report/pdf" + itemsFile
                               << b << none << "fail|PDF file is empty" << 0;
        // The body "no" is not passed on; an export that fails gives only a fixed text.
        reportOperationsRow("items PDF 401") << "itemsPdf" << file(401, "no") << "GET /admin/items-report/pdf" + itemsFile
                             << b << none << "fail|Failed to download PDF file" << 0;
        // Downloaded bytes are shown in hex, so "PK\x03" gives 504b03 and any change to the file's
        // content would show.
        reportOperationsRow("items Excel") << "itemsExcel" << file(200, "PK\x03")
                           << "GET /admin/items-report/export" + itemsFile << b << none
                           << "ok|Excel file downloaded successfully|bytes:504b03" << 0;
        reportOperationsRow("items Excel 500") << "itemsExcel" << file(500, "")
                               << "GET /admin/items-report/export" + itemsFile << b << none
                               << "fail|Failed to download Excel file" << 0;
        // The server closes after half the body it announced.
        FakeResponse half = file(200, QByteArray(4016, 'x'));
        // 4016 bytes are announced and 2008 are sent. The short file must end as a network
        // failure, or a damaged export would be saved as a good one.
        half.cutAfter = 2008;
        reportOperationsRow("items PDF cut off") << "itemsPdf" << half << "GET /admin/items-report/pdf" + itemsFile << b
                                 << none << "fail|No internet connection. Please check your network and try again." << 0;
        // With branch 0 the summary exports send the dates alone, whereas the items exports also
        // send paginate=0 and branch_id=0.
        const QString summaryFile = "?" + kDates;
        // A 200 answer with no bytes is refused, so the user never gets an empty file reported as
        // downloaded.
        reportOperationsRow("summary PDF empty") << "summaryPdf" << file(200, "")
                                 << "GET /admin/sales-summary-report/pdf" + summaryFile << b << none
                                 << "fail|PDF file is empty" << 0;
        reportOperationsRow("summary PDF") << "summaryPdf" << file(200, "%PDF")
                           << "GET /admin/sales-summary-report/pdf" + summaryFile << b << none
                           << "ok|PDF file downloaded successfully|bytes:25504446" << 0;
        // The summary exports add the status code to their failure text; the items exports do not,
        // so the two wordings have to stay separate.
        reportOperationsRow("summary PDF 401") << "summaryPdf" << file(401, "")
                               << "GET /admin/sales-summary-report/pdf" + summaryFile << b << none
                               << "fail|Failed to download PDF file (Status: 401)" << 0;
        reportOperationsRow("summary Excel empty") << "summaryExcel" << file(200, "")
                                   << "GET /admin/sales-summary-report/export" + summaryFile << b
                                   << none << "fail|Excel file is empty" << 0;
        reportOperationsRow("summary Excel 404") << "summaryExcel" << file(404, "")
                                 << "GET /admin/sales-summary-report/export" + summaryFile << b
                                 << none << "fail|Failed to download Excel file (Status: 404)" << 0;
    }
    void reportCalls() { runRow(); }

    void dashboardCalls_data()
    {
        // The same columns as in the report table, so dashboardCalls() can share runRow().
        callColumns();
        QTest::addColumn<int>("branch");
        const QString b = "Bearer";
        const QByteArray none;
        const QString enhanced = "GET /admin/dashboard/enhanced-stats";
        // Only the "data" member is handed on, not the whole answer. The range is sent as UTC
        // instants, and the configured branch 3 does not appear in the query.
        reportOperationsRow("enhanced") << "enhanced" << reportOperationsAnswer(200, R"({"data":{"sales":1}})") << enhanced + "?" + kRange
                        << b << none << R"(ok|Success|{"sales":1})" << 3;
        reportOperationsRow("enhanced 500 message") << "enhanced" << reportOperationsAnswer(500, R"({"message":"Busy"})")
                                    << enhanced + "?" + kRange << b << none << "fail|Busy" << 3;
        reportOperationsRow("enhanced 502 HTML") << "enhanced" << html(502) << enhanced + "?" + kRange << b << none
                                 << "fail|Network error occurred" << 3;
        // A range needs both ends. With only a start the query is left out entirely; no open-ended
        // range is sent.
        reportOperationsRow("only a start, no range") << "enhancedHalf" << reportOperationsAnswer(200, "{}") << enhanced << b << none
                                      << "ok|Success" << 3;
        reportOperationsRow("sales summary 500") << "salesSummary" << reportOperationsAnswer(500, R"({"message":"x"})")
                                 << "GET /admin/dashboard/sales-summary?" + kRange << b << none
                                 << "fail|Success" << 3;
        reportOperationsRow("order stats") << "orderStats" << reportOperationsAnswer(200, R"({"data":{}})")
                           << "GET /admin/dashboard/order-stats?" + kRange << b << none
                           << "ok|Success|{}" << 3;
        // The server's message "m" is ignored in favour of the fixed text, and data may be a bare
        // number as well as a map.
        reportOperationsRow("menu items") << "menuItems" << reportOperationsAnswer(200, R"({"message":"m","data":5})")
                          << "GET /admin/dashboard/total-menu-items?" + kRange << b << none
                          << "ok|Success|5" << 3;
        reportOperationsRow("total sales") << "totalSales" << reportOperationsAnswer(200, R"({"data":{"total":9.5}})")
                           << "GET /admin/dashboard/total-sales?" + kRange << b << none
                           << R"(ok|Success|{"total":9.5})" << 3;
        // This is the one dashboard report here that adds the branch to its query, after the range
        // if there is one, and that shows the server's message. With branch 0 the parameter is
        // left out.
        const QString aggregator = "GET /admin/dashboard/active-aggregator-orders";
        reportOperationsRow("aggregator, range and branch") << "aggregator" << reportOperationsAnswer(200, R"({"message":"Live"})")
                                            << aggregator + "?" + kRange + "&branch_id=3" << b
                                            << none << "ok|Live" << 3;
        reportOperationsRow("aggregator, branch only") << "aggregatorBare" << reportOperationsAnswer(200, "{}")
                                       << aggregator + "?branch_id=3" << b << none << "ok|Success" << 3;
        reportOperationsRow("aggregator, no branch") << "aggregator" << reportOperationsAnswer(200, "{}") << aggregator + "?" + kRange
                                     << b << none << "ok|Success" << 0;
        const QString store = "POST /admin/urbanpiper/update-store-status";
        // The expected body matches the arguments 3 and true that the storeOpen closure passes.
        const QByteArray open = R"({"branch_id":3,"is_open":true})";
        // Here the whole answer is handed on as data, even after a refusal, unlike the dashboard
        // calls that pick out the "data" member.
        reportOperationsRow("store refused") << "storeOpen" << reportOperationsAnswer(200, R"({"success":false})") << store << b
                             << open << R"(fail|Failed to update store status|{"success":false})" << 3;
        reportOperationsRow("store updated") << "storeOpen" << reportOperationsAnswer(200, R"({"success":true})") << store << b << open
                             << R"(ok|Store status updated|{"success":true})" << 3;
        // A 500 is a failure even with "success":true. The expected text has the keys in another
        // order than the answer because QJsonObject keeps its keys sorted.
        reportOperationsRow("store 500 message") << "storeOpen" << reportOperationsAnswer(500, R"({"success":true,"message":"Later"})")
                                 << store << b << open
                                 << R"(fail|Later|{"message":"Later","success":true})" << 3;
    }
    void dashboardCalls() { runRow(); }

    void downloadsAskForTheirFileType_data()
    {
        // The file type is requested through the Accept header, which the tables above do not
        // list, so it is checked here for each of the four exports.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("accept");
        const QByteArray pdf = "application/pdf";
        const QByteArray excel = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
        QTest::newRow("items PDF") << "itemsPdf" << pdf;
        QTest::newRow("items Excel") << "itemsExcel" << excel;
        QTest::newRow("summary PDF") << "summaryPdf" << pdf;
        QTest::newRow("summary Excel") << "summaryExcel" << excel;
    }
    void downloadsAskForTheirFileType()
    {
        QFETCH(QString, op);
        configureStore(3, 7);
        // One byte is enough for a successful download; an empty file would be refused.
        fake().setFallback([](const RecordedRequest&) { return file(200, "x"); });
        QCoro::waitFor(calls[op](api));
        const RecordedRequest r = fake().requests().first();
        QTEST(r.header("Accept"), "accept");
        // Downloads carry the configured branch as a header too, independent of whether it appears
        // in the query.
        QCOMPARE(r.header("X-Branch-Id"), QByteArray("3"));
    }

    // An export beyond its size cap is stopped once its length is announced
    // and said as too large, not as a time-out.
    void exportsBeyondTheCap_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("result");
        QTest::newRow("items PDF") << "itemsPdf" << "fail|PDF file is too large (over 64 MB)";
        QTest::newRow("items Excel") << "itemsExcel" << "fail|Excel file is too large (over 64 MB)";
        QTest::newRow("summary PDF") << "summaryPdf" << "fail|PDF file is too large (over 64 MB)";
        QTest::newRow("summary Excel") << "summaryExcel" << "fail|Excel file is too large (over 64 MB)";
    }
    void exportsBeyondTheCap()
    {
        QFETCH(QString, op);
        // Only three bytes are really sent. The announced length is one byte over the limit, so
        // the call must stop on the announcement, and the test needs no large body.
        FakeResponse large = file(200, "PK\x03");
        large.announcedLength = ApiService::kExportMaxBytes + 1;
        fake().setFallback([large](const RecordedRequest&) { return large; });
        // 67108864 is 64 * 1024 * 1024, the 64 MB of the message shown to the user. QTest fails
        // the row if this warning does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("stopped: larger than 67108864 bytes$"));
        auto running = calls[op](api);
        // Waits for a limited time only, so a call that ignores the announced length and goes on
        // waiting for the rest fails here and does not hang the test.
        QTRY_VERIFY(running.isReady());
        // The task can be moved but not copied, so it is given up to waitFor(); running must not
        // be used after this.
        QTEST(QCoro::waitFor(std::move(running)), "result");
    }

    void timeLimits_data()
    {
        // Limits in milliseconds: 30 seconds for two of the reports and 60 for location stock.
        // They differ by call, so one shared limit would break a row.
        QTest::addColumn<QString>("op");
        QTest::addColumn<qint64>("limit");
        QTest::newRow("end of shift") << "shift" << qint64(30000);
        QTest::newRow("counter sales") << "counter" << qint64(30000);
        QTest::newRow("location stock") << "stock" << qint64(60000);
    }
    void timeLimits()
    {
        QFETCH(QString, op);
        QFETCH(qint64, limit);
        // The expected text is the time-out message, so a call that ends for another reason, or
        // with a general network error, does not pass.
        checkTimeLimit(fake(), api, *clock, calls[op], limit, "fail|" + kTimeout);
    }

    void noNetworkIsNotMarked()
    {
        // Nothing listens any more, so each call fails to connect and gets no HTTP status.
        rig.closePort();
        for (const char* op : { "enhanced", "storeOpen", "sales" })
            QCOMPARE(QCoro::waitFor(calls[op](api)), QStringLiteral("fail|Network error occurred"));
        // The items report words a lost connection differently from the three calls above, so only
        // the absence of the marker word is checked.
        QVERIFY(!QCoro::waitFor(calls["items"](api)).contains("connectivity"));
    }
};

QTEST_GUILESS_MAIN(TestReportOperations)
#include "tst_report_operations.moc"
