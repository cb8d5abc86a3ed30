#include "CompleteOfflineOffersService.h"

#include "Clock.h"
#include "DatabaseService.h"
#include "JsonRead.h"
#include "OfferDiscountCalculator.h"
#include "OfferMatching.h"

#include <QDebug>
#include <QJsonDocument>

#include <cmath>

using namespace offline;

namespace {
const QString kTag = QStringLiteral("[CompleteOfflineOffersService] ");

bool isCustomerEligible(const CompleteOffer& offer)
{
    const bool forAnyone
        = offer.customerType == CustomerType::all || offer.customerType == CustomerType::newCustomer;
    return forAnyone && (!offer.minCustomerOrders || *offer.minCustomerOrders < 1);
}
}

CompleteOfflineOffersService::CompleteOfflineOffersService(DatabaseService* database, QObject* parent)
    : QObject(parent)
    , m_database(database)
{
}

BoxResult<QList<CompleteOffer>> CompleteOfflineOffersService::loadCompleteOffers()
{
    if (!m_database)
        return BoxResult<QList<CompleteOffer>>::failure(QStringLiteral("no local database"));
    const BoxResult<Box*> box = m_database->box(QStringLiteral("offers"));
    if (!box)
        return BoxResult<QList<CompleteOffer>>::failure(box.error);
    const quint64 version = (*box)->version();
    if (m_parsedVersion != 0 && version == m_parsedVersion)
        return m_parsed;
    const BoxResult<QList<StoredOfferText>> rows = m_database->getOffersCompleteJsonTexts();
    if (!rows)
        return BoxResult<QList<CompleteOffer>>::failure(rows.error);
    QList<CompleteOffer> offers;
    offers.reserve(rows->size());
    std::map<BoxKey, ParsedRow> byKey;
    for (const StoredOfferText& row : *rows) {
        // A download rewrites every row, mostly as it was: an unchanged
        // text is the offer already read from it.
        const auto known = m_parsedByKey.find(row.key);
        if (known != m_parsedByKey.end() && known->second.text == row.text) {
            offers.append(known->second.offer);
            byKey.emplace(row.key, std::move(known->second));
            continue;
        }
        std::optional<QJsonObject> map = DatabaseService::decodeOfferCompleteJson(row);
        if (!map)
            continue;
        const QJsonValue data = map->value(QLatin1String("data"));
        if (data.isString())
            map = QJsonDocument::fromJson(data.toString().toUtf8()).object();
        QString why;
        if (auto offer = CompleteOffer::fromJson(*map, &why)) {
            byKey.emplace(row.key, ParsedRow { row.text, *offer });
            offers.append(std::move(*offer));
        } else {
            qWarning().noquote() << kTag + QStringLiteral("Skipping unreadable offer ")
                    + JsonRead::text(map->value(QLatin1String("id")), QStringLiteral("null"))
                    + QStringLiteral(": ") + why;
        }
    }
    m_parsedByKey = std::move(byKey);
    m_parsed = offers;
    m_parsedVersion = version;
    return offers;
}

QCoro::Task<BoxResult<CartAnalysisResult>> CompleteOfflineOffersService::analyzeCart(
    QList<CartItemForOffer> lines, CustomerData customer)
{
    co_return analyzeNow(lines, customer);
}

BoxResult<CartAnalysisResult> CompleteOfflineOffersService::analyzeNow(
    const QList<CartItemForOffer>& lines, const CustomerData& customer)
{
    Q_UNUSED(customer)
    CartAnalysisResult result;
    if (lines.isEmpty())
        return result;
    const BoxResult<QList<CompleteOffer>> offers = loadCompleteOffers();
    if (!offers)
        return BoxResult<CartAnalysisResult>::failure(offers.error);

    const QDateTime now = Clock::instance().now();
    const double subtotal = OfferMatching::subtotal(lines);
    QList<AppliedOffer> candidates;
    for (const CompleteOffer& offer : *offers) {
        if (!offer.isCurrent(now) || !offer.isValidForDay(now) || !offer.isValidForTime(now))
            continue;
        if (!isCustomerEligible(offer))
            continue;
        if (offer.minimumOrderAmount && subtotal < *offer.minimumOrderAmount)
            continue;
        if (!OfferMatching::isApplicable(offer, lines)) {
            result.availableOffers.actionRequired.append(offer);
            continue;
        }
        const QList<CartItemForOffer> eligible = OfferMatching::eligibleLines(offer, lines);
        QString why;
        const auto discount = OfferDiscountCalculator::discount(offer, eligible, lines, &why);
        // One offer that cannot be worked out costs only itself.
        if (!discount) {
            qWarning().noquote() << kTag + QStringLiteral("Skipping unworkable ") + why;
            continue;
        }
        if (!std::isfinite(*discount)) {
            qWarning().noquote() << kTag
                    + QStringLiteral("Skipping offer %1 (%2): its discount is no finite amount")
                          .arg(offer.id, offer.name);
            continue;
        }
        if (!(*discount > 0))
            continue;
        QStringList affected;
        for (const CartItemForOffer& line : eligible)
            affected.append(line.productId);
        AppliedOffer found { offer, *discount, affected };
        if (offer.hasCouponCode())
            result.availableOffers.couponRequired.append(std::move(found));
        else if (offer.autoApply)
            candidates.append(std::move(found));
        else
            result.availableOffers.instantApply.append(std::move(found));
    }
    result.automaticOffers = selectBestOfferCombination(candidates);
    return result;
}

QList<AppliedOffer> CompleteOfflineOffersService::selectBestOfferCombination(
    const QList<AppliedOffer>& candidates)
{
    QList<AppliedOffer> stackable;
    const AppliedOffer* best = nullptr;
    double stackableSum = 0;
    for (const AppliedOffer& candidate : candidates) {
        if (candidate.offer.stackable) {
            stackable.append(candidate);
            stackableSum += candidate.discount;
        } else if (!best || candidate.discount >= best->discount) {
            best = &candidate;
        }
    }
    if (!best)
        return stackable;
    if (best->discount >= stackableSum)
        return { *best };
    return stackable;
}
