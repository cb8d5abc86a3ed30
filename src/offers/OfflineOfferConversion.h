#pragma once

#include "CartAnalysisResult.h"
#include "CartItemForOffer.h"
#include "CartOffer.h"
#include "Product.h"

#include <QList>

// How the offline engine's findings become the cart's offers.
namespace OfflineOfferConversion {

// An automatic offer as the cart applies it: free-item kinds with the free
// products worked out from the covered lines (or the offer's reward item),
// discount kinds with the engine's discount. Throws when the type details
// cannot be read or name a buy quantity of 0.
CartOffer automaticOffer(const offline::AppliedOffer& applied,
    const QList<offline::CartItemForOffer>& lines, const QList<Product>& allProducts);

// An offer the cashier may still apply, with a guide to its worth on a cart
// of cartTotal.
CartOffer listedOffer(const CompleteOffer& offer, double cartTotal);

// The product of allProducts with that id, if any.
const Product* findProduct(const QList<Product>& allProducts, const QString& id);

}
