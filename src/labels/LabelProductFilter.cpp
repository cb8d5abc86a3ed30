#include "LabelProductFilter.h"

namespace labelprint {

void LabelProductFilter::setProducts(const QList<ProductPtr>& products)
{
    if (products.constData() == m_products.constData() && products.size() == m_products.size())
        return;
    m_products = products;
    m_keys.clear();
    m_keys.reserve(products.size());
    for (const ProductPtr& p : products) {
        m_keys.append({ p->name.toLower(), p->pluCode.value_or(QString()).toLower(),
            p->barcode.value_or(QString()).toLower(), p->sku.value_or(QString()).toLower() });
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
    for (int i = 0; i < m_keys.size(); ++i) {
        const auto& keys = m_keys.at(i);
        for (const QString& key : keys) {
            if (key.contains(needle)) {
                found.append(i);
                break;
            }
        }
    }
    return found;
}

} // namespace labelprint
