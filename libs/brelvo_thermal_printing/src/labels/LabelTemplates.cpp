#include "LabelTemplates.h"

#include "EplGenerator.h"
#include "PrintText.h"
#include "ZplGenerator.h"

namespace {

bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

QString withoutControls(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!isControl(c))
            out += c;
    }
    return out;
}

void clean(std::optional<QString>& field, bool emoji)
{
    if (field)
        field = withoutControls(emoji ? PrintText::stripEmoji(*field) : *field);
}

QString zplSimple(const LabelData& d, const LabelArea& a)
{
    QString out = ZplGenerator::startLabel(a.height, a.width);
    out += ZplGenerator::generateText(35, d.productName, 10, 10, true);
    out += ZplGenerator::generateText(28, QStringLiteral("MRP: ") + d.formattedPrice(), 10, 55);
    if (d.netWeight)
        out += ZplGenerator::generateText(25, QStringLiteral("Net Wt: ") + d.formattedWeight(), 10, 90);
    out += ZplGenerator::generateText(
        18, QStringLiteral("Pkg: ") + d.formattedPackagingDate(), a.width - 140, 10);
    if (const std::optional<QString> code = d.code())
        out += ZplGenerator::generateBarcode(*code, 60, a.dpi, a.width, 10, a.height - 75);
    return out;
}

QString zplComplianceBasic(const LabelData& d, const LabelArea& a)
{
    QString out = ZplGenerator::startLabel(a.height, a.width);
    out += ZplGenerator::generateText(30, d.productName, 10, 10, true);
    out += ZplGenerator::generateText(24, QStringLiteral("MRP: ") + d.formattedPrice(), 10, 50);
    out += ZplGenerator::generateText(
        24, QStringLiteral("Net: ") + d.formattedWeight(), a.width - 150, 50);
    int y = 85;
    if (d.fssaiLicense) {
        out += ZplGenerator::generateText(18, QStringLiteral("FSSAI Lic: ") + *d.fssaiLicense, 10, 85);
        y = 110;
    }
    out += ZplGenerator::generateText(18, QStringLiteral("Pkg: ") + d.formattedPackagingDate(), 10, y);
    if (d.expiryDate)
        out += ZplGenerator::generateText(
            18, QStringLiteral("Exp: ") + d.formattedExpiryDate(), a.width - 150, y);
    if (d.batchNumber)
        out += ZplGenerator::generateText(18, QStringLiteral("Batch: ") + *d.batchNumber, 10, y + 25);
    if (const std::optional<QString> code = d.code())
        out += ZplGenerator::generateBarcode(*code, 55, a.dpi, a.width, 10, a.height - 70);
    return out;
}

QString cut(const QString& text, qsizetype length)
{
    return text.size() > length ? text.left(length) + QStringLiteral("...") : text;
}

QString zplFullCompliance(const LabelData& d, const LabelArea& a)
{
    QString out = ZplGenerator::startLabel(a.height, a.width);
    out += ZplGenerator::generateText(28, d.productName, 10, 10, true);
    out += ZplGenerator::generateHorizontalLine(a.width - 20, 45);
    out += ZplGenerator::generateText(22, QStringLiteral("MRP: ") + d.formattedPrice(), 10, 50);
    out += ZplGenerator::generateText(
        22, QStringLiteral("Net: ") + d.formattedWeight(), a.width - 140, 50);
    int y = 80;
    if (d.fssaiLicense) {
        out += ZplGenerator::generateText(
            16, QStringLiteral("FSSAI License: ") + *d.fssaiLicense, 10, 80);
        y = 102;
    }
    out += ZplGenerator::generateText(16, QStringLiteral("Mfg: ") + d.formattedPackagingDate(), 10, y);
    if (d.expiryDate)
        out += ZplGenerator::generateText(
            16, QStringLiteral("Exp: ") + d.formattedExpiryDate(), a.width / 2, y);
    int lower = y + 22;
    if (d.batchNumber) {
        out += ZplGenerator::generateText(16, QStringLiteral("Batch: ") + *d.batchNumber, 10, y + 22);
        lower = y + 44;
    }
    if (d.ingredients && !d.ingredients->isEmpty()) {
        out += ZplGenerator::generateText(14, QStringLiteral("Ingredients:"), 10, lower, true);
        out += ZplGenerator::generateText(12, cut(*d.ingredients, 200), 10, lower + 18);
        lower += 58;
    }
    if (d.allergens && !d.allergens->isEmpty()) {
        out += ZplGenerator::generateText(
            14, QStringLiteral("ALLERGENS: ") + d.formattedAllergens(), 10, lower, true);
        lower += 22;
    }
    if (d.manufacturerName) {
        out += ZplGenerator::generateText(12, *d.manufacturerName, 10, lower);
        if (d.manufacturerAddress)
            out += ZplGenerator::generateText(11, cut(*d.manufacturerAddress, 100), 10, lower + 16);
    }
    if (const std::optional<QString> code = d.code())
        out += ZplGenerator::generateBarcode(*code, 50, a.dpi, a.width, 10, a.height - 65);
    return out;
}

