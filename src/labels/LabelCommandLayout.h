#pragma once

#include "LabelCommandText.h"
#include "LabelData.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace labelprint {

// Where the lines and the Code 128 barcode of one label go, in printer
// dots from the label's top left corner, and which printer font and
// module width fit. One layout for TSPL, EPL and ZPL (placeTspl) and one
// for CPCL's single font (place).
class LabelCommandLayout {
public:
    LabelCommandLayout() = delete;

    struct FontChoice {
        int height = 0; // dots
        QString name;
        int multiplier = 1;
        int charWidth = 0; // dots
        bool operator==(const FontChoice&) const = default;
    };
    using FontFor = std::function<FontChoice(int targetHeight)>;

    struct TsplPlacedLine {
        QString text;
        int x = 0;
        int y = 0;
        QString font;
        int multiplier = 1;
        std::optional<int> blockWidth; // the content width, for centred lines
    };
    struct TsplPlaced {
        QList<TsplPlacedLine> lines;
        std::optional<int> barcodeY; // none when no barcode is printed
        int contentLeft = 0;
        int barcodeHeight = 0;
        int moduleWidth = 2;
        int barcodeX = 0;
    };
    struct PlacedLine {
        QString text;
        int x = 0;
        int y = 0;
    };
    struct Placed {
        QList<PlacedLine> lines;
        std::optional<int> barcodeY;
        int barcodeX = 0;
        int barcodeHeight = 0;
        int moduleWidth = 2;
    };

    struct ContentBox {
        int left = 0;
        int right = 0;
        int width() const { return right - left; }
    };
    struct BarcodeFit {
        int moduleWidth = 2;
        int offset = 0; // from the content box's left edge
    };

    // Millimetres to dots, halves away from zero.
    static int dots(double millimetres, int dpi);

    static FontChoice _tsplFont(int target);
    static FontChoice _eplFont(int target);
    static FontChoice _zplFont(int target);

    // 4 % of the label width, 4 to 24 dots.
    static int _margin(int width);
    // The margins moved by the sideways shift, kept on the label.
    static ContentBox _contentBox(int width, int margin, int shift);
    // The margin beyond 2 mm on both sides, which a barcode may use.
    static int _barcodeExtra(int margin, int dpi);
    static BarcodeFit _barcodeFit(
        const QString& code, int contentWidth, int spare, bool packsDigits, int dpi);
    // Code 128 modules of a text with digit runs packed in pairs, check
    // symbol and stop pattern included.
    static int _code128Modules(const QString& text);

    static TsplPlaced _placeTspl(const LabelData& label, int height, int shift,
        const QString& templateId, int width, int dpi, const FontFor& fontFor = _tsplFont,
        bool packsDigits = true);
    static Placed _place(const LabelData& label, int height, int shift, const QString& templateId,
        int width, int dpi);
};

} // namespace labelprint
