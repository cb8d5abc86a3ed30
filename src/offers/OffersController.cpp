// Start and stop, the hooks into the cart, removing and clearing offers,
// and the order payload's offer data.
#include "OffersController.h"

#include "ApiService.h"
#include "AppConfig.h"
#include "CartController.h"
#include "CustomersController.h"
#include "OfflineOfferConversion.h"
#include "ServiceRegistry.h"

#include <QDebug>
#include <QJsonArray>

namespace {
const QString kControllerTag = QStringLiteral("[OffersController] ");
}

// Uses the given client, which must outlive this controller, or makes and owns one when api is
// null. m_api reads m_ownApi and m_service reads m_api, and members are initialised in the order
// the class declares them, not in the order of this list; the declarations must keep that order.
OffersController::OffersController(const ApiService* api, QObject* parent)
    : BaseOffersController(parent)
    , m_ownApi(api ? nullptr : std::make_unique<ApiService>())
    , m_api(api ? api : m_ownApi.get())
    , m_service(*m_api)
{
}

OffersController::~OffersController()
{
    cancelDebounce();
}

void OffersController::onInit()
{
    loadAllProducts(); // not waited for
    CartController* cart = this->cart();
    if (!cart) {
        qWarning().noquote() << kControllerTag + QStringLiteral("No cart to watch");
        return;
    }
    // A repeated call with the same cart stops here. A second connect would run onCartChanged
    // twice for each change.
    if (m_watchedCart == cart)
        return;
    m_watchedCart = cart;
    connect(cart, &CartController::itemsChanged, this, &OffersController::onCartChanged);
}

void OffersController::onClose()
{
    cancelDebounce();
    // Clears this controller's own lists only; the cart's discounts and reward lines stay, unlike
    // with clearAllOffers.
    clearOffers();
}

QCoro::Task<> OffersController::loadAllProducts()
{
    // The controller may be destroyed while the request runs. The QPointer then turns null, and no
    // member may be touched after the co_await until it has been tested.
    QPointer<OffersController> self(this);
    auto loading = m_api->fetchProducts();
    const ApiOutcome<QList<Product>> outcome = co_await std::move(loading);
    if (!self)
        co_return;
    // On a failure the earlier list stays in use; after a failed first load it is empty, and
    // addFreeItemToCart finds no product.
    if (!outcome) {
        qWarning().noquote() << kControllerTag + QStringLiteral("Could not load all products: ")
                + outcome.message;
        co_return;
    }
    m_allProducts = *outcome;
    qInfo().noquote() << kControllerTag
            + QStringLiteral("Loaded %1 products for free items").arg(m_allProducts.size());
}

CartController* OffersController::cart() const
{
    // Looked up on each call and not cached; null when no cart is registered, so callers test the
    // result.
    return ServiceRegistry::instance().find<CartController>();
}

std::optional<qint64> OffersController::selectedCustomerId() const
{
    auto* customers = ServiceRegistry::instance().find<CustomersController>();
    // Nothing means that no customers controller is registered, which is different from any id it
    // might return.
    return customers ? std::optional<qint64>(customers->getSelectedCustomerId()) : std::nullopt;
}

QVariant OffersController::bestOfferValue() const
{
    // An invalid QVariant reaches QML as undefined, so a binding can test for the lack of a best
    // offer.
    return m_bestOffer ? QVariant::fromValue(*m_bestOffer) : QVariant();
}

QVariantList OffersController::recommendationsList() const
{
    QVariantList list;
    for (const Recommendation& r : m_recommendations)
        list << QVariantMap { { QStringLiteral("type"), r.type }, { QStringLiteral("message"), r.message },
            { QStringLiteral("potentialSavings"), r.potentialSavings } };
    return list;
}

