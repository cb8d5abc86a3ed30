// The re-analysis after cart changes, the back office's analysis and the
// re-applied offers of a loaded order.
#include "OffersController.h"

#include "CartController.h"
#include "CustomersController.h"
#include "OrderPayloadItems.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

namespace {
// Runs the cycle that keeps offers in step with the cart. A cart change restarts a one-shot timer,
// the timer starts analyzeCart, and that tries the online analysis first where it may, then the
// offline one if nothing was applied. Each run raises m_runningAnalyses, and finishAnalysis lowers
// it and starts the timer again when a change came in between. Writes made by the controller are
// counted in m_ownCartWrites, so that they do not feed the cycle. The item and variation helpers
// at the end build what the back office is asked with.
const QString kAnalysisTag = QStringLiteral("[OffersController] ");

// A weight given as text is read; anything unreadable weighs nothing.
double analysisWeightOf(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    // Text must be a number as a whole: " 1.25 " gives 1.25, while "0.5 kg" gives 0. Null and
    // boolean values turn into empty text here and give 0 too.
    bool ok = false;
    const double weight = value.toString().trimmed().toDouble(&ok);
    return ok ? weight : 0;
}

// Missing or null means no id and lets the caller look further. A value of the wrong kind throws,
// which ends the whole search in variationIdOf.
std::optional<qint64> analysisOptionId(const QJsonObject& option, const char* key)
{
    const QJsonValue v = option.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    // 12.0 passes as 12; 12.5 and the text "12" throw.
    if (!v.isDouble() || v.toDouble() != double(v.toInteger()))
        throw std::invalid_argument(std::string("variation ") + key + " is no whole number");
    return v.toInteger();
}
}

void OffersController::onCartChanged()
{
    // Must come before the counter: an own write that raised m_cartChanges would make a running
    // offline analysis drop its answer as outdated.
    if (m_ownCartWrites > 0)
        return;
    // Counted even while an order loads, so an offline answer worked out for the cart before the
    // load is not applied to the loaded one.
    ++m_cartChanges;
    CartController* cart = this->cart();
    if (cart && cart->isLoadingOrder()) {
        qDebug().noquote() << kAnalysisTag + QStringLiteral("Order loading, no re-analysis");
        return;
    }
    // The flag is needed besides the timer, because a finishing analysis cancels the timer; only
    // the flag then still tells of this change.
    if (m_runningAnalyses > 0)
        m_changedDuringAnalysis = true;
    startDebounce();
}

void OffersController::startDebounce()
{
    // One timer at most, and each change starts the wait anew: changes at 0, 300 and 600 ms lead
    // to one analysis at 1100 ms.
    cancelDebounce();
    m_debounce = Clock::instance().schedule(kReanalysisDelayMs, this, [this] {
        // The timer is spent once it fires. Left set, its id would keep analysisPending true and
        // be cancelled later for nothing.
        m_debounce = 0;
        CartController* cart = this->cart();
        // Asked again here, since an order can begin loading during the delay.
        if (cart && cart->isLoadingOrder()) {
            qDebug().noquote() << kAnalysisTag + QStringLiteral("Order loading, re-analysis skipped");
            return;
        }
        analyzeCart(); // runs on by itself
    });
}

void OffersController::cancelDebounce()
{
    if (m_debounce != 0)
        Clock::instance().cancel(std::exchange(m_debounce, 0));
}

// Must run once for each analyzeCart that raised the count, as long as the controller lives. With
// two runs overlapping, the first takes the count from 2 to 1 and leaves the change flag alone;
// the second reaches 0, takes the flag and starts a single new delay.
void OffersController::finishAnalysis()
{
    cancelDebounce();
    setLoading(false);
    --m_runningAnalyses;
    // A change that came while the cart was being analysed was not seen by
    // it: one more analysis follows.
    if (m_runningAnalyses == 0 && std::exchange(m_changedDuringAnalysis, false))
        startDebounce();
}

