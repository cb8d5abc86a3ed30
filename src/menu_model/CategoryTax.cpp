/*
 * Fills in the tax type and tax group a product lacks from its category. The list form indexes the
 * categories once and passes each product through the single-product form, which leaves fields
 * already set alone.
 */
#include "CategoryTax.h"

namespace CategoryTax {

QHash<QString, Category> byId(const QList<Category>& categories)
{
    QHash<QString, Category> out;
    for (const Category& c : categories)
        out.insert(c.id, c);
    return out;
}

Product applied(Product product, const QHash<QString, Category>& categories)
{
    // An unknown category is no error: the product keeps the tax group it has or has none.
    const auto category = categories.constFind(product.categoryId.value_or(QString()));
    const bool known = category != categories.cend();
    if (!product.taxType)
        product.taxType = known && category->taxType ? *category->taxType : QStringLiteral("inclusive");
    if (!product.taxGroup && known && category->taxGroup)
        product.taxGroup = category->taxGroup;
    return product;
}

QList<Product> applied(QList<Product> products, const QList<Category>& categories)
{
    const QHash<QString, Category> known = byId(categories);
    for (Product& p : products)
        p = applied(std::move(p), known);
    return products;
}

} // namespace CategoryTax
