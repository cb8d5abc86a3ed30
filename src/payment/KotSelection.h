#pragma once

#include "KitchenServices.h"

#include <QList>
#include <QMap>
#include <QVariantList>

#include <functional>
#include <optional>

// The cart lines a KOT firing sends: lines the kitchen has not confirmed
// (kitchen status 0 or nothing stored for the product), or the quantity
// added to a line already sent.
struct KotSelection {
    QVariantList items; // one KOT item map per qualifying line
    QList<int> lineIndexes; // the qualifying lines' cart positions

    using FiredQuantity = std::function<std::optional<double>(const QString& productId)>;
    static KotSelection select(const QList<KitchenCartLine>& lines,
        const QMap<qint64, int>& storedStatuses, const FiredQuantity& firedQuantity);
    // The KOT item map of a line going out with that quantity.
    static QVariantMap itemMap(const KitchenCartLine& line, double quantity);
};
