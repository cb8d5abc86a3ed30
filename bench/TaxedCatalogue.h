/*
 * Supplies a repeatable cart menu for benches: a product's price and tax mode depend only on its
 * index, so equal counts give equal catalogues.
 */
#pragma once

#include "CartPeers.h"

#include <QJsonArray>
#include <QJsonObject>

// Products priced 50 to 349 with CGST and SGST of 2.5% each, every other
// one inclusive, as a cart's menu.
inline Product taxedProduct(int i)
{
    Product p;
    p.id = QString::number(i);
    p.name = QStringLiteral("Product %1").arg(i);
    p.status = QStringLiteral("5");
    // Prices repeat every 300 products: index 0 gives "50.00", 299 gives "349.00" and 300 is
    // "50.00" again.
    p.flatPrice = QString::number(50 + i % 300, 'f', 2);
    p.currencyPrice = QStringLiteral("₹") + p.flatPrice;
    // Odd indexes are inclusive, even ones exclusive.
    p.taxType = i % 2 ? QStringLiteral("inclusive") : QStringLiteral("exclusive");
    p.taxGroup = QJsonObject { { QStringLiteral("taxes"),
        QJsonArray { QJsonObject { { QStringLiteral("name"), QStringLiteral("CGST") },
                         { QStringLiteral("tax_rate"), 2.5 }, { QStringLiteral("type"), 10 } },
            QJsonObject { { QStringLiteral("name"), QStringLiteral("SGST") },
                { QStringLiteral("tax_rate"), 2.5 }, { QStringLiteral("type"), 10 } } } } };
    return p;
}

class TaxedCatalogue : public CartMenu {
public:
    // The shown count is reported as given and isn't checked against the number of products made.
    explicit TaxedCatalogue(int count, qsizetype shown)
        : m_shown(shown)
    {
        for (int i = 0; i < count; ++i)
            products.insert(QString::number(i), taxedProduct(i));
    }
    QHash<QString, Product> products;
    // QHash is implicitly shared, so returning it by value copies no products until one side
    // changes it.
    QHash<QString, Product> allLoadedProductsMap() const override { return products; }
    qsizetype shownProductCount() const override { return m_shown; }

private:
    qsizetype m_shown;
};
