/*
 * Searches a product list by precomputed lower-case text. setProducts() builds one key per product
 * and filter() returns the positions whose key contains the query, so the positions only make
 * sense against the list given last.
 */
#include "LabelProductFilter.h"

namespace labelprint {

void LabelProductFilter::setProducts(const QList<ProductPtr>& products)
{
    // m_products shares the caller's buffer and keeps it alive, so an equal pointer and size mean
    // an unchanged list.
    if (products.constData() == m_products.constData() && products.size() == m_products.size())
        return;
    m_products = products;
    m_keys.clear();
    m_keys.reserve(products.size());
    for (const ProductPtr& p : products) {
        // The gap stops matches across fields: name "ab" with PLU "12" is not found by "b1".
        const QChar gap(0x1F);
        m_keys.append(p->name.toLower() + gap + p->pluCode.value_or(QString()).toLower() + gap
            + p->barcode.value_or(QString()).toLower() + gap
            + p->sku.value_or(QString()).toLower());
    }
}

QList<int> LabelProductFilter::filter(const QString& query) const
{
    QList<int> found;
    found.reserve(m_keys.size());
    if (query.isEmpty()) {
        for (int i = 0; i < m_keys.size(); ++i)
            found.append(i);
        return found;
    }
    const QString needle = query.toLower();
    if (needle.contains(QChar(0x1F)))
        return found;
    for (int i = 0; i < m_keys.size(); ++i)
        if (m_keys.at(i).contains(needle))
            found.append(i);
    return found;
}

} // namespace labelprint
