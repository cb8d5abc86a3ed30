/*
 * Decides whether an offer applies to a cart and which cart lines count for it. Both questions ask
 * coversAll first, which is also true for a missing item list, so the loops after it can
 * dereference offerItems. Otherwise purchase items are compared with the lines through names, and
 * reward items are passed over.
 */
#include "OfferMatching.h"

namespace offline::OfferMatching {

namespace {
bool coversAll(const CompleteOffer& offer)
{
    return offer.applyToAllItems || !offer.offerItems || offer.offerItems->isEmpty();
}

bool names(const OfferItem& item, const CartItemForOffer& line)
{
    // Ids are compared as text: "7" names category 7, "07" does not.
    return item.isCategory() ? item.itemId == QString::number(line.categoryId)
                             : item.itemId == line.productId;
}
}

bool isApplicable(const CompleteOffer& offer, const QList<CartItemForOffer>& lines)
{
    if (coversAll(offer))
        return true;
    for (const OfferItem& item : *offer.offerItems) {
        if (!item.isPurchase() || (!item.isCategory() && item.variationId))
            continue;
        for (const CartItemForOffer& line : lines) {
            if (names(item, line))
                return true;
        }
    }
    return false;
}

QList<CartItemForOffer> eligibleLines(
    const CompleteOffer& offer, const QList<CartItemForOffer>& lines)
{
    if (coversAll(offer))
        return lines;
    QList<CartItemForOffer> out;
    for (const CartItemForOffer& line : lines) {
        for (const OfferItem& item : *offer.offerItems) {
            // variationId plays no part here, unlike in isApplicable. The break keeps a line named
            // by both its product and its category from being added twice.
            if (item.isPurchase() && names(item, line)) {
                out.append(line);
                break;
            }
        }
    }
    return out;
}

double subtotal(const QList<CartItemForOffer>& lines)
{
    double sum = 0;
    for (const CartItemForOffer& line : lines)
        sum += line.totalPrice();
    return sum;
}

}
