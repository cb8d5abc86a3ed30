#pragma once

#include "CustomizationPricing.h"
#include "CustomizationSelection.h"
#include "Product.h"
#include "SheetServices.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

// The sheet's add button: what is still missing, the line's customisation
// map, the availability check and the hand-over to the cart.
class CustomizationAdding : public QObject {
    Q_OBJECT
public:
    CustomizationAdding(const Product& product, const CustomizationSelection& selection,
        const CustomizationPricing& pricing, const SheetServices& services, QObject* parent = nullptr);

    QString validationMessage() const { return m_validationMessage; }
    bool isChecking() const { return m_checking; }
    // Products priced by choice: the first required group still short of
    // its minimum; empty otherwise.
    QString firstUnmetChoiceMessage() const;
    // What the add button still needs, in the order it is named.
    QStringList missingChoices() const;
    // The line's customisation map and the order of its keys.
    QJsonObject customizations(QStringList* keyOrder = nullptr) const;
    std::optional<qint64> variantIdFrom(const QJsonObject& customizations) const;
    static QString normalizeAttributeName(const QString& type);
    // Names what is missing, or asks the back office and hands the line to
    // the cart. One press gives at most one line.
    QCoro::Task<> addToCart();

signals:
    void changed();
    // The line went to the cart: the dialog closes.
    void added();

private:
    const Product& m_product;
    const CustomizationSelection& m_selection;
    const CustomizationPricing& m_pricing;
    const SheetServices& m_services;
    QString m_validationMessage;
    bool m_checking = false;
};
