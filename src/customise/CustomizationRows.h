#pragma once

#include "CustomizationAdding.h"
#include "CustomizationPricing.h"
#include "CustomizationSelection.h"
#include "Product.h"
#include "SheetServices.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

// What the customisation sheet draws of its selection, prices and checks:
// the rows and views its QML reads.
class CustomizationRows {
public:
    CustomizationRows(const Product& product, const CustomizationSelection& selection,
        const CustomizationPricing& pricing, const CustomizationAdding& adding, const SheetServices& services);

    // Shown variation groups: group, title, required, kind ("multi",
    // "crust", "radio"), canClear and options {name, price, chosen}.
    QVariantList sectionRows() const;
    // Modifier groups with options: name, subtitle, required, multiple,
    // canClear and options {name, price, chosen, disabled}.
    QVariantList modifierGroupRows() const;
    // Add-ons: name (with its variations), price, chosen.
    QVariantList addonRows() const;
    QString addButtonText() const;
    // Box weights: name, price, chosen.
    QVariantList boxWeightRows() const;
    // The Half & Half section: shown, info (the line shown instead of the
    // card), mode, firstHalf, otherHalf, candidatesTitle, candidates {id,
    // name, price, chosen}, summary, ruleText.
    QVariantMap halfHalfView() const;
    // The products that can be the other half now.
    QList<CustomizationSelection::ProductPtr> halfCandidates() const;

private:
    const Product& m_product;
    const CustomizationSelection& m_selection;
    const CustomizationPricing& m_pricing;
    const CustomizationAdding& m_adding;
    const SheetServices& m_services;
};
