#pragma once

#include "ScaleBarcodeFormat.h"

#include <optional>

// Writes scale codes in the branch layout, without a check digit. Every
// code written reads back through ScaleBarcodeParser with the same PLU and
// weight or count; values that do not fit give none.
class ScaleBarcodeEncoder {
public:
    // weight in the layout's unit before its divisor (grams by default);
    // totalPrice is used in the total-price mode, ratePerKg in the unit-rate
    // mode. The PLU is padded on the right to its field.
    static std::optional<QString> encodeWeight(const ScaleBarcodeFormat& format, const QString& plu,
        double weight, std::optional<double> totalPrice = std::nullopt,
        std::optional<double> ratePerKg = std::nullopt);
    static std::optional<QString> encodePiece(
        const ScaleBarcodeFormat& format, const QString& plu, int pieces, double packPrice);
};
