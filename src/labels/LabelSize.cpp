/*
 * Holds the fixed list of label sizes and finds one by its exact, case-sensitive id. An unknown id
 * gives no size, while "custom" is found but carries 0 by 0, so its lengths are not a usable size.
 */
#include "LabelSize.h"

namespace labelprint {

QList<LabelSize> LabelSize::getAllSizes()
{
    // The inch mark is the ASCII double quote here.
    return {
        { QStringLiteral("2x1"), QStringLiteral("2\" \u00D7 1\" (51mm \u00D7 25mm)"), 51, 25 },
        { QStringLiteral("3x2"), QStringLiteral("3\" \u00D7 2\" (76mm \u00D7 51mm)"), 76, 51 },
        { QStringLiteral("4x6"), QStringLiteral("4\" \u00D7 6\" (102mm \u00D7 152mm)"), 102, 152 },
        { QStringLiteral("custom"), QStringLiteral("Custom Size"), 0, 0 },
    };
}

std::optional<LabelSize> LabelSize::getById(const QString& id)
{
    for (const LabelSize& size : getAllSizes()) {
        if (size.id == id)
            return size;
    }
    return std::nullopt;
}

} // namespace labelprint
