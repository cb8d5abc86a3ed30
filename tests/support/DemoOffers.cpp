/*
 * Serves the cart's offer routes from a small fixed catalogue. demoOffers builds that catalogue
 * for both the active-offers answer and nameOf, while demoAnalysis and demoCoupon work from the
 * request body and repeat the ids, names and amounts of the offers they mention. A change to one
 * of those offers therefore has to be made there too. Nothing is remembered between calls.
 */
#include "DemoOffers.h"

#include "FakeBackOffice.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {
// Shared by offer 903 and the coupon check, so the advertised code and the accepted one stay the
// same.
const QString kDemoCoupon = QStringLiteral("WELCOME5");

QJsonObject demoOfferItem(int itemId, const char* role)
{
    return QJsonObject { { QStringLiteral("item_id"), itemId }, { QStringLiteral("item_type"), QLatin1String(role) },
        { QStringLiteral("quantity"), 1 } };
}

QJsonArray demoOffers()
{
    // Offers 901 and 903 apply to all items and need no offer_items; 902 and 904 name theirs by
    // menu id. The cap of 901 is sent under two keys and appears again as the 5.0 in demoAnalysis,
    // so the three change together.
    return QJsonArray {
        QJsonObject { { "id", 901 }, { "name", "Happy Hour 10% off" }, { "offer_type", "percentage" },
            { "amount", 10 }, { "maximum_discount_amount", 5 }, { "max_discount_amount", 5 },
            { "auto_apply", true }, { "stackable", true }, { "apply_to_all_items", true },
            { "is_active", true }, { "display_text", "10% off, up to $5.00" } },
        QJsonObject { { "id", 902 }, { "name", "BOGO Espresso" }, { "offer_type", "bogo" }, { "amount", 0 },
            { "auto_apply", true }, { "stackable", true }, { "is_active", true },
            { "offer_items", QJsonArray { demoOfferItem(201, "purchase") } },
            { "type_details", QJsonObject { { "buy_quantity", 1 }, { "get_quantity", 1 } } },
            { "display_text", "Buy an Espresso, get one free" } },
        QJsonObject { { "id", 903 }, { "name", "Welcome $5 off" }, { "offer_type", "fixed_amount" },
            { "amount", 5 }, { "coupon_code", kDemoCoupon }, { "auto_apply", false }, { "stackable", true },
            { "apply_to_all_items", true }, { "is_active", true } },
        QJsonObject { { "id", 904 }, { "name", "Breakfast combo" }, { "offer_type", "combo" }, { "amount", 1.5 },
            { "auto_apply", false }, { "stackable", true }, { "is_active", true },
            { "offer_items", QJsonArray { demoOfferItem(202, "purchase"), demoOfferItem(211, "purchase") } },
            { "display_text", "Cappuccino and a croissant: 1.50 off" } },
    };
}

double demoCartTotal(const RecordedRequest& request)
{
    double total = 0;
    // Adds the line totals as sent, without multiplying by a quantity. A missing items list gives
    // 0, and a total_price that is not a JSON number adds 0.
    for (const QJsonValue& item : request.json().value(QStringLiteral("items")).toArray())
        total += item.toObject().value(QStringLiteral("total_price")).toDouble();
    return total;
}

// The named customer's analysis: the happy-hour discount applied, the
// combo as the best offer to pick, and how far free delivery is.
FakeResponse demoAnalysis(const RecordedRequest& request)
{
    const double total = demoCartTotal(request);
    // Ten percent rounded to the cent, then capped: 18.50 gives 185 / 100 = 1.85, while a total
    // from 50.00 up gives 5.
    const double discount = std::min(5.0, std::round(total * 10) / 100);
    const QJsonObject automatic { { "id", 901 }, { "name", "Happy Hour 10% off" }, { "type", "percentage" },
        { "savings_amount", discount }, { "total_benefit", discount }, { "stackable", true },
        { "display_text", "10% off, up to $5.00" }, { "user_message", "Member price applied" },
        { "discount_value", 10 } };
    // Returned whatever the cart holds, once in offers and again as best_offer.
    const QJsonObject combo { { "id", 904 }, { "name", "Breakfast combo" }, { "type", "combo" },
        { "savings_amount", 1.5 }, { "total_benefit", 1.5 }, { "stackable", true },
        { "display_text", "Cappuccino and a croissant: 1.50 off" }, { "user_message", "Tap to apply" } };
    // Measured on the total before the discount. For 18.50 it is 6.50 and the hint asks for $6.50
    // more; from 25.00 up it is 0 and the recommendations stay an empty list.
    const double shortfall = std::max(0.0, 25.0 - total);
    QJsonArray recommendations;
    if (shortfall > 0)
        recommendations.append(QJsonObject { { "type", "free_delivery" },
            { "message", QStringLiteral("Add $%1 more for free delivery").arg(shortfall, 0, 'f', 2) },
            { "shortfall", shortfall }, { "potential_savings", 3.5 }, { "action", "add_items" } });
    return FakeResponse::json(QJsonObject { { "status", true }, { "message", "Cart analysed" },
        { "data", QJsonObject { { "cart_valid", true }, { "subtotal", total },
            { "auto_apply_offers", QJsonArray { automatic } }, { "offers", QJsonArray { combo } },
            { "best_offer", combo }, { "recommendations", recommendations } } } });
}

FakeResponse demoCoupon(const RecordedRequest& request)
{
    const QString code = request.json().value(QStringLiteral("coupon_code")).toString();
    // Upper and lower case are alike, so welcome5 passes, but the code must otherwise match in
    // full. A refusal is told by status false and a message, with no data.
    if (code.compare(kDemoCoupon, Qt::CaseInsensitive) != 0)
        return FakeResponse::json(QJsonObject { { "status", false }, { "message", "This coupon code is not valid" } });
    return FakeResponse::json(QJsonObject { { "status", true }, { "message", "Coupon applied" },
        { "data", QJsonObject { { "id", 903 }, { "name", "Welcome $5 off" }, { "discount_amount", 5 } } } });
}
}

QString DemoOffers::nameOf(qint64 id)
{
    // The list is rebuilt and searched on each call; nameOf(902) stops at the second entry.
    for (const QJsonValue& offer : demoOffers()) {
        if (offer.toObject().value(QStringLiteral("id")).toInteger() == id)
            return offer.toObject().value(QStringLiteral("name")).toString();
    }
    return {};
}

void DemoOffers::seed(FakeBackOffice& backOffice)
{
    backOffice.on("GET", QStringLiteral("/cart/offers/active"),
        FakeResponse::json(QJsonObject { { "status", true }, { "data", demoOffers() } }));
    backOffice.on("POST", QStringLiteral("/cart/analyze"), &demoAnalysis);
    backOffice.on("POST", QStringLiteral("/cart/offers/validate-coupon"), &demoCoupon);
    // The checkout and item checks pass for any cart, since their answers are fixed here.
    backOffice.on("POST", QStringLiteral("/cart/validate-checkout"),
        FakeResponse::json(QJsonObject { { "status", true }, { "message", "Checkout valid" },
            { "data", QJsonObject { { "errors", QJsonArray {} } } } }));
    backOffice.on("POST", QStringLiteral("/cart/check-item"),
        FakeResponse::json(QJsonObject { { "status", true }, { "message", "Available" },
            { "data", QJsonObject { { "can_add", true } } } }));
}
