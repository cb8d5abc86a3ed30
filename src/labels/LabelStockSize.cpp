/*
 * Lists the common stock sizes and recognises one from its measured lengths, width and height in
 * that order.
 */
#include "LabelStockSize.h"

#include <cmath>

namespace labelprint {

QList<LabelStockSize> LabelStockSize::commonSizes()
{
    // The inch mark here is U+2033, not the ASCII quote of the label sizes.
    return {
        { QStringLiteral("38 \u00D7 25 mm"), 38, 25 },
        { QStringLiteral("40 \u00D7 30 mm"), 40, 30 },
        { QStringLiteral("50 \u00D7 25 mm"), 50, 25 },
        { QStringLiteral("50 \u00D7 30 mm"), 50, 30 },
        { QStringLiteral("51 \u00D7 25 mm (2\u2033 \u00D7 1\u2033)"), 51, 25 },
        { QStringLiteral("76 \u00D7 51 mm (3\u2033 \u00D7 2\u2033)"), 76, 51 },
        { QStringLiteral("100 \u00D7 50 mm"), 100, 50 },
        { QStringLiteral("102 \u00D7 152 mm (4\u2033 \u00D7 6\u2033)"), 102, 152 },
    };
}

std::optional<LabelStockSize> LabelStockSize::match(double widthMm, double heightMm)
{
    for (const LabelStockSize& size : commonSizes()) {
        // The tolerance absorbs floating-point noise, not unit conversion: 50.8 by 25.4 does not
        // match 51 by 25. Listed sizes differ by at least 1 mm in some length, so no two can
        // match.
        if (std::abs(size.widthMm - widthMm) < 0.01 && std::abs(size.heightMm - heightMm) < 0.01)
            return size;
    }
    return std::nullopt;
}

} // namespace labelprint
