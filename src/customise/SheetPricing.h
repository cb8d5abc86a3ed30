#pragma once

#include <QString>

#include <optional>

// What the sheet prices by: the order type code and the dining section of
// the order being built (none when that is unknown), the Half & Half rule.
struct SheetPricing {
    std::optional<int> orderType; // none: no order-type controller
    std::optional<int> sectionId; // none: no table bound
    bool sectionKnown = false; // false: no table service, prices are flat
    QString halfHalfRule = QStringLiteral("highest");
};
