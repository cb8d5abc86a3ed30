#pragma once

#include "CartAnalysisResult.h"
#include "CartItemForOffer.h"
#include "CartOffer.h"
#include "Product.h"

#include <QList>

#include <optional>

// How the offline engine's findings become the cart's offers.
namespace OfflineOfferConversion {

// An automatic offer as the cart applies it: free-item kinds with the free
// products worked out from the covered lines (or the offer's reward item),
// discount kinds with the engine's discount. Throws when the type details
// cannot be read or name a buy quantity of 0.
CartOffer automaticOffer(const offline::AppliedOffer& applied,
    const QList<offline::CartItemForOffer>& lines, const QList<Product>& allProducts);

// An offer the cashier may still apply, as its card shows it: a guide to its
// worth on a sale of saleTotal, never more than the sale.
CartOffer listedOffer(const CompleteOffer& offer, double saleTotal);

// What the cashier's Apply of a listed offer puts into the cart: the card's
// texts with the engine's worth, the free-item kinds with their free lines
// worked out as for an automatic offer. None when a free line cannot be
// built (no free units, or a product not among allProducts): such an offer
// is not listed. Throws as automaticOffer.
std::optional<CartOffer> appliedListedOffer(const CartOffer& listed, const offline::AppliedOffer& found,
    const QList<offline::CartItemForOffer>& lines, const QList<Product>& allProducts);

// The product of allProducts with that id, if any.
const Product* findProduct(const QList<Product>& allProducts, const QString& id);

}
