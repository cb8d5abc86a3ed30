#pragma once

#include <QString>

#include <optional>

// Which form a scale code was read as.
enum class ScaleBarcodeSource { ean13PluWeight, configurableHashW, configurableHashP };

// "ScaleBarcodeSource." and the value's name, as log lines write it.
QString scaleBarcodeSourceText(ScaleBarcodeSource source);

// One read scale code. Exactly one of weight and quantity is set; at most
// one of embeddedTotal and embeddedRate.
struct ScaleBarcodeResult {
    QString plu; // the PLU field as printed, zeros included
    std::optional<double> weight; // in the layout's weight unit (grams by default)
    std::optional<double> quantity; // pieces
    std::optional<double> embeddedTotal; // price of the pack
    std::optional<double> embeddedRate; // price per kilogram
    ScaleBarcodeSource source = ScaleBarcodeSource::configurableHashW;
};
