/*
 * Drives the incoming-orders panel: it joins the relay's orders and the feed's waiting orders into
 * one list and passes the user's decisions on to the feed's handler. Opening the panel silences
 * both alerts, connects to whichever sources are registered and rebuilds the cards. After that,
 * the sources' change signals trigger further rebuilds. Accept and reject go to the handler with a
 * callback that may close the panel, and closing decides which alert may sound again.
 */
#include "IncomingOrders.h"

#include "AppConfig.h"
#include "Clock.h"
#include "IncomingOrderCard.h"
#include "IncomingRelaySource.h"
#include "OrderMqttHandler.h"
#include "PrepTimeChoice.h"
#include "ServiceRegistry.h"

#include <QDebug>
#include <QJSEngine>

namespace {
// Keeps "no source" apart from a real number: an undefined or null value and text such as "abc"
// give nullopt, while "10" gives 10 and 0 stays 0.
std::optional<int> incomingSource(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}
}

IncomingOrders& IncomingOrders::instance()
{
    static IncomingOrders* orders = new IncomingOrders; // lives as long as the process
    return *orders;
}

IncomingOrders* IncomingOrders::create(QQmlEngine*, QJSEngine*)
{
    auto* orders = &instance();
    // The QML engine may otherwise take ownership of the object and delete it, although C++
    // callers of instance() share it.
    QJSEngine::setObjectOwnership(orders, QJSEngine::CppOwnership);
    return orders;
}

// Looked up on every call because the handler can be registered or removed at any time; callers
// must expect null.
OrderMqttHandler* IncomingOrders::handler() const
{
    return ServiceRegistry::instance().find<OrderMqttHandler>();
}

QUrl IncomingOrders::relayCard() const
{
    return m_watchedRelay ? m_watchedRelay->card() : QUrl();
}

IncomingRelaySource* IncomingOrders::relay() const
{
    return ServiceRegistry::instance().find<IncomingRelaySource>();
}

// Only a count of one takes the singular: 0 gives "0 orders waiting", 1 gives "1 order waiting".
QString IncomingOrders::waitingText() const
{
    return QString::number(m_waiting) + (m_waiting == 1 ? QStringLiteral(" order") : QStringLiteral(" orders"))
        + QStringLiteral(" waiting");
}

// The ids come from a hash set, so their order means nothing; use the list only to test whether an
// id is in it.
QVariantList IncomingOrders::expandedIds() const
{
    QVariantList ids;
    for (const QString& id : m_expanded)
        ids << id;
    return ids;
}

QVariantMap IncomingOrders::manualCancellation() const
{
    return m_watchedHandler ? m_watchedHandler->manualCancellation() : QVariantMap();
}

// Disconnects before the pointers are cleared, since the old sources could no longer be reached
// afterwards. None of this class's own signals is emitted, so bound views are not told.
void IncomingOrders::reset()
{
    if (m_watchedHandler)
        disconnect(m_watchedHandler, nullptr, this, nullptr);
    if (m_watchedRelay)
        disconnect(m_watchedRelay, nullptr, this, nullptr);
    m_watchedHandler = nullptr;
    m_watchedRelay = nullptr;
    m_open = m_hasSource = false;
    m_relayOrders.clear();
    m_feedCards.clear();
    m_entries->setEntries({}, {});
    m_busy.clear();
    m_expanded.clear();
    m_builtCards.clear();
    m_waiting = 0;
}

