#pragma once

// What the print manager calls to turn order data into the bytes of a bill
// or a KOT for one printer: the template choice, the parse and the render.
//
//   RenderedReceipt bill = co_await ReceiptPrintout::billBytes(data, paper, chars);
//   RenderedReceipt kot = co_await ReceiptPrintout::kotBytes(kotData, paper, chars);
//   if (!bill.ok()) … bill.error …
//
// chars is the printer's characters-per-line setting (none: 32 on 58 mm
// paper, 48 on other paper). The data's "items" are printed; when it has
// none, its "order_items" are. The caller keeps its map: the work is done
// on a copy.

#include "ReceiptGenerator.h"
#include "ReceiptTemplateParser.h"
#include "ThermalPrinter.h"

#include <QCoro/QCoroTask>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class ReceiptPrintout {
public:
    ReceiptPrintout() = delete;

    // The customer bill's template: the platform ticket for a delivery-
    // platform order (its "ordered_at" and "prepare_by" are copied into
    // data as "agg_ordered_at" and "agg_prepare_by"), else the bill of the
    // data's "receipt_template_config" flags, else the built-in bill.
    static QVariantList billTemplate(
        QVariantMap& data, PaperSize paperSize, std::optional<int> charsPerLine);
    // The KOT template, titled by the data's "receipt_template_config".
    static QVariantList kotTemplate(
        const QVariantMap& data, PaperSize paperSize, std::optional<int> charsPerLine);

    // Printable lines; the error is the parse's failure.
    static QCoro::Task<ParsedReceipt> billLines(QVariantMap data, PaperSize paperSize,
        std::optional<int> charsPerLine,
        ReceiptPictureSources pictures = ReceiptPictureSources::standard());
    static QCoro::Task<ParsedReceipt> kotLines(QVariantMap data, PaperSize paperSize,
        std::optional<int> charsPerLine,
        ReceiptPictureSources pictures = ReceiptPictureSources::standard());

    // The same lines without their maps, as the renderer reads them.
    static QCoro::Task<ParsedReceiptLines> billPlainLines(QVariantMap data, PaperSize paperSize,
        std::optional<int> charsPerLine,
        ReceiptPictureSources pictures = ReceiptPictureSources::standard());
    static QCoro::Task<ParsedReceiptLines> kotPlainLines(QVariantMap data, PaperSize paperSize,
        std::optional<int> charsPerLine,
        ReceiptPictureSources pictures = ReceiptPictureSources::standard());

    // ESC/POS bytes; the error is the parse's failure or the renderer's
    // "Error generating receipt bytes: …".
    static QCoro::Task<RenderedReceipt> billBytes(QVariantMap data, PaperSize paperSize,
        std::optional<int> charsPerLine,
        ReceiptPictureSources pictures = ReceiptPictureSources::standard());
    static QCoro::Task<RenderedReceipt> kotBytes(QVariantMap data, PaperSize paperSize,
        std::optional<int> charsPerLine,
        ReceiptPictureSources pictures = ReceiptPictureSources::standard());
};
