#pragma once

#include <QString>

// The money discount of one applied offer.
struct OfferDiscount {
    int offerId = 0;
    double amount = 0;
    QString name;
};