void OffersController::setLoading(bool loading)
{
    // Signals real changes only, whereas setBestOffer and setRecommendations signal on every call,
    // even with an equal value.
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void OffersController::setBestOffer(const std::optional<CartOffer>& offer)
{
    m_bestOffer = offer;
    emit bestOfferChanged();
}

void OffersController::setRecommendations(const QList<Recommendation>& list)
{
    m_recommendations = list;
    emit recommendationsChanged();
}

void OffersController::applyCartOfferDiscount(qint64 offerId, const QString& name, double amount)
{
    if (CartController* cart = this->cart()) {
        // The guard is built before the cart is written and destroyed at the end of the block, so
        // it spans the whole write. Keep it ahead of the cart call.
        OwnCartWrite own(*this);
        cart->applyOfferDiscount(int(offerId), name, amount);
    }
}

void OffersController::removeCartOfferDiscount(qint64 offerId)
{
    if (CartController* cart = this->cart()) {
        OwnCartWrite own(*this);
        cart->removeOfferDiscount(int(offerId));
    }
}

bool OffersController::isManualDiscountActive() const
{
    const CartController* cart = this->cart();
    // Without a cart there is no manual discount either.
    return cart && cart->isManualDiscountApplied();
}

QCoro::Task<bool> OffersController::addFreeItemToCart(CartOfferFreeItem item, QString offerName)
{
    try {
        const QString id = QString::number(item.itemId);
        // found is a bare pointer from the search in m_allProducts, a list that loadAllProducts
        // replaces. No co_await may come between this line and its last use.
        const Product* found = OfflineOfferConversion::findProduct(m_allProducts, id);
        if (!found) {
            QStringList known;
            // At most ten ids are logged, enough to compare their form with the missing one
            // without writing out the whole catalogue.
            for (qsizetype i = 0; i < m_allProducts.size() && i < 10; ++i)
                known << m_allProducts[i].id;
            qWarning().noquote() << kControllerTag
                    + QStringLiteral("Free product %1 not among all products (first ids: %2)")
                          .arg(id, known.join(QStringLiteral(", ")));
            co_return false;
        }
        CartController* cart = this->cart();
        if (!cart)
            co_return false;
        // Only what a reward line shows: never the product's price, tax or kitchen.
        Product free;
        free.id = found->id;
        free.name = found->name;
        free.itemType = found->itemType;
        free.cover = found->cover;
        free.preview = found->preview;
        free.thumb = found->thumb;
        free.description = QStringLiteral("Free item from offer");
        free.flatPrice = QStringLiteral("0.00");
        free.currencyPrice = AppConfig::currencySymbol() + QStringLiteral("0.00");
        free.status = QStringLiteral("1");
        free.isAvailable = true;
        OwnCartWrite own(*this);
        // removeOffer later asks the cart for this line by item id and offer name, so the name
        // passed here must be the offer's own.
        cart->addRewardItemToCart(free, item.quantity, offerName);
        co_return true;
    } catch (const std::exception& e) {
        // An exception ends as false, the same answer as for an unknown product, so the caller has
        // one failure to handle.
        qWarning().noquote() << kControllerTag + QStringLiteral("Error adding free item: ")
                + QString::fromUtf8(e.what());
        co_return false;
    }
}

bool OffersController::earnsOffers(const CartItem& line)
{
    // Reward lines are left out because a free item that counted could help to earn further
    // offers; returned lines are not purchases.
    return !line.isRewardItem() && !line.isReturn;
}

void OffersController::setListedOffers(
    const QList<CartOffer>& shown, const QHash<qint64, ListedOffline>& forms)
{
    // The forms are stored before the list is set, so that code reacting to the new list and
    // asking needsCouponCode already gets the matching answer.
    m_listedOffline = forms;
    setAvailableOffers(shown);
}

bool OffersController::needsCouponCode(qint64 offerId) const
{
    const auto it = m_listedOffline.constFind(offerId);
    // An id without an offline form needs no code.
    return it != m_listedOffline.cend() && it->needsCoupon;
}

QCoro::Task<> OffersController::applyOffer(CartOffer offer)
{
    // Three cases: an offer without an offline form is applied as given, one that needs its coupon
    // is not applied at all, and any other is replaced by its stored applied form. The form is
    // copied before the co_await, as the table may change during it.
    if (const auto it = m_listedOffline.constFind(offer.id); it != m_listedOffline.cend()) {
        if (it->needsCoupon) {
            qInfo().noquote() << kControllerTag
                    + QStringLiteral("Offer %1 applies only with its coupon code").arg(offer.name);
            co_return;
        }
        offer = it->applied;
    }
    co_await applyQuietly(std::move(offer));
}

QCoro::Task<> OffersController::applyQuietly(CartOffer offer)
{
    // The earlier setting is put back on both ways out, so a caller that had already suppressed
    // notices finds them still suppressed. It stays on across the whole await, including any
    // suspension.
    const bool suppressed = suppressNotifications();
    setSuppressNotifications(true);
    try {
        co_await BaseOffersController::applyOffer(std::move(offer));
    } catch (...) {
        setSuppressNotifications(suppressed);
        throw;
    }
    setSuppressNotifications(suppressed);
}

void OffersController::removeOffer(const CartOffer& chosen)
{
    // A copy: the offer given may be an entry of the applied list that the
    // removal replaces.
    const CartOffer offer = chosen;
    try {
        // Only discount offers have a cart discount to take back. Free items are handled below for
        // every kind of offer, and an empty list simply does nothing.
        if (offer.isDiscountOffer())
            removeCartOfferDiscount(offer.id);
        if (CartController* cart = this->cart()) {
            for (const CartOfferFreeItem& item : offer.freeItems)
                cart->removeRewardItem(QString::number(item.itemId), offer.name);
            cart->forgetRestoredOffer(offer.id); // removed, it stays removed
        }
        QList<CartOffer> applied = appliedOffers();
        applied.removeIf([&offer](const CartOffer& o) { return o.id == offer.id; });
        setAppliedOffers(applied);
        m_coupons.remove(offer.id); // the cashier's own removal needs no word
        const QList<CartOffer>& available = availableOffers();
        // Offered again only when its id is not listed yet, so removing an offer never adds a
        // duplicate to the panel.
        if (std::none_of(available.cbegin(), available.cend(),
                [&offer](const CartOffer& o) { return o.id == offer.id; }))
            setAvailableOffers(available + QList<CartOffer> { offer });
        // Must follow setAppliedOffers, because the total is summed from the applied list.
        calculateTotalDiscount();
        qInfo().noquote() << kControllerTag + QStringLiteral("Removed offer: ") + offer.name;
    } catch (const std::exception& e) {
        // Steps done before the exception are not undone.
        qWarning().noquote() << kControllerTag + QStringLiteral("Error removing offer: ")
                + QString::fromUtf8(e.what());
    }
}

void OffersController::clearOffers()
{
    setAppliedOffers({});
    setListedOffers({}, {});
    setRecommendations({});
    setBestOffer(std::nullopt);
    // Comes after the applied list was emptied, which brings the total back to zero.
    calculateTotalDiscount();
}

void OffersController::clearAllOffers()
{
    // A cleared cart clears its offers several times over: the line says
    // only a clearing that dropped something.
    bool dropped = !appliedOffers().isEmpty() || !availableOffers().isEmpty() || m_bestOffer
        || !m_recommendations.isEmpty();
    if (CartController* cart = this->cart()) {
        // A coupon cleared with the cart's last line goes with the sale.
        if (cart->items().isEmpty())
            m_coupons.clear();
        // Asked before the clearing below, after which the cart could no longer tell whether it
        // had held a discount.
        dropped = dropped || !cart->offerDiscounts().isEmpty();
        // One guard spans both clearings.
        OwnCartWrite own(*this);
        cart->clearOfferDiscounts();
        cart->clearRewardItems();
    }
    clearOffers();
    if (dropped)
        qInfo().noquote() << kControllerTag + QStringLiteral("Cleared all offers");
}

QJsonObject OffersController::getOrderPayloadData() const
{
    // Nothing applied gives an object without keys, which is why validateCheckout tests for the
    // array before reading it. Offers 7 and 9 with a total of 30 give {"applied_offer_ids": [7,
    // 9], "total_offer_discount": 30}.
    if (appliedOffers().isEmpty())
        return {};
    QJsonArray ids;
    for (const CartOffer& offer : appliedOffers())
        ids.append(offer.id);
    return QJsonObject { { QStringLiteral("applied_offer_ids"), ids },
        { QStringLiteral("total_offer_discount"), totalDiscount() } };
}
