#pragma once

#include "LabelData.h"
#include "PrintResults.h"
#include "ThermalPrinter.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What a label printer receives for one label: ZPL or EPL command text, or
// ESC/POS bytes for a receipt printer. Every text is cleaned first, so no
// field can carry a printer command.
class LabelTemplates {
public:
    LabelTemplates() = delete;

    // ZPL for zpl, EPL for epl; empty for escPos and autoDetect, which
    // print ESC/POS bytes (generateEscPosLabel).
    static QString getTemplate(const LabelData& data, PrinterProtocol protocol, LabelSize size,
        LabelTemplateType type, const std::optional<LabelDimensions>& dimensions = std::nullopt);
    static QByteArray generateEscPosLabel(
        const LabelData& data, PaperSize paperSize, LabelTemplateType type);

    // Emoji out of the names, notes and addresses; line breaks and other
    // control characters out of every text.
    static LabelData _printable(const LabelData& data);
    static QString _getZplTemplate(LabelTemplateType type, LabelSize size, const LabelData& data,
        const std::optional<LabelDimensions>& dimensions = std::nullopt);
    static QByteArray _escPosCode128(const QString& code);
    static int _escPosBarcodeWidth(const QString& code, int paperWidthDots);
    static int paperWidthDots(PaperSize paperSize);
};

// Width, height and resolution of a label.
struct LabelArea {
    int width = 0;
    int height = 0;
    int dpi = 203;

    static LabelArea of(LabelSize size, const std::optional<LabelDimensions>& dimensions);
};
