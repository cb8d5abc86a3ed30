/*
 * Tests drive the report code from a scripted answer to its visible effect. A fake back office is
 * given a response, a controller is built over the rig's API and printers, and its coroutine is
 * run to the end. Then the report, busy flags, notice, recorded requests or bytes caught by a
 * loopback printer are compared. The rig starts before a test row and stops after it, and its
 * clock fixes what "now" means. Answers must be in place before the fetch that reads them. Picker,
 * reader, chart and printout rules are called directly, without a request.
 */
#include "ChartRules.h"
#include "DateRangePickerModel.h"
#include "DemoSeed.h"
#include "DemoSalesReport.h"
#include "EscPosDecoder.h"
#include "ReportCharts.h"
#include "ReportsController.h"
#include "ReportsTestRig.h"
#include "SalesSummaryPrintout.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace {
// A Monday at nine in the morning. Because it is not midnight, a preset that keeps the time of day
// gives a different result from one that starts at the beginning of a day.
const QDateTime kSalesNow(QDate(2025, 3, 10), QTime(9, 0));

// Builds local time, so the instant depends on the zone the tests run in; a date alone means its
// midnight. Under Asia/Kolkata, at(2025, 1, 15) is 18:30 UTC on 14 January, which requests()
// relies on.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

// The summary answer as the back office writes it, text and all.
FakeResponse summaryAnswer(const QByteArray& dataText)
{
    // The data is pasted in as text and not parsed first, so it must be valid JSON by itself. Key
    // order and number spelling reach the reader unchanged; a QJsonObject would sort the keys and
    // write 12.0 as 12, and keyOrder() and sections() would then test nothing.
    FakeResponse r;
    r.body = "{\"success\":true,\"message\":\"OK\",\"data\":" + dataText + "}";
    return r;
}

// QJsonObject holds its keys sorted, so this suits data whose key order and number spelling do not
// matter to the test. Where they do, raw text goes straight to summaryAnswer().
QByteArray jsonText(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Builds the expected two-column line by filling the middle with spaces. "Total Orders" (12) and
// "12,345" (6) at width 48 get 30 spaces between them. When both texts together leave no room, one
// space still parts them and the line grows past the width.
QString salesSpread(const QString& left, const QString& right, int width)
{
    return left + QString(qMax(1, int(width - left.size() - right.size())), QLatin1Char(' ')) + right;
}

// The purpose varies so that printing() can offer a kitchen printer alone. The 80 mm paper size
// matters to its assertions, which expect lines laid out for 48 characters.
ThermalPrinter salesPrinterOn(const LoopbackPrinter& device, PrinterPurpose purpose)
{
    ThermalPrinter p = loopbackPrinter(QStringLiteral("counter"), device, purpose);
    p.paperSize = PaperSize::mm80;
    return p;
}

// A ready answer for HeldReports, which takes ApiResponse values and not HTTP bodies. The total is
// the only figure, so it identifies which of two overlapping loads was accepted.
ApiResponse summaryWithSales(double totalSales)
{
    ApiResponse r { true, "OK", QJsonObject { { "summary", QJsonObject { { "total_sales", totalSales } } } } };
    return r;
}

// Rows carry all nine keys that the order list requires, with ids counted from 1 and money as
// text. The number of rows marks which answer was taken; dropping a key here would make the list
// fail to load, as orderList() shows with a row that has only an id.
ApiResponse listOf(int rows)
{
    QJsonArray data;
    for (int i = 0; i < rows; ++i)
        data.append(QJsonObject { { "id", i + 1 }, { "order_serial_no", "S" }, { "order_type", 1 },
            { "order_datetime", "t" }, { "total_amount_price", "1.00" }, { "discount_amount_price", "0.00" },
            { "delivery_charge_amount_price", "0.00" }, { "payment_method", 1 }, { "payment_status", 5 } });
    return ApiResponse { true, "Success", QJsonObject { { "data", data } } };
}
} // namespace

// The sales summary report: its range picker, its records read from the
// back office's text, its controller against a fake back office, its
// printout read back from the printer bytes and its exports into a
// temporary Downloads folder. Runs under TZ=Asia/Kolkata.
class TestSalesReport : public QObject {
    Q_OBJECT
    ReportsRig rig;

    // Needs a started rig, since it borrows the rig's API and printer objects, and must be called
    // after the clock is set because the controller picks today's range when it is built. The
    // caller owns the result and has to let it go before cleanup() stops the rig.
    std::unique_ptr<ReportsController> controller()
    {
        return std::make_unique<ReportsController>(rig.api.get(), rig.printers.get());
    }

    // Gives a controller that already holds a report, which failure tests need in order to prove
    // that the old one survives. A later on() for the same path replaces the answer set here.
    std::unique_ptr<ReportsController> loaded(const QJsonObject& data)
    {
        rig.fake().on("GET", "/admin/sales-summary-report", summaryAnswer(jsonText(data)));
        auto c = controller();
        run(c->fetchSalesSummaryReport());
        return c;
    }

private slots:
    // Qt Test calls this before every data row, not once per function, so rows cannot inherit a
    // clock, a printer list or scripted answers from one another.
    void init()
    {
        // A failed check here makes Qt Test skip the test body, so tests may take the rig as
        // running.
        QVERIFY(rig.start());
        rig.clock.setNow(kSalesNow);
    }
    // Runs after each row, also after a failed one.
    void cleanup() { rig.stop(); }

