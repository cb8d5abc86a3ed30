/*
 * Converts offers worked out by the offline engine into the CartOffer form the cart uses.
 * automaticOffer converts an offer the engine has applied, with its reward lines, and listedOffer
 * converts one that is merely on show, with an estimated saving. appliedListedOffer joins the two:
 * it keeps the listed offer and fills in the amounts and rewards that automaticOffer works out.
 * Unreadable buy or get counts are thrown as std::runtime_error, which nothing here catches, so
 * callers of automaticOffer and appliedListedOffer must be ready for it.
 */
#include "OfflineOfferConversion.h"

#include "OfferKinds.h"
#include "VariantRead.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
// Text that is not a whole number gives 0: " 12 " becomes 12, "p7" becomes 0.
qint64 conversionIdOf(const QString& text)
{
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

// A count of the type details, else the fallback; a count that is there
// but no number cannot be read.
int conversionCount(const CompleteOffer& offer, const char* key, int fallback)
{
    // An offer without type details is treated as one with empty details, so the fallback applies.
    const QJsonValue v = offer.typeDetails.value_or(QJsonObject()).value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isDouble())
        throw std::runtime_error(std::string("unreadable ") + key);
    // Held within an int: a count beyond it must not overflow the conversion.
    return VariantRead::clampedInt(v.toDouble());
}

QString conversionProductName(
    const QList<Product>& allProducts, const QString& id, const QString& otherwise)
{
    const Product* product = OfflineOfferConversion::findProduct(allProducts, id);
    return product ? product->name : otherwise;
}

void conversionAddFree(QList<CartOfferFreeItem>& items, const CartOfferFreeItem& item)
{
    // One product given twice by one offer is one reward line of both counts.
    for (CartOfferFreeItem& existing : items) {
        if (existing.itemId == item.itemId) {
            // Added as doubles, so two large counts cannot overflow an int before the sum is
            // clamped.
            existing.quantity = VariantRead::clampedInt(double(existing.quantity) + item.quantity);
            return;
        }
    }
    items << item;
}

QList<CartOfferFreeItem> conversionBuyGetItems(const offline::AppliedOffer& applied,
    const QList<offline::CartItemForOffer>& lines, const QList<Product>& allProducts, bool bogo)
{
    const CompleteOffer& offer = applied.offer;
    // Without counts of its own, a bogo is buy 1 get 1 and the other kind is buy 2 get 1.
    const int buy = conversionCount(offer, "buy_quantity", bogo ? 1 : 2);
    const int get = conversionCount(offer, "get_quantity", 1);
    // Also keeps the division by buy further down from dividing by zero.
    if (buy <= 0)
        throw std::runtime_error("buy quantity of 0");
    // A "buy X get Y" naming its reward gives that product, not more of
    // what was bought.
    const QList<OfferItem> rewards = bogo ? QList<OfferItem>() : offer.rewardItems();
    QList<CartOfferFreeItem> out;
    for (const offline::CartItemForOffer& line : lines) {
        // An empty list of affected ids means that the offer covers all lines.
        if (!applied.affectedItemIds.isEmpty() && !applied.affectedItemIds.contains(line.productId))
            continue;
        const int units = line.wholeUnits();
        if (units < buy)
            continue;
        CartOfferFreeItem item;
        // Integer division counts full sets only: 5 units with buy 2 get 1 are 2 sets, so 2 free.
        // Each line is counted by itself, and units left over are not carried to the next.
        item.quantity = VariantRead::clampedInt(double(units / buy) * get);
        if (rewards.isEmpty()) {
            item.itemId = conversionIdOf(line.productId);
            item.name = conversionProductName(allProducts, line.productId, line.name);
        } else {
            // Only the first named reward is given, whatever number the offer holds.
            const QString rewardId = rewards.first().itemId;
            item.itemId = conversionIdOf(rewardId);
            item.name = conversionProductName(allProducts, rewardId, QStringLiteral("Item #") + rewardId);
        }
        conversionAddFree(out, item);
    }
    return out;
}

// A percentage takes precedence over a fixed amount when the offer has both; with neither, the
// result is empty.
std::optional<double> conversionDiscountValue(const CompleteOffer& offer)
{
    return offer.discountPercentage ? offer.discountPercentage : offer.discountAmount;
}
}

