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

// Every receipt with a QR not seen lately: its bands are packed anew.
void BM_Receipt30LinesWithNewQr(benchmark::State& state)
{
    const QString qrKey = QStringLiteral("qr_code_image");
    QList<QVariantList> receipts;
    for (int order = 0; order < 16; ++order) {
        QVariantList lines = SampleReceipts::receipt30Lines();
        for (QVariant& line : lines) {
            QVariantMap map = line.toMap();
            if (map.contains(qrKey)) {
                map.insert(qrKey,
                    ReceiptTemplateParser::generateQRImage(
                        QStringLiteral("ORD-%1").arg(2000 + order))
                        .value_or(QImage()));
                line = map;
            }
        }
        receipts << lines;
    }
    renderEach(state, receipts);
}
BENCHMARK(BM_Receipt30LinesWithNewQr)->Unit(benchmark::kMicrosecond);

void BM_Bill100Items80mm(benchmark::State& state)
{
    renderEach(state, { SampleReceipts::bill100Items() });
}
BENCHMARK(BM_Bill100Items80mm)->Unit(benchmark::kMicrosecond);

void BM_QrPicture(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ReceiptTemplateParser::generateQRImage(QStringLiteral("ORD-1042")));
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
