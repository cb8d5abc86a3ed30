#pragma once

#include <QString>

// Pieces of ZPL II command text; each ends with a line feed.
class ZplGenerator {
public:
    ZplGenerator() = delete;

    static QString startLabel(int height, int width);
    // Font 0 at size (10 % larger when bold); field data that holds a
    // "^" or "~" is sent hex-escaped (^FH), so it prints as text.
    static QString generateText(int size, const QString& text, int x, int y, bool bold = false);
    static QString generateBox(int x, int y, int width, int height, int thickness);
    static QString generateHorizontalLine(int length, int y);
    // Code 128, fitted to the label when the code is not empty.
    static QString generateBarcode(const QString& code, int height, int dpi, int labelWidth,
        int x, int y, int barcodeWidth = 2, bool showText = true);
    static int calculateTextWidth(const QString& text, int size);
    static int centerTextX(const QString& text, int size, int labelWidth);
    // "^FD" and the data, or "^FH^FD" and the data with "_", "^" and "~"
    // written as "_5F", "_5E" and "_7E".
    static QString fieldData(const QString& text);
};
