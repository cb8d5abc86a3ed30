/*
 * Turns the relay controller's orders into plain maps for the orders tab and the incoming-orders
 * panel, and passes user actions back to it. Changes in orders, pairing or busy ids rebuild the
 * whole card list, and the counts and texts are announced with it. Without a relay the list is
 * empty and the relay actions do nothing. Opening an order's page goes through one callback shared
 * by all instances, which has to be set beforehand.
 */
#include "CloudKitchenOrders.h"

#include "IncomingOrders.h"
#include "OrderStates.h"
#include "OutletRelayController.h"
#include "ServiceRegistry.h"

#include <QLocale>

namespace {
// A function-local static, so it is built on first use and setPageOpener() may run before any
// instance exists. It stays empty until then, and open() does nothing.
std::function<void(qint64)>& cloudKitchenPageOpener()
{
    static std::function<void(qint64)> opener;
    return opener;
}

OutletRelayController* cloudKitchenRelay()
{
    auto& registry = ServiceRegistry::instance();
    return registry.isRegistered<OutletRelayController>() ? registry.find<OutletRelayController>() : nullptr;
}

// An order without a branch name is labelled by its id: branch 7 becomes "Brand 7".
QString cloudKitchenBrand(const RelayOrder& order)
{
    return order.branchName.isEmpty() ? QStringLiteral("Brand ") + QString::number(order.branchId) : order.branchName;
}

// Both conditions are needed: a pending order that does not require manual acceptance offers no
// decision here.
bool cloudKitchenWaits(const RelayOrder& order)
{
    return order.requiresManualAccept && order.status == OrderStatus::Pending;
}

// Only adds an "s", so it suits regular nouns: 1 gives "1 order", 0 gives "0 orders".
QString cloudKitchenPlural(qint64 n, const QString& word)
{
    return QString::number(n) + u' ' + word + (n == 1 ? QString() : QStringLiteral("s"));
}
}

// The registry is read once, at construction; a relay registered later is not picked up by this
// instance.
CloudKitchenOrders::CloudKitchenOrders(QObject* parent)
    : CloudKitchenOrders(cloudKitchenRelay(), parent)
{
}

CloudKitchenOrders::CloudKitchenOrders(OutletRelayController* relay, QObject* parent)
    : QObject(parent)
    , m_relay(relay)
{
    if (m_relay) {
        connect(m_relay, &OutletRelayController::ordersChanged, this, &CloudKitchenOrders::rebuild);
        // A pairing change rebuilds too because emptyText() counts the followed brands and is
        // announced by ordersChanged.
        connect(m_relay, &OutletRelayController::pairingChanged, this, &CloudKitchenOrders::rebuild);
        // Connected before the forwarding below, so the cards already carry the new busy state
        // when this object's own busyChanged goes out.
        connect(m_relay, &OutletRelayController::busyChanged, this, &CloudKitchenOrders::rebuild);
        connect(m_relay, &OutletRelayController::busyChanged, this, &CloudKitchenOrders::busyChanged);
        connect(m_relay, &OutletRelayController::alertingChanged, this, &CloudKitchenOrders::alertingChanged);
    }
    rebuild();
}

void CloudKitchenOrders::setPageOpener(std::function<void(qint64)> opener)
{
    cloudKitchenPageOpener() = std::move(opener);
}

// The tests for the action run in order of precedence. A pending order that needs manual
// acceptance gives "busy" while its id is busy and "decide" otherwise; a pending one that does not
// need it gives "none". Canceled, rejected and returned orders also give "none", and the remaining
// statuses give "print".
QVariantMap CloudKitchenOrders::tabCard(const RelayOrder& order, bool busy)
{
    const QString action = busy ? QStringLiteral("busy")
        : cloudKitchenWaits(order) ? QStringLiteral("decide")
        : (order.status != OrderStatus::Pending && order.status != OrderStatus::Canceled
              && order.status != OrderStatus::Rejected && order.status != OrderStatus::Returned) ? QStringLiteral("print")
                                                                                                 : QStringLiteral("none");
    // A fixed English locale keeps the month and AM/PM texts the same whatever the terminal's
    // language. An order placed at 14:05 local time on 3 March reads "02:05 PM, 03 Mar".
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Missing optional values become 0 or an empty string, so each key is present whatever the
    // order lacks. An unknown item count therefore looks the same as zero here, unlike in
    // panelCard().
    return {
        { QStringLiteral("id"), order.id },
        { QStringLiteral("brand"), cloudKitchenBrand(order) },
        { QStringLiteral("status"), order.status },
        { QStringLiteral("pickUp"), order.orderType == OrderTypeCode::Takeaway },
        { QStringLiteral("serial"), QStringLiteral("#") + order.orderSerialNo },
        { QStringLiteral("source"), order.sourceText },
        { QStringLiteral("orderType"), order.orderType.value_or(0) },
        { QStringLiteral("itemsCount"), order.itemsCount.value_or(0) },
        { QStringLiteral("collectionCode"), order.collectionCode },
        { QStringLiteral("scheduled"), order.scheduledLabel().value_or(QString()) },
        { QStringLiteral("hasShipment"), order.shipment.has_value() },
        { QStringLiteral("shipmentCourier"), order.shipment ? order.shipment->courierName : QString() },
        { QStringLiteral("shipmentAwb"), order.shipment ? order.shipment->awbCode : QString() },
        { QStringLiteral("placed"),
            order.placedAt ? english.toString(order.placedAt->toLocalTime(), QStringLiteral("hh:mm AP, dd MMM")) : QString() },
        { QStringLiteral("total"), order.totalDisplay() },
        { QStringLiteral("awaiting"), cloudKitchenWaits(order) },
        { QStringLiteral("action"), action },
    };
}