// Without a customers controller the answer is no, and the offline engine does the work.
bool OffersController::shouldUseOnlineApi() const
{
    auto* customers = ServiceRegistry::instance().find<CustomersController>();
    return customers && !customers->isWalkingCustomerSelected();
}

QCoro::Task<> OffersController::analyzeCart()
{
    // The controller can be destroyed while the coroutine waits. After each co_await self is
    // checked before any member is touched, and a destroyed controller ends the run without
    // finishAnalysis.
    QPointer<OffersController> self(this);
    ++m_runningAnalyses;
    try {
        CartController* cart = this->cart();
        if (!cart || cart->items().isEmpty()) {
            // Emptied by hand because this path skips announceDroppedCoupons: clearing the cart
            // gives no "Coupon Removed" notice.
            m_coupons.clear(); // gone with the cart's lines
            clearOffers();
            finishAnalysis();
            co_return;
        }
        const bool online = shouldUseOnlineApi();
        bool done = false;
        if (online) {
            setLoading(true);
            auto analysing = analyzeCartOnline();
            done = co_await std::move(analysing);
            if (!self)
                co_return;
        }
        // An online try that failed halfway may have left some offers in the cart. The offline
        // analysis clears discounts and reward lines before it applies its own, so the two
        // outcomes do not mix.
        if (!done) {
            auto analysing = analyzeCartOffline();
            co_await std::move(analysing);
            if (!self)
                co_return;
        }
    } catch (const std::exception& e) {
        // Nobody waits for an analysis: a failure is logged, not thrown into the void.
        qWarning().noquote() << kAnalysisTag + QStringLiteral("Analysis failed: ")
                + QString::fromUtf8(e.what());
        if (!self)
            co_return;
    }
    announceDroppedCoupons();
    finishAnalysis();
}

// Compares the remembered coupons with the offers applied now. A dropped code is erased as it is
// collected, so it is announced once and not again after the next analysis.
void OffersController::announceDroppedCoupons()
{
    QStringList codes;
    for (auto it = m_coupons.begin(); it != m_coupons.end();) {
        if (isApplied(it.key())) {
            ++it;
            continue;
        }
        codes << it.value();
        it = m_coupons.erase(it);
    }
    if (codes.isEmpty())
        return;
    // Dropping SAVE10 alone reads "Coupon SAVE10 was removed…"; with TEA5 as well it reads
    // "Coupons SAVE10, TEA5 were removed…".
    const QString which = codes.size() == 1 ? QStringLiteral("Coupon ") + codes.first() + QStringLiteral(" was")
                                            : QStringLiteral("Coupons ") + codes.join(QStringLiteral(", "))
            + QStringLiteral(" were");
    notify(QStringLiteral("warning"), QStringLiteral("Coupon Removed"),
        which + QStringLiteral(" removed when the cart changed. Apply it again to keep the discount."));
}

// True only when the answer was applied in full. Standard exceptions end here as false, which
// sends analyzeCart to the offline engine.
QCoro::Task<bool> OffersController::analyzeCartOnline()
{
    QPointer<OffersController> self(this);
    try {
        CartController* cart = this->cart();
        if (!cart)
            co_return false;
        const QList<QJsonObject> items = prepareCartItemsForAnalysis(cart->items());
        auto asking = m_service.analyzeCart(StoreInfoManager::branchId(), selectedCustomerId(), items);
        const std::optional<CartAnalysisResponse> response = co_await std::move(asking);
        if (!self)
            co_return false;
        // Nothing in the cart has been written up to here, so an unusable answer leaves the
        // earlier offers standing until the offline analysis replaces them.
        if (!response || !response->status) {
            qInfo().noquote() << kAnalysisTag + QStringLiteral("No usable online analysis, falling back to offline");
            co_return false;
        }
        if (CartController* now = this->cart()) {
            OwnCartWrite own(*this);
            now->clearRewardItems();
        }
        // Only the controller's own list is emptied here; the matching discounts leave the cart at
        // the start of processAnalysisResponse.
        setAppliedOffers({});
        setListedOffers({}, {});
        auto applying = processAnalysisResponse(response->data);
        co_await std::move(applying);
        if (!self)
            co_return false;
        // Has to follow the applying: it skips offers that are already applied, which it can only
        // tell once the analysis has put its own in.
        mergeServerOffers();
        cancelDebounce();
        qInfo().noquote() << kAnalysisTag
                + QStringLiteral("Online analysis: %1 offers applied, discount %2")
                      .arg(appliedOffers().size())
                      .arg(totalDiscount());
        co_return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << kAnalysisTag + QStringLiteral("Online analysis failed: ")
                + QString::fromUtf8(e.what());
        co_return false;
    }
}