// The pointer refers into the given list, so it is valid only while that list lives and is not
// changed. Null means that no product has the id.
const Product* OfflineOfferConversion::findProduct(const QList<Product>& allProducts, const QString& id)
{
    const auto it = std::find_if(allProducts.cbegin(), allProducts.cend(),
        [&id](const Product& p) { return p.id == id; });
    return it == allProducts.cend() ? nullptr : &*it;
}

CartOffer OfflineOfferConversion::automaticOffer(const offline::AppliedOffer& applied,
    const QList<offline::CartItemForOffer>& lines, const QList<Product>& allProducts)
{
    const CompleteOffer& stored = applied.offer;
    CartOffer offer;
    offer.type = OfferTypeExtension::text(stored.type).toLower();
    if (offer.type == QLatin1String("free_item")) {
        for (const OfferItem& reward : stored.rewardItems()) {
            CartOfferFreeItem item;
            item.itemId = conversionIdOf(reward.itemId);
            // The id is written back from the number, so blanks around the stored text do not
            // hinder the product lookup.
            const QString id = QString::number(item.itemId);
            item.name = conversionProductName(allProducts, id, QStringLiteral("Item #") + id);
            item.quantity = reward.quantity;
            offer.freeItems << item;
        }
    } else if (offer.type == QLatin1String("bogo") || offer.type == QLatin1String("buy_x_get_y")) {
        offer.freeItems = conversionBuyGetItems(
            applied, lines, allProducts, offer.type == QLatin1String("bogo"));
    }
    offer.id = conversionIdOf(stored.id);
    offer.name = stored.name;
    // An offer with reward lines carries its worth only in totalBenefit; without any, the discount
    // stands in both fields.
    offer.savingsAmount = offer.freeItems.isEmpty() ? applied.discount : 0;
    offer.totalBenefit = applied.discount;
    offer.displayText = stored.name;
    offer.userMessage = QStringLiteral("Applied automatically");
    offer.stackable = stored.stackable;
    offer.discountValue = conversionDiscountValue(stored);
    return offer;
}

CartOffer OfflineOfferConversion::listedOffer(const CompleteOffer& stored, double saleTotal)
{
    CartOffer offer;
    offer.type = OfferTypeExtension::text(stored.type).toLower();
    offer.id = conversionIdOf(stored.id);
    offer.name = stored.name;
    offer.displayText = stored.name;
    offer.stackable = stored.stackable;
    offer.discountValue = conversionDiscountValue(stored);
    double estimate = 0;
    if (stored.discountPercentage && *stored.discountPercentage > 0) {
        // The maximum limits percentages only: 10 percent of 250 is 25, and a maximum of 20 brings
        // it down to 20.
        estimate = saleTotal * *stored.discountPercentage / 100;
        if (stored.maximumDiscountAmount && *stored.maximumDiscountAmount < estimate)
            estimate = *stored.maximumDiscountAmount;
    } else {
        estimate = stored.discountAmount.value_or(0);
    }
    // An offer cannot save more than the sale costs: a fixed 50 off a sale of 30 is shown as 30.
    if (estimate > saleTotal)
        estimate = saleTotal;
    offer.savingsAmount = estimate;
    offer.totalBenefit = estimate;
    offer.userMessage = stored.hasCouponCode()
        ? QStringLiteral("Enter coupon: ") + *stored.couponCode
        : QStringLiteral("Tap to apply");
    return offer;
}

std::optional<CartOffer> OfflineOfferConversion::appliedListedOffer(const CartOffer& listed,
    const offline::AppliedOffer& found, const QList<offline::CartItemForOffer>& lines,
    const QList<Product>& allProducts)
{
    const CartOffer worked = automaticOffer(found, lines, allProducts);
    if (CartOffer::isFreeItemKind(worked.type)) {
        // A free-item offer needs at least one reward, and each must be a known product; otherwise
        // the offer is not applied at all. An id that could not be read is looked up as "0".
        if (worked.freeItems.isEmpty())
            return std::nullopt;
        for (const CartOfferFreeItem& item : worked.freeItems) {
            if (!findProduct(allProducts, QString::number(item.itemId)))
                return std::nullopt;
        }
    }
    // Type, id, name and texts stay those of the listed offer, so it remains recognisable; only
    // the two amounts and the free items are replaced.
    CartOffer applied = listed;
    applied.savingsAmount = worked.savingsAmount;
    applied.totalBenefit = worked.totalBenefit;
    applied.freeItems = worked.freeItems;
    return applied;
}
