/*
 * Builds display maps and texts from an OrderDetails passed by reference, keeping no state, so the
 * functions can be called in any order. An absent optional field either leaves its key out of the
 * map or falls back to a fixed text, and amounts that arrive formatted are passed through without
 * being computed again. offerSavings takes its two count texts from freeUnitsText and
 * offersAppliedText, while discountLabel works from plain values alone.
 */
#include "OrderOfferRows.h"

#include "AppConfig.h"
#include "OrderItemRows.h"
#include "VariantRead.h"

#include <QVariantList>

#include <cmath>

namespace OrderOfferRows {
namespace {
// A value that exactInteger accepts is printed without decimals; others get two, so 12.5 becomes
// "12.50".
QString offerPercentText(double value)
{
    if (const auto whole = VariantRead::exactInteger(value))
        return QString::number(*whole);
    return QString::number(value, 'f', 2);
}
} // namespace

bool hasOffers(const OrderDetails& order)
{
    // The summary's flag is not required: one breakdown entry, one free item or a non-empty coupon
    // code is enough, even when the flag is absent or false.
    return (order.offerSummary && order.offerSummary->hasOffers.value_or(false)) || !order.offerBreakdown.isEmpty()
        || !order.freeItems.isEmpty() || (order.couponCode && !order.couponCode->isEmpty());
}

QVariantMap offersCard(const OrderDetails& order)
{
    QVariantMap card;
    if (order.offerSummary && order.offerSummary->totalOfferDiscountFormatted)
        card.insert(QStringLiteral("totalDiscount"), *order.offerSummary->totalOfferDiscountFormatted);
    QVariantList applied;
    for (const orderdetails::OfferBreakdown& offer : order.offerBreakdown) {
        // A missing, zero or negative count leaves the freeItems text empty, but the key itself is
        // still there for the reader.
        const qint64 free = offer.freeItemsCount.value_or(0);
        applied << QVariantMap { { QStringLiteral("name"), offer.offerName.value_or(QStringLiteral("Special Offer")) },
            { QStringLiteral("amount"), offer.discountAmountFormatted.value_or(AppConfig::moneyText(0)) },
            { QStringLiteral("freeItems"),
                free > 0 ? QStringLiteral("%1 free items included").arg(free) : QString() } };
    }
    card.insert(QStringLiteral("applied"), applied);
    QVariantList free;
    for (const orderdetails::FreeItem& item : order.freeItems)
        free << QVariantMap { { QStringLiteral("text"),
            OrderItemRows::formatQuantity(item.quantity.value_or(0)) + QStringLiteral("x ")
                + item.itemName.value_or(QStringLiteral("Free Item")) } };
    card.insert(QStringLiteral("freeItems"), free);
    if (order.couponCode && !order.couponCode->isEmpty())
        card.insert(QStringLiteral("coupon"), *order.couponCode);
    return card;
}

QString freeUnitsText(const OrderDetails& order)
{
    qint64 units = 0;
    for (const orderdetails::OrderItem& item : order.orderItems) {
        // Each line is cut to whole units before it is added, so two free lines of 1.5 count as 2
        // units, not 3.
        if (item.isFreeItem.value_or(false))
            units += qint64(std::trunc(item.quantity.value_or(0)));
    }
    if (units <= 0)
        return {};
    return QStringLiteral("Including %1 free item%2").arg(units).arg(units >= 2 ? QStringLiteral("s") : QString());
}

QString offersAppliedText(std::optional<qint64> count)
{
    if (!count || *count <= 0)
        return {};
    return QStringLiteral("%1 offer%2 applied").arg(*count).arg(*count >= 2 ? QStringLiteral("s") : QString());
}

QVariantMap offerSavings(const OrderDetails& order)
{
    QVariantMap box;
    // Without a summary the box stays an empty map, even when some items are flagged as free.
    if (!order.offerSummary)
        return box;
    if (order.offerSummary->totalOfferDiscountFormatted)
        box.insert(QStringLiteral("discount"), *order.offerSummary->totalOfferDiscountFormatted);
    box.insert(QStringLiteral("freeUnits"), freeUnitsText(order));
    box.insert(QStringLiteral("offersApplied"), offersAppliedText(order.offerSummary->offersCount));
    return box;
}

QString discountLabel(const std::optional<QString>& type, std::optional<double> value,
    const std::optional<QString>& membershipPlanName)
{
    // An absent type compares unequal to each text, so it ends at the plain "Discount" below.
    const bool percentage = type == QLatin1String("percentage");
    const bool positive = value && *value > 0;
    if (membershipPlanName && !membershipPlanName->isEmpty()) {
        // The two-argument arg() fills both places in one pass, so a plan name that itself holds
        // "%2" is kept as written.
        if (percentage && positive)
            return QStringLiteral("%1 (%2% off)").arg(*membershipPlanName, offerPercentText(*value));
        return *membershipPlanName + QStringLiteral(" (Membership)");
    }
    if (percentage)
        return positive ? QStringLiteral("% Discount (%1%)").arg(offerPercentText(*value)) : QStringLiteral("% Discount");
    if (type == QLatin1String("fixed") || type == QLatin1String("fixed_amount"))
        return QStringLiteral("FLAT Discount");
    return QStringLiteral("Discount");
}

} // namespace OrderOfferRows
