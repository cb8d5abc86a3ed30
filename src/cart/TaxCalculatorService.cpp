/*
 * Works out tax per line and for the whole cart from tax groups, whose "taxes" entries are
 * percentages or fixed amounts. itemTax is the core: it returns a line's tax and can list each
 * entry's share. calculateItemTaxForGroup wraps that as JSON, and settleForOrder rounds a line so
 * that its shares add up. calculateCartTax gets each line's group through resolve, handles open
 * items by its own formula and merges equal entries into one breakdown.
 */
#include "TaxCalculatorService.h"

#include "MoneyRounding.h"

#include <QDebug>
#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace {
// Only a missing or null value takes the fallback. Any other non-number, such as the text "5",
// throws, so bad tax data stops the calculation and is not charged as 0; nothing in this code
// catches it.
double numberAt(const QJsonObject& entry, const char* key, double fallback)
{
    const QJsonValue v = entry.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isDouble())
        throw std::invalid_argument(
            std::string("tax entry \"") + key + "\" is not a number");
    return v.toDouble();
}

}

// Adds up the percentage entries only; fixed amounts are left out. Two entries of 9 give 18.
double TaxCalculatorService::percentageRate(const QJsonObject& taxGroup)
{
    double rate = 0;
    for (const QJsonValue& v : taxGroup.value(QLatin1String("taxes")).toArray()) {
        const QJsonObject entry = v.toObject();
        if (isPercentageType(numberAt(entry, "type", 10)))
            rate += numberAt(entry, "tax_rate", 0);
    }
    return rate;
}

// A missing tax type means the price already includes tax. Shares are appended, not replaced, so a
// caller that reuses its list must clear it first.
double TaxCalculatorService::itemTax(const std::optional<QJsonObject>& taxGroup,
    const std::optional<QString>& taxType, double amount, QList<Share>* shares)
{
    const QString type = taxType.value_or(QStringLiteral("inclusive"));
    if (type == QLatin1String("none") || !taxGroup)
        return 0;
    const auto taxes = taxGroup->constFind(QLatin1String("taxes"));
    if (taxes == taxGroup->constEnd())
        return 0;
    const QJsonArray entries = taxes->toArray();
    double total = 0;
    auto add = [&](const QJsonObject& entry, double taxAmount) {
        if (shares)
            shares->append(Share { entry.value(QLatin1String("name")),
                entry.value(QLatin1String("tax_rate")), entry.value(QLatin1String("type")),
                taxAmount });
        total += taxAmount;
    };
    if (type == QLatin1String("inclusive")) {
        double p = 0;
        for (const QJsonValue& v : entries) {
            const QJsonObject entry = v.toObject();
            if (isPercentageType(numberAt(entry, "type", 0)))
                p += numberAt(entry, "tax_rate", 0);
        }
        // Takes the tax out of a price that contains it: 118 at 18 % holds 118 * 18 / 118 = 18,
        // not 18 % of 118. The test on p avoids a pointless division when there is no percentage
        // entry.
        const double t = p > 0 ? amount * p / (100 + p) : 0;
        const double rounded = MoneyRounding::round(t);
        double allocated = 0;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QJsonObject entry = entries[i].toObject();
            const double rate = numberAt(entry, "tax_rate", 0);
            double share = 0;
            // The last entry takes what is left, so the shares add up to the rounded tax. For 100
            // with two 9 % entries t is about 15.254, or 15.25 to two decimals; the first share is
            // 7.63 and the last 7.62.
            if (i == entries.size() - 1) {
                share = MoneyRounding::round(rounded - allocated);
            } else if (isPercentageType(numberAt(entry, "type", 0))) {
                share = p > 0 ? MoneyRounding::round(rate * t / p) : 0;
                allocated += share;
            } else {
                share = rate;
                allocated += share;
            }
            add(entry, share);
        }
    } else {
        for (const QJsonValue& v : entries) {
            const QJsonObject entry = v.toObject();
            const double rate = numberAt(entry, "tax_rate", 0);
            const double kind = numberAt(entry, "type", 10);
            // Tax on top of the price: 200 at 5 % adds 10, and a fixed entry adds its rate once
            // per call, whatever the amount. Nothing is rounded in this branch; settleForOrder can
            // do that.
            add(entry, isPercentageType(kind) ? amount * rate / 100 : rate);
        }
    }
    return total;
}

// Rounds the shares in place and gives the last one the remainder. Shares of 1.114 and 1.114 with
// a line tax of 2.228 become 1.11 and 1.12, matching 2.23. An empty list is fine: only the rounded
// tax is returned.
double TaxCalculatorService::settleForOrder(double lineTax, QList<Share>& shares)
{
    const double rounded = MoneyRounding::round(lineTax);
    double allocated = 0;
    for (qsizetype i = 0; i < shares.size(); ++i) {
        double& amount = shares[i].amount;
        amount = MoneyRounding::round(i == shares.size() - 1 ? rounded - allocated : amount);
        allocated += amount;
    }
    return rounded;
}

QJsonObject TaxCalculatorService::calculateItemTaxForGroup(
    const std::optional<QJsonObject>& taxGroup, const std::optional<QString>& taxType, double amount)
{
    QList<Share> shares;
    const double total = itemTax(taxGroup, taxType, amount, &shares);
    QJsonArray breakdown;
    for (const Share& share : std::as_const(shares))
        breakdown.append(QJsonObject { { QStringLiteral("tax_name"), share.name },
            { QStringLiteral("tax_rate"), share.rate }, { QStringLiteral("tax_type"), share.type },
            { QStringLiteral("tax_amount"), share.amount } });
    return QJsonObject { { QStringLiteral("total_tax"), total },
        { QStringLiteral("tax_breakdown"), breakdown } };
}

