#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The texts a product card shows, as pure rules.
struct ProductCardText {
    // "From ₹120.00", "Unavailable", "₹250.00/kg". The unit follows the
    // price only for products (not services) outside retail outlets.
    static QString priceLine(double displayPrice, std::optional<double> fromPrice,
        bool choiceUnavailable, const QString& unit, std::optional<int> itemNature,
        const QString& outletType, const QString& symbol);

    enum class StockTone { None, Plenty, Low, Out };
    struct Stock {
        bool outOfStock = false;
        QString text; // empty: no badge
        StockTone tone = StockTone::None;
    };
    // A local stock record ("available_stock", "unit", "is_low_stock");
    // none: no record, in stock, no badge.
    static Stock stock(const std::optional<QVariantMap>& record);

    // "45min", "1h", "1h 30m"; empty when there is no badge to show.
    static QString duration(std::optional<int> itemNature, std::optional<int> minutes);

    // The cart quantity: whole numbers bare, else up to two decimals.
    static QString quantity(double value);

    static bool isRetailType(const QString& outletType);
};
