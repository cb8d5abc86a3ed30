/*
 * Keeps the list of relayed orders in step with the relay and rings while some need attention.
 * start() loads the stored pairing, fetches the orders, then follows one MQTT topic per paired
 * outlet other than this branch, with a repeating refresh to catch what the feed missed. Feed
 * messages and accept or reject calls change the same m_orders and m_new, from which the pending
 * count and the alert follow. Work suspended across a stop is recognised by m_generation, and
 * several coroutines hold a QPointer because the controller may be deleted while they wait.
 * Accepting an order also starts its printing, which runs on by itself.
 */
#include "OutletRelayController.h"

#include "AlertSound.h"
#include "AppSnackbar.h"
#include "Clock.h"
#include "EnvironmentConfig.h"
#include "FeedSettings.h"
#include "MqttService.h"
#include "OrderStates.h"
#include "OutletRelayStore.h"
#include "PrinterProvider.h"
#include "RelayFeedMessage.h"
#include "RelayOrderPrinter.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

#include <QPointer>
#include <QScopeGuard>
#include <QColor>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {
// Statuses after which a new order no longer asks for attention.
bool relayEndedStatus(qint64 status)
{
    return status == OrderStatus::Canceled || status == OrderStatus::Rejected || status == OrderStatus::Returned;
}

// Returns null when no MQTT service is registered, so the relay can still work from the periodic
// refresh alone.
MqttService* relayMqtt()
{
    auto& registry = ServiceRegistry::instance();
    if (!registry.isRegistered<MqttService>(MqttService::registryTag()))
        return nullptr;
    return registry.find<MqttService>(MqttService::registryTag());
}
}

OutletRelayController::OutletRelayController(
    std::shared_ptr<AlertSound> sound, std::shared_ptr<FeedSettings> settings, QObject* parent)
    : QObject(parent)
    , m_sound(std::move(sound))
    , m_settings(std::move(settings))
{
}

OutletRelayController::~OutletRelayController()
{
    onClose();
}

// True only while the order is pending and flagged for manual acceptance; a pending order without
// the flag does not wait for anyone.
bool OutletRelayController::waitsForAccept(const RelayOrder& order)
{
    return order.requiresManualAccept && order.status == OrderStatus::Pending;
}

// An order counts either because it waits for acceptance or because it was announced as new, is
// not yet acknowledged and has not ended. A new order that gets cancelled thus drops out without
// being removed from the set.
bool OutletRelayController::needsAttention(const RelayOrder& order, const QSet<qint64>& newIds)
{
    return waitsForAccept(order) || (newIds.contains(order.id) && !relayEndedStatus(order.status));
}

int OutletRelayController::pendingCount() const
{
    return int(std::count_if(m_orders.cbegin(), m_orders.cend(),
        [this](const RelayOrder& o) { return needsAttention(o, m_new); }));
}

QList<RelayOrder> OutletRelayController::pendingOrders() const
{
    QList<RelayOrder> out;
    for (const RelayOrder& o : m_orders) {
        if (needsAttention(o, m_new))
            out << o;
    }
    return out;
}

// Narrower than pendingCount(): new orders that merely await acknowledgement do not count here.
bool OutletRelayController::hasActionableOrders() const
{
    return std::any_of(m_orders.cbegin(), m_orders.cend(), waitsForAccept);
}

// Id 0 is never this branch, even if branchId() itself returns 0.
bool OutletRelayController::isOwnBrand(qint64 id) const
{
    return id != 0 && id == StoreInfoManager::branchId();
}

