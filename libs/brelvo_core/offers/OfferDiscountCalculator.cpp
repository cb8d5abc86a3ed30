/*
 * Works out what one offer takes off a cart, with a function for each way of reckoning. discount
 * picks the function by offer type and turns an Unreadable thrown below it into an empty result
 * with a reason, while 0 means the offer gives this cart nothing. Some types look only at the
 * eligible lines, others at the whole cart. Results are held to the amount they come off by
 * atMost, directly or through FreedValue.
 */
#include "OfferDiscountCalculator.h"

#include "OfferFields.h"
#include "OfferMatching.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace OfferFields;

namespace offline {

namespace {

const CartItemForOffer* firstLineOf(const QList<CartItemForOffer>& lines, const QString& productId)
{
    // If a product stands on several lines, only the first is found; the pointer lasts no longer
    // than the list.
    for (const CartItemForOffer& line : lines) {
        if (line.productId == productId)
            return &line;
    }
    return nullptr;
}

// A count from the type details: 1 when absent; fractions dropped unless
// the offer type asks for whole numbers.
qint64 countOf(const QJsonObject& details, const char* key, bool wholeOnly)
{
    const QJsonValue v = details.value(QLatin1String(key));
    if (isAbsent(v))
        return 1;
    const double n = number(v, key);
    if (wholeOnly && std::trunc(n) != n)
        throw Unreadable(key);
    // A stored 2.9 counts as 2, and 0.5 as 0, which setsOf refuses as a buy count.
    return qint64(std::trunc(n));
}

qint64 setsOf(const CartItemForOffer& line, qint64 buy, const char* key)
{
    // Refusing 0 avoids a division by zero and makes the offer unworkable. Otherwise the division
    // rounds down: 7 units with buy 2 make 3 sets.
    if (buy == 0)
        throw Unreadable(key);
    return line.wholeUnits() / buy;
}

// Never more than the amount it is taken off: a rate over 100 % or an
// amount beyond the cart gives the whole base. NaN passes through, for the
// engine to drop.
double atMost(double discount, double base)
{
    return discount > base ? base : discount;
}

// What an offer frees, product by product: at most what the cart holds of
// each product it frees, however many units the stored offer names.
class FreedValue {
public:
    // Keeps a reference, so the list has to outlive this object.
    explicit FreedValue(const QList<CartItemForOffer>& lines)
        : m_lines(lines)
    {
    }
    void add(const QString& productId, double value)
    {
        for (auto& [id, sum] : m_freed) {
            if (id == productId) {
                sum += value;
                return;
            }
        }
        m_freed.append({ productId, value });
    }
    double total() const
    {
        double total = 0;
        for (const auto& [id, sum] : m_freed) {
            double held = 0;
            for (const CartItemForOffer& line : m_lines) {
                if (line.productId == id)
                    held += line.totalPrice();
            }
            // The cap comes after adding up by product: with 6.00 held, additions of 5.00 and 4.00
            // free 6.00, where capping each alone would free 9.00.
            total += atMost(sum, held);
        }
        return total;
    }

private:
    const QList<CartItemForOffer>& m_lines;
    QList<std::pair<QString, double>> m_freed;
};

double percentageOf(const CompleteOffer& o, const QList<CartItemForOffer>& eligible, bool capped)
{
    const double base = OfferMatching::subtotal(eligible);
    if (base == 0)
        return 0;
    // A base of 80 at 25 percent gives 20, and a maximum of 15 brings that to 15; without a stored
    // percentage the discount is 0.
    double discount = base * (o.discountPercentage.value_or(0) / 100);
    // Category discounts come with capped false and ignore maxDiscountAmount.
    if (capped && o.maxDiscountAmount && discount > *o.maxDiscountAmount)
        discount = *o.maxDiscountAmount;
    return atMost(discount, base);
}

double bogo(const CompleteOffer& o, const QList<CartItemForOffer>& eligible)
{
    if (eligible.isEmpty())
        return 0;
    const QJsonObject details = o.typeDetails.value_or(QJsonObject());
    const qint64 buy = countOf(details, "buy_quantity", false);
    const qint64 get = countOf(details, "get_quantity", false);
    FreedValue freed(eligible);
    for (const CartItemForOffer& line : eligible) {
        const qint64 sets = setsOf(line, buy, "buy_quantity");
        // Sets are counted line by line, so with buy 2 two lines of one unit each make none. Six
        // units at 3.00 with buy 2 and get 1 make 3 sets and free 9.00.
        if (sets >= 1)
            freed.add(line.productId, line.unitPrice * double(get) * double(sets));
    }
    return freed.total();
}

double buyXGetY(const CompleteOffer& o, const QList<CartItemForOffer>& lines)
{
    const QList<OfferItem> purchase = o.purchaseItems();
    if (!o.typeDetails || purchase.isEmpty())
        return 0;
    const qint64 buy = countOf(*o.typeDetails, "buy_quantity", true);
    const qint64 get = countOf(*o.typeDetails, "get_quantity", true);
    const QList<OfferItem> rewards = o.rewardItems();
    FreedValue freed(lines);
    for (const OfferItem& item : purchase) {
        for (const CartItemForOffer& line : lines) {
            if (line.productId != item.itemId)
                continue;
            const qint64 sets = setsOf(line, buy, "buy_quantity");
            if (sets < 1)
                continue;
            // Without reward items the bought product itself is freed; otherwise only the first
            // reward counts, and only if the cart holds it. With buy 2 and get 1, four units
            // bought and one reward unit at 3.00 held, 2 sets make 6.00, which FreedValue cuts to
            // 3.00.
            if (rewards.isEmpty()) {
                freed.add(line.productId, line.unitPrice * double(get) * double(sets));
            } else if (const auto* reward = firstLineOf(lines, rewards.first().itemId)) {
                freed.add(reward->productId, double(get) * double(sets) * reward->unitPrice);
            }
        }
    }
    return freed.total();
}

double freeItem(const CompleteOffer& o, const QList<CartItemForOffer>& lines)
{
    FreedValue freed(lines);
    for (const OfferItem& reward : o.rewardItems()) {
        // A reward the cart does not hold adds nothing, and three free units at 2.00 with one in
        // the cart come to 2.00.
        if (const auto* line = firstLineOf(lines, reward.itemId))
            freed.add(line->productId, line->unitPrice * reward.quantity);
    }
    return freed.total();
}

double combo(const CompleteOffer& o, const QList<CartItemForOffer>& lines)
{
    if (!o.typeDetails)
        return 0;
    const QJsonValue items = o.typeDetails->value(QLatin1String("combo_items"));
    if (isAbsent(items))
        return 0;
    if (!items.isArray())
        throw Unreadable("combo_items");
    const QJsonValue priceValue = o.typeDetails->value(QLatin1String("combo_price"));
    // A missing price counts as 0, which makes the discount the whole sum.
    const double price = isAbsent(priceValue) ? 0 : number(priceValue, "combo_price");
    if (items.toArray().isEmpty())
        return 0;
    double sum = 0;
    for (const QJsonValue& entry : items.toArray()) {
        if (!entry.isObject())
            throw Unreadable("combo_items");
        const QJsonObject item = entry.toObject();
        const qint64 quantity = countOf(item, "quantity", true);
        const auto* line = firstLineOf(lines, textOf(item.value(QLatin1String("item_id"))));
        if (!line || line->quantity < double(quantity))
            return 0;
        sum += line->unitPrice * double(quantity);
    }
    // Two at 4.00 and one at 3.00 make 11.00, so a price of 9.00 gives 2.00; the combo counts once
    // however many the cart could fill.
    return atMost(sum - price, sum);
}

struct Tier {
    double threshold = 0;
    QString type;
    double value = 0;
};

double tiered(const CompleteOffer& o, const QList<CartItemForOffer>& lines)
{
    if (!o.typeDetails)
        return 0;
    const QJsonValue list = o.typeDetails->value(QLatin1String("tiers"));
    if (isAbsent(list))
        return 0;
    if (!list.isArray())
        throw Unreadable("tiers");
    QList<Tier> tiers;
    for (const QJsonValue& entry : list.toArray()) {
        if (!entry.isObject())
            throw Unreadable("tiers");
        const QJsonObject t = entry.toObject();
        tiers.append({ number(t.value(QLatin1String("threshold")), "threshold"),
            requiredText(t, "discount_type"),
            number(t.value(QLatin1String("discount_value")), "discount_value") });
    }
    // With the highest threshold first, the loop below stops at the highest tier reached; the
    // stable sort lets the earlier stored of two equal thresholds win.
    std::stable_sort(tiers.begin(), tiers.end(),
        [](const Tier& a, const Tier& b) { return a.threshold > b.threshold; });
    const double subtotal = OfferMatching::subtotal(lines);
    for (const Tier& tier : tiers) {
        // With tiers at 20 for 5 percent and 50 for 10 percent, a subtotal of 60 stops at 50 and
        // gives 6.00. A type other than exactly "percentage" takes the value as an amount.
        if (subtotal >= tier.threshold)
            return atMost(tier.type == QLatin1String("percentage") ? subtotal * (tier.value / 100)
                                                                   : tier.value,
                subtotal);
    }
    return 0;
}

}

std::optional<double> OfferDiscountCalculator::discount(const CompleteOffer& o,
    const QList<CartItemForOffer>& eligible, const QList<CartItemForOffer>& lines, QString* error)
{
    try {
        switch (o.type) {
        case OfferType::percentage:
        case OfferType::timeBased:
        case OfferType::firstOrder:
            return percentageOf(o, eligible, true);
        case OfferType::categoryDiscount:
            return percentageOf(o, eligible, false);
        case OfferType::fixedAmount:
        case OfferType::minimumOrder:
            // A fixed amount is held against the whole cart, not just the eligible lines.
            return atMost(o.discountAmount.value_or(0), OfferMatching::subtotal(lines));
        case OfferType::bogo:
            return bogo(o, eligible);
        case OfferType::buyXGetY:
            return buyXGetY(o, lines);
        case OfferType::freeItem:
            return freeItem(o, lines);
        case OfferType::combo:
        case OfferType::bundle:
            return combo(o, lines);
        case OfferType::tieredDiscount:
            return tiered(o, lines);
        case OfferType::loyaltyPoints:
        case OfferType::referral:
            // These kinds take no money off here, and the engine drops a 0 without logging it.
            return 0.0;
        }
        return 0.0;
    } catch (const Unreadable& e) {
        if (error)
            *error = QStringLiteral("offer %1 (%2): type detail %3").arg(o.id, o.name, e.describe());
        return std::nullopt;
    }
}

}
