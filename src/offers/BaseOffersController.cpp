/*
 * Decides which offers may join the order and keeps the applied list, the available list and the
 * total discount. Both the automatic and the cashier's path check stacking, let `applyOfferByType`
 * change the cart, and record the offer only if that returns true. The total is not updated by
 * changes to the applied list, so each path calls `calculateTotalDiscount` after appending.
 */
#include "BaseOffersController.h"

#include "AppSnackbar.h"

#include <QDebug>

#include <algorithm>

namespace {
const QString kTag = QStringLiteral("[OffersController] ");

// False for an empty list, so a first offer is never blocked by this test.
bool anyNotStackable(const QList<CartOffer>& offers)
{
    return std::any_of(
        offers.cbegin(), offers.cend(), [](const CartOffer& o) { return !o.stackable; });
}
}

BaseOffersController::BaseOffersController(QObject* parent)
    : QObject(parent)
{
}

void BaseOffersController::setSuppressNotifications(bool suppress)
{
    if (m_suppressNotifications == suppress)
        return;
    m_suppressNotifications = suppress;
    emit suppressNotificationsChanged();
}

QVariantList BaseOffersController::toList(const QList<CartOffer>& offers)
{
    QVariantList list;
    list.reserve(offers.size());
    for (const CartOffer& offer : offers)
        list.append(QVariant::fromValue(offer));
    return list;
}

bool BaseOffersController::isApplied(qint64 offerId) const
{
    return std::any_of(m_applied.cbegin(), m_applied.cend(),
        [offerId](const CartOffer& o) { return o.id == offerId; });
}

void BaseOffersController::setAppliedOffers(const QList<CartOffer>& offers)
{
    m_applied = offers;
    emit appliedOffersChanged();
}

void BaseOffersController::setAvailableOffers(const QList<CartOffer>& offers)
{
    m_available = offers;
    emit availableOffersChanged();
}

void BaseOffersController::appendApplied(const CartOffer& offer)
{
    m_applied.append(offer);
    emit appliedOffersChanged();
}

// Sums the savings of the applied discount offers from scratch, so repeated calls don't add up.
// The exact comparison suffices to detect no change, since the same amounts added in the same
// order give the same double.
void BaseOffersController::calculateTotalDiscount()
{
    double total = 0.0;
    for (const CartOffer& offer : std::as_const(m_applied)) {
        if (offer.isDiscountOffer())
            total += offer.savingsAmount;
    }
    if (total == m_totalDiscount)
        return;
    m_totalDiscount = total;
    emit totalDiscountChanged();
}

// A duration of 0 or less selects the snackbar's standard display time.
void BaseOffersController::notify(
    const QString& kind, const QString& title, const QString& message, qint64 durationMs)
{
    AppSnackbar::instance().showSolid(
        kind, title, message, durationMs > 0 ? durationMs : AppSnackbar::displayMs);
}

// The offer is taken by value because the coroutine can suspend; its own copy lives on in the
// coroutine frame, where a reference might outlast the caller's object. The result tells the
// caller whether to record the offer as applied.
QCoro::Task<bool> BaseOffersController::applyOfferByType(CartOffer offer)
{
    const bool discount = CartOffer::isDiscountKind(offer.type);
    const bool combo = CartOffer::isComboKind(offer.type);
    const bool freeItems = CartOffer::isFreeItemKind(offer.type);
    if (discount && offer.savingsAmount > 0)
        applyCartOfferDiscount(offer.id, offer.name, offer.savingsAmount);
    // Without items to add, the work ends here. A kind that is none of the three is logged but
    // still counts as applied.
    if (!combo && !freeItems) {
        if (!discount)
            qInfo().noquote() << kTag + QStringLiteral("Offer kind not applied to the cart: ")
                    + offer.type;
        co_return true;
    }
    bool added = false;
    // The awaited call stands left of `||` so that it runs for each item; with `added` first, the
    // loop would stop adding after the first success.
    for (const CartOfferFreeItem& item : std::as_const(offer.freeItems))
        added = (co_await addFreeItemToCart(item, offer.name)) || added;
    if (freeItems && !added)
        qWarning().noquote() << kTag + QStringLiteral("No free item of \"%1\" could be added")
                                           .arg(offer.name);
    // A combo counts as applied even if no item went in, whereas a free-item offer needs at least
    // one.
    co_return combo || added;
}

