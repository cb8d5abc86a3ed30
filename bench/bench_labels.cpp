// A batch of 500 labels in each label language: barcode fit, layout and
// the bytes sent.
#include "LabelTemplates.h"

#include <benchmark/benchmark.h>

namespace {

QList<LabelData> batch()
{
    QList<LabelData> out;
    for (int i = 0; i < 500; ++i) {
        out << LabelData { .productName = QStringLiteral("Masala Chai %1").arg(i),
            .price = 99.5 + i,
            .barcode = QStringLiteral("89012345%1").arg(i, 5, 10, QLatin1Char('0')),
            .netWeight = 0.25 * (1 + i % 8),
            .weightUnit = QStringLiteral("kg"),
            .packagingDate = QDateTime(QDate(2027, 3, 5), QTime(9, 0)),
            .expiryDate = QDateTime(QDate(2027, 12, 31), QTime(0, 0)),
            .batchNumber = QStringLiteral("B-%1").arg(i),
            .fssaiLicense = QStringLiteral("11521998000123"),
            .ingredients = QStringLiteral("Black tea, cardamom, ginger, cinnamon, clove") };
    }
    return out;
}

void textBatch(benchmark::State& state, PrinterProtocol protocol)
{
    const QList<LabelData> labels = batch();
    qsizetype bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const LabelData& label : labels)
            bytes += LabelTemplates::getTemplate(label, protocol, LabelSize::size3x2,
                LabelTemplateType::fullCompliance)
                         .toUtf8()
                         .size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}

void BM_ZplBatch500(benchmark::State& state)
{
    textBatch(state, PrinterProtocol::zpl);
}
BENCHMARK(BM_ZplBatch500)->Unit(benchmark::kMillisecond);

void BM_EplBatch500(benchmark::State& state)
{
    textBatch(state, PrinterProtocol::epl);
}
BENCHMARK(BM_EplBatch500)->Unit(benchmark::kMillisecond);

void BM_EscPosBatch500(benchmark::State& state)
{
    const QList<LabelData> labels = batch();
    qsizetype bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const LabelData& label : labels)
            bytes += LabelTemplates::generateEscPosLabel(
                label, PaperSize::mm80, LabelTemplateType::fullCompliance)
                         .size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_EscPosBatch500)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
