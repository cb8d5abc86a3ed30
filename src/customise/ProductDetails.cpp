/*
 * Turns one product into the price text, labelled rows and size chips of a read-only sheet. It
 * works on the product value handed over at construction and builds each result anew on request,
 * without caching. rows() relies on priceText() both for the price and for whether that row
 * appears.
 */
#include "ProductDetails.h"

#include "AppConfig.h"
#include "OrderStates.h"
#include "PriceByChoice.h"

ProductDetails::ProductDetails(Product product, QObject* parent)
    : QObject(parent)
    , m_product(std::move(product))
{
}

// The first match wins: a "From" price, then "Unavailable", then the product's own price text,
// which gets no currency symbol added here.
QString ProductDetails::priceText() const
{
    if (const auto from = PriceByChoice::fromPrice(m_product))
        return QStringLiteral("From ") + AppConfig::currencySymbol() + QString::number(*from, 'f', 2);
    if (PriceByChoice::choiceListUnavailable(m_product))
        return QStringLiteral("Unavailable");
    return m_product.currencyPrice;
}

QVariantList ProductDetails::rows() const
{
    const auto row = [](const QString& label, const QString& value, const QString& tone = {}) {
        return QVariantMap { { QStringLiteral("label"), label }, { QStringLiteral("value"), value },
            { QStringLiteral("tone"), tone } };
    };
    QVariantList out { row(QStringLiteral("Name"), m_product.name) };
    if (const QString price = priceText(); !price.isEmpty())
        out.append(row(QStringLiteral("Price"), price));
    const bool veg = m_product.isVegetarian();
    out.append(row(QStringLiteral("Type"), veg ? QStringLiteral("Veg") : QStringLiteral("Non-Veg"),
        veg ? QStringLiteral("good") : QStringLiteral("bad")));
    // The symbol is repeated once per level, so level 3 shows three; level 0 adds no row.
    if (m_product.spiceLevel > 0)
        out.append(row(QStringLiteral("Spice"), QString::fromUtf8("\U0001F336\uFE0F").repeated(m_product.spiceLevel)));
    const bool inStock = m_product.status == EntityStatus::Active;
    out.append(row(QStringLiteral("Status"), inStock ? QStringLiteral("In Stock") : QStringLiteral("Out of Stock"),
        inStock ? QStringLiteral("good") : QStringLiteral("bad")));
    return out;
}

// A size priced 4.5 ends in "4.50" after the currency symbol; a size without a price shows its
// name alone.
QStringList ProductDetails::sizeChips() const
{
    QStringList chips;
    for (const QString& size : m_product.availableSizes()) {
        const auto price = m_product.getSizePrice(size);
        chips.append(price ? size + QStringLiteral(" : ") + AppConfig::currencySymbol()
                                 + QString::number(*price, 'f', 2)
                           : size);
    }
    return chips;
}
