#pragma once

#include <QDebug>
#include <QString>

// The kinds of a stored offer, in the order the offline engine picks its
// calculation by, with the back office's text forms.
enum class OfferType {
    percentage,
    fixedAmount,
    bogo,
    buyXGetY,
    freeItem,
    combo,
    minimumOrder,
    tieredDiscount,
    categoryDiscount,
    timeBased,
    loyaltyPoints,
    referral,
    firstOrder,
    bundle,
};

// Whom an offer is meant for.
enum class CustomerType { all, newCustomer, existing, vip };

// The part an item plays in an offer: bought by the customer, or given.
enum class OfferItemType { purchase, reward };

namespace OfferTypeExtension {
// "PERCENTAGE", "FIXED_AMOUNT", ...
QString text(OfferType type);
// Any letter case; "FIXED" also means fixedAmount; anything else percentage.
OfferType fromString(const QString& text);
}

namespace CustomerTypeExtension {
QString text(CustomerType type); // "ALL", "NEW", "EXISTING", "VIP"
// Any letter case; anything else all.
CustomerType fromString(const QString& text);
}

// Diagnostic lines print "OfferType.bogo" and the like.
QDebug operator<<(QDebug debug, OfferType type);
QDebug operator<<(QDebug debug, CustomerType type);
QDebug operator<<(QDebug debug, OfferItemType type);
