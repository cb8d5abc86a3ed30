#pragma once

#include <QCborArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The "item_variations" and "item_extras" entries of an order payload item,
// made from a cart line's customisations.
class PayloadEntries {
public:
    PayloadEntries() = delete;

    // Appends to variations and extras; a failure is printed and the
    // entries made before it stay. productGroups are the menu product's
    // modifier groups (empty when the product is unknown).
    static void processCustomizationsExcludingWeight(const QJsonObject& customizations,
        const QString& itemId, QCborArray& variations, QCborArray& extras, bool scaleWeighed,
        const QJsonArray& catalogue, const QJsonArray& productGroups);

    // "spiceLevel" -> "Spice Level", "milk_type" -> "Milk_type".
    static QString formatVariationName(const QString& key);
    // A numeric "weight" together with a "unitType".
    static bool isScaleWeight(const QJsonObject& customizations);
    // "total", then "addon_item_price", then "price"; 0 when none reads.
    static double addonBillPrice(const QJsonObject& addon);
};
