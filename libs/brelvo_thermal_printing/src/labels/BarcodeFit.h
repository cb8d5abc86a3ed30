#pragma once

#include <QString>

// Module width and left edge of a Code 128 symbol so that it fits the label
// (or the paper) and stays within 65 mm, from an estimate of its length.
struct BarcodeFit {
    int moduleWidth = 1; // dots, 1 to 10
    int x = 0; // dots from the label's left edge

    // Estimated modules; digit-only texts pack two digits a symbol.
    static int _modules(const QString& text, bool packsDigits = true);
    static BarcodeFit compute(const QString& text, int labelWidthDots, int dpi);
    // 2 to 6, for a receipt printer's paper width in dots.
    static int escPosModuleWidth(const QString& text, int paperWidthDots);
    // One or more ASCII digits.
    static bool digitsOnly(const QString& text);

    bool operator==(const BarcodeFit&) const = default;
};
