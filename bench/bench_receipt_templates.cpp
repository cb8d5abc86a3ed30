// Bills per second from receipt data to ESC/POS bytes: template, parse and
// render of a 30-item bill, the logo already cached.
#include "ReceiptGenerator.h"
#include "ReceiptTemplateParser.h"
#include "ReceiptTemplates.h"
#include "SampleOrderData.h"

#include <QFile>
#include <QGuiApplication>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

namespace {

// Drives the receipt pipeline under two ways of choosing a template, the built-in one and one
// built from layout flags. Both benchmarks hand a template function to a shared loop, which parses
// the same bill data with it and renders the resulting lines to bytes. The bill and the picture
// sources are made once, before timing starts. This helper repeats two sample items in turn and
// numbers their names from 1 to 30.
QVariantMap thirtyItemBill()
{
    QVariantList items;
    const QVariantList two = SampleOrderData::twoItems();
    for (int i = 0; i < 30; ++i) {
        QVariantMap item = two[i % 2].toMap();
        item.insert(QStringLiteral("item_name"),
            item.value(QStringLiteral("item_name")).toString() + QStringLiteral(" %1").arg(i + 1));
        items << item;
    }
    return SampleOrderData::order(items);
}

// A cached logo costs no decoding: the same picture every time.
ReceiptPictureSources cachedLogo()
{
    // Static, so the coroutine below can use the logo without capturing it, even after this
    // function has returned.
    static const QImage logo = SampleReceipts::fixedLogo();
    return { [](QString) -> QCoro::Task<std::optional<QImage>> { co_return logo; },
        &ReceiptTemplateParser::generateQRImage };
}

// The template function is called inside the loop, so building the template counts towards each
// bill's time.
void printBills(benchmark::State& state, const std::function<QVariantList()>& chooseTemplate)
{
    const QVariantMap data = thirtyItemBill();
    const ReceiptPictureSources pictures = cachedLogo();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const ReceiptTemplateParser parser(chooseTemplate(), 48, pictures);
        const ParsedReceiptLines parsed = QCoro::waitFor(parser.parseTemplateLines(data));
        const RenderedReceipt receipt
            = ReceiptGenerator::generateReceiptBytes(parsed.lines, 48, PaperSize::mm80);
        bytes = receipt.bytes.size();
        benchmark::DoNotOptimize(receipt.bytes.constData());
    }
    // BENCH_BILL_OUT=file keeps one bill's bytes, to set beside the peer's.
    if (const QString path = qEnvironmentVariable("BENCH_BILL_OUT"); !path.isEmpty()) {
        // Renders once more after the timed loop, so writing the file adds nothing to the
        // measurement.
        const ReceiptTemplateParser parser(chooseTemplate(), 48, pictures);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(ReceiptGenerator::generateReceiptBytes(
                QCoro::waitFor(parser.parseTemplateLines(data)).lines, 48, PaperSize::mm80)
                           .bytes);
    }
    state.counters["bytes"] = double(bytes);
    // A rate counter is divided by the measured time: 1,000 bills in half a second are reported as
    // 2,000 per second.
    state.counters["bills/s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BuiltInBill30Items(benchmark::State& state)
{
    printBills(state, [] { return ReceiptTemplates::getTemplate(PaperSize::mm80, 48); });
}
BENCHMARK(BM_BuiltInBill30Items)->Unit(benchmark::kMicrosecond);

void BM_LayoutFlagsBill30Items(benchmark::State& state)
{
    const QVariantMap flags { { QStringLiteral("item_row_format"),
                                  QStringLiteral("qty_item_price_amount") },
        { QStringLiteral("custom_footer"), QStringLiteral("See you soon") } };
    // Capturing the flags by reference works because printBills finishes before they go out of
    // scope.
    printBills(
        state, [&flags] { return ReceiptTemplates::buildFromConfig(flags, PaperSize::mm80, 48); });
}
BENCHMARK(BM_LayoutFlagsBill30Items)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Set before the application object, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
