#pragma once

#include "CartItemForOffer.h"
#include "CompleteOffer.h"

#include <QList>

namespace offline::OfferMatching {

// Whether a purchase item of the offer names a cart line; an offer for all
// items, or without items, always does. A product item with a variation
// never matches: the lines do not carry their variation.
bool isApplicable(const CompleteOffer& offer, const QList<CartItemForOffer>& lines);

// The lines the offer's money rules work on, in cart order, each once.
QList<CartItemForOffer> eligibleLines(
    const CompleteOffer& offer, const QList<CartItemForOffer>& lines);

// The sum of price times quantity.
double subtotal(const QList<CartItemForOffer>& lines);

}
