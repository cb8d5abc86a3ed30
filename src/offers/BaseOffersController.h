#pragma once

#include "CartOffer.h"

#include <QList>
#include <QObject>
#include <QVariantList>

#include <QCoro/QCoroTask>

// The offers applied to the cart and those still available, the stacking
// rules that decide whether an offer may join the applied ones, and how each
// kind of offer reaches the cart. The cart itself is touched only through
// the four hooks a subclass provides.
class BaseOffersController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList appliedOffers READ appliedOffersList NOTIFY appliedOffersChanged)
    Q_PROPERTY(QVariantList availableOffers READ availableOffersList NOTIFY availableOffersChanged)
    Q_PROPERTY(double totalDiscount READ totalDiscount NOTIFY totalDiscountChanged)
    Q_PROPERTY(bool suppressNotifications READ suppressNotifications WRITE setSuppressNotifications
            NOTIFY suppressNotificationsChanged)
public:
    static constexpr qint64 kRefusedNoticeMs = 4000;

    explicit BaseOffersController(QObject* parent = nullptr);

    const QList<CartOffer>& appliedOffers() const { return m_applied; }
    const QList<CartOffer>& availableOffers() const { return m_available; }
    double totalDiscount() const { return m_totalDiscount; }
    bool suppressNotifications() const { return m_suppressNotifications; }
    void setSuppressNotifications(bool suppress);

    QVariantList appliedOffersList() const { return toList(m_applied); }
    QVariantList availableOffersList() const { return toList(m_available); }

    // Automatic offers, in list order, under the stacking rules and without
    // notices; the first non-stackable one applied ends the run.
    QCoro::Task<> processAutoApplyOffers(QList<CartOffer> offers);
    // An offer the cashier chose, with notices; a failure is shown, never
    // passed on, and what was done before it stays.
    QCoro::Task<> applyOffer(CartOffer offer);

signals:
    void appliedOffersChanged();
    void availableOffersChanged();
    void totalDiscountChanged();
    void suppressNotificationsChanged();

protected:
    // The cart carries a discount of amount for this offer, replacing one of
    // the same offer id.
    virtual void applyCartOfferDiscount(qint64 offerId, const QString& name, double amount) = 0;
    // The free item stands in the cart as a zero-priced reward line of the
    // offer; false when no line could be added (the product is unknown).
    virtual QCoro::Task<bool> addFreeItemToCart(CartOfferFreeItem item, QString offerName) = 0;
    virtual void removeCartOfferDiscount(qint64 offerId) = 0;
    virtual bool isManualDiscountActive() const = 0;

    // Carries the offer into the cart by its kind; false when a free-item
    // offer added no line, so it is not listed as applied.
    QCoro::Task<bool> applyOfferByType(CartOffer offer);
    // The sum of the savings of the applied discount offers.
    void calculateTotalDiscount();

    void setAppliedOffers(const QList<CartOffer>& offers);
    void setAvailableOffers(const QList<CartOffer>& offers);
    bool isApplied(qint64 offerId) const;
    void notify(const QString& kind, const QString& title, const QString& message,
        qint64 durationMs = 0);

private:
    static QVariantList toList(const QList<CartOffer>& offers);
    void appendApplied(const CartOffer& offer);

    QList<CartOffer> m_applied;
    QList<CartOffer> m_available;
    double m_totalDiscount = 0;
    bool m_suppressNotifications = false;
};