// The sources registered now; either may come or go between openings.
void IncomingOrders::watchSources()
{
    OrderMqttHandler* h = handler();
    // Reconnects only when the registered object differs from the watched one. Connecting again on
    // each opening would make every signal run its slot several times.
    if (h != m_watchedHandler) {
        if (m_watchedHandler)
            disconnect(m_watchedHandler, nullptr, this, nullptr);
        m_watchedHandler = h;
        if (h) {
            connect(h, &OrderMqttHandler::countsChanged, this, &IncomingOrders::rebuild);
            connect(h, &OrderMqttHandler::decisionsChanged, this, &IncomingOrders::refreshBusy);
            connect(h, &OrderMqttHandler::manualCancellationChanged, this, &IncomingOrders::manualCancellationChanged);
            // Queued, so rebuild runs after the handler is gone, finds the guarded pointer null
            // and lists no feed orders.
            connect(h, &QObject::destroyed, this, &IncomingOrders::rebuild, Qt::QueuedConnection);
        }
        emit manualCancellationChanged();
    }
    IncomingRelaySource* r = relay();
    if (r != m_watchedRelay) {
        if (m_watchedRelay)
            disconnect(m_watchedRelay, nullptr, this, nullptr);
        m_watchedRelay = r;
        if (r) {
            connect(r, &IncomingRelaySource::changed, this, &IncomingOrders::rebuild);
            connect(r, &QObject::destroyed, this, &IncomingOrders::rebuild, Qt::QueuedConnection);
        }
    }
    m_hasSource = h || r;
}

// Reads both watched sources afresh, reuses the feed cards already built for the same id and day,
// and gives the result to the model before announcing it. It works on the watched sources, so
// watchSources must have run first.
void IncomingOrders::rebuild()
{
    const QVariantList feed = m_watchedHandler ? m_watchedHandler->incomingOrders() : QVariantList();
    const QVariantList relayed = m_watchedRelay ? m_watchedRelay->pendingOrders() : QVariantList();
    const QString symbol = AppConfig::currencySymbol();
    const QDate today = Clock::instance().now().date();
    if (today != m_builtFor) {
        m_builtCards.clear();
        m_builtFor = today;
    }
    QVariantList cards;
    cards.reserve(feed.size());
    QHash<QString, QVariantMap> built;
    for (const QVariant& record : feed) {
        const QVariantMap map = record.toMap();
        const QString id = IncomingOrderCard::orderId(map);
        // Without an id there is no cache key, so such a card is built again on every rebuild.
        if (id.isEmpty()) {
            cards << IncomingOrderCard::build(map, symbol, today);
            continue;
        }
        auto it = m_builtCards.constFind(id);
        const QVariantMap card = it != m_builtCards.constEnd() ? *it : IncomingOrderCard::build(map, symbol, today);
        built.insert(id, card);
        cards << card;
    }
    // The cache is replaced and not added to, so the cards of orders that have left the feed are
    // dropped.
    m_builtCards = built;
    m_feedCards = cards;
    m_relayOrders = relayed;
    m_entries->setEntries(m_relayOrders, m_feedCards);
    // The relay's own count is used here, not the length of its list. With 3 feed orders and a
    // relay count of 2, the panel says 5.
    m_waiting = int(feed.size()) + (m_watchedRelay ? m_watchedRelay->pendingCount() : 0);
    emit cardsChanged();
    refreshBusy();
}

// Collects the feed orders whose decision is still running, in feed order. It also runs alone when
// a decision starts or ends, so the cards need no rebuild, and it signals only a real change.
void IncomingOrders::refreshBusy()
{
    QVariantList busy;
    if (m_watchedHandler)
        for (const QVariant& record : m_watchedHandler->incomingOrders())
            if (const QString id = IncomingOrderCard::orderId(record.toMap());
                !id.isEmpty() && m_watchedHandler->decisionRunning(id))
                busy << id;
    if (busy != m_busy) {
        m_busy = busy;
        emit busyChanged();
    }
}

FailedKotList* IncomingOrders::failedKots() const
{
    OrderMqttHandler* h = handler();
    return h ? h->failedKots() : nullptr;
}

void IncomingOrders::showAggregatorOrdersPanel()
{
    if (OrderMqttHandler* h = handler())
        h->stopNotificationSound();
    if (IncomingRelaySource* r = relay())
        r->stopAlert();
    // The sources are watched and the rows filled before openChanged, so a view reacting to the
    // signal already finds the current orders.
    watchSources();
    rebuild();
    if (!m_open) {
        m_open = true;
        emit openChanged();
    } else {
        emit openChanged(); // a source may have come or gone
    }
}

