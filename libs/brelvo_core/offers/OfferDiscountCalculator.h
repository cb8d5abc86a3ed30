#pragma once

#include "CartItemForOffer.h"
#include "CompleteOffer.h"

#include <QList>
#include <QString>

#include <optional>

namespace offline {

// What one stored offer takes off the cart, unrounded, by its type; a
// discount taken off an amount is at most that amount, and one that frees
// units at most what the cart holds of the products it frees. None, with
// the reason in error, when the offer's type details hold a value of the
// wrong kind or a buy quantity of 0.
class OfferDiscountCalculator {
public:
    OfferDiscountCalculator() = delete;

    static std::optional<double> discount(const CompleteOffer& offer,
        const QList<CartItemForOffer>& eligible, const QList<CartItemForOffer>& lines,
        QString* error = nullptr);
};

}
