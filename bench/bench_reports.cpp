// The report printouts: line list and ESC/POS bytes at a printer's width
// (the end-of-shift report with 500 stock rows, the counter sales report of
// 31 days with 8 employees, the location stock report of 500 rows).
// The items report: a 5,000-item answer read into records, and its screen
// offscreen to the first frame (opened again in the running engine) and by
// one scroll step.
#include "ApiResponse.h"
#include "CounterSalesPrintout.h"
#include "EndShiftReportPrintout.h"
#include "ItemReportController.h"
#include "ItemsReportData.h"
#include "LocationStockPrintout.h"
#include "OffscreenBench.h"
#include "QmlScreenHarness.h"
#include "ReceiptGenerator.h"
#include "ReportLines.h"
#include "SignedOutTerminal.h"
#include "WarmScreen.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>

#include <benchmark/benchmark.h>

namespace {
// A full day of a counter with a closed till and stockRows stock items.
QJsonObject shiftReport(int stockRows)
{
    // The rows differ by index so that zero and non-zero figures both come up: every third row
    // from the first has consumed nothing, and rows 4, 13, 22 and so on have sold out. A usual row
    // adds up, 40 - 1.25 = 38.75; a sold-out one does not try to.
    QJsonArray stock;
    for (int i = 0; i < stockRows; ++i)
        stock.append(QJsonObject { { "item_name", QStringLiteral("Stock item number %1").arg(i + 1) },
            { "opening_stock", 40 }, { "consumed_qty", i % 3 ? 1.25 : 0 },
            { "closing_stock", i % 9 == 4 ? 0 : 38.75 }, { "current_stock", i % 9 == 4 ? 0 : 38.75 } });
    // These entries carry a bare amount and no "amount_fmt", unlike the payment methods of the
    // counter report below.
    QJsonArray payments;
    for (const char* method : { "Cash", "Card", "Mobile Wallet", "Gift Voucher" })
        payments.append(QJsonObject { { "method", method }, { "order_count", 37 }, { "amount", 1234.5 } });
    // The till figures agree with one another: 500 opening + 100 petty cash + 4,567 cash sales -
    // 20 refunds - 0 paid out = 5,147 expected, and 5,152 counted leaves the discrepancy of 5.
    // Change one and the others must follow. The average order is likewise 12,345.50 / 148 =
    // 83.42.
    return QJsonObject { { "counter", QJsonObject { { "device_name", "Front Counter" } } },
        { "employee", QJsonObject { { "name", "Maya Fernandes" } } }, { "from_date", "2024-05-01" },
        { "to_date", "2024-05-01" },
        { "summary",
            QJsonObject { { "total_sales", 12345.5 }, { "net_sales", 11800 }, { "total_orders", 148 },
                { "avg_order_value", 83.42 }, { "cancel_count", 3 }, { "cancel_amount", 120 },
                { "discount_amount", 55 }, { "due_order_count", 2 }, { "due_amount", 80 } } },
        { "payment_methods", payments },
        { "till_session",
            QJsonObject { { "status", "closed" }, { "opening_balance_fmt", "500.00" },
                { "opening_petty_cash", 100 }, { "opening_petty_cash_fmt", "100.00" },
                { "cash_sales_fmt", "4,567.00" }, { "cash_refunds", 20 }, { "cash_refunds_fmt", "20.00" },
                { "petty_cash_out", 0 }, { "expected_closing_fmt", "5,147.00" },
                { "closing_balance_fmt", "5,152.00" }, { "discrepancy", 5 }, { "discrepancy_fmt", "5.00" } } },
        { "stock_items", stock } };
}

// A fixed print time, shared by the printout benchmarks, keeps their output the same from run to
// run, whatever the clock says.
const QDateTime kPrinted(QDate(2024, 5, 1), QTime(22, 5));

// Times the layout of the line list alone. Its partner below repeats the same layout and adds the
// byte rendering, so the difference between the two results is roughly the cost of the rendering.
void BM_EndShiftLines500Stock(benchmark::State& state)
{
    // The report and the heading are made before the loop, so building the JSON stays out of the
    // measured time.
    const QJsonObject report = shiftReport(500);
    const QVariantList store = ReportLines::storeHeading("Brelvo Demo Kitchen", "12 Harbour Street");
    qsizetype lines = 0;
    for (auto _ : state) {
        // The list lives for one iteration, so freeing it is part of the measured time as well as
        // making it.
        const QVariantList out = EndShiftReportPrintout::lines(report, 48, store, kPrinted);
        lines = out.size();
        // Handing the data pointer to the library makes the result count as used; otherwise the
        // compiler could drop work whose result is never read.
        benchmark::DoNotOptimize(out.constData());
    }
    // A plain counter, not a rate: it shows the size of the last list made, which tells whether
    // two timings were taken over the same amount of output.
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_EndShiftLines500Stock)->Unit(benchmark::kMicrosecond);

void BM_EndShiftBytes500Stock(benchmark::State& state)
{
    const QJsonObject report = shiftReport(500);
    const QVariantList store = ReportLines::storeHeading("Brelvo Demo Kitchen", "12 Harbour Street");
    qsizetype bytes = 0;
    for (auto _ : state) {
        // The width of 48 is given twice, to the layout and to the renderer, and the two must stay
        // equal: the lines are laid out for the same number of columns as the bytes are made for.
        const RenderedReceipt receipt = ReceiptGenerator::generateReceiptBytes(
            EndShiftReportPrintout::lines(report, 48, store, kPrinted), 48, PaperSize::mm80);
        bytes = receipt.bytes.size();
        benchmark::DoNotOptimize(receipt.bytes.constData());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_EndShiftBytes500Stock)->Unit(benchmark::kMicrosecond);
// A counter report of `days` days with `employees` employees each, its
// figures with their "_fmt" texts as the back office sends them.
QJsonObject counterReportOf(int days, int employees)
{
    // Two decimals without digit grouping, so 1237.5 becomes "1237.50". The larger fixed totals
    // further down are written out by hand with their separators.
    const auto fmt = [](double v) { return QString::number(v, 'f', 2); };
    QJsonArray dayList;
    for (int d = 0; d < days; ++d) {
        QJsonArray staff;
        for (int e = 0; e < employees; ++e) {
            // Sales differ by employee and by day, so the rows are not copies of one another:
            // employee index 1 on day 0 has 1200 + 37.5 = 1237.5, and index 7 on day 30 has 1200 +
            // 262.5 + 30 = 1492.5.
            const double sales = 1200 + 37.5 * e + d;
            staff.append(QJsonObject { { "creator_id", e + 1 },
                { "employee_name", QStringLiteral("Employee number %1 of the counter").arg(e + 1) },
                { "order_count", 14 + e }, { "total_sales", sales }, { "total_sales_fmt", fmt(sales) },
                { "cancel_count", e % 3 == 0 ? 1 : 0 }, { "cancel_amount", e % 3 == 0 ? 45.5 : 0 },
                { "cancel_amount_fmt", e % 3 == 0 ? "45.50" : "0.00" }, { "discount_amount", e % 2 ? 12 : 0 },
                { "discount_amount_fmt", e % 2 ? "12.00" : "0.00" } });
        }
        // The day's counts are constants that fit eight employees: orders 14 + 15 + ... + 21 =
        // 140, cancellations by indexes 0, 3 and 6 give 3 and 136.50, discounts by the four odd
        // indexes give 48. Another number of employees needs other constants here.
        dayList.append(QJsonObject { { "date", QDate(2026, 3, 1).addDays(d).toString(Qt::ISODate) },
            { "order_count", 140 }, { "total_sales", 10250.75 }, { "total_sales_fmt", "10,250.75" },
            { "cancel_count", 3 }, { "cancel_amount", 136.5 }, { "cancel_amount_fmt", "136.50" },
            { "discount_amount", 48 }, { "discount_amount_fmt", "48.00" }, { "employees", staff } });
    }
    QJsonArray methods;
    for (const char* method : { "Cash", "Card", "UPI", "Gift Voucher" })
        methods.append(QJsonObject { { "method", method }, { "order_count", 1085 }, { "amount", 79442.31 },
            { "amount_fmt", "79,442.31" } });
    // The summary is fixed for 31 days of the constants above: 31 * 140 = 4340 orders, 31 *
    // 10,250.75 = 317,773.25 in sales, 31 * 3 = 93 cancellations and 31 * 48 = 1488 in discounts.
    // The end date is fixed too, so calling with other day counts would leave both out of step
    // with the day list.
    return QJsonObject { { "counter", QJsonObject { { "device_name", "Front Counter" } } },
        { "from_date", "2026-03-01" }, { "to_date", "2026-03-31" },
        { "summary",
            QJsonObject { { "total_sales", 317773.25 }, { "total_sales_fmt", "3,17,773.25" }, { "net_sales", 310000 },
                { "total_orders", 4340 }, { "avg_order_value", 73.22 }, { "cancel_count", 93 },
                { "cancel_amount", 4231.5 }, { "discount_amount", 1488 }, { "due_order_count", 3 },
                { "due_amount", 240 } } },
        { "payment_methods", methods }, { "days", dayList } };
}

void BM_CounterSalesLines31Days8Staff(benchmark::State& state)
{
    const QJsonObject report = counterReportOf(31, 8);
    const QVariantList store = ReportLines::storeHeading("Brelvo Demo Kitchen", "12 Harbour Street");
    // The width comes from the Arg values of the registration, which runs this function once for
    // 32 and once for 48. A registration without an Arg would leave range(0) with no value to
    // read.
    const int width = int(state.range(0));
    qsizetype lines = 0;
    for (auto _ : state) {
        const QVariantList out = CounterSalesPrintout::lines(report, width, store, std::nullopt, kPrinted);
        lines = out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_CounterSalesLines31Days8Staff)->Arg(32)->Arg(48)->Unit(benchmark::kMicrosecond);

// Measures layout and rendering together at width 48 only, so its result compares with the 48 run
// of the lines benchmark, not with the 32 one.
void BM_CounterSalesBytes31Days8Staff(benchmark::State& state)
{
    const QJsonObject report = counterReportOf(31, 8);
    const QVariantList store = ReportLines::storeHeading("Brelvo Demo Kitchen", "12 Harbour Street");
    qsizetype bytes = 0;
    for (auto _ : state) {
        const RenderedReceipt receipt = ReceiptGenerator::generateReceiptBytes(
            CounterSalesPrintout::lines(report, 48, store, std::nullopt, kPrinted), 48, PaperSize::mm80);
        bytes = receipt.bytes.size();
        benchmark::DoNotOptimize(receipt.bytes.constData());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_CounterSalesBytes31Days8Staff)->Unit(benchmark::kMicrosecond);

// 500 production items at one location: every tenth out, some without an
// opening, quantities with decimals.
QJsonArray locationStockRowsOf(int count)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        // The moduli differ so that the cases mix: every fourth row is in pieces, and the closing
        // stock cycles through seven values from 10 to 17.5. Row 12 has a current stock of 2.25 +
        // 3 = 5.25, row 13 has 0.
        QJsonObject row { { "item_name", QStringLiteral("Production item number %1").arg(i + 1) },
            { "unit", i % 4 ? "kg" : "pcs" }, { "location_name", "Front Counter" },
            { "closing_stock", 10 + (i % 7) * 1.25 }, { "current_stock", i % 10 == 3 ? 0 : 2.25 + i % 9 } };
        // Rows 0, 6, 12 and so on lack the key altogether, which a reader of the JSON can tell
        // from an opening stock of zero. Row 7 gets 12.5 + 2 = 14.5.
        if (i % 6)
            row.insert("opening_stock", 12.5 + i % 5);
        rows.append(row);
    }
    return rows;
}

void BM_LocationStockLines500(benchmark::State& state)
{
    const QJsonArray rows = locationStockRowsOf(500);
    // The range starts and ends within a day, so both times of day matter as well as the dates.
    const DateRange range { QDateTime(QDate(2025, 1, 1), QTime(9, 0)), QDateTime(QDate(2025, 1, 3), QTime(18, 0)) };
    const int width = int(state.range(0));
    qsizetype lines = 0;
    for (auto _ : state) {
        const QVariantList out = LocationStockPrintout::lines(rows, width, range, "Brelvo Demo Kitchen", kPrinted);
        lines = out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_LocationStockLines500)->Arg(32)->Arg(48)->Unit(benchmark::kMicrosecond);

void BM_LocationStockBytes500(benchmark::State& state)
{
    const QJsonArray rows = locationStockRowsOf(500);
    const DateRange range { QDateTime(QDate(2025, 1, 1), QTime(9, 0)), QDateTime(QDate(2025, 1, 3), QTime(18, 0)) };
    qsizetype bytes = 0;
    for (auto _ : state) {
        const RenderedReceipt receipt = ReceiptGenerator::generateReceiptBytes(
            LocationStockPrintout::lines(rows, 48, range, "Brelvo Demo Kitchen", kPrinted), 48, PaperSize::mm80);
        bytes = receipt.bytes.size();
        benchmark::DoNotOptimize(receipt.bytes.constData());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_LocationStockBytes500)->Unit(benchmark::kMicrosecond);

// An items answer of itemCount items in twelve categories, with twelve
// best sellers.
QByteArray itemsAnswerText(int itemCount)
{
    // The answer is returned as text, so that a benchmark can include the JSON parsing in its
    // time.
    QJsonArray items, categories, top;
    // The order count is a string while the other figures are numbers, so reading an item also
    // covers that conversion. The category index i % 12 gives the same twelve names as the
    // breakdown below.
    for (int i = 0; i < itemCount; ++i)
        items.append(QJsonObject { { "id", i + 1 }, { "name", QStringLiteral("Menu item number %1").arg(i + 1) },
            { "category", QJsonObject { { "name", QStringLiteral("Category %1").arg(i % 12) } } },
            { "item_type", i % 3 ? 5 : 10 }, { "orders_count", "12" } });
    // These twelve entries are made even for an itemCount of 0. The item count per category is a
    // whole-number division, 5000 / 12 = 416, and the best sellers run in falling order from 90 to
    // 79.
    for (int i = 0; i < 12; ++i) {
        categories.append(QJsonObject { { "category", QStringLiteral("Category %1").arg(i) }, { "quantity", 400 + i },
            { "item_count", itemCount / 12 } });
        top.append(QJsonObject { { "name", QStringLiteral("Menu item number %1").arg(i + 1) }, { "category", "Category 1" },
            { "type", 5 }, { "quantity", 90 - i } });
    }
    const QJsonObject data { { "summary", QJsonObject { { "total_items", itemCount }, { "total_quantity", 5000 } } },
        { "category_breakdown", categories },
        { "type_breakdown", QJsonObject { { "veg", QJsonObject { { "quantity", 3300 }, { "item_count", 3300 } } },
                                { "non_veg", QJsonObject { { "quantity", 1700 }, { "item_count", 1700 } } } } },
        { "top_items", top }, { "items", items } };
    return QJsonDocument(QJsonObject { { "status", true }, { "data", data } }).toJson(QJsonDocument::Compact);
}

void BM_ItemsReportRead5000(benchmark::State& state)
{
    const QByteArray body = itemsAnswerText(5000);
    qsizetype items = 0;
    for (auto _ : state) {
        // Parsing is inside the loop on purpose: the result covers the whole way from the received
        // bytes to the records, not only the conversion of a parsed object.
        const QJsonObject data = QJsonDocument::fromJson(body).object().value("data").toObject();
        const ItemsReportData report = ItemsReportData::fromJson(data, body);
        items = report.items.size();
        benchmark::DoNotOptimize(report.items.constData());
    }
    state.counters["items"] = double(items);
}
BENCHMARK(BM_ItemsReportRead5000)->Unit(benchmark::kMillisecond);

// A controller whose every fetch gets the prepared answer at once.
class BenchItemReport : public ItemReportController {
public:
    // The body is parsed once here, and the answer keeps both the parsed data and the raw text, so
    // a fetch repeats neither the building nor this parsing.
    explicit BenchItemReport(const QByteArray& body)
        : ItemReportController(nullptr)
    {
        const QJsonValue data = QJsonDocument::fromJson(body).object().value("data");
        m_answer = ApiResponse { true, "OK", data };
        m_answer.body = body;
    }

protected:
    // The coroutine awaits nothing, so it finishes without a network or a turn of the event loop.
    // The range and the optional text are ignored: every request gets the same answer.
    QCoro::Task<ApiResponse> requestReport(DateRange, std::optional<QString>) override
    {
        // A copy each time: the coroutine's return moves what it is given.
        ApiResponse answer = m_answer;
        co_return answer;
    }

private:
    ApiResponse m_answer;
};

const QUrl kItemReportScreen("qrc:/Brelvo/Reports/qml/ItemReportScreen.qml");

// The screen opened again in the running engine, its types loaded, to its
// first frame.
void itemsReportWarmFrames(benchmark::State& state, ItemReportController& controller)
{
    // The harness is declared before the screen that refers to it, so it is destroyed after it.
    // The controller belongs to the caller and outlives both.
    QmlScreenHarness harness;
    WarmScreen screen(harness, kItemReportScreen,
        { { "controller", QVariant::fromValue<ItemReportController*>(&controller) } }, { 1280, 900 });
    if (!screen.ready()) {
        state.SkipWithError("the screen did not load");
        return;
    }
    // Only the opening is timed. The closing runs with the clock paused, and has to run each time
    // so that the next iteration opens the screen afresh.
    for (auto _ : state) {
        benchmark::DoNotOptimize(screen.open());
        state.PauseTiming();
        screen.close();
        state.ResumeTiming();
    }
}

void BM_ItemsReportFirstFrame5000(benchmark::State& state)
{
    BenchItemReport controller(itemsAnswerText(5000));
    // The report is fetched to its end before the screen exists, so the first frame is measured
    // with the data already in the controller.
    QCoro::waitFor(controller.fetchItemsReportEnhanced());
    itemsReportWarmFrames(state, controller);
}
BENCHMARK(BM_ItemsReportFirstFrame5000)->Unit(benchmark::kMillisecond);

// The same screen before any report: the page and its header.
void BM_ItemsReportFirstFrameEmpty(benchmark::State& state)
{
    BenchItemReport controller(itemsAnswerText(0));
    itemsReportWarmFrames(state, controller);
}
BENCHMARK(BM_ItemsReportFirstFrameEmpty)->Unit(benchmark::kMillisecond);

void BM_ItemsReportScrollStep5000(benchmark::State& state)
{
    BenchItemReport controller(itemsAnswerText(5000));
    QCoro::waitFor(controller.fetchItemsReportEnhanced());
    QmlScreenHarness harness;
    QQuickItem* root = harness.load(
        kItemReportScreen, { { "controller", QVariant::fromValue<ItemReportController*>(&controller) } }, { 1280, 900 });
    // Draws the first frame ahead of the loop, which keeps the initial build of the screen out of
    // the scroll steps.
    harness.grab();
    QQuickItem* list = harness.find(QStringLiteral("reportScroll"));
    if (!root || !list) {
        state.SkipWithError("the screen did not load");
        return;
    }
    // Past the figures and charts, into the item rows.
    qreal y = list->property("contentY").toReal() + 2000;
    for (auto _ : state) {
        // The position moves on with each iteration, so each frame shows a part of the list
        // further down instead of redrawing the last one.
        y += 300;
        list->setProperty("contentY", y);
        // Grabbing the frame makes the step include the drawing, not just the property change.
        // Reading through constBits avoids the deep copy that a writable pointer could cause.
        benchmark::DoNotOptimize(harness.grab().constBits());
    }
    // Counts the row items that exist after the last step, which shows how many of the 5,000 are
    // built at one time.
    int built = 0;
    for (QQuickItem* row : qvariant_cast<QQuickItem*>(list->property("contentItem"))->childItems())
        built += row->objectName() == QLatin1String("itemRow");
    state.counters["rows built"] = double(built);
}
BENCHMARK(BM_ItemsReportScrollStep5000)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // Comes before the QApplication, because Qt settles its platform while the application object
    // is constructed.
    useOffscreenBenchScreens();
    // The charts' views need a QApplication.
    QApplication app(argc, argv);
    SignedOutTerminal terminal;
    // The library takes its own flags out of argc and argv here; the benchmarks then run on this
    // thread while the application object is alive.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
