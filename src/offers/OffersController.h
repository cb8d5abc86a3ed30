#pragma once

#include "BaseOffersController.h"
#include "CartAnalysisResponse.h"
#include "CartItem.h"
#include "Clock.h"
#include "OffersService.h"
#include "Product.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QVariant>

#include <memory>

class ApiService;
class CartController;

// The terminal's one offers controller: keeps the live cart's offers
// current. 500 ms after the last change of the cart's lines it analyses the
// cart, through the back office for a named customer and with the offline
// engine otherwise or when the back office gives no usable answer, and
// writes the outcome into the cart as offer discounts and reward lines.
// The cart, the customers and the menu are looked up at each use.
class OffersController : public BaseOffersController {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QVariant bestOffer READ bestOfferValue NOTIFY bestOfferChanged)
    Q_PROPERTY(QVariantList recommendations READ recommendationsList NOTIFY recommendationsChanged)
public:
    static constexpr qint64 kReanalysisDelayMs = 500;

    // api: the client for the catalogue and the cart calls; one of its own
    // when none is given.
    explicit OffersController(const ApiService* api = nullptr, QObject* parent = nullptr);
    ~OffersController() override;

    // Starts the one catalogue load and watches the cart's lines.
    void onInit();
    void onClose();

    bool isLoading() const { return m_isLoading; }
    // A re-analysis waiting out its delay or running.
    bool analysisPending() const { return m_debounce != 0 || m_runningAnalyses > 0; }
    const std::optional<CartOffer>& bestOffer() const { return m_bestOffer; }
    const QList<Recommendation>& recommendations() const { return m_recommendations; }
    const QList<Product>& allProducts() const { return m_allProducts; }
    QVariant bestOfferValue() const;
    QVariantList recommendationsList() const;

    QCoro::Task<> analyzeCart();
    void clearAllOffers();
    // The shipping data of the cart's analysis for a delivery, when
    // serviceable and priced.
    QCoro::Task<std::optional<QJsonObject>> fetchDeliveryFeeQuote(int addressId,
        std::optional<QString> speed, int orderTypeCode, std::optional<int> packagingWeightGrams);

    // The cashier's apply: never the "Offer Applied!" notice. An offer the
    // offline analysis listed goes in as the engine worked it out; one
    // behind a coupon code only through validateCoupon.
    QCoro::Task<> applyOffer(CartOffer offer);
    // A listed offer that only its coupon code applies.
    bool needsCouponCode(qint64 offerId) const;
    void removeOffer(const CartOffer& offer);
    bool isOfferApplied(const CartOffer& offer) const { return isApplied(offer.id); }
    QCoro::Task<> validateCoupon(QString code);
    // {"applied_offer_ids", "total_offer_discount"}; {} with no offer applied.
    QJsonObject getOrderPayloadData() const;

    // The analysis and coupon item maps of the lines that earn offers;
    // throws std::invalid_argument for a product id that is no whole number.
    static QList<QJsonObject> prepareCartItemsForAnalysis(const QList<CartItem>& lines);
    static std::optional<qint64> variationIdOf(const CartItem& line);
    // Throws std::invalid_argument when a value has another kind.
    static CartOffer offerFromCouponData(const QJsonObject& data, const QString& code);

signals:
    void isLoadingChanged();
    void bestOfferChanged();
    void recommendationsChanged();

protected:
    void applyCartOfferDiscount(qint64 offerId, const QString& name, double amount) override;
    QCoro::Task<bool> addFreeItemToCart(CartOfferFreeItem item, QString offerName) override;
    void removeCartOfferDiscount(qint64 offerId) override;
    bool isManualDiscountActive() const override;
    void setLoading(bool loading);
    void setBestOffer(const std::optional<CartOffer>& offer);
    void setRecommendations(const QList<Recommendation>& list);

private:
    // The controller's own writes into the cart are no cart change to
    // analyse.
    class OwnCartWrite {
    public:
        explicit OwnCartWrite(OffersController& c)
            : m_c(c)
        {
            ++m_c.m_ownCartWrites;
        }
        ~OwnCartWrite() { --m_c.m_ownCartWrites; }
        OwnCartWrite(const OwnCartWrite&) = delete;
        OwnCartWrite& operator=(const OwnCartWrite&) = delete;

    private:
        OffersController& m_c;
    };

    // What the cashier's Apply of an offer the offline analysis listed
    // puts into the cart.
    struct ListedOffline {
        CartOffer applied;
        bool needsCoupon = false;
    };

    // Sold lines earn offers; reward lines and returned lines do not.
    static bool earnsOffers(const CartItem& line);
    CartController* cart() const;
    QCoro::Task<> loadAllProducts();
    QCoro::Task<> applyQuietly(CartOffer offer);
    void setListedOffers(const QList<CartOffer>& shown, const QHash<qint64, ListedOffline>& forms);
    void onCartChanged();
    void startDebounce();
    void cancelDebounce();
    void finishAnalysis();
    bool shouldUseOnlineApi() const;
    QCoro::Task<bool> analyzeCartOnline();
    QCoro::Task<> processAnalysisResponse(CartAnalysisData data);
    QCoro::Task<> analyzeCartOffline();
    void mergeServerOffers();
    void clearOffers();
    // A coupon the cashier applied that an analysis of a changed cart did
    // not keep: the cashier is told which one went.
    void announceDroppedCoupons();
    std::optional<qint64> selectedCustomerId() const;

    std::unique_ptr<ApiService> m_ownApi;
    const ApiService* m_api;
    OffersService m_service;
    bool m_isLoading = false;
    std::optional<CartOffer> m_bestOffer;
    QList<Recommendation> m_recommendations;
    QList<Product> m_allProducts;
    QHash<qint64, ListedOffline> m_listedOffline; // by offer id, of the last offline analysis
    QMap<qint64, QString> m_coupons; // the code of each coupon applied, by offer id
    QPointer<CartController> m_watchedCart;
    Clock::TimerId m_debounce = 0;
    int m_ownCartWrites = 0;
    int m_runningAnalyses = 0;
    bool m_changedDuringAnalysis = false;
    // Cart changes seen and offline analyses asked so far: an engine answer
    // is applied only to the cart it was asked for, and only when no later
    // analysis was asked meanwhile.
    quint64 m_cartChanges = 0;
    quint64 m_offlineAsked = 0;
};