// Brings the service up from the stored pairing, or reports it as unpaired when no token is
// stored. The sound setting is loaded first, so it is right in both cases.
QCoro::Task<> OutletRelayController::start()
{
    m_soundEnabled = OutletRelayStore::loadSoundEnabled();
    emit soundEnabledChanged();
    const QString token = OutletRelayStore::loadToken();
    if (token.isEmpty()) {
        m_paired = false;
        emit pairingChanged();
        co_return;
    }
    // A second call must not reset the running feed and timer. stop() clears the flag, which lets
    // pair() start again with new data.
    if (m_started)
        co_return;
    m_started = true;
    api.deviceToken = token;
    m_outlets = OutletRelayStore::loadOutlets();
    m_deviceName = OutletRelayStore::loadDeviceName();
    m_paired = true;
    emit pairingChanged();
    co_await reconcile();
    // Not awaited, since MQTT may take up to about 20 polls of 500 ms, or 10 s, to be ready. A
    // QCoro task starts at once and runs on after its handle is dropped, so the refresh timer is
    // set without that delay.
    auto subscribing = subscribeTopics();
    scheduleRefresh();
}

// Arms one refresh in kRefreshMs, two minutes from now. Cancelling the previous timer first keeps
// a single chain running however often this is called.
void OutletRelayController::scheduleRefresh()
{
    Clock::instance().cancel(m_refreshTimer);
    const quint64 generation = m_generation;
    m_refreshTimer = Clock::instance().schedule(kRefreshMs, this, [this, generation] {
        // A callback from before a stop carries an older generation and ends here without arming
        // another timer.
        if (generation != m_generation)
            return;
        // Rearmed before the fetch, so a slow or failed answer cannot break the chain.
        scheduleRefresh();
        // The controller may go while the relay answers the refresh.
        [](QPointer<OutletRelayController> self) -> QCoro::Task<> {
            // self is a parameter and not a capture: parameters are copied into the coroutine's
            // frame, whereas captures would vanish with the temporary lambda at the first
            // suspension.
            co_await self->reconcile();
            if (!self)
                co_return;
            // Repeated with each refresh, so a broker that was not ready or a subscription that
            // failed gets another try.
            auto subscribing = self->subscribeTopics();
        }(this);
    });
}

// Waits for MQTT, rebuilds the topic map and subscribes. It may run many times: the map is
// replaced each time and the listener is connected just once.
QCoro::Task<> OutletRelayController::subscribeTopics()
{
    MqttService* mqtt = relayMqtt();
    if (!mqtt)
        co_return;
    const quint64 generation = m_generation;
    // The controller may go (sign-out) while MQTT is still not ready.
    QPointer<OutletRelayController> self(this);
    auto wait = MqttService::waitUntilReady(mqtt, kReadyPolls, kReadyPollMs);
    const bool ready = co_await std::move(wait);
    // A stop or a new pairing during the wait makes this run stale; going on would put back topics
    // that stop() has cleared.
    if (!self || generation != m_generation)
        co_return;
    if (!ready) {
        qDebug().noquote() << QStringLiteral(
            "[CloudKitchen] MQTT not ready — relying on the periodic refresh for now");
        co_return;
    }
    m_topics.clear();
    const QString prefix = EnvironmentConfig::mqttTopicPrefix();
    for (const PairedOutlet& outlet : std::as_const(m_outlets)) {
        // This branch's own orders are left out here and in reconcile(). For prefix "p" and outlet
        // 7 the entry is "p/7/orders" with value 7, the brand id handed on with each message.
        if (!isOwnBrand(outlet.id))
            m_topics.insert(
                prefix + u'/' + QString::number(outlet.id) + QStringLiteral("/orders"), outlet.id);
    }
    for (auto it = m_topics.cbegin(); it != m_topics.cend(); ++it) {
        QString error;
        // The first failure ends the attempt, before the listener is connected if there is none
        // yet; the next refresh tries again.
        if (!mqtt->subscribe(it.key(), &error)) {
            qDebug().noquote() << QStringLiteral("[CloudKitchen] subscribe error: ") + error;
            co_return;
        }
    }
    // The lambda looks in m_topics when a message arrives, so a rebuilt map takes effect without
    // reconnecting.
    if (!m_listener) {
        m_listener = connect(mqtt, &MqttService::messageReceived, this,
            [this](const QString& topic, const QByteArray& payload) {
                // The MQTT service is shared, so messages for topics outside the map are dropped
                // here.
                const auto found = m_topics.constFind(topic);
                if (found == m_topics.cend() || payload.isEmpty())
                    return;
                _handlePayload(found.value(), QString::fromUtf8(payload));
            });
    }
    qDebug().noquote() << QStringLiteral("[CloudKitchen] following ")
            + QString::number(m_topics.size()) + QStringLiteral(" brand(s)");
}

