// The selected customer's loyalty figures, membership discount and offers.
#include "CustomersController.h"

#include "ApiService.h"
#include "AppConfig.h"
#include "AppSnackbar.h"
#include "CartController.h"
#include "CartPeers.h"
#include "Clock.h"
#include "JsonKinds.h"
#include "MoneyRounding.h"
#include "Preferences.h"
#include "ServiceRegistry.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <exception>

namespace {
const QString kBenefitsTag = QStringLiteral("[CustomersController] ");

// "available", "min_redemption_points": text form parsed as a decimal.
std::optional<double> benefitsDecimal(const QJsonObject& o, const QString& key)
{
    return JsonKinds::decimalFromText(o.value(key));
}

QString benefitsPercentText(double percentage)
{
    // Drops the fraction, so 12.5 reads "12". Only the notices use this text; the cart is given
    // the full percentage.
    return QString::number(static_cast<qint64>(percentage));
}
}

QVariant CustomersController::activeMembershipValue() const
{
    // An empty QVariant reaches QML as undefined, which tells "no plan" from a plan with zero
    // figures.
    if (!m_membership)
        return {};
    return QVariantMap { { QStringLiteral("name"), m_membership->name },
        { QStringLiteral("discount_percentage"), m_membership->discountPercentage },
        { QStringLiteral("min_order_amount"), m_membership->minOrderAmount } };
}

void CustomersController::onCustomerSelectionChanged(qint64 id)
{
    qInfo().noquote() << kBenefitsTag + QStringLiteral("Customer selection changed to id %1").arg(id);
    // Makes answers still under way out of date. If customer 5 asked under serial 1 and customer 8
    // is then picked under serial 2, the late answer for 5 finds 1 != 2 and is dropped. Counted
    // before the cart is looked up, so it holds without a cart too.
    const quint64 serial = ++m_selectionSerial;
    auto* cart = ServiceRegistry::instance().find<CartController>();
    if (!cart) {
        qWarning().noquote() << kBenefitsTag + QStringLiteral("No cart controller registered");
        return;
    }
    // The former customer's discount goes at once, without waiting for the new plan. With
    // m_membership empty, cart changes in the meantime make evaluateMembershipDiscount return
    // early.
    cart->clearMembershipDiscount();
    m_membership.reset();
    m_membershipApplied = false;
    m_lockedNoticeShown = false;
    emit membershipChanged();
    // Points redeemed belong to the customer who had them.
    cart->clearLoyaltyRedemption();
    if (!isWalkingCustomerSelected() && id > 0) {
        // Neither request is waited for, so the two run side by side and may finish in either
        // order; each checks the serial for itself.
        fetchAndApplyMembershipDiscount(id, serial);
        fetchLoyaltyBalance(id, serial);
    } else {
        // The walk-in customer shows no points, while the redemption limits stay as last set.
        setLoyalty(0, m_loyaltyMin, m_loyaltyMax);
    }
    if (cart->items().isEmpty())
        return;
    // m_initializing is read when the timer fires, not now, so a pick made shortly before start-up
    // ends can still show its notices.
    Clock::instance().schedule(kOffersRefreshDelayMs, this, [this, id] {
        refreshOffersForCustomer(id, !m_initializing);
    });
}

void CustomersController::setLoyalty(double points, double minimum, std::optional<double> maximum)
{
    // Stops loyaltyChanged from firing when a new answer brings the same three figures.
    if (points == m_loyaltyPoints && minimum == m_loyaltyMin && maximum == m_loyaltyMax)
        return;
    m_loyaltyPoints = points;
    m_loyaltyMin = minimum;
    m_loyaltyMax = maximum;
    emit loyaltyChanged();
}

QCoro::Task<> CustomersController::fetchLoyaltyBalance(qint64 id, quint64 serial)
{
    if (!isOnline() || !m_api) {
        // Only balances are cached, so the limits stay as they were. A customer never cached shows
        // 0.
        setLoyalty(cachedLoyaltyBalance(id).value_or(0), m_loyaltyMin, m_loyaltyMax);
        co_return;
    }
    QPointer<CustomersController> self(this);
    auto asking = m_api->fetchCustomerLoyaltySummary(id);
    const ApiResponse answer = co_await std::move(asking);
    // The pointer is tested first because reading m_selectionSerial already needs a living
    // controller.
    if (!self || serial != m_selectionSerial)
        co_return;
    // A refused or null answer sets everything to zero; the cached balance is used only offline or
    // when the answer has the wrong shape.
    if (!answer.success || !answer.data || JsonKinds::isNull(*answer.data)) {
        setLoyalty(0, 0, std::nullopt);
        co_return;
    }
    if (!answer.data->isObject()) {
        qWarning().noquote() << kBenefitsTag + QStringLiteral("Loyalty summary is not an object");
        setLoyalty(cachedLoyaltyBalance(id).value_or(0), 0, std::nullopt);
        co_return;
    }
    // A missing level turns into an empty object, so the lookup ends at 0 instead of failing.
    // {"loyalty":{"points":{"available":"120.5"}}} gives 120.5.
    const QJsonObject data = answer.data->toObject();
    const QJsonObject points = data.value(QLatin1String("loyalty")).toObject()
                                   .value(QLatin1String("points")).toObject();
    const double available = benefitsDecimal(points, QStringLiteral("available")).value_or(0);
    // Kept for a later selection of this customer while offline. A missing balance is stored as 0
    // as well.
    cacheLoyaltyBalance(id, available);
    const QJsonValue program = data.value(QLatin1String("loyalty_program"));
    const QJsonObject programObject = program.toObject();
    const double minimum = program.isObject()
        ? benefitsDecimal(programObject, QStringLiteral("min_redemption_points")).value_or(0)
        : 0;
    // An absent maximum stays empty, to be told from a maximum of 0, whereas an absent minimum
    // becomes 0.
    const std::optional<double> maximum = program.isObject()
        ? benefitsDecimal(programObject, QStringLiteral("max_redemption_points"))
        : std::nullopt;
    setLoyalty(available, minimum, maximum);
}

