/*
 * Works out which stored offers a cart earns, in two steps. ask runs on the caller's thread and
 * gathers the cart lines, the time and, if the box changed, the stored texts; run then parses
 * those texts into the shared Parsed state and sorts the offers by how they can be applied.
 * analyzeCart queues run on the engine's thread, analyzeNow calls it directly, and the mutex in
 * Parsed keeps the two apart. ask hands on the texts once for each version, so queued analyses
 * have to run in the order asked.
 */
#include "CompleteOfflineOffersService.h"

#include "Clock.h"
#include "DatabaseService.h"
#include "JsonRead.h"
#include "OfferDiscountCalculator.h"
#include "OfferMatching.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QFuture>
#include <QJsonDocument>
#include <QPromise>
#include <QThreadPool>

#include <cmath>
#include <map>
#include <mutex>

using namespace offline;

namespace {
const QString kTag = QStringLiteral("[CompleteOfflineOffersService] ");

// The customer is not consulted, so only offers for all or for new customers pass; a minimum of 0
// orders passes, a minimum of 1 does not.
bool isCustomerEligible(const CompleteOffer& offer)
{
    const bool forAnyone
        = offer.customerType == CustomerType::all || offer.customerType == CustomerType::newCustomer;
    return forAnyone && (!offer.minCustomerOrders || *offer.minCustomerOrders < 1);
}

// One thread: the analyses run one after another, in the order asked.
QThreadPool& engineThread()
{
    // Never deleted, so no destructor waits at exit for jobs still running.
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        // ask counts on this: a later job may carry no texts and use those an earlier one read.
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}
}

// The offers read from the stored texts, with the box version they were
// read at; the analyses use it one at a time, in the order asked.
struct CompleteOfflineOffersService::Parsed {
    struct Row {
        QString text;
        CompleteOffer offer;
    };
    std::mutex mutex;
    quint64 version = 0;
    QList<CompleteOffer> offers;
    std::map<BoxKey, Row> byKey; // the readable rows of offers

    void read(const QList<StoredOfferText>& rows, quint64 readVersion)
    {
        // The new lists are built aside and replace the old ones at the end, so rows gone from the
        // store drop out.
        QList<CompleteOffer> fresh;
        fresh.reserve(rows.size());
        std::map<BoxKey, Row> fresher;
        for (const StoredOfferText& row : rows) {
            // A download rewrites every row, mostly as it was: an unchanged
            // text is the offer already read from it.
            const auto known = byKey.find(row.key);
            if (known != byKey.end() && known->second.text == row.text) {
                // Copied before the next line moves the row away.
                fresh.append(known->second.offer);
                fresher.emplace(row.key, std::move(known->second));
                continue;
            }
            std::optional<QJsonObject> map = DatabaseService::decodeOfferCompleteJson(row);
            if (!map)
                continue;
            const QJsonValue data = map->value(QLatin1String("data"));
            // The offer may be wrapped as JSON text under "data"; the inner object then replaces
            // the outer one, also for the id logged below.
            if (data.isString())
                map = QJsonDocument::fromJson(data.toString().toUtf8()).object();
            QString why;
            if (auto offer = CompleteOffer::fromJson(*map, &why)) {
                // The cache takes its copy first, because the next line moves the offer out. An
                // unreadable row is not cached, so it is tried and logged again at the next read.
                fresher.emplace(row.key, Row { row.text, *offer });
                fresh.append(std::move(*offer));
            } else {
                qWarning().noquote() << kTag + QStringLiteral("Skipping unreadable offer ")
                        + JsonRead::text(map->value(QLatin1String("id")), QStringLiteral("null"))
                        + QStringLiteral(": ") + why;
            }
        }
        byKey = std::move(fresher);
        offers = std::move(fresh);
        version = readVersion;
    }
};