// Sorts a feed message by its type. Unreadable text and other types are ignored, and an update for
// an order that is not listed does not add it.
void OutletRelayController::_handlePayload(qint64 brandId, const QString& text)
{
    const std::optional<QVariantMap> message = RelayFeedMessage::read(text);
    if (!message)
        return;
    const QString type = message->value(QStringLiteral("message_type")).toString();
    if (type == QLatin1String("new_order")) {
        handleNewOrder(brandId, *message);
    } else if (type == QLatin1String("order_update")) {
        const auto update = RelayFeedMessage::statusUpdate(*message);
        if (!update)
            return;
        const qint64 orderId = update->first;
        const qint64 newStatus = update->second;
        const auto listed = std::find_if(m_orders.cbegin(), m_orders.cend(),
            [orderId](const RelayOrder& o) { return o.id == orderId; });
        if (listed == m_orders.cend())
            return;
        // Anyone who can publish on the topic could silence a waiting order:
        // an update that ends the need for attention waits for the relay's word.
        if (needsAttention(*listed, m_new)
            && !needsAttention(listed->withStatus(newStatus), m_new)) {
            auto confirming = confirmUpdate(orderId, newStatus);
            return;
        }
        _updateStatus(orderId, newStatus);
    }
}

// Asks the relay whether the order really has the status the feed claimed, and applies it only
// then. Otherwise the order stays as it was and the alert goes on.
QCoro::Task<> OutletRelayController::confirmUpdate(qint64 orderId, qint64 status)
{
    QPointer<OutletRelayController> self(this);
    const auto detail = co_await api.fetchOrderDetail(orderId);
    if (!self)
        co_return;
    // Success alone is not enough, because null "data" is returned as an empty order; both the id
    // and the status have to match the claim.
    if (!detail.success || !detail.data || detail.data->id() != orderId
        || detail.data->status() != status) {
        qDebug().noquote() << QStringLiteral("[CloudKitchen] update of #")
                + QString::number(orderId) + QStringLiteral(" not confirmed by the relay; ignored");
        co_return;
    }
    _updateStatus(orderId, status);
}

// The order enters the list before it is announced, so whoever reacts to the alert already finds
// it there. A repeated message refreshes the stored order but does not ring again.
void OutletRelayController::handleNewOrder(qint64 brandId, const QVariantMap& message)
{
    const std::optional<RelayOrder> read = RelayFeedMessage::newOrder(brandId, message);
    if (!read)
        return;
    const RelayOrder order = withBrandName(*read);
    upsert(order);
    announce(order);
}

// A name sent with the order wins; otherwise it comes from the paired outlet with the same id.
// With no match the order stays unnamed.
RelayOrder OutletRelayController::withBrandName(const RelayOrder& order) const
{
    if (!order.branchName.isEmpty())
        return order;
    for (const PairedOutlet& outlet : m_outlets) {
        if (outlet.id == order.branchId)
            return order.withBranchName(outlet.name);
    }
    return order;
}

// Replaces the order with the same id or appends it, so an id stays unique in the list when the
// feed repeats it.
void OutletRelayController::upsert(const RelayOrder& order)
{
    const auto it = std::find_if(
        m_orders.begin(), m_orders.end(), [&](const RelayOrder& o) { return o.id == order.id; });
    if (it != m_orders.end())
        *it = order;
    else
        m_orders << order;
    sortOrders();
    emit ordersChanged();
}