// Takes the offers in list order, so earlier ones take precedence. With A stackable, B not and C
// stackable, the order A, B, C applies A and C; the order B, A, C applies B alone.
QCoro::Task<> BaseOffersController::processAutoApplyOffers(QList<CartOffer> offers)
{
    try {
        for (const CartOffer& offer : std::as_const(offers)) {
            if (isApplied(offer.id))
                continue;
            if (!m_applied.isEmpty()) {
                // One applied offer that can't be combined rules out all that follow, so the loop
                // ends; a non-stackable candidate below is merely skipped.
                if (anyNotStackable(m_applied))
                    break;
                if (!offer.stackable)
                    continue;
            }
            if (!(co_await applyOfferByType(offer)))
                continue;
            appendApplied(offer);
            qInfo().noquote() << kTag + QStringLiteral("Auto-applied offer: %1 (%2)")
                                            .arg(offer.name, offer.type);
        }
    } catch (...) {
        // Offers recorded before the exception stay applied, so the total must include them before
        // the error goes on to the caller.
        calculateTotalDiscount();
        throw;
    }
    calculateTotalDiscount();
}

// The checks run before the cart is touched, so a refused offer leaves no trace. Unlike the
// automatic path, exceptions end here as a log line and a notice.
QCoro::Task<> BaseOffersController::applyOffer(CartOffer offer)
{
    try {
        if (isManualDiscountActive()) {
            notify(QStringLiteral("warning"), QStringLiteral("Manual Discount Active"),
                QStringLiteral("Clear the manual discount before applying an offer."));
            co_return;
        }
        if (isApplied(offer.id)) {
            notify(QStringLiteral("info"), QStringLiteral("Offer Already Applied"),
                QStringLiteral("This offer is already active on your order"));
            co_return;
        }
        // Stacking must be allowed by both sides: the applied offers and the new one.
        if (!m_applied.isEmpty() && (anyNotStackable(m_applied) || !offer.stackable)) {
            notify(QStringLiteral("error"), QStringLiteral("Cannot Apply Offer"),
                QStringLiteral("This Offer Is Not Valid With Other Offers."), kRefusedNoticeMs);
            co_return;
        }
        if (!(co_await applyOfferByType(offer))) {
            // Nothing reached the cart: telling the cashier it applied would be wrong.
            notify(QStringLiteral("error"), QStringLiteral("Error"),
                QStringLiteral("Failed to apply offer. Please try again."));
            co_return;
        }
        appendApplied(offer);
        // The applied offer leaves the available list, and the signal is sent only if it was in
        // there.
        const auto removed = m_available.removeIf(
            [id = offer.id](const CartOffer& o) { return o.id == id; });
        if (removed > 0)
            emit availableOffersChanged();
        calculateTotalDiscount();
        // The flag mutes just the success notice here; refusals and failures are shown regardless.
        if (!m_suppressNotifications)
            notify(QStringLiteral("success"), QStringLiteral("Offer Applied!"),
                offer.name + QStringLiteral(" has been applied to your order"));
        qInfo().noquote() << kTag + QStringLiteral("Applied offer: %1 (%2)")
                                        .arg(offer.name, offer.type);
    } catch (const std::exception& e) {
        qWarning().noquote() << kTag + QStringLiteral("Error applying offer: ")
                + QString::fromUtf8(e.what());
        notify(QStringLiteral("error"), QStringLiteral("Error"),
            QStringLiteral("Failed to apply offer. Please try again."));
    } catch (...) {
        qWarning().noquote() << kTag + QStringLiteral("Error applying offer");
        notify(QStringLiteral("error"), QStringLiteral("Error"),
            QStringLiteral("Failed to apply offer. Please try again."));
    }
}
