#pragma once

#include "Product.h"

#include <QList>
#include <QString>

#include <memory>

namespace labelprint {

// The search of the product picker: a product stays when its name, PLU
// code, barcode or SKU, lower-cased, holds the lower-cased query. The
// lower-cased fields are kept per product list, so each keystroke only
// compares.
class LabelProductFilter {
public:
    using ProductPtr = std::shared_ptr<const Product>;

    // Re-reads the fields only when the list is another one.
    void setProducts(const QList<ProductPtr>& products);
    // Positions in the list, in list order; an empty query keeps them all.
    QList<int> filter(const QString& query) const;

private:
    QList<ProductPtr> m_products;
    // The four lower-cased fields joined by a unit separator, which no
    // typed query holds, so one search covers them all.
    QList<QString> m_keys;
};

} // namespace labelprint