// Newest first. An order without a time counts as placed in 1970 and goes to the end, and the
// stable sort keeps equal times in their current order.
void OutletRelayController::sortOrders()
{
    const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0);
    std::stable_sort(
        m_orders.begin(), m_orders.end(), [&](const RelayOrder& a, const RelayOrder& b) {
            return a.placedAt.value_or(epoch) > b.placedAt.value_or(epoch);
        });
}

// Rings at most once for an id until unpair() clears the record. An order waiting for acceptance
// is not put in m_new, since its status already makes it count; others go in and stay until
// acknowledged.
void OutletRelayController::announce(const RelayOrder& order)
{
    if (m_announced.contains(order.id))
        return;
    m_announced.insert(order.id);
    if (waitsForAccept(order)) {
        ring();
        return;
    }
    if (relayEndedStatus(order.status))
        return;
    m_new.insert(order.id);
    // Emitted again after upsert() because m_new has changed the pending count.
    emit ordersChanged();
    ring();
}

void OutletRelayController::setAlerting(bool value)
{
    if (m_alerting == value)
        return;
    m_alerting = value;
    emit alertingChanged();
}

// The alerting state is set even when sound is off, so the interface can still show it; the loop
// needs both switches on and a sound object.
void OutletRelayController::ring()
{
    setAlerting(true);
    const bool aggregatorSound = m_settings ? m_settings->aggregatorSound() : true;
    if (m_soundEnabled && aggregatorSound && m_sound)
        m_sound->playLoop();
}

void OutletRelayController::stopAlert()
{
    setAlerting(false);
    if (m_sound)
        m_sound->stop();
}

// Starts the ring again only for orders that still wait for acceptance, not for new ones awaiting
// acknowledgement.
void OutletRelayController::resumeAlert()
{
    if (hasActionableOrders())
        ring();
}

void OutletRelayController::acknowledgeNew(qint64 orderId)
{
    m_new.remove(orderId);
    emit ordersChanged();
    stopIfNothingPending();
}

// Switching off silences the loop but leaves isAlerting as it is. Switching on does not start the
// loop; that takes the next ring().
void OutletRelayController::setSoundEnabled(bool value)
{
    m_soundEnabled = value;
    emit soundEnabledChanged();
    OutletRelayStore::saveSoundEnabled(value);
    if (!value && m_sound)
        m_sound->stop();
}

void OutletRelayController::stopIfNothingPending()
{
    if (pendingCount() == 0)
        stopAlert();
}

// Changes the status in the local list only, with no question to the relay. An id that is not
// listed is ignored, and the alert ends if this was the last order needing attention.
void OutletRelayController::_updateStatus(qint64 orderId, qint64 status)
{
    const auto it = std::find_if(
        m_orders.begin(), m_orders.end(), [&](const RelayOrder& o) { return o.id == orderId; });
    if (it == m_orders.end())
        return;
    *it = it->withStatus(status);
    emit ordersChanged();
    stopIfNothingPending();
}

// Replaces the list with the relay's answer. A failed fetch leaves everything untouched. It may
// end the alert but does not start one, so an order first seen here is listed without ringing.
QCoro::Task<> OutletRelayController::reconcile()
{
    if (!m_paired)
        co_return;
    // The controller may go (sign-out, a route's end) while the relay answers.
    QPointer<OutletRelayController> self(this);
    const auto fetched = co_await api.fetchOrders();
    if (!self)
        co_return;
    if (!fetched.success || !fetched.data)
        co_return;
    QList<RelayOrder> fresh;
    QSet<qint64> freshIds;
    for (const RelayOrder& order : *fetched.data) {
        if (isOwnBrand(order.branchId))
            continue;
        fresh << withBrandName(order);
        freshIds.insert(order.id);
    }
    // Waiting orders that the relay's list lacks are kept for 12 hours (43200 s). At 20:00 the
    // limit is 08:00: one placed at 09:00 stays and one from 07:30 goes. An order without a time
    // stays.
    const QDateTime cutoff = Clock::instance().now().addSecs(-43200);
    for (const RelayOrder& order : std::as_const(m_orders)) {
        if (!freshIds.contains(order.id) && waitsForAccept(order)
            && (!order.placedAt || *order.placedAt > cutoff))
            fresh << order;
    }
    m_orders = fresh;
    sortOrders();
    emit ordersChanged();
    stopIfNothingPending();
}

