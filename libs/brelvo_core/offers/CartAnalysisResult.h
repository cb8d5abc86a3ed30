#pragma once

#include "CompleteOffer.h"

#include <QList>
#include <QStringList>

namespace offline {

// A stored offer that applies to the cart, with what it is worth: one the
// engine would apply by itself, or one the cashier may apply.
struct AppliedOffer {
    CompleteOffer offer;
    double discount = 0; // above 0, unrounded
    QStringList affectedItemIds; // product id of each eligible line, in cart order
};

// Offers the cashier may still use, each list in store order.
struct AvailableOffers {
    QList<AppliedOffer> instantApply; // worth something, no coupon, not automatic
    QList<AppliedOffer> couponRequired; // worth something, behind a coupon code
    QList<CompleteOffer> actionRequired; // no cart line qualifies yet
};

struct CartAnalysisResult {
    QList<AppliedOffer> automaticOffers; // as the stacking rule chose them
    AvailableOffers availableOffers;
};

}