// The early return lets several close paths call this for one opening without restarting a sound
// twice.
void IncomingOrders::closePanel()
{
    if (!m_open)
        return;
    m_open = false;
    emit openChanged();
    OrderMqttHandler* h = handler();
    // The feed goes first: with 2 feed orders and 1 relayed order waiting, only the feed's sound
    // resumes. The relay's alert gets its turn once the feed has none.
    if (!h || h->incomingOrderCount() < 1) {
        if (h)
            h->stopNotificationSound();
        if (IncomingRelaySource* r = relay())
            r->resumeAlert();
    } else {
        h->resumeNotificationSound();
    }
}

void IncomingOrders::toggleExpanded(const QString& orderId)
{
    // QSet::remove returns false when the id was not in the set, which is the case where it has to
    // be added.
    if (!m_expanded.remove(orderId))
        m_expanded.insert(orderId);
    emit expandedChanged();
}

// Searches the handler's current orders, not the built cards, because acceptOrder is given the raw
// record. An order that has left the feed gives an empty map.
QVariantMap IncomingOrders::recordOf(const QString& orderId) const
{
    if (OrderMqttHandler* h = handler())
        for (const QVariant& record : h->incomingOrders())
            if (IncomingOrderCard::orderId(record.toMap()) == orderId)
                return record.toMap();
    return {};
}

// Searches feed cards only, so a press with a relayed or departed order's id finds nothing and is
// ignored.
QVariantMap IncomingOrders::cardOf(const QString& orderId) const
{
    for (const QVariant& card : m_feedCards)
        if (card.toMap().value("orderId") == QVariant(orderId))
            return card.toMap();
    return {};
}

void IncomingOrders::acceptPressed(const QString& orderId)
{
    const QVariantMap card = cardOf(orderId);
    if (card.isEmpty())
        return;
    if (card.value("acceptAtOnce").toBool())
        acceptNow(orderId);
    else
        emit prepTimeRequested(orderId);
}

void IncomingOrders::rejectPressed(const QString& orderId)
{
    const QVariantMap card = cardOf(orderId);
    if (card.isEmpty())
        return;
    emit rejectRequested(orderId, rejectDialog(card.value("serial").toString(), card.value("source")),
        card.value("source"));
}

void IncomingOrders::acceptNow(const QString& orderId)
{
    accept(orderId, PrepTimeChoice::defaultMinutes);
}

void IncomingOrders::acceptWithMinutes(const QString& orderId, int minutes)
{
    // Zero or negative minutes, such as 0 or -5, fall back to the default preparation time.
    accept(orderId, minutes > 0 ? minutes : PrepTimeChoice::defaultMinutes);
}

void IncomingOrders::accept(const QString& orderId, int minutes)
{
    OrderMqttHandler* h = handler();
    if (!h)
        return;
    // The callback may run after this method has returned, so it holds a guarded pointer and looks
    // the handler up again.
    QPointer<IncomingOrders> self(this);
    // Closes the panel only when no feed order is left to work.
    auto onDone = [self] {
        if (!self)
            return;
        OrderMqttHandler* now = self->handler();
        if (!now || now->incomingOrders().isEmpty())
            self->closePanel();
    };
    auto accepting = h->acceptOrder(orderId, recordOf(orderId), onDone, minutes);
}

// Unlike accept, a finished rejection closes the panel even when other feed orders still wait;
// closePanel then resumes the feed's sound for them.
void IncomingOrders::reject(const QString& orderId, const QString& serialNo, const QString& reason, const QVariant& source)
{
    OrderMqttHandler* h = handler();
    if (!h)
        return;
    QPointer<IncomingOrders> self(this);
    auto onDone = [self] {
        if (self)
            self->closePanel();
    };
    auto rejecting = h->rejectOrder(orderId, serialNo, reason, onDone, incomingSource(source));
}

QVariantMap IncomingOrders::rejectDialog(const QString& serialNo, const QVariant& source) const
{
    return IncomingOrderCard::rejectDialog(serialNo, incomingSource(source));
}

void IncomingOrders::dismissManualCancellation()
{
    if (m_watchedHandler)
        m_watchedHandler->dismissManualCancellation();
}
