#pragma once

#include "CartItem.h"
#include "Product.h"

#include <QHash>
#include <QJsonObject>
#include <QVariant>

#include <optional>

// The tax of one line amount under a tax group, and of the whole cart with
// its breakdown merged across lines. A result is {"total_tax",
// "tax_breakdown": [{"tax_name", "tax_rate", "tax_type", "tax_amount"}]}.
class TaxCalculatorService {
public:
    TaxCalculatorService() = delete;

    // One entry's share of a line's tax.
    struct Share {
        QJsonValue name;
        QJsonValue rate;
        QJsonValue type;
        double amount = 0;
    };
    // The line's tax and, when asked, each entry's share; the same rules as
    // calculateItemTaxForGroup without building its maps.
    static double itemTax(const std::optional<QJsonObject>& taxGroup,
        const std::optional<QString>& taxType, double amount, QList<Share>* shares = nullptr);
    // A line's tax as written on an order: the tax rounded to whole cents
    // and each share rounded, the last taking what is left, so the written
    // shares add up to the written tax. Returns the rounded tax.
    static double settleForOrder(double lineTax, QList<Share>& shares);

    // Throws std::invalid_argument on a "tax_rate" or "type" that is not a number.
    static QJsonObject calculateItemTaxForGroup(const std::optional<QJsonObject>& taxGroup,
        const std::optional<QString>& taxType, double amount);
    // Return lines are left out, as they are of the totals.
    static QJsonObject calculateCartTax(
        const QList<CartItem>& items, const QHash<QString, Product>& products);

    // A line's tax group and type, the menu product's first (tax type
    // without the "inclusive" default). None: the line carries no tax.
    struct Resolved {
        std::optional<QJsonObject> taxGroup;
        std::optional<QString> taxType;
    };
    static std::optional<Resolved> resolve(
        const CartItem& line, const QHash<QString, Product>& products);

    // Sum of the percentage rates (type 10 or 1) and of the fixed amounts of
    // a group's entries. Throws on an entry that is not numeric.
    static double percentageRate(const QJsonObject& taxGroup);
    static bool isPercentageType(double type) { return type == 10 || type == 1; }
};

// True when the first of amount, formatted that reads as a number is zero.
bool isZeroTaxAmount(const QVariant& amount, const QVariant& formatted = QVariant());