// Shared path of accept and reject. Returns nothing on success and the error text on failure;
// nothing is also returned when the controller has gone, so an empty result then says nothing
// about the order.
QCoro::Task<std::optional<QString>> OutletRelayController::act(
    qint64 orderId, bool accept, QString reason)
{
    // Marks the order as busy for the interface; both ways out below must remove it again while
    // the controller exists.
    m_busy.insert(orderId);
    emit busyChanged();
    QPointer<OutletRelayController> self(this);
    RelayResult<RelayOrderDetail> result;
    if (accept)
        result = co_await api.acceptOrder(orderId);
    else
        result = co_await api.rejectOrder(orderId, reason);
    if (!self)
        co_return std::nullopt;
    if (!result.success) {
        const QString message
            = result.message.isEmpty() ? QStringLiteral("Please try again") : result.message;
        snack(accept ? QStringLiteral("Could not accept") : QStringLiteral("Could not reject"),
            message);
        m_busy.remove(orderId);
        emit busyChanged();
        co_return message;
    }
    // Applied locally before the fetch, so the order stops counting as waiting even if reconcile()
    // gets no answer.
    _updateStatus(orderId, wire(accept ? OrderStatus::Accept : OrderStatus::Rejected));
    co_await reconcile();
    if (!self)
        co_return std::nullopt;
    // Covers an order that was not in the list when the fetch also failed: both calls above then
    // return before their own check.
    if (pendingCount() == 0)
        stopAlert();
    if (accept) {
        // Not awaited, so the order leaves the busy set while printing goes on; isPrinting() tells
        // when it has ended. The accept's answer serves as fallback if the detail cannot be loaded
        // again.
        auto printing = printAcceptedOrder(orderId, result.data);
    }
    m_busy.remove(orderId);
    emit busyChanged();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> OutletRelayController::acceptOrder(qint64 orderId)
{
    co_return co_await act(orderId, true, QString());
}

QCoro::Task<std::optional<QString>> OutletRelayController::rejectOrder(
    qint64 orderId, QString reason)
{
    co_return co_await act(orderId, false, reason);
}

// Prints the kitchen ticket and the bill of an accepted order. Problems are shown as a notice and
// not returned, because the acceptance itself stands.
QCoro::Task<> OutletRelayController::printAcceptedOrder(
    qint64 orderId, std::optional<RelayOrderDetail> fallback, bool force)
{
    ++m_printsRunning;
    // Lowers the count on each way out, including the early returns, so isPrinting() cannot stay
    // true after a print has ended.
    const auto ended = qScopeGuard([this] { --m_printsRunning; });
    if (!force) {
        if (m_printed.contains(orderId))
            co_return;
        // Recorded before the attempt, so a failed print is not repeated automatically; printing
        // again takes force, which skips this record.
        m_printed.insert(orderId);
    }
    auto& registry = ServiceRegistry::instance();
    if (!registry.isRegistered<PrinterProvider>()) {
        printProblem(QStringLiteral("the printer is not set up"));
        co_return;
    }
    RelayOrderPrinter printer(*registry.find<PrinterProvider>());
    if (!printer.hasPrinter()) {
        printProblem(QStringLiteral("no printer is configured"));
        co_return;
    }
    const auto loaded = co_await api.fetchOrderDetail(orderId);
    // A freshly loaded detail wins over the one passed in, and with neither there is nothing to
    // print.
    std::optional<RelayOrderDetail> detail = loaded.success && loaded.data ? loaded.data : fallback;
    if (!detail) {
        printProblem(QStringLiteral("the order could not be loaded"));
        co_return;
    }
    // The two prints are independent: a failed ticket does not hold back the bill. If both fail,
    // the notice reads "the KOT and bill did not print".
    QStringList notes;
    const auto kots = co_await printer.printKot(*detail);
    if (kots.error) {
        qDebug().noquote() << QStringLiteral("[CloudKitchen] KOT print failed for #")
                + QString::number(orderId) + QStringLiteral(": ") + *kots.error;
        notes << QStringLiteral("KOT");
    } else if (std::any_of(kots.results.cbegin(), kots.results.cend(),
                   [](const PrintJobResult& r) { return !r.success; })) {
        notes << QStringLiteral("KOT");
    }
    const auto bill = co_await printer.printBill(*detail);
    if (bill.error) {
        qDebug().noquote() << QStringLiteral("[CloudKitchen] bill print failed for #")
                + QString::number(orderId) + QStringLiteral(": ") + *bill.error;
        notes << QStringLiteral("bill");
    } else if (!bill.results.success) {
        notes << QStringLiteral("bill");
    }
    if (!notes.isEmpty())
        printProblem(QStringLiteral("the ") + notes.join(QStringLiteral(" and "))
            + QStringLiteral(" did not print"));
}

void OutletRelayController::snack(const QString& title, const QString& message)
{
    AppSnackbar::instance().showTinted(
        QStringLiteral("warning"), title, message, QColor(0xFF, 0xE0, 0xB2), 6000);
}

void OutletRelayController::printProblem(const QString& text)
{
    snack(QStringLiteral("Order accepted — print problem"),
        QStringLiteral("Order accepted, but ") + text
            + QStringLiteral(". Use Print on the order to try again."));
}

// Returns nothing on success, else the text to show. The current pairing is left alone until the
// server has answered with a token.
QCoro::Task<std::optional<QString>> OutletRelayController::pair(QString code, QString deviceName)
{
    const QString name = deviceName.trimmed();
    const auto result = co_await api.pair(code.trimmed(), name);
    if (!result.success || !result.data)
        co_return result.message.isEmpty() ? QStringLiteral("Pairing failed") : result.message;
    if (result.data->token.isEmpty())
        co_return QStringLiteral("The server did not return a pairing token");
    // Saved before the restart because start() reads the token, outlets and name from the store;
    // stop() must come between them, or start() would return early as already started.
    OutletRelayStore::savePairing(
        result.data->deviceId, name, result.data->branches, result.data->token);
    co_await stop();
    co_await start();
    co_return std::nullopt;
}

// Ends the feed, the timer and the alert but keeps the orders, which unpair() clears. Raising the
// generation first makes suspended subscriptions and old refresh callbacks give up.
QCoro::Task<> OutletRelayController::stop()
{
    ++m_generation;
    Clock::instance().cancel(m_refreshTimer);
    m_refreshTimer = 0;
    disconnect(m_listener);
    m_listener = {};
    // The topics are needed for unsubscribing, so the map is cleared only after this loop.
    if (MqttService* mqtt = relayMqtt(); mqtt && mqtt->isReady()) {
        for (auto it = m_topics.cbegin(); it != m_topics.cend(); ++it)
            mqtt->unsubscribe(it.key());
    }
    m_topics.clear();
    stopAlert();
    m_started = false;
    co_return;
}

// Stops first, then forgets the stored pairing and everything learnt under it, including which
// orders were announced or printed. The signals come last, so listeners see the emptied state.
QCoro::Task<> OutletRelayController::unpair()
{
    co_await stop();
    OutletRelayStore::clearPairing();
    m_orders.clear();
    m_new.clear();
    m_outlets.clear();
    m_announced.clear();
    m_printed.clear();
    m_deviceName.clear();
    m_paired = false;
    emit ordersChanged();
    emit pairingChanged();
}

// Teardown, also run by the destructor. It stops the sound directly instead of through
// stopAlert(), so no alertingChanged is emitted from an object being destroyed.
void OutletRelayController::onClose()
{
    ++m_generation;
    Clock::instance().cancel(m_refreshTimer);
    m_refreshTimer = 0;
    disconnect(m_listener);
    if (m_sound)
        m_sound->stop();
}