// Group and type are chosen separately, the product's value first and the line's own as fallback,
// so they may come from different sources. None is returned only for an unknown product on a line
// without a group; a known product without one passes and is taxed 0 by itemTax.
std::optional<TaxCalculatorService::Resolved> TaxCalculatorService::resolve(
    const CartItem& line, const QHash<QString, Product>& products)
{
    const auto product = products.constFind(line.id);
    const bool found = product != products.constEnd();
    Resolved r;
    r.taxGroup = found && product->taxGroup ? product->taxGroup : line.taxGroup;
    r.taxType = found && product->taxType ? product->taxType : line.taxType;
    if (!found && !r.taxGroup)
        return std::nullopt;
    return r;
}

QJsonObject TaxCalculatorService::calculateCartTax(
    const QList<CartItem>& items, const QHash<QString, Product>& products)
{
    QList<Share> merged; // first-met order
    QList<bool> decimalRates;
    double total = 0;
    // Entries merge by name, rate and type as texts; an open item's rate is
    // a decimal and stays apart from a product's whole-number rate ("5.0"
    // beside "5"). A cart meets few distinct entries: a walk finds them.
    auto merge = [&](const Share& share, bool decimalRate) {
        const bool whole = share.rate.isDouble()
            && share.rate.toDouble() == std::floor(share.rate.toDouble());
        // Only whole rates need the mark: 5.5 reads the same from either source, so those entries
        // may merge.
        const bool decimal = decimalRate && whole;
        for (qsizetype i = 0; i < merged.size(); ++i) {
            const Share& m = merged[i];
            if (decimalRates[i] == decimal && m.rate == share.rate && m.type == share.type
                && m.name == share.name) {
                merged[i].amount += share.amount;
                return;
            }
        }
        merged.append(share);
        decimalRates.append(decimal);
    };
    QList<Share> shares;
    for (const CartItem& line : items) {
        // Returned goods are credited, not sold: no tax of theirs is charged.
        if (line.isReturn)
            continue;
        // itemTax appends, so without this the previous line's shares would be merged a second
        // time.
        shares.clear();
        if (line.isOpenItem) {
            if (!line.taxGroup)
                continue;
            const QString type = line.taxType.value_or(QStringLiteral("inclusive"));
            // "none" carries no tax here either, and an inclusive price
            // shares the group's combined rate as products do.
            if (type == QLatin1String("none"))
                continue;
            const double amount = line.totalPrice();
            // The combined rate is needed before the loop, as each entry of an inclusive price
            // gets its part of one common tax.
            const double combined = percentageRate(*line.taxGroup);
            double lineTax = 0;
            for (const QJsonValue& v : line.taxGroup->value(QLatin1String("taxes")).toArray()) {
                const QJsonObject entry = v.toObject();
                const double rate = numberAt(entry, "tax_rate", 0);
                const double kind = numberAt(entry, "type", 10);
                double tax = rate;
                if (isPercentageType(kind))
                    tax = type == QLatin1String("inclusive")
                        ? (combined > 0 ? amount * combined / (100 + combined) * rate / combined : 0)
                        : amount * rate / 100;
                lineTax += tax;
                merge(Share { entry.value(QLatin1String("name")), rate, int(kind),
                          MoneyRounding::round(tax) },
                    true);
            }
            // The line is rounded once from its raw sum, while the breakdown entries above are
            // rounded one by one.
            total += MoneyRounding::round(lineTax);
            continue;
        }
        const auto resolved = resolve(line, products);
        if (!resolved)
            continue;
        total += itemTax(resolved->taxGroup, resolved->taxType, line.totalPrice(), &shares);
        for (const Share& share : std::as_const(shares))
            merge(share, false);
    }
    QJsonArray breakdown;
    for (const Share& share : std::as_const(merged))
        breakdown.append(QJsonObject { { QStringLiteral("tax_name"), share.name },
            { QStringLiteral("tax_rate"), share.rate }, { QStringLiteral("tax_type"), share.type },
            { QStringLiteral("tax_amount"), share.amount } });
    return QJsonObject { { QStringLiteral("total_tax"), total },
        { QStringLiteral("tax_breakdown"), breakdown } };
}

// The first readable value decides, the raw amount before the formatted text: a numeric 0 returns
// true without a look at the text. When neither can be read the answer is false, so an unknown tax
// is not taken for zero.
bool isZeroTaxAmount(const QVariant& amount, const QVariant& formatted)
{
    for (const QVariant& value : { amount, formatted }) {
        if (!value.isValid() || value.isNull())
            continue;
        const int type = value.typeId();
        if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong
            || type == QMetaType::Float || type == QMetaType::UInt || type == QMetaType::ULongLong)
            return value.toDouble() == 0;
        // Strips currency signs, spaces and thousands commas before parsing: "$1,234.50" becomes
        // 1234.50 and "$0.00" becomes 0.00. Text that still does not parse passes the decision to
        // the next value.
        static const QRegularExpression other(QStringLiteral("[^0-9.\\-]"));
        bool ok = false;
        const double d = value.toString().remove(other).toDouble(&ok);
        if (ok)
            return d == 0;
    }
    return false;
}
