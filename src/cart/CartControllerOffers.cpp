// Offer discounts and free reward lines, cleared before every re-analysis.
#include "CartController.h"

#include "AppConfig.h"
#include "CartPeers.h"
#include "Product.h"
#include "ServiceRegistry.h"

#include <QDebug>

// Keeps what offers add to a cart: money discounts in m_offerDiscounts, and free lines in m_items
// that carry an offerName and a reward flag in their customizations. A change to the discount list
// is followed by updateTotalOfferDiscount(), so that m_totalOfferDiscount stays the sum of the
// list. A change to the lines is followed by refreshItems(). Before a new analysis,
// clearOffersNow() drops both kinds and then has the CartOffers service, if registered, clear its
// own state.
void CartController::updateTotalOfferDiscount()
{
    double total = 0;
    for (const OfferDiscount& d : std::as_const(m_offerDiscounts))
        total += d.amount;
    m_totalOfferDiscount = total;
}

void CartController::applyOfferDiscount(int offerId, const QString& name, double amount)
{
    // An offer holds one entry here: applying offer 7 at 50 and again at 30 leaves a total of 30,
    // not 80.
    m_offerDiscounts.removeIf([offerId](const OfferDiscount& d) { return d.offerId == offerId; });
    m_offerDiscounts.append(OfferDiscount { offerId, amount, name });
    updateTotalOfferDiscount();
    emit cartChanged();
}

void CartController::removeOfferDiscount(int offerId)
{
    m_offerDiscounts.removeIf([offerId](const OfferDiscount& d) { return d.offerId == offerId; });
    updateTotalOfferDiscount();
    emit cartChanged();
}

void CartController::clearOfferDiscounts()
{
    m_offerDiscounts.clear();
    updateTotalOfferDiscount();
    emit cartChanged();
}

// The list is taken as given; entries that share an offer id are not merged, and both count in the
// total.
void CartController::setOfferDiscounts(const QList<OfferDiscount>& discounts)
{
    m_offerDiscounts = discounts;
    updateTotalOfferDiscount();
    emit cartChanged();
}

void CartController::addRewardItemToCart(
    const Product& product, int quantity, const QString& offerName)
{
    for (CartItem& line : m_items) {
        // Product, offer and reward flag must all match, so a paid line of the same product, or
        // the same gift from another offer, stays separate.
        if (line.id == product.id
            && line.customizations.value(QLatin1String("offerName")) == QJsonValue(offerName)
            && line.isRewardItem()) {
            // The quantity is set, not added: two calls with 2 leave 2, so an analysis can repeat
            // its result.
            line.quantity = quantity;
            qDebug().noquote() << QStringLiteral("🔄 Updated existing free item quantity: %1 x%2")
                                      .arg(product.name)
                                      .arg(quantity);
            refreshItems();
            emit cartChanged();
            return;
        }
    }
    // The product's display data and lists; nothing of its tax or kitchen.
    CartItem line = CartItem::fromProduct(product);
    line.shortCode.reset();
    line.hsnSacCode.reset();
    line.taxGroup.reset();
    line.taxType.reset();
    line.kitchenId.reset();
    line.kitchenName.reset();
    line.kitchenStatus.reset();
    line.spiceLevel = 0;
    line.flatPrice = QStringLiteral("0.0");
    line.currencyPrice = AppConfig::currencySymbol() + QStringLiteral("0.00");
    // This replaces whatever customizations the product brought. The offerName stored here is what
    // later calls match to find the line again.
    line.customizations = QJsonObject { { QStringLiteral("offerName"), offerName },
        { QStringLiteral("isRewardItem"), true } };
    line.quantity = quantity;
    m_items.append(line);
    qDebug().noquote() << QStringLiteral("🎁 Added NEW free item to cart: %1 x%2 from %3")
                              .arg(product.name)
                              .arg(quantity)
                              .arg(offerName);
    refreshItems();
    emit cartChanged();
}

void CartController::removeRewardItem(const QString& itemId, const QString& offerName)
{
    // Every line with this id and offer name goes, whatever its quantity.
    m_items.removeIf([&](const CartItem& line) {
        return line.id == itemId
            && line.customizations.value(QLatin1String("offerName")) == QJsonValue(offerName);
    });
    qDebug().noquote() << QStringLiteral("Removed reward item: ") + itemId;
    refreshItems();
    emit cartChanged();
}

void CartController::incrementRewardItem(const CartItem& line)
{
    // The passed line serves only as a search key; the cart's own line is the one that changes.
    const int index = findLine(line.id, line.customizations);
    if (index >= 0) {
        m_items[index].quantity += 1;
        refreshItems();
    }
    emit cartChanged();
}

void CartController::removeRewardItemFromCart(
    const QString& itemId, const QJsonObject& customizations)
{
    const int index = findLine(itemId, customizations);
    if (index < 0)
        return;
    // One unit goes per call: 3 becomes 2, and at 1 the whole line leaves, so no line remains at
    // zero.
    if (m_items[index].quantity > 1)
        m_items[index].quantity -= 1;
    else
        m_items.removeAt(index);
    refreshItems();
    emit cartChanged();
}

void CartController::clearRewardItems()
{
    const auto removed = m_items.removeIf([](const CartItem& line) { return line.isRewardItem(); });
    if (removed > 0) {
        qDebug().noquote() << QStringLiteral("🧹 Cleared all free/reward items from cart");
        refreshItems();
    }
    emit cartChanged();
}

void CartController::forgetRestoredOffer(qint64 offerId)
{
    // Touches only the offers remembered from a loaded order; an active discount of the same id
    // stays in m_offerDiscounts.
    m_serverConfirmedOffers.removeIf([offerId](const QJsonObject& o) {
        return o.value(QLatin1String("offerId")).toInteger() == offerId;
    });
}

// A failure is logged and not passed on, so the caller can continue; what was cleared before the
// exception stays cleared.
void CartController::clearAllOffersBeforeReanalysis()
{
    try {
        clearOffersNow();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("❌ Error clearing offers: ") + QString::fromUtf8(e.what());
    }
}

void CartController::clearOffersNow()
{
    qDebug().noquote() << QStringLiteral("🧹 Clearing all offers before re-analysis");
    // Only what offers put in: a product, open item or loaded line priced 0
    // is the cashier's and stays.
    const auto removed = m_items.removeIf([](const CartItem& line) {
        // A missing key reads as undefined. Any other value except null marks the line as an
        // offer's, even without the reward flag.
        const QJsonValue offer = line.customizations.value(QLatin1String("offerName"));
        return line.isRewardItem() || !(offer.isUndefined() || offer.isNull());
    });
    if (removed > 0)
        refreshItems();
    m_offerDiscounts.clear();
    updateTotalOfferDiscount();
    if (auto* offers = ServiceRegistry::instance().find<CartOffers>())
        offers->clearAllOffers();
    else
        qDebug().noquote() << QStringLiteral(
            "OffersController not found when clearing offers: not registered");
    qDebug().noquote() << QStringLiteral("✅ All offers cleared successfully");
}