CompleteOfflineOffersService::CompleteOfflineOffersService(DatabaseService* database, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_parsed(std::make_shared<Parsed>())
{
}

CompleteOfflineOffersService::~CompleteOfflineOffersService() = default;

BoxResult<CompleteOfflineOffersService::Asked> CompleteOfflineOffersService::ask(
    QList<CartItemForOffer> lines)
{
    if (!m_database)
        return BoxResult<Asked>::failure(QStringLiteral("no local database"));
    const BoxResult<Box*> box = m_database->box(QStringLiteral("offers"));
    if (!box)
        return BoxResult<Asked>::failure(box.error);
    Asked asked;
    // Taken before the texts: a change in between would leave an older number here and so only
    // cause another read.
    asked.version = (*box)->version();
    // The texts are handed on only when the box changed since the last
    // analysis asked: the analyses run in the order asked, so that one
    // read them before this one runs.
    if (m_askedVersion == 0 || asked.version != m_askedVersion) {
        BoxResult<QList<StoredOfferText>> rows = m_database->getOffersCompleteJsonTexts();
        if (!rows)
            return BoxResult<Asked>::failure(rows.error);
        asked.texts = std::move(rows.value);
        // Set only once the texts are in hand, so after a failed read the next analysis tries
        // again.
        m_askedVersion = asked.version;
    }
    // The time of asking counts, however long the job waits in the queue.
    asked.now = Clock::instance().now();
    asked.lines = std::move(lines);
    return asked;
}

BoxResult<CartAnalysisResult> CompleteOfflineOffersService::run(Parsed& parsed, const Asked& asked)
{
    std::lock_guard lock(parsed.mutex);
    // Box versions only grow: texts older than those read already (an
    // analysis at once ran between) are not read back over them.
    if (asked.texts && asked.version >= parsed.version)
        parsed.read(*asked.texts, asked.version);
    const QList<CompleteOffer>& offers = parsed.offers;
    const QList<CartItemForOffer>& lines = asked.lines;
    const QDateTime& now = asked.now;
    CartAnalysisResult result;
    const double subtotal = OfferMatching::subtotal(lines);
    QList<AppliedOffer> candidates;
    for (const CompleteOffer& offer : offers) {
        if (!offer.isCurrent(now) || !offer.isValidForDay(now) || !offer.isValidForTime(now))
            continue;
        if (!isCustomerEligible(offer))
            continue;
        if (offer.minimumOrderAmount && subtotal < *offer.minimumOrderAmount)
            continue;
        // By now the dates, customer and minimum amount have passed, so a cart below the minimum
        // does not get the offer listed under actionRequired.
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
        // Tested before the comparison with 0, which would drop NaN without a log entry.
        if (!std::isfinite(*discount)) {
            qWarning().noquote() << kTag
                    + QStringLiteral("Skipping offer %1 (%2): its discount is no finite amount")
                          .arg(offer.id, offer.name);
            continue;
        }
        // A combo priced above its items, say 12 for goods worth 10, gives -2 and is dropped here.
        if (!(*discount > 0))
            continue;
        QStringList affected;
        for (const CartItemForOffer& line : eligible)
            affected.append(line.productId);
        AppliedOffer found { offer, *discount, affected };
        // The code is tested first, so an offer with a coupon code does not become an automatic
        // candidate even with autoApply set.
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

QCoro::Task<BoxResult<CartAnalysisResult>> CompleteOfflineOffersService::analyzeCart(
    QList<CartItemForOffer> lines, CustomerData customer)
{
    Q_UNUSED(customer)
    if (lines.isEmpty())
        co_return CartAnalysisResult {};
    BoxResult<Asked> asked = ask(std::move(lines));
    if (!asked)
        co_return BoxResult<CartAnalysisResult>::failure(asked.error);
    // Shared because std::function needs a copyable callable and QPromise can only be moved.
    auto promise = std::make_shared<QPromise<BoxResult<CartAnalysisResult>>>();
    QFuture<BoxResult<CartAnalysisResult>> future = promise->future();
    promise->start();
    // The job does not capture this: it shares ownership of Parsed and can finish after the
    // service is gone.
    std::function<void()> job
        = [promise, parsed = m_parsed, asked = std::make_shared<Asked>(std::move(asked.value))] {
              promise->addResult(run(*parsed, *asked));
              promise->finish();
          };
    if (m_runner)
        m_runner(std::move(job));
    else
        engineThread().start(std::move(job));
    co_return co_await future;
}

BoxResult<CartAnalysisResult> CompleteOfflineOffersService::analyzeNow(
    const QList<CartItemForOffer>& lines, const CustomerData& customer)
{
    Q_UNUSED(customer)
    if (lines.isEmpty())
        return CartAnalysisResult {};
    BoxResult<Asked> asked = ask(lines);
    if (!asked)
        return BoxResult<CartAnalysisResult>::failure(asked.error);
    // An analysis asked earlier may not have read its texts yet: this one,
    // run at once, reads them itself.
    bool behind = false;
    {
        // The inner scope gives the lock back before run takes it again; the mutex is not
        // recursive.
        std::lock_guard lock(m_parsed->mutex);
        // Say the box went from 4 to 5 and a queued analysis took the texts of 5: ask then gives
        // none here while Parsed is still at 4.
        behind = m_parsed->version != asked->version;
    }
    if (behind && !asked->texts) {
        BoxResult<QList<StoredOfferText>> rows = m_database->getOffersCompleteJsonTexts();
        if (!rows)
            return BoxResult<CartAnalysisResult>::failure(rows.error);
        asked->texts = std::move(rows.value);
    }
    return run(*m_parsed, asked.value);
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
    // Stackable offers of 3 and 4 make 7: a single offer worth 7 wins, one worth 6.99 loses to the
    // pair.
    if (best->discount >= stackableSum)
        return { *best };
    return stackable;
}
