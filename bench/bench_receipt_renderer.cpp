// Time per receipt and byte count of generateReceiptBytes.
#include "ReceiptGenerator.h"
#include "ReceiptTemplateParser.h"
#include "SampleReceipts.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {
// Renders the receipts in turn.
void renderEach(benchmark::State& state, const QList<QVariantList>& receipts)
{
    qsizetype bytes = 0;
    qsizetype next = 0;
    for (auto _ : state) {
        const RenderedReceipt receipt = ReceiptGenerator::generateReceiptBytes(
            receipts[next++ % receipts.size()], 48, PaperSize::mm80);
        bytes = receipt.bytes.size();
        benchmark::DoNotOptimize(receipt.bytes.constData());
    }
    state.counters["bytes"] = double(bytes);
}

void BM_Receipt30LinesWithQrAndLogo(benchmark::State& state)
{
    renderEach(state, { SampleReceipts::receipt30Lines() });
}
BENCHMARK(BM_Receipt30LinesWithQrAndLogo)->Unit(benchmark::kMicrosecond);

// Every receipt as a new order prints it: the QR code of its own order
// number is drawn, then packed into bands and rendered with the rest.
void BM_Receipt30LinesWithNewQr(benchmark::State& state)
{
    const QString qrKey = QStringLiteral("qr_code_image");
    QVariantList lines = SampleReceipts::receipt30Lines();
    qsizetype qrLine = 0;
    while (qrLine < lines.size() && !lines[qrLine].toMap().contains(qrKey))
        ++qrLine;
    int order = 2000;
    qsizetype bytes = 0;
    for (auto _ : state) {
        QVariantMap line = lines[qrLine].toMap();
        line.insert(qrKey,
            ReceiptTemplateParser::generateQRImage(QStringLiteral("ORD-%1").arg(order++))
                .value_or(QImage()));
        lines[qrLine] = line;
        const RenderedReceipt receipt
            = ReceiptGenerator::generateReceiptBytes(lines, 48, PaperSize::mm80);
        bytes = receipt.bytes.size();
        benchmark::DoNotOptimize(receipt.bytes.constData());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_Receipt30LinesWithNewQr)->Unit(benchmark::kMicrosecond);

void BM_Bill100Items80mm(benchmark::State& state)
{
    renderEach(state, { SampleReceipts::bill100Items() });
}
BENCHMARK(BM_Bill100Items80mm)->Unit(benchmark::kMicrosecond);

// A new order's code each time: recent codes come back without drawing.
void BM_QrPicture(benchmark::State& state)
{
    int order = 5000;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ReceiptTemplateParser::generateQRImage(QStringLiteral("ORD-%1").arg(order++)));
}
BENCHMARK(BM_QrPicture)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
