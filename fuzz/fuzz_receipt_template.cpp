// A bill or KOT from order data (the back office's order, its layout flags
// under "receipt_template_config") and, when given, a template of its own:
// the template fill, parse and ESC/POS render the print manager runs.
// The input is one byte of printer settings, then the order data as JSON,
// "\n--\n", and optionally a template (a JSON list of entries).
#include "FuzzSupport.h"
#include "PrintOrderData.h"
#include "ReceiptGenerator.h"
#include "ReceiptPrintout.h"
#include "ReceiptTemplateParser.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>

namespace {
// No network: a logo is never there; QR pictures are drawn as printed.
ReceiptPictureSources offlinePictures()
{
    ReceiptPictureSources pictures = ReceiptPictureSources::standard();
    pictures.logo = [](QString) -> QCoro::Task<std::optional<QImage>> { co_return std::nullopt; };
    return pictures;
}

// The two forms of the lines printed differently: a finding.
[[noreturn]] void differs(const char* step, const QString& fromMaps, const QString& fromLines)
{
    std::fprintf(stderr, "map and plain lines differ at %s: \"%s\" / \"%s\"\n", step,
        qPrintable(fromMaps), qPrintable(fromLines));
    std::abort();
}
}


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t settings = data[0];
    const PaperSize paper = (settings & 1) ? PaperSize::mm58 : PaperSize::mm80;
    // No setting, or a characters-per-line setting a printer record may hold.
    const std::optional<int> chars
        = (settings & 2) ? std::optional<int>(int(settings >> 2) - 4) : std::nullopt;
    const QList<QByteArray> parts = Fuzz::split(Fuzz::bytes(data + 1, size - 1), 2);

    QVariantMap order
        = PrintOrderData::withItems(QJsonDocument::fromJson(parts[0]).object().toVariantMap());
    PrintOrderData::removeCustomisationSummaries(order);

    // The print manager's path reads the lines without their maps; the map
    // lines other callers take must print the same bytes, or fail the same way.
    ParsedReceipt parsed;
    ParsedReceiptLines plain;
    if (!parts[1].isEmpty()) {
        const QVariantList entries = QJsonDocument::fromJson(parts[1]).array().toVariantList();
        const ReceiptTemplateParser parser(
            entries, ReceiptGenerator::charsPerLineFor(chars, paper), offlinePictures());
        parsed = QCoro::waitFor(parser.parseTemplate(order));
        plain = QCoro::waitFor(parser.parseTemplateLines(order));
    } else if (settings & 0x80) {
        parsed = QCoro::waitFor(ReceiptPrintout::kotLines(order, paper, chars, offlinePictures()));
        plain = QCoro::waitFor(ReceiptPrintout::kotPlainLines(order, paper, chars, offlinePictures()));
    } else {
        parsed = QCoro::waitFor(ReceiptPrintout::billLines(order, paper, chars, offlinePictures()));
        plain = QCoro::waitFor(ReceiptPrintout::billPlainLines(order, paper, chars, offlinePictures()));
    }
    if (parsed.ok() != plain.ok() || parsed.error != plain.error)
        differs("parse", parsed.error, plain.error);
    if (!parsed.ok())
        return 0;
    const RenderedReceipt fromMaps = ReceiptGenerator::generateReceiptBytes(parsed.lines, chars, paper);
    const RenderedReceipt fromLines = ReceiptGenerator::generateReceiptBytes(plain.lines, chars, paper);
    if (fromMaps.error != fromLines.error || fromMaps.bytes != fromLines.bytes)
        differs("render", fromMaps.error, fromLines.error);
    return 0;
}
