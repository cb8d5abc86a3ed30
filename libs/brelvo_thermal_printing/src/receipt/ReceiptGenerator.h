#pragma once

#include "EscPosGenerator.h"
#include "ReceiptLine.h"
#include "ThermalPrinter.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The bytes of one printout, or why there are none.
struct RenderedReceipt {
    QByteArray bytes;
    QString error; // "Error generating receipt bytes: …" on failure

    bool ok() const { return error.isEmpty(); }
};

// Turns printable lines (maps keyed "text", "line_type", "items",
// "qr_code_image" or "logo_image") into the ESC/POS bytes of one printout.
// Keeps no state between calls.
class ReceiptGenerator {
public:
    static RenderedReceipt generateReceiptBytes(const QVariantList& lines,
        std::optional<int> charsPerLine = std::nullopt, PaperSize paperSize = PaperSize::mm80);
    // The same bytes from the parser's lines, read without their maps.
    static RenderedReceipt generateReceiptBytes(const ReceiptLines& lines,
        std::optional<int> charsPerLine = std::nullopt, PaperSize paperSize = PaperSize::mm80);
    static QByteArray generateTestReceipt(
        std::optional<int> charsPerLine = std::nullopt, PaperSize paperSize = PaperSize::mm80);

    // 32 on 58 mm paper, 48 on any other.
    static int charsPerLineFor(std::optional<int> charsPerLine, PaperSize paperSize);

    // The steps of a rendering, open to the tests.
    static QString _sanitizeForPrinter(const QString& text);
    static QStringList _wrapText(const QString& text, int width);
    static QStringList _avoidStrandedLastLine(QStringList lines, int width);
    static PosAlign _getAlignment(const QVariant& value);
    static int _getTextSize(const QVariant& value);
    static QVariantMap _toStyleMap(const QVariant& value);
    static PosStyles _getPrintStyles(const QVariantMap& styles);
    static QByteArray _getAlignmentBytes(PosAlign alignment);
};
