/*
 * Maps the offer enums to text and back through two constant tables. Going out, an enum value is
 * the index of its row; coming in, the rows are searched for the upper-cased text, with a fallback
 * value instead of an error. The debug operators of the two enums with tables print the third
 * column, which fromString does not look at.
 */
#include "OfferKinds.h"

#include <array>

namespace {
struct TypeName {
    OfferType type;
    const char* text;
    const char* value;
};

// Row order must follow the enum, because entryOf indexes by the enum's number: bogo is 2 and sits
// in row 2, counted from 0. The array size must equal the number of rows, since a larger one still
// compiles and leaves null text pointers at the end.
constexpr std::array<TypeName, 14> kTypes { {
    { OfferType::percentage, "PERCENTAGE", "percentage" },
    { OfferType::fixedAmount, "FIXED_AMOUNT", "fixedAmount" },
    { OfferType::bogo, "BOGO", "bogo" },
    { OfferType::buyXGetY, "BUY_X_GET_Y", "buyXGetY" },
    { OfferType::freeItem, "FREE_ITEM", "freeItem" },
    { OfferType::combo, "COMBO", "combo" },
    { OfferType::minimumOrder, "MINIMUM_ORDER", "minimumOrder" },
    { OfferType::tieredDiscount, "TIERED_DISCOUNT", "tieredDiscount" },
    { OfferType::categoryDiscount, "CATEGORY_DISCOUNT", "categoryDiscount" },
    { OfferType::timeBased, "TIME_BASED", "timeBased" },
    { OfferType::loyaltyPoints, "LOYALTY_POINTS", "loyaltyPoints" },
    { OfferType::referral, "REFERRAL", "referral" },
    { OfferType::firstOrder, "FIRST_ORDER", "firstOrder" },
    { OfferType::bundle, "BUNDLE", "bundle" },
} };

struct CustomerName {
    CustomerType type;
    const char* text;
    const char* value;
};

constexpr std::array<CustomerName, 4> kCustomers { {
    { CustomerType::all, "ALL", "all" },
    { CustomerType::newCustomer, "NEW", "newCustomer" },
    { CustomerType::existing, "EXISTING", "existing" },
    { CustomerType::vip, "VIP", "vip" },
} };

const TypeName& entryOf(OfferType type)
{
    // at throws std::out_of_range for a number past the last row, such as 14.
    return kTypes.at(std::size_t(type));
}

const CustomerName& entryOf(CustomerType type)
{
    return kCustomers.at(std::size_t(type));
}
}

QString OfferTypeExtension::text(OfferType type)
{
    return QLatin1String(entryOf(type).text);
}

OfferType OfferTypeExtension::fromString(const QString& text)
{
    const QString upper = text.toUpper();
    for (const TypeName& entry : kTypes) {
        if (upper == QLatin1String(entry.text))
            return entry.type;
    }
    // Reached when no row matched. "fixed" gives fixedAmount; "buyXGetY" becomes "BUYXGETY", which
    // lacks the underscores of the table's text, and so gives percentage.
    return upper == QLatin1String("FIXED") ? OfferType::fixedAmount : OfferType::percentage;
}

QString CustomerTypeExtension::text(CustomerType type)
{
    return QLatin1String(entryOf(type).text);
}

CustomerType CustomerTypeExtension::fromString(const QString& text)
{
    const QString upper = text.toUpper();
    for (const CustomerName& entry : kCustomers) {
        if (upper == QLatin1String(entry.text))
            return entry.type;
    }
    return CustomerType::all;
}

QDebug operator<<(QDebug debug, OfferType type)
{
    // The saver restores the stream's settings on return, so noquote and nospace do not carry over
    // to what the caller prints next.
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << "OfferType." << entryOf(type).value;
    return debug;
}

QDebug operator<<(QDebug debug, CustomerType type)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << "CustomerType." << entryOf(type).value;
    return debug;
}

QDebug operator<<(QDebug debug, OfferItemType type)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << "OfferItemType."
                              << (type == OfferItemType::purchase ? "purchase" : "reward");
    return debug;
}
