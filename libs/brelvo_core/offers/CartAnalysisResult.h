#pragma once

#include "CompleteOffer.h"

#include <QList>
#include <QStringList>

namespace offline {

// A stored offer the engine would apply by itself, with what it is worth.
struct AppliedOffer {
    CompleteOffer offer;
    double discount = 0; // above 0, unrounded
    QStringList affectedItemIds; // product id of each eligible line, in cart order
};

// Offers the cashier may still use, each list in store order.
struct AvailableOffers {
    QList<CompleteOffer> instantApply; // worth something, no coupon, not automatic
    QList<CompleteOffer> couponRequired; // worth something, behind a coupon code
    QList<CompleteOffer> actionRequired; // no cart line qualifies yet
};

struct CartAnalysisResult {
    QList<AppliedOffer> automaticOffers; // as the stacking rule chose them
    AvailableOffers availableOffers;
};

}
