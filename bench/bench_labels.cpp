// A batch of 500 labels in each label language: barcode fit, layout and
// the bytes sent; the print manager's layouts and the command jobs at 1, 2
// and 6 labels across; the same labels as one PDF ("Open PDF") and one
// live preview draw (a roll row built and rasterised).
#include "CupsLabelPrintService.h"
#include "LabelCommandBuilders.h"
#include "LabelPdfBuilder.h"
#include "LabelTemplates.h"
#include "OffscreenBench.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>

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
            bytes += LabelTemplates::getTemplate(
                label, protocol, LabelSize::size3x2, LabelTemplateType::fullCompliance)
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

void acrossTheRoll(benchmark::internal::Benchmark* bench)
{
    bench->Arg(1)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond);
}

// One job of 500 compliance labels of 50 x 30 mm, the argument being the
// labels across the roll.
void commandBatch(benchmark::State& state, labelprint::LabelLanguage language)
{
    const QList<LabelData> labels = batch();
    const labelprint::RollFormat format {
        .labelWidthMm = 50, .labelHeightMm = 30, .columns = int(state.range(0)), .gapMm = 2
    };
    qsizetype bytes = 0;
    for (auto _ : state) {
        bytes = labelprint::LabelCommandBuilders::forLanguage(language, 8, 203, format, labels,
            labelprint::LabelMedia::gap, QStringLiteral("compliance_basic"))
                    .size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK_CAPTURE(commandBatch, tspl, labelprint::LabelLanguage::tspl)->Apply(acrossTheRoll);
BENCHMARK_CAPTURE(commandBatch, cpcl, labelprint::LabelLanguage::cpcl)->Apply(acrossTheRoll);
BENCHMARK_CAPTURE(commandBatch, epl, labelprint::LabelLanguage::epl)->Apply(acrossTheRoll);
BENCHMARK_CAPTURE(commandBatch, zpl, labelprint::LabelLanguage::zpl)->Apply(acrossTheRoll);

// All 500 labels as the PDF look before printing, 2 across on 50 x 30 mm.
void BM_PdfBatch500(benchmark::State& state)
{
    const QList<LabelData> labels = batch();
    const labelprint::RollFormat format {
        .labelWidthMm = 50, .labelHeightMm = 30, .columns = 2, .gapMm = 3
    };
    qsizetype bytes = 0;
    for (auto _ : state) {
        bytes = labelprint::LabelPdfBuilder::buildNow(
            format, labels, QStringLiteral("compliance_basic"))
                    .size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_PdfBatch500)->Unit(benchmark::kMillisecond);

// One draw of the live preview: a roll row of 76 x 51 mm built as a PDF
// and rasterised to a picture; the goal is 100 ms.
void BM_PreviewDraw(benchmark::State& state)
{
    const LabelData label = batch().first();
    const labelprint::RollFormat format { .columns = int(state.range(0)) };
    labelprint::CupsLabelPrintService service;
    for (auto _ : state) {
        const QList<LabelData> row(format.columns, label);
        const QByteArray pdf
            = labelprint::LabelPdfBuilder::buildNow(format, row, QStringLiteral("full_compliance"));
        const QList<QImage> pages = QCoro::waitFor(service.rasterise(pdf));
        benchmark::DoNotOptimize(pages.first().bits());
    }
}
BENCHMARK(BM_PreviewDraw)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    useOffscreenBenchScreens();
    QGuiApplication app(argc, argv);
    silenceBenchLog();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
