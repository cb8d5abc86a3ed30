#pragma once

#include "OfferKinds.h"

#include <QString>

// The offline offer engine's input, in its own namespace: other subsystems
// have offer records of the same names.
namespace offline {

// One cart line that is not a free reward line.
struct CartItemForOffer {
    QString productId;
    QString name;
    qint64 categoryId = 0; // 0 when the product's category is unknown
    double unitPrice = 0;
    // A weighed line holds its weight, so money figures use the exact
    // amount and offers that count units take its whole part.
    double quantity = 0;

    double totalPrice() const { return unitPrice * quantity; }
    int wholeUnits() const;
};

// Who the cart is for; the offline engine does not consult it.
struct CustomerData {
    qint64 id = 0;
    CustomerType type = CustomerType::all;
};

}
