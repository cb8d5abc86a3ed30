#pragma once

#include "Category.h"
#include "Product.h"

#include <QHash>
#include <QList>
#include <QString>

// The back office may name an item's tax only through its category. Every
// product the terminal sells is taxed by its own tax group when it has one,
// else by its category's; its tax type is its own, else its category's,
// else "inclusive".
namespace CategoryTax {

// By id; a later category of one id wins.
QHash<QString, Category> byId(const QList<Category>& categories);

Product applied(Product product, const QHash<QString, Category>& categories);
QList<Product> applied(QList<Product> products, const QList<Category>& categories);

} // namespace CategoryTax