QVariantMap CloudKitchenOrders::panelCard(const RelayOrder& order)
{
    // Empty parts are left out before joining, so the separator appears only between two texts
    // that exist.
    QStringList detail;
    for (const QString& part : { order.sourceText, RelayOrderLabels::orderTypeLabel(order) }) {
        if (!part.isEmpty())
            detail << part;
    }
    // An unknown item count gives an empty itemsText, while a known zero gives "0 items".
    return {
        { QStringLiteral("id"), order.id },
        { QStringLiteral("heading"), cloudKitchenBrand(order) },
        { QStringLiteral("serial"), order.orderSerialNo },
        { QStringLiteral("detail"), detail.join(QStringLiteral("  ·  ")) },
        { QStringLiteral("scheduled"), order.scheduledLabel().value_or(QString()) },
        { QStringLiteral("itemsText"), order.itemsCount ? cloudKitchenPlural(*order.itemsCount, QStringLiteral("item")) : QString() },
        { QStringLiteral("total"), order.totalDisplay() },
        { QStringLiteral("waitsForAccept"), cloudKitchenWaits(order) },
        { QStringLiteral("note"), order.status == OrderStatus::Accept ? QStringLiteral("New order — already accepted") : QStringLiteral("New order") },
    };
}

// Builds the list from scratch, so orders that left the relay drop out and no card keeps an old
// action. The count is stored before the signal because countText() is read again in response to
// it.
void CloudKitchenOrders::rebuild()
{
    m_cards.clear();
    if (m_relay) {
        const QSet<qint64> busy = m_relay->busyIds();
        const QList<RelayOrder> orders = m_relay->orders();
        for (const RelayOrder& order : orders)
            m_cards << tabCard(order, busy.contains(order.id));
    }
    m_count = int(m_cards.size());
    emit ordersChanged();
}

QString CloudKitchenOrders::countText() const
{
    return cloudKitchenPlural(m_count, QStringLiteral("order"));
}

// Uses the relay's own pending count, not the number of cards marked as awaiting. Zero gives an
// empty text instead of "0 waiting".
QString CloudKitchenOrders::waitingText() const
{
    const int pending = m_relay ? m_relay->pendingCount() : 0;
    return pending > 0 ? QString::number(pending) + QStringLiteral(" waiting") : QString();
}

// The brand count comes from the outlets the relay follows: one gives "Following 1 brand.", and no
// relay gives "Following 0 brands."
QString CloudKitchenOrders::emptyText() const
{
    const qsizetype brands = m_relay ? m_relay->outlets().size() : 0;
    return QStringLiteral("Orders for the brands sharing this kitchen appear here with a ring.\nFollowing ")
        + cloudKitchenPlural(brands, QStringLiteral("brand")) + u'.';
}

bool CloudKitchenOrders::isAlerting() const
{
    return m_relay && m_relay->isAlerting();
}

// The ids come out of a QSet, so their order carries no meaning.
QVariantList CloudKitchenOrders::busyIds() const
{
    QVariantList ids;
    if (m_relay) {
        for (const qint64 id : m_relay->busyIds())
            ids << id;
    }
    return ids;
}

void CloudKitchenOrders::reconcile()
{
    // One refresh at a time: a call made while the flag is up is dropped, not queued.
    if (!m_relay || m_refreshing)
        return;
    m_refreshing = true;
    emit refreshingChanged();
    // The pointers are passed as parameters because a coroutine copies those into its frame,
    // whereas captures would die with the temporary lambda at the first wait. The QPointer then
    // tells whether this object is still there to have its flag lowered.
    [](QPointer<CloudKitchenOrders> self, QPointer<OutletRelayController> relay) -> QCoro::Task<> {
        auto reconciling = relay->reconcile();
        co_await std::move(reconciling);
        if (!self)
            co_return;
        self->m_refreshing = false;
        emit self->refreshingChanged();
    }(this, m_relay);
}

void CloudKitchenOrders::stopAlert()
{
    if (m_relay)
        m_relay->stopAlert();
}

void CloudKitchenOrders::accept(qint64 orderId)
{
    if (m_relay)
        auto accepting = m_relay->acceptOrder(orderId);
}

// A reason made only of blanks counts as empty, and the relay gets the trimmed text.
void CloudKitchenOrders::reject(qint64 orderId, const QString& reason)
{
    const QString trimmed = reason.trimmed();
    if (m_relay && !trimmed.isEmpty())
        auto rejecting = m_relay->rejectOrder(orderId, trimmed);
}

void CloudKitchenOrders::print(qint64 orderId)
{
    // No detail is at hand here, so nullopt is passed in its place. The final true is what asks
    // for printing again.
    if (m_relay)
        auto printing = m_relay->printAcceptedOrder(orderId, std::nullopt, true);
}

void CloudKitchenOrders::open(qint64 orderId)
{
    if (const auto& opener = cloudKitchenPageOpener())
        opener(orderId);
}

void CloudKitchenOrders::acknowledge(qint64 orderId)
{
    if (m_relay)
        m_relay->acknowledgeNew(orderId);
}

// The order is marked as seen before the panel closes and its page opens. With no relay the first
// step does nothing, but the panel still closes.
void CloudKitchenOrders::openFromPanel(qint64 orderId)
{
    acknowledge(orderId);
    IncomingOrders::instance().closePanel();
    open(orderId);
}
