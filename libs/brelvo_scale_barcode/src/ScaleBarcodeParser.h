#pragma once

#include "ScaleBarcodeFormat.h"
#include "ScaleBarcodeResult.h"

#include <optional>

// Reads scale codes: the weighed and piece forms of the branch layout and
// the EAN-13 in-store form. No check digit is verified.
class ScaleBarcodeParser {
public:
    // The weighed form first, then the piece form, then EAN-13; none when
    // the code is none of them.
    static std::optional<ScaleBarcodeResult> tryParse(const QString& code, const ScaleBarcodeFormat& format);

    // The weighed prefix, taken literally, and exactly totalDigits digits.
    static bool isValidHashWFormat(const QString& code, const ScaleBarcodeFormat& format);
    static bool isValidHashPFormat(const QString& code, const ScaleBarcodeFormat& format);
    // Thirteen digits, the first a "2".
    static bool isEan13PluWeightBarcode(const QString& code);
    // The weighed prefix and the weighed length, whatever the characters
    // after it: tells a damaged weighed code from an ordinary barcode.
    static bool looksLikeHashWShape(const QString& code, const ScaleBarcodeFormat& format);
};
