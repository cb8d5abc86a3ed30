#pragma once

#include "OrderDetails.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// What the order page tells about the offers the back office applied: the
// "Offers & Discounts" card, the "Offer Savings" box of the pricing card and
// the label of the order discount row. Amounts are the back office's texts.
namespace OrderOfferRows {

bool hasOffers(const OrderDetails& order);
// { totalDiscount (absent: none), applied: [{ name, amount, freeItems }],
//   freeItems: [{ text }], coupon (absent: none) }.
QVariantMap offersCard(const OrderDetails& order);
// { discount (absent: none), freeUnits, offersApplied } — empty texts for no line.
QVariantMap offerSavings(const OrderDetails& order);
// "Including 3 free items", or empty below one whole free unit.
QString freeUnitsText(const OrderDetails& order);
// "1 offer applied", "2 offers applied", or empty.
QString offersAppliedText(std::optional<qint64> count);
QString discountLabel(const std::optional<QString>& type, std::optional<double> value,
    const std::optional<QString>& membershipPlanName);

} // namespace OrderOfferRows
