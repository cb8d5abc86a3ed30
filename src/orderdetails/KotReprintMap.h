#pragma once

#include "OrderDetails.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// The KOT print map of a stored order's kitchen tickets printed again: one
// map for every kitchen, the print manager splitting the lines.
namespace KotReprintMap {

// Who prints, and the copy number the kitchens see.
struct Context {
    QString userName;
    std::optional<qint64> userId;
    int copyNumber = 1;
};

QVariantMap build(const OrderDetails& order, const Context& context);
// The first line's "kot_no"; it stands for the whole order.
QString kotNumber(const OrderDetails& order);
// "2025-03-04T18:30:00" as the order page writes a date and time, the parts
// as given (no change of zone); the text itself when it does not read.
QString formatScheduledDateTime(const QString& text);

} // namespace KotReprintMap