QCoro::Task<> OffersController::processAnalysisResponse(CartAnalysisData data)
{
    if (CartController* cart = this->cart()) {
        // The guard's block ends before the co_await below. Held across the wait, it would hide
        // the cashier's changes made meanwhile.
        OwnCartWrite own(*this);
        cart->clearOfferDiscounts();
    }
    // The earlier setting is kept and put back on both the normal and the throwing path, so a
    // caller that had already silenced notices stays silenced.
    const bool suppressed = suppressNotifications();
    setSuppressNotifications(true);
    try {
        co_await processAutoApplyOffers(data.autoApplyOffers);
    } catch (...) {
        setSuppressNotifications(suppressed);
        throw;
    }
    setSuppressNotifications(suppressed);
    setAvailableOffers(data.offers);
    setBestOffer(data.bestOffer);
    setRecommendations(data.recommendations);
    qInfo().noquote() << kAnalysisTag
            + QStringLiteral("%1 offers listed, %2 recommendations, discount %3")
                  .arg(data.offers.size())
                  .arg(data.recommendations.size())
                  .arg(totalDiscount());
}

// Adds the offers confirmed with a saved order that the analysis did not bring back by itself.
void OffersController::mergeServerOffers()
{
    CartController* cart = this->cart();
    if (!cart || cart->serverConfirmedOffers().isEmpty())
        return;
    // A list of its own, so the cart writes in the loop cannot disturb the walk.
    const QList<QJsonObject> pending = cart->serverConfirmedOffers();
    QList<CartOffer> applied = appliedOffers();
    for (const QJsonObject& entry : pending) {
        const qint64 id = entry.value(QLatin1String("offerId")).toInteger();
        // Either trace is enough to skip the entry, since a second discount for the same offer
        // would count it twice.
        const bool onCart = std::any_of(cart->offerDiscounts().cbegin(), cart->offerDiscounts().cend(),
            [id](const OfferDiscount& d) { return d.offerId == id; });
        if (isApplied(id) || onCart)
            continue;
        CartOffer offer;
        offer.id = id;
        offer.name = entry.value(QLatin1String("name")).toString();
        // The saved amount is taken as it stands, not worked out anew for the present cart: an
        // entry with amount 20 gives savings and total benefit of 20.
        offer.type = QStringLiteral("fixed_amount");
        offer.savingsAmount = entry.value(QLatin1String("amount")).toDouble();
        offer.totalBenefit = offer.savingsAmount;
        offer.displayText = offer.name;
        offer.userMessage = QStringLiteral("Restored from saved order");
        offer.stackable = true;
        {
            OwnCartWrite own(*this);
            cart->applyOfferDiscount(int(id), offer.name, offer.savingsAmount);
        }
        applied << offer;
    }
    // The list is set first so that the total is worked out with the restored offers in it.
    setAppliedOffers(applied);
    calculateTotalDiscount();
}

