// The report printouts: line list and ESC/POS bytes at a printer's width.
#include "EndShiftReportPrintout.h"
#include "ReceiptGenerator.h"
#include "ReportLines.h"

#include <QGuiApplication>
#include <QJsonArray>

#include <benchmark/benchmark.h>

namespace {
// A full day of a counter with a closed till and stockRows stock items.
QJsonObject shiftReport(int stockRows)
{
    QJsonArray stock;
    for (int i = 0; i < stockRows; ++i)
        stock.append(QJsonObject { { "item_name", QStringLiteral("Stock item number %1").arg(i + 1) },
            { "opening_stock", 40 }, { "consumed_qty", i % 3 ? 1.25 : 0 },
            { "closing_stock", i % 9 == 4 ? 0 : 38.75 }, { "current_stock", i % 9 == 4 ? 0 : 38.75 } });
    QJsonArray payments;
    for (const char* method : { "Cash", "Card", "Mobile Wallet", "Gift Voucher" })
        payments.append(QJsonObject { { "method", method }, { "order_count", 37 }, { "amount", 1234.5 } });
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

const QDateTime kPrinted(QDate(2024, 5, 1), QTime(22, 5));

void BM_EndShiftLines500Stock(benchmark::State& state)
{
    const QJsonObject report = shiftReport(500);
    const QVariantList store = ReportLines::storeHeading("Brelvo Demo Kitchen", "12 Harbour Street");
    qsizetype lines = 0;
    for (auto _ : state) {
        const QVariantList out = EndShiftReportPrintout::lines(report, 48, store, kPrinted);
        lines = out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_EndShiftLines500Stock)->Unit(benchmark::kMicrosecond);

void BM_EndShiftBytes500Stock(benchmark::State& state)
{
    const QJsonObject report = shiftReport(500);
    const QVariantList store = ReportLines::storeHeading("Brelvo Demo Kitchen", "12 Harbour Street");
    qsizetype bytes = 0;
    for (auto _ : state) {
        const RenderedReceipt receipt = ReceiptGenerator::generateReceiptBytes(
            EndShiftReportPrintout::lines(report, 48, store, kPrinted), 48, PaperSize::mm80);
        bytes = receipt.bytes.size();
        benchmark::DoNotOptimize(receipt.bytes.constData());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_EndShiftBytes500Stock)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
