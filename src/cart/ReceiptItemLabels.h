#pragma once

#include <QJsonArray>
#include <QJsonValue>

// The bill's modifier lines of a cart line.
namespace ReceiptItemLabels {
// One {"name", "price"} map per chosen extra: the name after the last ":",
// "price" (two decimals) only when priced; unpriced choices take the price
// of the option they name.
QJsonArray modifierLines(
    const QJsonValue& extras, const QJsonArray& modifierGroups, const QJsonArray& catalogue);
}