void CustomersController::cacheLoyaltyBalance(qint64 id, double balance)
{
    Preferences& prefs = Preferences::instance();
    // One JSON object holds the balances of all customers under their ids, such as
    // {"7":120.5,"12":30}. It is read, changed and written back whole, so the other entries
    // survive. Text that does not parse gives an empty object, and the new text then holds this
    // customer alone.
    QJsonObject cache = QJsonDocument::fromJson(prefs.getString(loyaltyCacheKey()).toUtf8()).object();
    cache.insert(QString::number(id), balance);
    const QString text = QString::fromUtf8(QJsonDocument(cache).toJson(QJsonDocument::Compact));
    if (!prefs.setString(loyaltyCacheKey(), text))
        qWarning().noquote() << kBenefitsTag + QStringLiteral("Loyalty balance not cached: ")
                + prefs.lastError();
}

std::optional<double> CustomersController::cachedLoyaltyBalance(qint64 id)
{
    const QString text = Preferences::instance().getString(loyaltyCacheKey());
    if (text.isEmpty())
        return std::nullopt;
    const QJsonValue entry = QJsonDocument::fromJson(text.toUtf8()).object().value(QString::number(id));
    if (entry.isUndefined() || entry.isNull())
        return std::nullopt;
    // True for any JSON number, whole ones included. A balance stored as the text "30" is logged
    // and treated as not cached.
    if (!entry.isDouble()) {
        qWarning().noquote() << kBenefitsTag + QStringLiteral("Cached loyalty balance unreadable for %1").arg(id);
        return std::nullopt;
    }
    return entry.toDouble();
}

QCoro::Task<> CustomersController::fetchAndApplyMembershipDiscount(qint64 id, quint64 serial)
{
    // Memberships are not cached, so an offline selection gets no discount; the selection handler
    // has already cleared the former one.
    if (!isOnline() || !m_api)
        co_return;
    QPointer<CustomersController> self(this);
    auto asking = m_api->fetchCustomerActiveMembership(id);
    const ApiResponse answer = co_await std::move(asking);
    if (!self || serial != m_selectionSerial)
        co_return;
    if (!answer.success || !answer.data || JsonKinds::isNull(*answer.data))
        co_return;
    if (!answer.data->isArray()) {
        qWarning().noquote() << kBenefitsTag + QStringLiteral("Memberships are not a list");
        co_return;
    }
    // The first usable entry wins, in the order of the answer, even if a later plan gives more.
    for (const QJsonValue& entry : answer.data->toArray()) {
        const QJsonObject o = entry.toObject();
        if (!entry.isObject() || o.value(QLatin1String("status")) != QJsonValue(QStringLiteral("active")))
            continue;
        if (!o.value(QLatin1String("plan")).isObject())
            continue;
        const QJsonObject plan = o.value(QLatin1String("plan")).toObject();
        Membership m;
        m.name = JsonKinds::textForm(plan.value(QLatin1String("name"))).value_or(QString());
        m.discountPercentage = benefitsDecimal(plan, QStringLiteral("discount_percentage")).value_or(0);
        m.minOrderAmount = benefitsDecimal(plan, QStringLiteral("min_order_amount")).value_or(0);
        // The name appears in the notices and goes to the cart, so a plan without one is passed
        // over. The negated test also rejects NaN, which a plain "<= 0" would let through.
        if (m.name.isEmpty() || !(m.discountPercentage > 0))
            continue;
        // Stored before the evaluation, which reads it from here. The change is announced even
        // when the cart is still below the minimum, so the plan can be shown while locked.
        m_membership = m;
        emit membershipChanged();
        evaluateMembershipDiscount();
        co_return;
    }
}

