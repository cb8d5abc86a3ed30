#pragma once

#include "Product.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// What the read-only product details sheet shows of one product.
class ProductDetails : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made for a product")
    Q_PROPERTY(QString cover READ cover CONSTANT)
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
    Q_PROPERTY(bool showSizes READ showSizes CONSTANT)
    Q_PROPERTY(QStringList sizeChips READ sizeChips CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)
public:
    explicit ProductDetails(Product product, QObject* parent = nullptr);

    QString cover() const { return m_product.cover; }
    // {label, value, tone ("", "good", "bad")} in order; "Price" and "Spice"
    // only when they have something to say.
    QVariantList rows() const;
    bool showSizes() const { return m_product.isCustomizable(); }
    QStringList sizeChips() const;
    QString description() const { return m_product.description; }
    // The "Price" value; empty when the row is left out.
    QString priceText() const;

private:
    Product m_product;
};
