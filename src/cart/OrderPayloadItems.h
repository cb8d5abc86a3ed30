#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QList>
#include <QString>

#include <optional>

// The "items" list of an order payload, its records in key order; or, when
// a line cannot be sent, the reason and no list at all, so an order is
// never posted without one of its lines.
struct OrderPayloadItems {
    QList<QCborMap> items;
    std::optional<QString> error;

    bool ok() const { return !error.has_value(); }
    // Compact JSON text, keys in the order they were inserted.
    QByteArray toJson() const;
};

// "500g" for 2 gives "1000 g (500 × 2)"; 1 or less, or a label that is not
// a number and a unit, gives the label unchanged.
QString scaleWeightDisplayForQuantity(const QString& label, double quantity);
// Three decimals without trailing zeros: 1.5, 2, 0.25.
QString threeDecimalText(double value);