    // The two edges of a day. At the last millisecond, now is already later than the range's own
    // end of 23:59:59.000, and the range must still be that day's and not the next.
    void todayRange_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::newRow("midnight") << QDateTime(QDate(2025, 3, 10), QTime(0, 0));
        QTest::newRow("last millisecond") << QDateTime(QDate(2025, 3, 10), QTime(23, 59, 59, 999));
    }
    void todayRange()
    {
        // Overrides the time that init() set, and must do so before the range and the controller
        // are made, since both read the clock.
        QFETCH(QDateTime, now);
        rig.clock.setNow(now);
        const DateRange today = DateRange::todayRange();
        QCOMPARE(today.start, at(2025, 3, 10));
        QCOMPARE(today.end, at(2025, 3, 10, 23, 59, 59));
        // The end is a whole second: range ends are compared as exact instants, so stray
        // milliseconds would make two ranges for the same day unequal.
        QCOMPARE(today.end.time().msec(), 0);
        // The controller starts with it.
        QCOMPARE(*controller()->selectedDateRange(), today);
    }

    // Presets count back in days and keep the time of day, except the month's start, which is
    // midnight on the 1st. Both ends count as days: the 4th to the 10th is seven days, so the
    // start is now minus 6, and 30 days reach back 29, from 10 March to 9 February.
    void presets_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        // Start and end are the same instant, unlike DateRange::todayRange(), which spans midnight
        // to 23:59:59.
        QTest::newRow("Today") << "today" << kSalesNow << kSalesNow;
        QTest::newRow("Yesterday") << "yesterday" << at(2025, 3, 9, 9) << at(2025, 3, 9, 9);
        QTest::newRow("Last 7 Days") << "last7" << at(2025, 3, 4, 9) << kSalesNow;
        QTest::newRow("Last 30 Days") << "last30" << at(2025, 2, 9, 9) << kSalesNow;
        QTest::newRow("This Month") << "thisMonth" << at(2025, 3, 1) << kSalesNow;
    }
    // Each preset hands its range over at once, also between two taps.
    void presets()
    {
        QFETCH(QString, key);
        DateRangePickerModel picker;
        picker.open(at(2024, 6, 1), at(2024, 6, 3));
        QSignalSpy handed(&picker, &DateRangePickerModel::rangeSelected);
        // Leaves a range half made. The picker has opened on March 2025, where cell 10 is the 6th,
        // so this is a real first tap; the preset must then drop it and not treat its own range as
        // the second tap.
        picker.tapCell(10);
        QCOMPARE(handed.size(), 0);
        picker.selectPreset(key);
        QCOMPARE(handed.size(), 1);
        // QTEST compares with the current row's column of that name, so the expected values need
        // no QFETCH.
        QTEST(handed.first().at(0).toDateTime(), "start");
        QTEST(handed.first().at(1).toDateTime(), "end");
        QVERIFY(!picker.awaitingEndDate());
        // The calendar turns to the month of the range's start. Only the 30-day preset begins in
        // another month, on 9 February.
        QCOMPARE(picker.monthTitle(), key == "last30" ? QStringLiteral("February 2025") : QStringLiteral("March 2025"));
        const QStringList labels { "Today", "Yesterday", "Last 7 Days", "Last 30 Days", "This Month" };
        QStringList shown;
        for (const QVariant& p : picker.presets())
            shown << p.toMap().value("label").toString();
        // Compares the whole list, so order counts as well as wording: the labels appear in the
        // sequence the picker returns them.
        QCOMPARE(shown, labels);
    }

    // Two taps make a range from the earlier day's midnight to the later's.
    void taps_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("status");
        // March 2025 starts on a Saturday: the 1st is cell 5.
        QTest::newRow("12 then 5") << 16 << 9 << at(2025, 3, 5) << at(2025, 3, 12) << "Selected: 5/3/2025 - 12/3/2025";
        QTest::newRow("5 then 12") << 9 << 16 << at(2025, 3, 5) << at(2025, 3, 12) << "Selected: 5/3/2025 - 12/3/2025";
        // One day tapped twice is a complete range whose start and end are the same midnight; the
        // second tap does not cancel the first.
        QTest::newRow("5 twice") << 9 << 9 << at(2025, 3, 5) << at(2025, 3, 5) << "Selected: 5/3/2025 - 5/3/2025";
    }
    void taps()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        DateRangePickerModel picker;
        // Opened without a range, so the first tap on a day chooses the start.
        picker.openEmpty();
        QCOMPARE(picker.statusText(), QStringLiteral("Select start date"));
        QSignalSpy handed(&picker, &DateRangePickerModel::rangeSelected);
        // Cell 2 lies before the 1st, which is at cell 5. A tap there must leave the state alone;
        // if it counted, the next tap would close a range and the signal would come too early.
        picker.tapCell(2); // blank
        QCOMPARE(picker.statusText(), QStringLiteral("Select start date"));
        picker.tapCell(first);
        QCOMPARE(picker.statusText(), QStringLiteral("Select end date"));
        // The first tap is kept inside the picker; the signal leaves only with a complete range.
        QCOMPARE(handed.size(), 0);
        picker.tapCell(second);
        QCOMPARE(handed.size(), 1);
        QTEST(handed.first().at(0).toDateTime(), "start");
        QTEST(handed.first().at(1).toDateTime(), "end");
        QTEST(picker.statusText(), "status");
    }

    // The grid has 42 cells, six weeks starting on Monday, which fits the worst case. A 30-day
    // month starting on a Sunday runs from cell 6 to cell 35, and February 2027, 28 days from a
    // Monday, uses cells 0 to 27 and leaves two rows blank.
    void grid_data()
    {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<int>("firstCell");
        QTest::addColumn<int>("lastCell");
        QTest::newRow("starts on a Monday") << QDate(2025, 9, 1) << 0 << 29;
        QTest::newRow("starts on a Sunday") << QDate(2025, 6, 1) << 6 << 35;
        QTest::newRow("February 2027 fills four rows") << QDate(2027, 2, 1) << 0 << 27;
    }
    void grid()
    {
        QFETCH(QDate, month);
        QFETCH(int, firstCell);
        QFETCH(int, lastCell);
        // The picker opens on the clock's month, so moving the clock selects the month under test.
        // It also makes the 1st today, which the marking checks below depend on.
        rig.clock.setNow(QDateTime(month, QTime(12, 0)));
        DateRangePickerModel picker;
        picker.openEmpty();
        QCOMPARE(picker.weekDays(), (QStringList { "Mo", "Tu", "We", "Th", "Fr", "Sa", "Su" }));
        const QVariantList cells = picker.cells();
        QCOMPARE(cells.size(), 42);
        for (int i = 0; i < 42; ++i) {
            const int day = cells.at(i).toMap().value("day").toInt();
            // A blank cell reads as day 0. For June 2025, cell 6 gives 6 - 6 + 1 = 1 and cell 35
            // gives 30; cells 5 and 36 must be 0.
            QCOMPARE(day, i >= firstCell && i <= lastCell ? i - firstCell + 1 : 0);
        }
        // Only today is marked, and only as today.
        QVERIFY(cells.at(firstCell).toMap().value("today").toBool());
        // Without a chosen range, today must not be drawn as one of its ends.
        QVERIFY(!cells.at(firstCell).toMap().value("endPoint").toBool());
    }

    // The picker opens on this month whatever the range; the buttons cross
    // years; ends are marked by their exact instant.
    void months()
    {
        DateRangePickerModel picker;
        picker.open(at(2024, 1, 5), at(2024, 1, 9));
        QCOMPARE(picker.monthTitle(), QStringLiteral("March 2025"));
        // Three steps back from March pass February and January and land in the previous year, so
        // the year has to change together with the month.
        picker.previousMonth();
        picker.previousMonth();
        picker.previousMonth();
        QCOMPARE(picker.monthTitle(), QStringLiteral("December 2024"));
        picker.nextMonth();
        QCOMPARE(picker.monthTitle(), QStringLiteral("January 2025"));

        const DateRange today = DateRange::todayRange();
        picker.open(today.start, today.end);
        // The 10th is at cell 14 (10 + 4). Its midnight equals the range's start exactly, so it is
        // an end point and today at once.
        const QVariantMap tenth = picker.cells().at(14).toMap();
        QCOMPARE(tenth.value("day").toInt(), 10);
        QVERIFY(tenth.value("endPoint").toBool());
        QVERIFY(tenth.value("today").toBool());
        QCOMPARE(picker.statusText(), QStringLiteral("Selected: 10/3/2025 - 10/3/2025"));

        // Both ends are at nine o'clock while cells stand for midnights. The 3rd (cell 7)
        // therefore matches neither end. The 4th to the 6th (cells 8 to 10) fall inside, because
        // midnight on the 6th is before nine that day, and the 7th (cell 11) is outside.
        picker.open(at(2025, 3, 3, 9), at(2025, 3, 6, 9));
        QVERIFY(!picker.cells().at(7).toMap().value("endPoint").toBool());
        QVERIFY(picker.cells().at(8).toMap().value("inRange").toBool());
        QVERIFY(picker.cells().at(10).toMap().value("inRange").toBool());
        QVERIFY(!picker.cells().at(11).toMap().value("inRange").toBool());
    }

    // Fixes how loosely typed values become numbers. Text that does not parse as a whole gives 0
    // and no error, integers drop their fraction towards zero, and money is rounded to two
    // decimals.
    void readers_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("int hex between spaces") << "int" << QJsonValue(" 0x1A ") << 26.0;
        QTest::newRow("int exponent") << "int" << QJsonValue("1e3") << 1000.0;
        QTest::newRow("int trailing letters") << "int" << QJsonValue("12abc") << 0.0;
        // Cutting gives -7 where rounding down would give -8.
        QTest::newRow("int negative fraction") << "int" << QJsonValue(-7.9) << -7.0;
        QTest::newRow("int fraction") << "int" << QJsonValue(4.6) << 4.0;
        QTest::newRow("int flag") << "int" << QJsonValue(true) << 0.0;
        QTest::newRow("int text") << "int" << QJsonValue("3") << 3.0;
        // Text on the half cent goes up to 10.01. The number in the next row does not, because the
        // double nearest to 1.005 is slightly less than 1.005 and so rounds to 1.00.
        QTest::newRow("money text tie") << "money" << QJsonValue("10.005") << 10.01;
        QTest::newRow("money held below the tie") << "money" << QJsonValue(1.005) << 1.0;
        QTest::newRow("money rounds up") << "money" << QJsonValue("99.999") << 100.0;
        // A thousands separator makes the whole text unreadable, so the amount becomes 0, not 1 or
        // 1200.5. sections() meets the same rule inside a full answer.
        QTest::newRow("money grouped text") << "money" << QJsonValue("1,200.50") << 0.0;
        // -0.125 is exact in binary, so this is a true tie: it goes away from zero to -0.13, where
        // rounding to even would give -0.12.
        QTest::newRow("money half away") << "money" << QJsonValue(-0.125) << -0.13;
        QTest::newRow("money letters") << "money" << QJsonValue("abc") << 0.0;
        QTest::newRow("double spaced text") << "double" << QJsonValue(" 2.5 ") << 2.5;
    }
    void readers()
    {
        QFETCH(QString, reader);
        QFETCH(QJsonValue, value);
        // The integer result is widened to double so that the three readers share one expected
        // column. A reader name other than "int" or "money" falls through to asDouble.
        const double got = reader == "int" ? double(SalesSummaryReaders::asInt(value))
            : reader == "money"            ? SalesSummaryReaders::asMoney(value)
                                           : SalesSummaryReaders::asDouble(value);
        QTEST(got, "expected");
    }

    // Sections read from the answer's text: a bad section is logged and
    // empties or stops alone; the summary, a whole decimal count included,
    // fails the report, which keeps the previous one.
    void sections()
    {
        // A first report with total 10 has to be there, so that the later checks show replacement
        // and then keeping, not just a first load.
        auto c = loaded(QJsonObject { { "summary", QJsonObject { { "total_sales", 10 } } } });
        // Starts after the first load, so the count of parsing errors below covers only the
        // fetches made in this test.
        LogCapture console;
        rig.fake().on("GET", "/admin/sales-summary-report",
            summaryAnswer(R"({"order_type_breakdown":{"Takeaway":{"amount":"1,200.50","order_count":"3"},
                "Dine In":{"amount":"99.999","order_count":4.6},"Skipped":5},
              "payment_breakdown":{"Cash":12},
              "top_items":[{"item_name":"A","quantity":2},{"item_name":"B","quantity":2.5}],
              "aggregator_breakdown":[{"platform_name":"Swiggy","order_count":3}],
              "tax_breakdown":{"by_type":{"VAT":1.5,"Bad":"x","Late":2}},
              "offer_breakdown":{"total_discounts":55,"by_source":{"Swiggy":40,"Swiggy Promo":15,"Manual/Direct":null}},
              "summary":{"total_sales":99,"total_orders":12}})"));
        run(c->fetchSalesSummaryReport());
        const SalesSummaryReport& r = *c->salesSummaryReport();
        // The entry "Skipped" has a bare number where an object belongs; it is passed over without
        // a log line, and the other two stay.
        QCOMPARE(r.orderTypeBreakdown.size(), 2);
        QCOMPARE(r.orderTypeBreakdown.at(0).orderType, QStringLiteral("Takeaway"));
        // The grouped text "1,200.50" reads as 0, but the row stays and its count of "3" is still
        // read: a poor figure costs only itself here.
        QCOMPARE(r.orderTypeBreakdown.at(0).amount, 0.0);
        QCOMPARE(r.orderTypeBreakdown.at(0).orderCount, 3);
        QCOMPARE(r.orderTypeBreakdown.at(1).amount, 100.0);
        QCOMPARE(r.orderTypeBreakdown.at(1).orderCount, 4);
        // The only payment entry is not an object either, so the section ends up empty, again
        // without an error in the log.
        QVERIFY(r.paymentBreakdown.isEmpty());
        // The quantity 2.5 in the second item fails the list as a whole, so the valid first item
        // is gone too.
        QVERIFY(r.topItems.isEmpty());
        QCOMPARE(r.aggregatorBreakdown.size(), 1);
        // Unlike the item list, taxes read before the failure are kept: VAT stays, "Bad" stops the
        // reading, and "Late" is not reached although it is valid.
        QCOMPARE(r.taxBreakdown.size(), 1);
        // The promo entry's 15 is the answer, neither the plain entry's 40 nor the sum of 55. The
        // null manual entry counts as 0 and still remains one of the three sources.
        QCOMPARE(r.offerBreakdown.swiggyDiscount(), 15.0);
        QCOMPARE(r.offerBreakdown.manualDiscount(), 0.0);
        QCOMPARE(r.offerBreakdown.bySource.size(), 3);
        QCOMPARE(r.summary.totalOrders, 12);
        QVERIFY(console.all().contains("Error parsing top_items: "));
        QVERIFY(console.all().contains("Error parsing tax_breakdown: "));
        // Exactly two sections log an error. The oddities in order types and payments are dropped
        // quietly and must not add to this number.
        QCOMPARE(console.all().count("Error parsing"), 2);
        QCOMPARE(c->reportView().value("topItems").toList().size(), 0);

        // 12.0 is no integer: the report stays as it was.
        rig.fake().on("GET", "/admin/sales-summary-report",
            summaryAnswer(R"({"summary":{"total_sales":1,"total_orders":12.0}})"));
        run(c->fetchSalesSummaryReport());
        // The total of 99 from the last good answer remains; the 1 from the refused answer must
        // not show, even though that field could be read.
        QCOMPARE(c->salesSummaryReport()->summary.totalSales, 99.0);
        QCOMPARE(ReportsRig::notice(), (QStringList { "error", "Error", "Failed to fetch sales summary report" }));
        QVERIFY(console.all().contains("Error fetching sales summary: "));
        // The busy flag has to clear on the failure path as well, or the page would go on showing
        // a load.
        QVERIFY(!c->isSummaryLoading());
    }

    // Source names are matched exactly, letter case and spaces included. A different spelling is
    // not credited to a platform but still counts among the sources, so the last column can be
    // higher than the discounts suggest.
    void emptyAndSources_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<double>("swiggy");
        QTest::addColumn<double>("zomato");
        QTest::addColumn<int>("sources");
        // An empty object is a valid report with zeros throughout, not a failure.
        QTest::newRow("empty data") << QByteArray("{}") << 0.0 << 0.0 << 0;
        QTest::newRow("Swiggy alone") << QByteArray(R"({"offer_breakdown":{"by_source":{"Swiggy":40}}})") << 40.0 << 0.0 << 1;
        QTest::newRow("other spelling") << QByteArray(R"({"offer_breakdown":{"by_source":{"swiggy":40,"Zomato ":5}}})") << 0.0 << 0.0 << 2;
        // With a plain and a promo entry together, the promo amount of 4 is taken; the 9 is
        // neither used nor added.
        QTest::newRow("Zomato Promo first") << QByteArray(R"({"offer_breakdown":{"by_source":{"Zomato":9,"Zomato Promo":4}}})") << 0.0 << 4.0 << 2;
    }
    void emptyAndSources()
    {
        QFETCH(QByteArray, data);
        rig.fake().on("GET", "/admin/sales-summary-report", summaryAnswer(data));
        auto c = controller();
        run(c->fetchSalesSummaryReport());
        // Holds for the empty answer as well: having a report means that an answer was accepted,
        // not that it contains figures.
        QVERIFY(c->hasReport());
        const DiscountsOffers& offers = c->salesSummaryReport()->offerBreakdown;
        QTEST(offers.swiggyDiscount(), "swiggy");
        QTEST(offers.zomatoDiscount(), "zomato");
        QTEST(int(offers.bySource.size()), "sources");
        QCOMPARE(c->salesSummaryReport()->summary.totalSales, 0.0);
    }

    // Keyed sections keep the order the back office wrote them in.
    void keyOrder()
    {
        auto c = controller();
        rig.fake().on("GET", "/admin/sales-summary-report",
            summaryAnswer(R"({"payment_breakdown":{"Zeta":{"amount":1},"Alpha":{"amount":2}},
                "tax_breakdown":{"by_type":{"SGST":1,"CGST":1}}})"));
        run(c->fetchSalesSummaryReport());
        QCOMPARE(c->salesSummaryReport()->paymentBreakdown.first().paymentMethod, QStringLiteral("Zeta"));
        QCOMPARE(c->salesSummaryReport()->taxBreakdown.first().taxName, QStringLiteral("SGST"));
    }

    // The order rows: nine typed keys; a bad row keeps the list as it was.
    void orderList()
    {
        // Only the data object of the helper's response is used here; the fake server sends it as
        // the body of the HTTP answer.
        rig.fake().on("GET", "/admin/sales-report", FakeResponse::json(listOf(2).data->toObject()));
        auto c = controller();
        run(c->fetchData());
        QCOMPARE(c->salesReportCount(), 2);
        QCOMPARE(c->salesReports().first().paymentStatus, 5);
        // This row has an id and lacks the other eight keys. It replaces the earlier answer, so
        // the second fetch fails while two rows are already held.
        rig.fake().on("GET", "/admin/sales-report",
            FakeResponse::json(QJsonObject { { "data", QJsonArray { QJsonObject { { "id", 1 } } } } }));
        run(c->fetchData());
        QCOMPARE(c->salesReportCount(), 2);
        QCOMPARE(ReportsRig::notice().last(), QStringLiteral("Failed to fetch sales reports"));
        QVERIFY(!c->isLoading());
    }

    // What each load sends, with a range, with filters, and after Reset.
    void requests()
    {
        rig.fake().on("GET", "/admin/sales-summary-report", summaryAnswer("{}"));
        rig.fake().on("GET", "/admin/sales-report", FakeResponse::json(QJsonObject { { "data", QJsonArray {} } }));
        auto c = controller();
        // The setters only store values. The request counts of exactly one after applyFilters()
        // would be exceeded if a setter also started a load.
        c->setSelectedDateRange(DateRange { at(2025, 1, 15), at(2025, 1, 15, 23, 59, 59) });
        c->setSelectedOrderStatus(13);
        c->setSelectedPaymentStatus(5);
        c->setSearchQuery("A-17");
        c->applyFilters();
        // applyFilters() starts both loads and returns before they end, so arrivals and flags are
        // polled with the event loop running.
        QTRY_COMPARE(rig.fake().requestsTo("/admin/sales-summary-report").size(), 1);
        QTRY_COMPARE(rig.fake().requestsTo("/admin/sales-report").size(), 1);
        QTRY_VERIFY(!c->isLoading() && !c->isSummaryLoading());
        const RecordedRequest summary = rig.fake().requestsTo("/admin/sales-summary-report").first();
        // The summary gets plain local dates and the branch; the status, payment and search
        // filters do not go into it.
        QCOMPARE(summary.query.toString(), QStringLiteral("from_date=2025-01-15&to_date=2025-01-15&branch_id=3"));
        QCOMPARE(summary.header("X-Branch-Id"), QByteArray("3"));
        const RecordedRequest list = rig.fake().requestsTo("/admin/sales-report").first();
        // The list gets UTC instants instead. Midnight on 15 January in Kolkata (UTC+5:30) is
        // 18:30 on the 14th, and 23:59:59 is 18:29:59 on the 15th. Full decoding keeps
        // percent-encoding out of the comparison.
        QCOMPARE(list.query.toString(QUrl::FullyDecoded),
            QStringLiteral("paginate=0&order_column=id&payment_status=5&status=13&from_date=2025-01-14T18:30:00.000Z"
                           "&to_date=2025-01-15T18:29:59.000Z&order_serial_no=A-17"));

        // Clearing removes the date range too, not back to today but to none, and reloads both
        // parts by itself: the counts below rise to two without applyFilters().
        c->clearFilters();
        QVERIFY(!c->hasDateRange());
        QCOMPARE(c->dateBoxText(), QStringLiteral("Select Date Range"));
        QCOMPARE(c->rangeSubtitle(), QString());
        QTRY_COMPARE(rig.fake().requestsTo("/admin/sales-report").size(), 2);
        QTRY_COMPARE(rig.fake().requestsTo("/admin/sales-summary-report").size(), 2);
        QTRY_VERIFY(!c->isLoading() && !c->isSummaryLoading());
        // The branch stays in the query when everything else is cleared, because it is not a
        // filter of this page.
        QCOMPARE(rig.fake().requestsTo("/admin/sales-summary-report").last().query.toString(),
            QStringLiteral("branch_id=3"));
        QCOMPARE(rig.fake().requestsTo("/admin/sales-report").last().query.toString(),
            QStringLiteral("paginate=0&order_column=id"));
        // Without a range the file prefix has no dates in it; exports() checks the name built from
        // it.
        QCOMPARE(c->salesSummaryFilePrefix(), QStringLiteral("sales_summary"));
    }

    // The header texts of a range.
    void rangeTexts()
    {
        auto c = controller();
        // The times of day are ignored by both texts. Choosing a range also starts the two loads,
        // so the test waits for them at the end and does not leave them running when the rig
        // stops.
        c->selectDateRange(at(2025, 1, 5, 9), at(2025, 1, 31));
        QCOMPARE(c->rangeSubtitle(), QStringLiteral("05 Jan 2025 - 31 Jan 2025"));
        QCOMPARE(c->dateBoxText(), QStringLiteral("2025-01-05 - 2025-01-31"));
        QTRY_VERIFY(!c->isLoading() && !c->isSummaryLoading());
    }

    // The second column decides which half of errors() applies: a text must be shown as the
    // notice, and an empty one means that nothing is shown and the log has the reason.
    void errors_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("shown"); // empty: only logged
        QTest::newRow("refused connection") << "refused" << "";
        QTest::newRow("back office message") << "message" << "Report locked for audit";
        QTest::newRow("success false without message") << "false" << "Failed to fetch report";
        // The HTTP status counts as well as the body: a success flag of true does not rescue a
        // 500.
        QTest::newRow("success true under 500") << "500" << "Failed to fetch report";
        // The word arrives in capitals inside a normal back office message, so the check for
        // connection words ignores case and looks at the message, not at the kind of failure.
        QTest::newRow("network word in a message") << "offline" << "";
        QTest::newRow("data not an object") << "list" << "Failed to fetch sales summary report";
    }
    // Failures keep the report; words about the connection are only logged.
    void errors()
    {
        QFETCH(QString, setup);
        QFETCH(QString, shown);
        // Must come before the failure is set up; the kept total of 10 is what proves that the old
        // report survived.
        auto c = loaded(QJsonObject { { "summary", QJsonObject { { "total_sales", 10 } } } });
        // The snackbar is shared by the whole process, so an earlier notice has to be cleared
        // before its absence can mean anything.
        AppSnackbar::instance().reset();
        LogCapture console;
        if (setup == "refused")
            rig.backOffice.closePort();
        else if (setup == "message")
            rig.fake().on("GET", "/admin/sales-summary-report",
                FakeResponse::json({ { "success", false }, { "message", "Report locked for audit" } }));
        else if (setup == "false")
            rig.fake().on("GET", "/admin/sales-summary-report", FakeResponse::json({ { "success", false } }));
        else if (setup == "500")
            rig.fake().on("GET", "/admin/sales-summary-report", FakeResponse::json({ { "success", true } }, 500));
        else if (setup == "offline")
            rig.fake().on("GET", "/admin/sales-summary-report",
                FakeResponse::json({ { "success", false }, { "message", "Store is OFFLINE" } }));
        else
            rig.fake().on("GET", "/admin/sales-summary-report",
                FakeResponse::json({ { "success", true }, { "data", QJsonArray { 1 } } }));
        run(c->fetchSalesSummaryReport());
        QCOMPARE(c->salesSummaryReport()->summary.totalSales, 10.0);
        QVERIFY(!c->isSummaryLoading());
        if (shown.isEmpty()) {
            QVERIFY(!AppSnackbar::instance().showing());
            // The captured log is passed as the failure text, since a silent failure leaves
            // nothing else to look at.
            QVERIFY2(console.all().contains("Network error (not showing to user): "), qPrintable(console.all()));
        } else {
            // A notice is read as kind, title and text, in that order.
            QCOMPARE(ReportsRig::notice(), (QStringList { "error", "Error", shown }));
            QVERIFY(!AppSnackbar::instance().atTop());
            QCOMPARE(AppSnackbar::instance().durationMs(), 3000);
            QCOMPARE(AppSnackbar::instance().foreground(), QColor(Qt::white));
        }
    }

    // Overlapping loads: only the latest answer is taken, and the busy flag
    // stays until that one ends.
    void latestLoadWins_data()
    {
        QTest::addColumn<bool>("olderFirst");
        QTest::newRow("older answer first") << true;
        QTest::newRow("older answer last") << false;
    }
    void latestLoadWins()
    {
        QFETCH(bool, olderFirst);
        // HeldReports keeps a request open until answer() is called with its name: the kind
        // followed by its number, counted from 0 for summaries and lists separately. Declared
        // before the tasks, it outlives them.
        HeldReports c(rig.api.get());
        // The four loads are started in this order and left pending, so "summary0" and "list0" are
        // outdated before any answer has arrived.
        auto older = c.fetchSalesSummaryReport();
        auto olderList = c.fetchData();
        auto newer = c.fetchSalesSummaryReport();
        auto newerList = c.fetchData();
        QVERIFY(c.isSummaryLoading());
        QVERIFY(c.isLoading());
        if (olderFirst) {
            c.answer("summary0", summaryWithSales(1));
            c.answer("list0", listOf(1));
            QVERIFY(c.isSummaryLoading());
            QVERIFY(c.isLoading());
            // The older answer was dropped, not stored and later overwritten: no report exists
            // until the newer one is answered.
            QVERIFY(!c.hasReport());
            c.answer("summary1", summaryWithSales(2));
            c.answer("list1", listOf(2));
        } else {
            c.answer("summary1", summaryWithSales(2));
            c.answer("list1", listOf(2));
            QTRY_VERIFY(!c.isSummaryLoading());
            QTRY_VERIFY(!c.isLoading());
            // The late answer is a refusal with a message of its own. Taken seriously, it would
            // bring up a notice for a load that nobody waits for any more, which the last check of
            // this test rules out.
            c.answer("summary0", ApiResponse { false, "Report locked", {} });
            c.answer("list0", listOf(1));
        }
        // All four tasks are finished before the function ends, the outdated ones too, because
        // they still use the controller on this stack.
        QCoro::waitFor(std::move(older));
        QCoro::waitFor(std::move(newer));
        QCoro::waitFor(std::move(olderList));
        QCoro::waitFor(std::move(newerList));
        QVERIFY(!c.isSummaryLoading());
        QVERIFY(!c.isLoading());
        QCOMPARE(c.salesSummaryReport()->summary.totalSales, 2.0);
        QCOMPARE(c.salesReportCount(), 2);
        QVERIFY(!AppSnackbar::instance().showing());
    }

    // The printout at 48 characters, read back from the printer's bytes.
    void printout()
    {
        SalesSummaryReport r;
        // The fields are total sales, net sales, orders, average and guests. The average 102.875
        // is a tie that prints as 102.88, and 0 guests must leave out that line.
        r.summary = SalesSummary { 1234.5, 1100, 12345, 102.875, 0 };
        r.orderTypeBreakdown = { { "Dine In", 800, 8 } };
        r.paymentBreakdown = { { "Cash", 434.5, 4 } };
        // The names sit on both sides of the limit. At 22 characters a name prints whole; at 23 it
        // is cut to 20 and two dots are added. The item number in front is not counted.
        r.topItems = { ItemWiseSale { 1, "Twenty-three characters", "S", 3, 60, 2 },
            ItemWiseSale { 2, "Twenty-two characters!", "S", 1, 10, 1 } };
        r.offerBreakdown.totalDiscounts = 0;
        // A source with 0 gets no line, although a total discount of 0 does. The long name is cut
        // to 18 characters and two dots, a tighter limit than for items.
        r.offerBreakdown.bySource = { { "Zero Source", 0 }, { "A very long discount source", 5 } };
        // Each tax prints as 0.00, yet the total prints as 0.01: the exact values are added first
        // (0.008) and only the sum is rounded. Adding the printed figures would give 0.00.
        r.taxBreakdown = { { "CGST", 0.004 }, { "SGST", 0.004 } };
        r.aggregatorBreakdown = { AggregatorBreakdown { "Swiggy", 3, 90, 18, 72 } };
        const SalesSummaryPrintout::Heading heading { "Koramangala", "12 MG Road", "₹",
            DateRange { at(2025, 1, 5), at(2025, 1, 31, 23, 59, 59) }, at(2025, 2, 1, 9, 5) };
        const RenderedReceipt bytes
            = ReceiptGenerator::generateReceiptBytes(SalesSummaryPrintout::lines(r, heading), 48, PaperSize::mm80);
        QVERIFY(bytes.ok());
        // Turns the bytes back into text lines. Before the bar stand the alignment, B for bold and
        // the size; "C B 2x2|" is a centred, bold line of double width and height.
        const QStringList lines = EscPosDecoder::describe(bytes.bytes);
        const QString all = lines.join('\n');
        // Looks for single lines and not their order, which wholePrintout() covers. A missing line
        // is reported together with the complete printout.
        for (const QString& expected : QStringList { "C B 2x2|Koramangala", "C|12 MG Road", "C B|SALES SUMMARY REPORT",
                 "C|05 Jan 2025 - 31 Jan 2025", "C|Printed: 01/02/2025 09:05", "L B|SUMMARY",
                 "L B|" + salesSpread("Total Sales", "1,234.50", 48), "L|" + salesSpread("Total Orders", "12,345", 48),
                 "L|" + salesSpread("Avg Order Value", "102.88", 48), "L|" + salesSpread("Dine In (8)", "800.00", 48),
                 "L|" + salesSpread("1. Twenty-three charact..", "Qty:3", 48),
                 "L|" + salesSpread("2. Twenty-two characters!", "Qty:1", 48),
                 "L|" + salesSpread("Revenue", "60.00", 48),
                 "L B|" + salesSpread("Total Discount", "0.00", 48), "L|" + salesSpread("A very long discou..", "5.00", 48),
                 "L|" + salesSpread("CGST", "0.00", 48), "L B|" + salesSpread("Total Tax", "0.01", 48),
                 "L B|" + salesSpread("Net Revenue", "72.00", 48), "C|" + QString(32, '-'), "C|*** END OF REPORT ***" })
            QVERIFY2(lines.contains(expected), qPrintable(expected + "\n---\n" + all));
        QVERIFY(!all.contains("Total Guests"));
        QVERIFY(!all.contains("Zero Source"));
        // The currency sign is passed in the heading but must not reach the paper; amounts print
        // as bare figures.
        QVERIFY(!all.contains("₹"));

        // Guests above 0 print; no range prints the day of printing.
        r.summary.totalGuests = 4;
        // Store name and address are empty here and the range is absent, so the date line falls
        // back to the time of printing and shows a single day.
        const SalesSummaryPrintout::Heading today { "", "", "₹", std::nullopt, at(2025, 2, 1, 9, 5) };
        const QStringList second = EscPosDecoder::describe(
            ReceiptGenerator::generateReceiptBytes(SalesSummaryPrintout::lines(r, today), 48, PaperSize::mm80).bytes);
        QVERIFY(second.contains("L|" + salesSpread("Total Guests", "4", 48)));
        QVERIFY(second.contains("C|01 Feb 2025"));
    }

    // Every section, line by line, against figures that all differ: a row
    // printed from another section's list, or a figure on another line,
    // changes the printout.
    void wholePrintout()
    {
        SalesSummaryReport r;
        // The five figures keep the order total, net, orders, average, guests; a swapped pair
        // would surface as a wrong label on a line below.
        r.summary = SalesSummary { 1234.5, 1100.25, 47, 26.27, 9 };
        r.orderTypeBreakdown = { { "Dine In", 800.1, 8 }, { "Takeaway", 300.2, 5 } };
        r.paymentBreakdown = { { "Cash", 434.5, 4 }, { "Card", 612.35, 6 } };
        r.topItems = { ItemWiseSale { 1, "Latte", "S1", 3, 60.75, 2 }, ItemWiseSale { 2, "Scone", "S2", 2, 11.4, 1 } };
        r.offerBreakdown.totalDiscounts = 17.85;
        r.offerBreakdown.bySource = { { "Manual", 7.1 }, { "Swiggy", 10.75 } };
        r.taxBreakdown = { { "CGST", 2.45 }, { "SGST", 2.65 } };
        r.aggregatorBreakdown = { AggregatorBreakdown { "Swiggy", 11, 90.9, 18.3, 72.6 } };
        const SalesSummaryPrintout::Heading heading { "Koramangala", "12 MG Road", "₹",
            DateRange { at(2025, 1, 5), at(2025, 1, 31, 23, 59, 59) }, at(2025, 2, 1, 9, 5) };
        const RenderedReceipt bytes
            = ReceiptGenerator::generateReceiptBytes(SalesSummaryPrintout::lines(r, heading), 48, PaperSize::mm80);
        QVERIFY(bytes.ok());
        const auto s = [](const QString& left, const QString& right) { return salesSpread(left, right, 48); };
        // The rule is 32 dashes, centred, even though the paper holds 48 characters.
        const QString rule = "C|" + QString(32, '-');
        // The complete sequence, including the reset at the start, the feeds and the three blank
        // lines after the end mark. A new or moved line in the printout has to be entered here at
        // its place. The total tax of 5.10 is computed from 2.45 and 2.65, not taken from a field.
        const QStringList expected { "[init]", "C B 2x2|Koramangala", "C|12 MG Road", "[feed 1]",
            "C B|SALES SUMMARY REPORT", "C|05 Jan 2025 - 31 Jan 2025", "C|Printed: 01/02/2025 09:05", rule,
            "L B|SUMMARY", "L B|" + s("Total Sales", "1,234.50"), "L|" + s("Net Sales", "1,100.25"),
            "L|" + s("Total Orders", "47"), "L|" + s("Avg Order Value", "26.27"), "L|" + s("Total Guests", "9"), rule,
            "L B|ORDER TYPE", "L|" + s("Dine In (8)", "800.10"), "L|" + s("Takeaway (5)", "300.20"), rule,
            "L B|PAYMENT METHODS", "L|" + s("Cash (4)", "434.50"), "L|" + s("Card (6)", "612.35"), rule,
            "L B|ITEM WISE SALES", "L|" + s("1. Latte", "Qty:3"), "L|" + s("Revenue", "60.75"),
            "L|" + s("2. Scone", "Qty:2"), "L|" + s("Revenue", "11.40"), rule, "L B|DISCOUNTS & OFFERS",
            "L B|" + s("Total Discount", "17.85"), "L|" + s("Manual", "7.10"), "L|" + s("Swiggy", "10.75"), rule,
            "L B|TAX BREAKDOWN", "L|" + s("CGST", "2.45"), "L|" + s("SGST", "2.65"), "L B|" + s("Total Tax", "5.10"),
            rule, "L B|AGGREGATORS", "L B|Swiggy", "L|" + s("Orders", "11"), "L|" + s("Revenue", "90.90"),
            "L|" + s("Commission", "18.30"), "L B|" + s("Net Revenue", "72.60"), "[feed 1]", rule,
            "C|*** END OF REPORT ***", "L|", "L|", "L|" };
        const QStringList lines = EscPosDecoder::describe(bytes.bytes);
        // Empty when both lists agree; otherwise the text becomes the failure message.
        const QString difference = printoutDifference(lines, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // The store line: the branch's name, else the tenant's.
    void printoutStoreName()
    {
        // The branch name is present but empty, so the fallback must test for empty text and not
        // only for a missing key. The heading reads the saved store info, so the second save
        // changes the result of the same call.
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 3 }, { "tenantName", "Brelvo Foods" },
            { "branchName", "" }, { "device", QJsonObject { { "id", 7 } } } });
        QCOMPARE(SalesSummaryPrintout::storeHeading(std::nullopt, kSalesNow).storeName, QStringLiteral("Brelvo Foods"));
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 3 }, { "tenantName", "Brelvo Foods" },
            { "branchName", "Koramangala" }, { "device", QJsonObject { { "id", 7 } } } });
        QCOMPARE(SalesSummaryPrintout::storeHeading(std::nullopt, kSalesNow).storeName, QStringLiteral("Koramangala"));
    }

    // The last column is the number of connections the printer should see. A report that is
    // refused, has no printer or cannot be rendered must end before a connection is opened.
    void printing_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("notice"); // empty: nothing shown
        QTest::addColumn<int>("jobs");
        QTest::newRow("receipt printer") << "receipt" << QStringList { "success", "Success", "Sales report printed successfully" } << 1;
        // A kitchen printer is used when no receipt printer is set up, with the same result for
        // the person.
        QTest::newRow("KOT printer only") << "kot" << QStringList { "success", "Success", "Sales report printed successfully" } << 1;
        // A printer that cannot be reached counts as a network error, so it is only logged and
        // nothing is shown.
        QTest::newRow("closed port") << "closed" << QStringList {} << 0;
        QTest::newRow("no printer")
            << "none" << QStringList { "error", "Error", "No printer configured. Please set up a printer in Printer Settings." } << 0;
        QTest::newRow("no report")
            << "no report" << QStringList { "error", "Error", "No report data to print. Please load the report first." } << 0;
        QTest::newRow("rendering fails")
            << "render" << QStringList { "error", "Error", "Failed to print report: Error generating receipt bytes: bad" } << 0;
    }
    void printing()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, notice);
        LoopbackPrinter device;
        QVERIFY(device.start());
        if (setup == "none")
            rig.usePrinters({});
        else
            rig.usePrinters({ salesPrinterOn(device, setup == "kot" ? PrinterPurpose::kot : PrinterPurpose::receipt) });
        if (setup == "closed")
            device.refuse();
        // Only the "no report" row gets a controller that has loaded nothing; the others print the
        // demo summary, whose total is expected on paper below.
        auto c = setup == "no report" ? controller() : loaded(DemoSalesReport::summary());
        // Replaces the renderer with one that returns an error and no bytes. The printer itself
        // works, so the failure can only come from rendering.
        if (setup == "render")
            c->setPrinter(ReportPrinter(rig.printers.get(), [](const QVariantList&, int, PaperSize) {
                return RenderedReceipt { {}, "Error generating receipt bytes: bad" };
            }));
        // Reset after loading, so that whatever is shown later comes from printing.
        AppSnackbar::instance().reset();
        LogCapture console;
        QSignalSpy printing(c.get(), &ReportsController::isPrintingChanged);
        run(c->printSalesReport());
        QVERIFY(!c->isPrinting());
        // Two changes mean busy on and off again. Without a report the request is turned down
        // before the flag is set, so there are none; a missing printer is found only after that,
        // so it still gives two.
        QCOMPARE(printing.size(), setup == "no report" ? 0 : 2);
        if (notice.isEmpty()) {
            QVERIFY(!AppSnackbar::instance().showing());
            QVERIFY(console.all().contains("Network error (not showing to user): Print failed: "));
        } else {
            QCOMPARE(ReportsRig::notice(), notice);
        }
        QFETCH(int, jobs);
        if (jobs) {
            // The printer's side has to see the connection close first; reading the capture sooner
            // could give an incomplete job.
            QVERIFY(device.waitForClosed(1));
            const QStringList lines = EscPosDecoder::describe(device.captures().first());
            QVERIFY(lines.contains("C B|SALES SUMMARY REPORT"));
            // No range was chosen here, so this is the controller's starting range: the clock's
            // today, printed as both ends.
            QVERIFY(lines.contains("C|10 Mar 2025 - 10 Mar 2025"));
            QVERIFY(lines.contains("L B|" + salesSpread("Total Sales", "1,842.65", 48)));
        }
        // Checked for failures as well: 0 proves that nothing was sent to the printer, whatever
        // the notice says.
        QCOMPARE(device.connectionCount(), jobs);
    }

    // The expected column has two meanings: a text starting with "sales_summary" is the saved
    // file's name, and any other is the error notice. A name joins the prefix, the range if there
    // is one, and the time of saving.
    void exports_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("withRange");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // the notice, or the file name saved
        QTest::newRow("PDF with a range") << "pdf" << true << 200 << QByteArray("%PDF-1.4")
                                          << "sales_summary_2025-01-01_to_2025-01-31_2025-02-01_09-05-03.pdf";
        QTest::newRow("PDF without a range") << "pdf" << false << 200 << QByteArray("%PDF-1.4")
                                             << "sales_summary_2025-02-01_09-05-03.pdf";
        QTest::newRow("Excel with a range") << "xlsx" << true << 200 << QByteArray("PK")
                                            << "sales_summary_2025-01-01_to_2025-01-31_2025-02-01_09-05-03.xlsx";
        // A status of 200 is not enough: an empty body is refused, so no empty file is left behind
        // with a success notice.
        QTest::newRow("PDF empty") << "pdf" << true << 200 << QByteArray() << "PDF file is empty";
        QTest::newRow("Excel empty") << "xlsx" << true << 200 << QByteArray() << "Excel file is empty";
        QTest::newRow("PDF missing") << "pdf" << true << 404 << QByteArray("x") << "Failed to download PDF file (Status: 404)";
        QTest::newRow("Excel missing") << "xlsx" << true << 404 << QByteArray("x") << "Failed to download Excel file (Status: 404)";
    }
    // Saved into Downloads under HOME, which the rig points at a temporary
    // folder; the notice says where.
    void exports()
    {
        QFETCH(QString, kind);
        QFETCH(bool, withRange);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // Fixes the time in the file name to the second, 2025-02-01_09-05-03; it has to be set
        // before the download.
        rig.clock.setNow(at(2025, 2, 1, 9, 5, 3));
        FakeResponse file;
        file.status = status;
        file.body = body;
        file.contentType = "application/octet-stream";
        rig.fake().on("GET", kind == "pdf" ? "/admin/sales-summary-report/pdf" : "/admin/sales-summary-report/export", file);
        auto c = controller();
        // The range must be cleared explicitly in the other branch, because a new controller
        // starts with today's.
        if (withRange)
            c->setSelectedDateRange(DateRange { at(2025, 1, 1), at(2025, 1, 31, 23, 59, 59) });
        else
            c->setSelectedDateRange(std::nullopt);
        run(kind == "pdf" ? c->downloadSalesSummaryPdf() : c->downloadSalesSummaryExcel());
        // Both flags are checked, so an export that cleared the wrong one would be noticed.
        QVERIFY(!c->isExportingPdf() && !c->isExportingExcel());
        const QString folder = QDir(qEnvironmentVariable("HOME")).filePath("Downloads");
        if (expected.startsWith("sales_summary")) {
            const QString path = QDir(folder).filePath(expected);
            QFile saved(path);
            QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(path));
            // The bytes on disk must equal the body, so the file is written as received.
            QCOMPARE(saved.readAll(), body);
            QCOMPARE(ReportsRig::notice(),
                (QStringList { "success", "Success", (kind == "pdf" ? "PDF" : "Excel") + QStringLiteral(" exported: Saved to: ") + path }));
            QFile::remove(path);
        } else {
            QCOMPARE(ReportsRig::notice(), (QStringList { "error", "Error", expected }));
        }
        // The download is the last request the fake server has recorded. A missing range must
        // leave the date out of the query altogether, not send it empty.
        const RecordedRequest sent = rig.fake().requests().last();
        QCOMPARE(sent.query.hasQueryItem("from_date"), withRange);
        QCOMPARE(sent.header("Accept"),
            kind == "pdf" ? QByteArray("application/pdf")
                          : QByteArray("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
    }

    // A second PDF while one runs does nothing; Excel runs beside it.
    void oneExportOfAKind()
    {
        DemoSalesReport::seed(rig.fake());
        auto c = controller();
        QSignalSpy pdfBusy(c.get(), &ReportsController::isExportingPdfChanged);
        // The coroutine runs up to its first wait as soon as it is called, so the flag is already
        // set when the next line reads it. That is what lets the second call see a running export.
        auto first = c->downloadSalesSummaryPdf();
        QVERIFY(c->isExportingPdf());
        auto second = c->downloadSalesSummaryPdf();
        auto excel = c->downloadSalesSummaryExcel();
        QVERIFY(c->isExportingExcel());
        QCoro::waitFor(std::move(first));
        // The refused second task must also finish; a task that stayed pending would hang here.
        QCoro::waitFor(std::move(second));
        QCoro::waitFor(std::move(excel));
        QCOMPARE(rig.fake().requestsTo("/admin/sales-summary-report/pdf").size(), 1);
        QCOMPARE(rig.fake().requestsTo("/admin/sales-summary-report/export").size(), 1);
        // On and off once. If the second call had also gone through the flag, there would be more
        // changes.
        QCOMPARE(pdfBusy.size(), 2);
        QVERIFY(!c->isExportingPdf() && !c->isExportingExcel());
    }

    // Cancel ends every export that runs, saves nothing and says so; the
    // next export runs as usual.
    void cancelEndsTheRunningExports()
    {
        DemoSalesReport::seed(rig.fake());
        FakeResponse held { 200, QByteArray("%PDF-1.4"), "application/pdf" };
        // Held answers keep both downloads open for as long as the test needs, so cancelling does
        // not race against completion.
        held.held = true;
        rig.fake().on("GET", "/admin/sales-summary-report/pdf", held);
        rig.fake().on("GET", "/admin/sales-summary-report/export", held);
        auto c = controller();
        c->cancelExports(); // none running: nothing happens
        auto pdf = c->downloadSalesSummaryPdf();
        auto excel = c->downloadSalesSummaryExcel();
        // Both requests must have reached the server; cancelling before that would test exports
        // that had not really begun.
        QTRY_VERIFY(rig.fake().requestsTo("/admin/sales-summary-report/pdf").size() == 1
            && rig.fake().requestsTo("/admin/sales-summary-report/export").size() == 1);
        c->cancelExports();
        QCoro::waitFor(std::move(pdf));
        QCoro::waitFor(std::move(excel));
        QVERIFY(!c->isExportingPdf() && !c->isExportingExcel());
        QCOMPARE(ReportsRig::notice().mid(0, 2), (QStringList { "info", "Cancelled" }));
        // Either export may have set the notice last, so only the ending that both texts share is
        // compared.
        QVERIFY(ReportsRig::notice().value(2).endsWith(" export cancelled"));
        const QDir downloads(QDir(qEnvironmentVariable("HOME")).filePath("Downloads"));
        // Looks for the prefix, not an exact name, since these names contain the time.
        QCOMPARE(downloads.entryList({ "sales_summary*" }, QDir::Files), QStringList());
        // Lets go of the two cancelled answers before a normal one is scripted, so the next
        // download gets its own answer at once.
        rig.fake().releaseHeld();
        rig.fake().on("GET", "/admin/sales-summary-report/pdf", FakeResponse { 200, QByteArray("%PDF-1.4"), "application/pdf" });
        run(c->downloadSalesSummaryPdf());
        QVERIFY(ReportsRig::notice().value(2).startsWith("PDF exported: Saved to: "));
        // The successful export leaves a file in the folder shared with the other rows; it is
        // removed so that a later search for this prefix starts empty.
        for (const QString& name : downloads.entryList({ "sales_summary*" }, QDir::Files))
            QFile::remove(downloads.filePath(name));
    }

    // An export the person started always says how it ended, a lost
    // connection too.
    void exportRefused()
    {
        auto c = controller();
        // The same lost connection that errors() expects to be logged in silence must be shown
        // here, and the notice has to mention the connection.
        rig.backOffice.closePort();
        run(c->downloadSalesSummaryPdf());
        QCOMPARE(ReportsRig::notice().mid(0, 2), (QStringList { "error", "Error" }));
        QVERIFY(ReportsRig::notice().value(2).contains("connection", Qt::CaseInsensitive));
        QVERIFY(!c->isExportingPdf());
    }

    // The chart rules, pure.
    void chartScale_data()
    {
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("interval");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("800") << 800.0 << 250.0 << QStringList { "0", "250", "500", "750", "1000", "1080" };
        // The top itself (40.5) reads as its integer part.
        QTest::newRow("30") << 30.0 << 10.0 << QStringList { "0", "10", "20", "30", "40", "40" };
        // The last gap may be shorter than a step: 12150 follows 10000 with an interval of 5000.
        QTest::newRow("9000") << 9000.0 << 5000.0 << QStringList { "0", "5000", "10000", "12150" };
        QTest::newRow("40000") << 40000.0 << 20000.0 << QStringList { "0", "20000", "40000", "54000" };
        QTest::newRow("100000") << 100000.0 << 30000.0 << QStringList { "0", "30000", "60000", "90000", "120000", "135000" };
        // With nothing to show, the top is 0 and the axis is the single value 0. The interval
        // stays at 10 and not 0, since a step of 0 could not advance.
        QTest::newRow("all zero") << 0.0 << 10.0 << QStringList { "0" };
    }
    void chartScale()
    {
        QFETCH(double, maximum);
        QTEST(ChartRules::barInterval(maximum), "interval");
        QStringList labels;
        // The labels are collected through both functions, so a change to the values or to their
        // text shows up here.
        for (double v : ChartRules::axisValues(maximum))
            labels << ChartRules::axisText(v);
        QTEST(labels, "labels");
    }

    void chartTexts()
    {
        // Two slices of 0 stand in the middle and keep their places, so the last slice is at index
        // 5 and takes its colour from that position.
        const QVariantList slices = ReportCharts::pieSlices({ QVariantMap { { "name", "A" }, { "amount", 100 }, { "count", 7 } },
            QVariantMap { { "name", "B" }, { "amount", 50 } }, QVariantMap { { "name", "C" }, { "amount", 50 } },
            QVariantMap { { "name", "D" }, { "amount", 0 } }, QVariantMap { { "name", "E" }, { "amount", 0 } },
            QVariantMap { { "name", "F" }, { "amount", 1234.4 } } });
        QCOMPARE(slices.at(0).toMap().value("countText").toString(), QStringLiteral("7 orders"));
        QCOMPARE(slices.at(5).toMap().value("colour").value<QColor>(), QColor("#FF6F00"));
        // Slice amounts are whole numbers without grouping, 1234.4 as 1234, while bar amounts
        // further down have the currency, separators and two decimals.
        QCOMPARE(slices.at(5).toMap().value("amountText").toString(), QStringLiteral("1234"));
        QCOMPARE(ChartRules::shareText(100, 200), QStringLiteral("50.0%"));
        QCOMPARE(ChartRules::shareText(50, 200), QStringLiteral("25.0%"));
        QCOMPARE(ChartRules::shareText(1, 3), QStringLiteral("33.3%"));
        // A total of 0 gives 0.0% and not the result of a division by zero.
        QCOMPARE(ChartRules::shareText(0, 0), QStringLiteral("0.0%"));
        QCOMPARE(ChartRules::paletteColour(2), QColor("#4CAF50"));
        // Eight characters fit, as "Wallets8" shows. A name of ten is cut to seven and two dots
        // are added.
        QCOMPARE(ChartRules::shortName("CreditCard"), QStringLiteral("CreditC.."));
        QCOMPARE(ChartRules::shortName("Cash"), QStringLiteral("Cash"));
        QCOMPARE(ChartRules::shortName("Wallets8"), QStringLiteral("Wallets8"));
        const QVariantMap bars = ReportCharts::barChart({ QVariantMap { { "name", "Card" }, { "amount", 1234567.5 } } }, "₹");
        QCOMPARE(bars.value("bars").toList().first().toMap().value("amountText").toString(), QStringLiteral("₹1,234,567.50"));
        const QVariantMap zero = ReportCharts::barChart({ QVariantMap { { "name", "Cash" }, { "amount", 0 } } }, "₹");
        QCOMPARE(zero.value("top").toDouble(), 0.0);
        // A chart with only zeros still has its one axis value, the same case as the "all zero"
        // row of chartScale().
        QCOMPARE(zero.value("axis").toList().size(), 1);
    }

    // The demo outlet's summary, order list and files.
    void demoOutletServesTheSummary()
    {
        // Seeds the complete demo outlet, not only the sales report, so this also shows that the
        // report is part of it.
        DemoSeed::seed(rig.fake());
        auto c = controller();
        run(c->fetchSalesSummaryReport());
        run(c->fetchData());
        QVERIFY(c->hasReport());
        const SalesSummaryReport& r = *c->salesSummaryReport();
        // The counts follow the demo data; a row added there has to be counted here as well.
        QCOMPARE(r.orderTypeBreakdown.size(), 3);
        QCOMPARE(r.orderTypeBreakdown.first().orderType, QStringLiteral("Delivery"));
        QCOMPARE(r.paymentBreakdown.size(), 4);
        QCOMPARE(r.topItems.size(), 12);
        QCOMPARE(r.aggregatorBreakdown.size(), 2);
        QCOMPARE(r.offerBreakdown.bySource.size(), 3);
        QCOMPARE(r.taxBreakdown.size(), 2);
        QCOMPARE(c->salesReportCount(), 3);
        QVERIFY(DemoSalesReport::pdf().startsWith("%PDF-1.4"));
        // An xlsx file is a ZIP archive, and these four bytes are the signature of a ZIP entry, so
        // a placeholder text would not pass.
        QVERIFY(DemoSalesReport::xlsx().startsWith("PK\x03\x04"));
    }
};

// Creates a QCoreApplication only, so the tests run without a display while timers and sockets
// still get their event loop. The include after it is needed because the Q_OBJECT class is defined
// in this source file.
QTEST_GUILESS_MAIN(TestSalesReport)
#include "tst_sales_report.moc"