QList<QJsonObject> OffersController::prepareCartItemsForAnalysis(const QList<CartItem>& lines)
{
    QList<QJsonObject> items;
    for (const CartItem& line : lines) {
        if (!earnsOffers(line))
            continue;
        bool whole = false;
        // " 42 " is read as 42, "A42" throws. One such line fails the whole list, so each caller
        // has to expect the exception.
        const qint64 itemId = line.id.trimmed().toLongLong(&whole);
        if (!whole)
            throw std::invalid_argument(("product id is no whole number: " + line.id).toStdString());
        QJsonObject item { { QStringLiteral("item_id"), itemId },
            { QStringLiteral("quantity"), line.quantity },
            { QStringLiteral("price"), line.numericPrice() },
            { QStringLiteral("total_price"), line.totalPrice() } };
        // Left out altogether when unknown, not sent as 0 or null.
        if (const auto variation = variationIdOf(line))
            item.insert(QStringLiteral("variation_id"), *variation);
        const QJsonObject& c = line.customizations;
        // Lines with a boxWeight get no weight_info. Otherwise the weight is multiplied by the
        // quantity: 0.25 with quantity 3 makes 0.75, followed by "kg" when no unit is given as
        // text.
        if (c.contains(QLatin1String("weight")) && !c.contains(QLatin1String("boxWeight"))) {
            const double weight = analysisWeightOf(c.value(QLatin1String("weight")));
            const QString unit = c.value(QLatin1String("unit")).toString(QStringLiteral("kg"));
            item.insert(QStringLiteral("weight_info"),
                threeDecimalText(weight * line.quantity) + u' ' + unit);
        }
        qDebug().noquote() << kAnalysisTag + QStringLiteral("Analysis item: ")
                + QString::fromUtf8(QJsonDocument(item).toJson(QJsonDocument::Compact));
        items << item;
    }
    return items;
}

// Matches the line's chosen texts against the names of its variation options, the size first. Any
// error ends in no id, so the line is still analysed, just without its variation.
std::optional<qint64> OffersController::variationIdOf(const CartItem& line)
{
    try {
        const QJsonObject& c = line.customizations;
        // Goes through the options group by group and stops at the first one for which pick gives
        // an id.
        auto walk = [&line](const std::function<std::optional<qint64>(const QJsonObject&)>& pick)
            -> std::optional<qint64> {
            for (auto group = line.variations.constBegin(); group != line.variations.constEnd(); ++group) {
                for (const QJsonValue& option : group.value().toArray()) {
                    if (const auto id = pick(option.toObject()))
                        return id;
                }
            }
            return std::nullopt;
        };
        // The size goes first because the loop below follows key order: with note "Small" and size
        // "Large" it would reach the note before the size.
        if (c.contains(QLatin1String("size"))) {
            const QString size = c.value(QLatin1String("size")).toString();
            const auto found = walk([&size](const QJsonObject& o) -> std::optional<qint64> {
                if (o.value(QLatin1String("name")).toString() != size)
                    return std::nullopt;
                // Only the size match also accepts item_variation_id: a "Large" option with no id
                // but item_variation_id 31 gives 31.
                if (const auto id = analysisOptionId(o, "id"))
                    return id;
                return analysisOptionId(o, "item_variation_id");
            });
            if (found)
                return found;
        }
        // Every non-empty text customization is tried, whatever its key; numbers and nested values
        // are passed over.
        for (auto it = c.constBegin(); it != c.constEnd(); ++it) {
            if (!it.value().isString() || it.value().toString().isEmpty())
                continue;
            const QString chosen = it.value().toString();
            const auto found = walk([&chosen](const QJsonObject& o) -> std::optional<qint64> {
                if (o.value(QLatin1String("name")).toString() != chosen)
                    return std::nullopt;
                return analysisOptionId(o, "id");
            });
            if (found)
                return found;
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << kAnalysisTag + QStringLiteral("No variation id: ")
                + QString::fromUtf8(e.what());
    }
    return std::nullopt;
}
