/*
 * Feeds the app bar's reservation, missed-call and bell displays from services found in the
 * registry. Their change signals are passed on as one `changed` signal, so the getters compute
 * values afresh instead of caching them. Order and relay changes also go through `totalChanged`,
 * which starts or stops the bell's rhythm according to the combined total. Taps are routed to the
 * navigator, the incoming orders panel or a dialog found at that moment.
 */
#include "AttentionIconsController.h"

#include "AppStateController.h"
#include "AttentionSources.h"
#include "Clock.h"
#include "FailedKotList.h"
#include "MqttService.h" // OrderMqttHandler's inline reader needs it whole
#include "OrderMqttHandler.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

AttentionIconsController::AttentionIconsController(QObject* parent)
    : QObject(parent)
    , m_shakeTimer(new ClockTimer(this))
{
    m_shakeTimer->setInterval(kShakeEveryMs);
    connect(m_shakeTimer, &ClockTimer::timeout, this, [this] {
        // Hiding the bell does not stop the timer, so each tick checks visibility before asking
        // for a shake.
        if (m_shown)
            emit shakeRequested();
    });
    // These three services are looked up only here, so they must be registered before this object
    // is built to count. The missed-calls dialog and the low-stock list are looked up at each use
    // instead.
    m_orders = registry().find<OrderMqttHandler>();
    m_relay = registry().find<RelayAttention>();
    m_state = registry().find<AppStateController>();
    m_reservationsAllowed = !StoreInfoManager::hidesReservationsMenu()
        && !StoreInfoManager::isQsrMode() && m_orders && m_state;
    if (m_orders) {
        // Starting from the current count keeps a first signal about reservations alone from
        // looking like a change of orders. Orders already waiting are picked up by `firstFrame`.
        m_lastPending = m_orders->incomingOrderCount();
        connect(m_orders, &OrderMqttHandler::countsChanged, this,
            &AttentionIconsController::ordersChanged);
        // A KOT that did not print waits on the bell until reprinted or dismissed.
        connect(m_orders->failedKots(), &FailedKotList::changed, this,
            &AttentionIconsController::othersChanged);
    }
    if (m_relay)
        connect(m_relay, &RelayAttention::changed, this, &AttentionIconsController::othersChanged);
    if (m_state)
        connect(m_state, &AppStateController::changed, this, &AttentionIconsController::changed);
}

AttentionIconsController::~AttentionIconsController() = default;

void AttentionIconsController::setNavigator(AppNavigator* navigator)
{
    if (m_navigator == navigator)
        return;
    m_navigator = navigator;
    emit navigatorChanged();
}

void AttentionIconsController::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit shownChanged();
}

QString AttentionIconsController::badgeText(int count, int max)
{
    if (count <= 0)
        return {};
    // With a max of 9, a count of 9 gives "9" and 12 gives "9+".
    return count > max ? QStringLiteral("%1+").arg(max) : QString::number(count);
}

bool AttentionIconsController::reservationsShown() const
{
    if (!m_reservationsAllowed || !m_state)
        return false;
    return m_state->tableReservationEnabled()
        || StoreInfoManager::outletType() == QLatin1String("salon");
}

bool AttentionIconsController::newReservations() const
{
    return m_orders && m_orders->reservationCount() >= 1;
}

int AttentionIconsController::reservationCount() const
{
    // Unseen reservations take precedence over today's appointments. With 2 new and 5 today this
    // returns 2, and once `tapReservations` has cleared the new ones it returns 5.
    if (newReservations())
        return m_orders->reservationCount();
    return m_state ? m_state->todayAppointmentsCount() : 0;
}

QString AttentionIconsController::reservationBadge() const
{
    return badgeText(reservationCount(), 9);
}

bool AttentionIconsController::missedCallsShown() const
{
    // Without a registered dialog a tap would have nothing to open, so the icon stays away even
    // when calls were missed.
    return m_state && !m_state->missedCalls().isEmpty()
        && registry().isRegistered<MissedCallsDialog>();
}

QString AttentionIconsController::missedCallsBadge() const
{
    return m_state ? badgeText(int(m_state->missedCalls().size()), 9) : QString();
}

bool AttentionIconsController::bellLive() const
{
    return !m_orders.isNull() || !m_relay.isNull();
}

int AttentionIconsController::bellTotal() const
{
    // A missing service adds nothing: 2 incoming orders, 1 unprinted KOT and no relay give 3.
    return (m_orders ? m_orders->incomingOrderCount() + m_orders->failedKots()->count() : 0)
        + (m_relay ? m_relay->pendingCount() : 0);
}

QString AttentionIconsController::bellBadge() const
{
    return badgeText(bellTotal(), 99);
}

void AttentionIconsController::tapReservations()
{
    if (m_orders)
        m_orders->clearReservationCount();
    if (m_navigator)
        m_navigator->push(QStringLiteral("/appointments"));
}

void AttentionIconsController::tapMissedCalls()
{
    if (auto* calls = registry().find<MissedCallsDialog>())
        calls->showMissedCalls();
}

void AttentionIconsController::tapBell()
{
    // Waiting orders win, so the low-stock panel is reachable from the bell only while the total
    // is 0.
    if (bellTotal() > 0) {
        emit incomingOrdersPanelRequested();
        return;
    }
    auto* lowStock = registry().find<LowStockNotifications>();
    if (lowStock && lowStock->count() > 0)
        lowStock->showPanel();
}

void AttentionIconsController::firstFrame()
{
    if (bellLive() && bellTotal() > 0)
        startAnimations();
}

// Only a change of the waiting orders moves the bell; the reservation count
// shares the feed's signal.
void AttentionIconsController::ordersChanged()
{
    emit changed();
    const int pending = m_orders ? m_orders->incomingOrderCount() : 0;
    if (pending == m_lastPending)
        return;
    m_lastPending = pending;
    // The full total is passed, not `pending`: when the last order goes but one KOT is still
    // unprinted, the total is 1 and the bell keeps going.
    totalChanged(bellTotal());
}

// The relay's orders or the feed's unprinted KOTs.
void AttentionIconsController::othersChanged()
{
    emit changed();
    totalChanged(bellTotal());
}

void AttentionIconsController::totalChanged(int total)
{
    if (total < 1)
        stopAnimations();
    else
        startAnimations();
}

void AttentionIconsController::startAnimations()
{
    if (!m_shown)
        return;
    if (!m_animating) {
        m_animating = true;
        emit animatingChanged();
    }
    // This is outside the check above, so a change while the bell already pulses still shakes it
    // at once.
    emit shakeRequested();
    m_shakeTimer->start(); // the rhythm begins anew
}

void AttentionIconsController::stopAnimations()
{
    if (!m_shown)
        return;
    m_shakeTimer->stop();
    if (m_animating) {
        m_animating = false;
        emit animatingChanged();
    }
}
