/*
 * Turns the state of the offers controller into plain strings, lists and maps that a QML panel can
 * show, and passes the cashier's actions back to it. The constructor ties five source signals to
 * the one changed signal, and the getters compute their answer afresh whenever QML reads them.
 * Applied offers, the best offer and the remaining available ones are kept in separate sections,
 * so an offer is not listed as available when it is already applied or is the best one. The
 * controller is held through a QPointer, so each method first handles its absence.
 */
#include "OffersPanelController.h"

#include "OfferCardView.h"
#include "OffersController.h"

namespace {

QString offersPanelCount(qsizetype n, const char* what)
{
    // The plural ending depends on the count: 1 gives "1 offer applied", 3 gives "3 offers
    // applied". Callers pass only counts above zero.
    return QStringLiteral("%1 offer%2 %3").arg(n).arg(n > 1 ? QStringLiteral("s") : QString(), QLatin1String(what));
}

} // namespace

OffersPanelController::OffersPanelController(OffersController* offers, QObject* parent)
    : QObject(parent)
    , m_offers(offers)
{
    if (!offers)
        return;
    // A braced list must have one element type, so the signals of the base class and those of
    // OffersController need separate loops.
    for (auto signal : { &BaseOffersController::appliedOffersChanged, &BaseOffersController::availableOffersChanged })
        connect(offers, signal, this, &OffersPanelController::changed);
    for (auto signal : { &OffersController::isLoadingChanged, &OffersController::bestOfferChanged,
             &OffersController::recommendationsChanged })
        connect(offers, signal, this, &OffersPanelController::changed);
}

QString OffersPanelController::statusText() const
{
    if (!m_offers)
        return QStringLiteral("No active offers");
    // Applied offers take precedence: with 2 applied and 5 available the text is "2 offers
    // applied". A count of zero falls through to the next test.
    if (const qsizetype n = m_offers->appliedOffers().size())
        return offersPanelCount(n, "applied");
    if (const qsizetype m = m_offers->availableOffers().size())
        return offersPanelCount(m, "available");
    return QStringLiteral("No active offers");
}

QString OffersPanelController::content() const
{
    if (!m_offers)
        return QStringLiteral("empty");
    // Loading is tested first, so a running analysis hides offers that are already there.
    if (m_offers->isLoading())
        return QStringLiteral("loading");
    // The panel is empty only when all four sources are; a lone recommendation is enough to show
    // the offers view.
    if (m_offers->appliedOffers().isEmpty() && m_offers->availableOffers().isEmpty() && !m_offers->bestOffer()
        && m_offers->recommendations().isEmpty())
        return QStringLiteral("empty");
    return QStringLiteral("offers");
}

bool OffersPanelController::isLoading() const
{
    return m_offers && m_offers->isLoading();
}

QVariantList OffersPanelController::appliedCards() const
{
    QVariantList cards;
    if (m_offers) {
        for (const CartOffer& o : m_offers->appliedOffers())
            cards.append(OfferCardView::build(o, false, true));
    }
    return cards;
}

QVariant OffersPanelController::bestCard() const
{
    // An empty QVariant reaches QML as undefined. A best offer that is already applied gives no
    // card here, since appliedCards shows it.
    if (!m_offers || !m_offers->bestOffer() || m_offers->isOfferApplied(*m_offers->bestOffer()))
        return {};
    return OfferCardView::build(*m_offers->bestOffer(), true, false);
}

QVariantList OffersPanelController::availableGroups() const
{
    QVariantList groups;
    if (!m_offers)
        return groups;
    const auto& best = m_offers->bestOffer();
    // QHash has no dependable order, so the types are also noted in the order they are first met.
    // Offers of type bogo, combo, bogo give two groups: bogo with 2 cards, then combo with 1.
    QStringList order;
    QHash<QString, QVariantList> cards;
    for (const CartOffer& o : m_offers->availableOffers()) {
        // The best offer is left out by id, because bestCard presents it separately.
        if (m_offers->isOfferApplied(o) || (best && best->id == o.id))
            continue;
        if (!cards.contains(o.type))
            order.append(o.type);
        cards[o.type].append(OfferCardView::build(o, false, false));
    }
    for (const QString& type : order)
        groups.append(QVariantMap { { QStringLiteral("type"), type },
            { QStringLiteral("title"), OfferTypeStyle::displayName(type) },
            { QStringLiteral("color"), OfferTypeStyle::color(type) }, { QStringLiteral("cards"), cards.value(type) } });
    return groups;
}

QVariantList OffersPanelController::recommendations() const
{
    QVariantList list;
    if (!m_offers)
        return list;
    for (const Recommendation& r : m_offers->recommendations()) {
        // A type that matches none of the cases below keeps this general title.
        QString title = QStringLiteral("Recommendation");
        if (r.type == QLatin1String("free_delivery"))
            title = QStringLiteral("Free Delivery Available");
        else if (r.type == QLatin1String("combo"))
            title = QStringLiteral("Combo Offer Available");
        else if (r.type == QLatin1String("volume_discount"))
            title = QStringLiteral("Volume Discount Available");
        list.append(QVariantMap { { QStringLiteral("type"), r.type }, { QStringLiteral("title"), title },
            { QStringLiteral("message"), r.message },
            { QStringLiteral("savingsText"),
                r.potentialSavings > 0 ? QStringLiteral("Potential savings: ") + OfferCardView::money(r.potentialSavings)
                                       : QString() } });
    }
    return list;
}

QVariantList OffersPanelController::appliedTypes() const
{
    QVariantList rows;
    if (!m_offers)
        return rows;
    QStringList order;
    QHash<QString, int> counts;
    for (const CartOffer& o : m_offers->appliedOffers()) {
        if (!counts.contains(o.type))
            order.append(o.type);
        // Indexing a missing type inserts a count of 0, so the first offer of a type makes it 1.
        // The contains test must therefore come before this line.
        ++counts[o.type];
    }
    for (const QString& type : order)
        rows.append(QVariantMap { { QStringLiteral("type"), type },
            { QStringLiteral("title"), OfferTypeStyle::displayName(type) },
            { QStringLiteral("color"), OfferTypeStyle::color(type) }, { QStringLiteral("count"), counts.value(type) } });
    return rows;
}

void OffersPanelController::applyOffer(qint64 offerId)
{
    if (!m_offers)
        return;
    // This check comes before the lookups, so an offer that needs a code is not applied from
    // either source.
    if (m_offers->needsCouponCode(offerId)) {
        emit couponCodeNeeded();
        return;
    }
    // The best offer is looked at on its own first, so it can be applied even when the available
    // list lacks it. An id found in neither place does nothing.
    const auto& best = m_offers->bestOffer();
    if (best && best->id == offerId) {
        m_offers->applyOffer(*best);
        return;
    }
    for (const CartOffer& o : m_offers->availableOffers()) {
        if (o.id == offerId) {
            m_offers->applyOffer(o);
            return;
        }
    }
}

void OffersPanelController::removeOffer(qint64 offerId)
{
    if (!m_offers)
        return;
    for (const CartOffer& o : m_offers->appliedOffers()) {
        if (o.id == offerId) {
            // The loop variable refers into the controller's own list, so a copy is passed that
            // stays valid while the list changes.
            m_offers->removeOffer(CartOffer(o));
            return;
        }
    }
}

bool OffersPanelController::applyCoupon(const QString& text)
{
    const QString code = text.trimmed();
    if (code.isEmpty() || !m_offers)
        return false;
    // The return value only says that the code was handed on; whether the coupon is accepted is
    // not known here.
    m_offers->validateCoupon(code);
    return true;
}
