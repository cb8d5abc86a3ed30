// Label templates and what fills them: the back office's template list, the
// rows kept on the device, and one label's texts (product names, typed
// batches and notes, an inventory answer's expiry) through every label
// language's job and layout.
// The first byte picks the reader; for the label jobs the next bytes are the
// settings and the rest the texts, one a line.
#include "FuzzSupport.h"
#include "LabelCommandBuilders.h"
#include "LabelPrintRow.h"
#include "LabelPrintingController.h"
#include "LabelPrintingService.h"
#include "LabelTemplates.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace labelprint;

namespace {
std::optional<QString> textOrNone(const QList<QByteArray>& lines, int i)
{
    if (i >= lines.size() || lines[i].isEmpty())
        return std::nullopt;
    return QString::fromUtf8(lines[i]);
}

void labelJobs(const uint8_t* data, size_t size)
{
    if (size < 8)
        return;
    const QList<QByteArray> lines = Fuzz::bytes(data + 8, size - 8).split('\n');
    const auto text = [&](int i) { return textOrNone(lines, i); };
    LabelData label;
    label.productName = text(0).value_or(QString());
    label.pluCode = text(1);
    label.barcode = text(2);
    label.batchNumber = text(3);
    label.fssaiLicense = text(4);
    label.ingredients = text(5);
    if (const auto allergens = text(6))
        label.allergens = allergens->split(QLatin1Char(','));
    label.storageInstructions = text(7);
    label.manufacturerName = text(8);
    label.manufacturerAddress = text(9);
    label.branchName = text(10);
    label.additionalNotes = text(11);
    label.weightUnit = text(12);
    label.price = data[1] ? std::optional<double>(data[1] * 37.25) : std::nullopt;
    label.netWeight = data[2] ? std::optional<double>(data[2] / 8.0) : std::nullopt;
    label.packagingDate = QDateTime(QDate(2026, 3, 5), QTime(14, 30));
    label.expiryDate = (data[3] & 1)
        ? std::optional<QDateTime>(label.packagingDate.addDays(data[3]))
        : std::nullopt;
    // An expiry from the inventory answer, when the texts give one.
    if (const auto expiry = text(13))
        if (const auto at = LabelPrintingController::parseExpiry(*expiry))
            label.expiryDate = at;
    label.expiryMonthYearOnly = data[3] & 2;

    static const QString templateIds[] = { QStringLiteral("simple"),
        QStringLiteral("compliance_basic"), QStringLiteral("full_compliance"),
        QStringLiteral("retail"), QStringLiteral("minimal") };
    static const int dpis[] = { 152, 203, 300, 600 };
    const int dpi = dpis[data[4] & 3];
    // A roll format the roll format store keeps (it refuses invalid ones).
    RollFormat format;
    format.labelWidthMm = 10 + data[5] % 291;
    format.labelHeightMm = 10 + (data[6] * 3) % 391;
    format.columns = 1 + data[7] % 6;
    format.gapMm = (data[4] >> 2) % 8;
    format.rowGapMm = (data[4] >> 5) * 4;
    if (!format.isValid())
        return;
    const LabelMedia media = LabelMedia::Value(data[7] / 6 % 3);
    const LabelLanguage language = LabelLanguage::Value(data[1] % 6);
    const QString& templateId = templateIds[data[2] % 5];
    const std::optional<int> darkness
        = (data[3] & 4) ? std::optional<int>(data[3] >> 3) : std::nullopt;
    (void)LabelCommandBuilders::forLanguage(
        language, darkness, dpi, format, { label, label }, media, templateId, 1 + data[6] % 3);
    (void)LabelCommandBuilders::alignFor(language, dpi, format, media);

    const auto type = LabelTemplateType(data[2] % 5);
    const auto protocol = PrinterProtocol(data[5] % 4);
    const auto labelSize = ::LabelSize(data[6] % 4);
    const std::optional<LabelDimensions> dimensions = (data[7] & 0x80)
        ? std::optional<LabelDimensions>(
            LabelDimensions { format.labelWidthMm, format.labelHeightMm, dpi })
        : std::nullopt;
    (void)LabelTemplates::getTemplate(label, protocol, labelSize, type, dimensions);
    (void)LabelTemplates::generateEscPosLabel(
        label, (data[5] & 1) ? PaperSize::mm58 : PaperSize::mm80, type);
}
}


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray rest = Fuzz::bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        HttpAnswer answer;
        answer.status = 200;
        answer.body = rest;
        (void)LabelPrintingService::templatesFromAnswer(answer);
        break;
    }
    case 1:
        // The saved rows, as the label screen reads them back.
        for (const QJsonValue& element : QJsonDocument::fromJson(rest).array())
            if (element.isObject())
                (void)LabelPrintRow::fromJson(element.toObject());
        break;
    default:
        labelJobs(data, size);
        break;
    }
    return 0;
}
