#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace labelprint {

// A common label stock size, offered when the roll format is edited.
struct LabelStockSize {
    QString name;
    double widthMm = 0;
    double heightMm = 0;

    // The eight common sizes, in the order they are offered.
    static QList<LabelStockSize> commonSizes();
    // The first common size within 0.01 mm of both lengths.
    static std::optional<LabelStockSize> match(double widthMm, double heightMm);

    bool operator==(const LabelStockSize&) const = default;
};

} // namespace labelprint
