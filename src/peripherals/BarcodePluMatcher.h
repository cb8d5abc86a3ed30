#pragma once

#include "MenuScanCodes.h"

#include <QString>

#include <memory>

// Finds the product a scale code's PLU field names in the catalogue. A label
// scale may pad, shorten or zero-fill the PLU it prints, so the tests run
// from strict to loose: exact, padded on the right to the field width, equal
// as numbers, ten times the product's PLU, equal without trailing zeros. The
// first test any product passes decides, and within a test the first product
// in catalogue order wins; the trailing-zero test never guesses between two.
class BarcodePluMatcher {
public:
    using ProductPtr = std::shared_ptr<const Product>;

    static ProductPtr match(const MenuScanCodes& catalogue, const QString& plu, int width);
};