// Runs when a plan arrives and again on each cart change. m_membershipApplied and
// m_lockedNoticeShown remember the last outcome, so repeated calls on the same side of the minimum
// do nothing new.
void CustomersController::evaluateMembershipDiscount()
{
    auto* cart = ServiceRegistry::instance().find<CartController>();
    if (!m_membership || !cart)
        return;
    // A copy, so the name and figures stay usable below even if a handler of the signals sent here
    // resets m_membership.
    const Membership plan = *m_membership;
    const double total = cart->saleAmount(); // returned lines buy nothing
    const QString percent = benefitsPercentText(plan.discountPercentage);
    // A plan without a minimum applies at once. With a minimum of 50, a total of 50 qualifies and
    // 49.99 does not.
    if (!(plan.minOrderAmount > 0) || total >= plan.minOrderAmount) {
        if (m_membershipApplied)
            return;
        // Set before the cart is touched: if applying the discount makes the cart report a change,
        // the nested call returns at the check above.
        m_membershipApplied = true;
        // Lets the locked notice appear again if the total later falls below the minimum.
        m_lockedNoticeShown = false;
        cart->applyMembershipDiscount(plan.name, plan.discountPercentage);
        emit membershipChanged();
        AppSnackbar::instance().showNotice(QStringLiteral("Membership Discount Applied"),
            plan.name + QStringLiteral(" — ") + percent + QStringLiteral("% off on this order"),
            QColor(0x7B1FA2), 3000, true, QStringLiteral("💳"));
        return;
    }
    // The total has dropped under the minimum, for instance after a line was removed, so the
    // discount is taken back.
    if (m_membershipApplied) {
        cart->clearMembershipDiscount();
        m_membershipApplied = false;
        emit membershipChanged();
    }
    // Without this, every item added below the minimum would bring up the notice again.
    if (m_lockedNoticeShown)
        return;
    m_lockedNoticeShown = true;
    // Rounded to money first so 36.80000001 reads 37, not 38 for 37.0000001.
    const auto shortfall = static_cast<qint64>(std::ceil(MoneyRounding::round(plan.minOrderAmount - total)));
    // With a minimum of 50 and a total of 13.20 the shortfall is 36.80, and the notice asks for
    // 37.
    AppSnackbar::instance().showNotice(QStringLiteral("Membership Benefit Locked"),
        QStringLiteral("Add ") + AppConfig::currencySymbol() + QString::number(shortfall)
            + QStringLiteral(" more to unlock ") + plan.name + QStringLiteral(" — ") + percent
            + QStringLiteral("% off"),
        QColor(0xFFA000), 4000, true, QStringLiteral("🔒"));
}

QCoro::Task<> CustomersController::refreshOffersForCustomer(qint64 id, bool showNotifications)
{
    QPointer<CustomersController> self(this);
    auto* offers = ServiceRegistry::instance().find<CartOffers>();
    auto* cart = ServiceRegistry::instance().find<CartController>();
    bool failed = false;
    try {
        // Thrown so that a missing controller takes the same path as a failed analysis.
        if (!offers || !cart)
            throw std::runtime_error("offers or cart controller missing");
        // Earlier discounts, reward items and offers go first, so the analysis starts from a cart
        // without the former customer's benefits.
        cart->clearOfferDiscounts();
        cart->clearRewardItems();
        offers->clearAllOffers();
        co_await offers->analyzeCart();
    } catch (const std::exception& e) {
        qWarning().noquote() << kBenefitsTag + QStringLiteral("Offers refresh for %1 failed: ").arg(id)
                + QString::fromUtf8(e.what());
        // Only noted here, because the notice must wait until the controller is known to be alive.
        failed = true;
    }
    if (!self)
        co_return;
    if (!showNotifications) {
        qInfo().noquote() << kBenefitsTag + QStringLiteral("Offers refreshed for %1").arg(id);
        co_return;
    }
    AppSnackbar& notices = AppSnackbar::instance();
    if (failed) {
        notices.showNotice(QStringLiteral("Offers Update Failed"),
            QStringLiteral("Unable to refresh offers for selected customer. Please try again."),
            QColor(0xF57C00), 2000, true, QStringLiteral("\u26A0"));
        co_return;
    }
    // The pointer is not null here: a missing offers controller has set failed and returned above.
    const int applied = offers->appliedOfferCount();
    const int available = offers->availableOfferCount();
    const QString name = getSelectedCustomerName();
    const auto counted = [&name](int n, const QString& how) {
        // Gives "1 offer available for Walk-in Customer!" and "3 offers available for Walk-in
        // Customer!".
        return QString::number(n) + QStringLiteral(" offer") + (n >= 2 ? QStringLiteral("s") : QString())
            + how + name + QStringLiteral("!");
    };
    // Applied offers take precedence: with 2 applied and 5 available the notice speaks of the 2
    // alone.
    if (applied >= 1 || available >= 1) {
        notices.showNotice(QStringLiteral("🎉 Customer Offers Updated!"),
            applied >= 1 ? counted(applied, QStringLiteral(" automatically applied for "))
                         : counted(available, QStringLiteral(" available for ")),
            QColor(0x1976D2), 3000, true, QStringLiteral("👤"));
    } else if (!isWalkingCustomerSelected()) {
        // Reached only for a named customer; the walk-in without offers gets no notice.
        notices.showNotice(QStringLiteral("No Customer Offers"),
            QStringLiteral("No special offers available for ") + name + QStringLiteral(" at this time."),
            QColor(0x757575), 2000, true, QStringLiteral("\u2139"));
    }
}
