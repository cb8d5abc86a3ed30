/*
 * Builds the rows shown under the cart's lines, in a fixed order: savings, taxes, service charge,
 * delivery, packaging and rounding, with the subtotal put on top at the end. The amounts come from
 * the cart controller; this code decides which are worth a row and how they are labelled. Savings
 * carry a minus sign and the flag true, charges neither.
 */
#include "CustomerDisplayService.h"

#include "CartController.h"
#include "MoneyRounding.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {
// Amounts up to this value count as nothing, since with two decimals they would read 0.00.
constexpr double kAmountFloor = 0.004;

QString money(const QString& symbol, double value)
{
    return symbol + QString::number(MoneyRounding::round(value), 'f', 2);
}

// 10 stays "10", 2.5 stays "2.5".
QString numberText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    return QString::number(value.toDouble());
}

// The tax entries may hold numbers as JSON numbers or as text: "5.00" and 5 both give 5. Text that
// is no number gives 0.
double numberOf(const QJsonValue& value)
{
    return value.isString() ? value.toString().toDouble() : value.toDouble();
}
} // namespace

QList<CustomerDisplayRow> CustomerDisplayService::summaryRows(const CartController& cart, const QString& symbol)
{
    QList<CustomerDisplayRow> rows;
    const auto saving = [&](const QString& label, double amount) {
        rows << CustomerDisplayRow { label, QStringLiteral("-") + money(symbol, amount), true };
    };
    const auto charge = [&](const QString& label, double amount) {
        rows << CustomerDisplayRow { label, money(symbol, amount), false };
    };

    if (const double discount = cart.discountAmount(); discount > kAmountFloor) {
        const QString plan = cart.membershipPlanName();
        // The membership label needs both the flag and a plan name; without a name the row is a
        // plain "Discount".
        saving(cart.isMembershipDiscount() && !plan.isEmpty() ? QStringLiteral("Membership (") + plan + QLatin1Char(')')
                                                               : QStringLiteral("Discount"),
            discount);
    }
    for (const OfferDiscount& offer : cart.offerDiscounts())
        if (offer.amount > kAmountFloor)
            saving(offer.name, offer.amount);
    if (const double redeemed = cart.loyaltyDiscountAmount(); redeemed > kAmountFloor)
        saving(QStringLiteral("Points redeemed (") + QString::number(cart.loyaltyRedeemPoints(), 'f', 0)
                + QLatin1Char(')'),
            redeemed);

    // Without any tax in total the breakdown is not read at all. Within it, entries of exactly
    // zero are skipped.
    if (cart.totalTax() > 0) {
        const QJsonArray breakdown = cart.taxBreakdown();
        for (const QJsonValue& value : breakdown) {
            const QJsonObject entry = value.toObject();
            const double amount = numberOf(entry.value(QLatin1String("tax_amount")));
            if (amount == 0)
                continue;
            QString label = entry.value(QLatin1String("tax_name")).toString();
            // Only a missing name becomes "Tax"; a name that is present but empty stays as it is.
            if (!entry.contains(QLatin1String("tax_name")))
                label = QStringLiteral("Tax");
            const int type = int(numberOf(entry.value(QLatin1String("tax_type"))));
            const QString rate = numberText(entry.value(QLatin1String("tax_rate")));
            // Types 10 and 1 show the rate as a percentage, the others as a sum of money: a rate
            // of 5 reads "5%" or, with the symbol "$", "$5".
            const QString rateText = (type == 10 || type == 1) ? rate + QLatin1Char('%') : symbol + rate;
            // The rate is added only when the name does not show one already: "VAT" becomes "VAT
            // (5%)", while "VAT 5%" is left alone.
            if (!label.contains(QLatin1Char('%')) && !label.contains(rateText))
                label += QStringLiteral(" (") + rateText + QLatin1Char(')');
            charge(label, amount);
        }
    }

    const std::optional<ServiceChargeRule> rule = cart.serviceChargeRule();
    const std::optional<ServiceChargeResult> service = cart.serviceCharge();
    if (rule && service) {
        QString label = rule->label;
        if (rule->type == QLatin1String("percentage"))
            label += QStringLiteral(" (") + QString::number(rule->value) + QStringLiteral("%)");
        // The charge and its own tax share one row: 10.00 with 0.50 tax shows 10.50. No floor
        // applies, so a zero charge still gets its row.
        charge(label, service->amount + service->tax);
    }
    if (cart.deliveryCharge() > kAmountFloor)
        charge(QStringLiteral("Delivery Fee"), cart.deliveryCharge());
    if (cart.packagingCharge() > kAmountFloor)
        charge(QStringLiteral("Packaging Charge"), cart.packagingCharge());

    // Positive when rounding raised the total: 99.60 to 100 shows "+" and 0.40, 100.30 to 100
    // shows "-" and 0.30. The sign is written separately so that it stands before the currency
    // symbol.
    const double difference = cart.roundedGrandTotal() - cart.grandTotalWithOffers();
    if (std::abs(difference) > 0.001 + 1e-9) // float noise on an exact 0.001
        rows << CustomerDisplayRow { QStringLiteral("Round off"),
            (difference >= 0 ? QStringLiteral("+") : QStringLiteral("-")) + money(symbol, std::abs(difference)),
            false };

    // A subtotal is useful only when something lies between it and the total, so a plain cart
    // yields an empty list.
    if (!rows.isEmpty())
        rows.prepend(CustomerDisplayRow { QStringLiteral("Subtotal"), money(symbol, cart.totalAmount()), false });
    return rows;
}
