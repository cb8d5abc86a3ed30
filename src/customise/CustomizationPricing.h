#pragma once

#include "CustomizationSelection.h"
#include "Product.h"
#include "SheetPricing.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The sheet's prices: the base by order type and section, variations, Half &
// Half, and the live total of a selection with its primary (size or weight)
// choice.
class CustomizationPricing {
public:
    using ProductPtr = CustomizationSelection::ProductPtr;

    CustomizationPricing(const Product& product, SheetPricing pricing);

    const SheetPricing& inputs() const { return m_pricing; }
    bool choicePriced() const { return m_choicePriced; }
    double totalPrice() const { return m_total; }
    std::optional<QString> primarySelection() const { return m_primary; }

    double effectiveBaseFor(const Product& product) const;
    double rawEffectiveBasePrice() const { return effectiveBaseFor(m_product); }
    double productEffectiveBasePrice() const;
    double variationEffectivePrice(const QJsonObject& option) const;
    std::optional<double> halfBasePrice(const Product& product, const std::optional<QString>& name) const;
    double halfPairPrice(double a, double b) const;
    // The products that can be the other half, from the menu's lists.
    QList<ProductPtr> halfCandidates(const QList<QList<ProductPtr>>& menuLists) const;
    // Prices the selection; false when its other half has no such size
    // (the caller drops that half).
    bool update(const CustomizationSelection& selection);

    // A price value: a number as it is, anything else read from its text, 0
    // when that is not a number.
    static double priceValue(const QJsonValue& value);

private:
    const Product& m_product;
    SheetPricing m_pricing;
    bool m_choicePriced = false;
    double m_total = 0;
    std::optional<QString> m_primary;
};