QString zplRetail(const LabelData& d, const LabelArea& a)
{
    QString out = ZplGenerator::startLabel(a.height, a.width);
    out += ZplGenerator::generateBox(5, 5, a.width - 10, a.height - 10, 3);
    const auto centred = [&a](const QString& text, int size, int y, bool bold) {
        return ZplGenerator::generateText(
            size, text, ZplGenerator::centerTextX(text, size, a.width), y, bold);
    };
    out += centred(d.productName, 35, 15, true);
    out += centred(d.formattedPrice(), 45, 60, true);
    if (d.netWeight)
        out += centred(d.formattedWeight(), 28, 115, false);
    if (const std::optional<QString> code = d.code())
        out += ZplGenerator::generateBarcode(
            *code, 65, a.dpi, a.width, (a.width - 200) / 2, a.height - 80, 3);
    return out;
}

QString zplMinimal(const LabelData& d, const LabelArea& a)
{
    QString out = ZplGenerator::startLabel(a.height, a.width);
    out += ZplGenerator::generateText(22, d.productName, 5, 5, true);
    out += ZplGenerator::generateText(20, d.formattedPrice(), 5, 30);
    if (const std::optional<QString> code = d.code())
        out += ZplGenerator::generateBarcode(*code, 40, a.dpi, a.width, 5, a.height - 50, 1, false);
    return out;
}

} // namespace

LabelArea LabelArea::of(LabelSize size, const std::optional<LabelDimensions>& dimensions)
{
    if (dimensions)
        return { dimensions->widthDots(), dimensions->heightDots(), dimensions->dpi };
    return { LabelSizeExtension::getWidthDots(size), LabelSizeExtension::getHeightDots(size), 203 };
}

LabelData LabelTemplates::_printable(const LabelData& data)
{
    LabelData out = data;
    out.productName = withoutControls(PrintText::stripEmoji(data.productName));
    clean(out.ingredients, true);
    clean(out.storageInstructions, true);
    clean(out.manufacturerName, true);
    clean(out.manufacturerAddress, true);
    clean(out.branchName, true);
    for (std::optional<QString>* field : { &out.pluCode, &out.barcode, &out.weightUnit,
             &out.batchNumber, &out.fssaiLicense, &out.logoPath, &out.additionalNotes })
        clean(*field, false);
    if (out.allergens) {
        for (QString& allergen : *out.allergens)
            allergen = withoutControls(allergen);
    }
    return out;
}

QString LabelTemplates::getTemplate(const LabelData& data, PrinterProtocol protocol,
    LabelSize size, LabelTemplateType type, const std::optional<LabelDimensions>& dimensions)
{
    const LabelData printable = _printable(data);
    switch (protocol) {
    case PrinterProtocol::zpl:
        return _getZplTemplate(type, size, printable, dimensions);
    case PrinterProtocol::epl:
        return EplGenerator::generateSimpleLabel(printable, size, dimensions);
    case PrinterProtocol::escPos:
    case PrinterProtocol::autoDetect:
        break;
    }
    return {};
}

QString LabelTemplates::_getZplTemplate(LabelTemplateType type, LabelSize size,
    const LabelData& data, const std::optional<LabelDimensions>& dimensions)
{
    const LabelArea area = LabelArea::of(size, dimensions);
    QString out;
    switch (type) {
    case LabelTemplateType::simple:
        out = zplSimple(data, area);
        break;
    case LabelTemplateType::complianceBasic:
        out = zplComplianceBasic(data, area);
        break;
    case LabelTemplateType::fullCompliance:
        out = zplFullCompliance(data, area);
        break;
    case LabelTemplateType::retail:
        out = zplRetail(data, area);
        break;
    case LabelTemplateType::minimal:
        out = zplMinimal(data, area);
        break;
    }
    return out + QStringLiteral("^XZ\n");
}
