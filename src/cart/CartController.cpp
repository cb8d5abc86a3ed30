/*
 * Keeps the cart's line list consistent and tells screens and storage when it changes. A changed
 * list passes through refreshItems, which settles line identities, marks the cached sums stale and
 * emits itemsChanged; the watcher installed by onInit answers that signal with one queued save.
 * Offer analysis runs separately on a delayed timer, and hasPendingWork reports either kind of
 * outstanding work. onInit has to run before the first change, or that change queues no save. The
 * rest are lookups by content or identity, kitchen tracking, and small setters that end in
 * cartChanged.
 */
#include "CartController.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "CartPeers.h"
#include "Clock.h"
#include "OrderedJson.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"

#include <QDebug>
#include <QSet>

#include <algorithm>

CartController::CartController(QObject* parent)
    : QObject(parent)
{
}

CartController::~CartController() = default;

void CartController::onInit()
{
    // The save watcher: every change of the line list is stored unless an
    // order load is rebuilding the cart.
    // The save runs once the current operation has finished, so it stores
    // the state the operation leaves, and a burst of changes is stored once.
    connect(this, &CartController::itemsChanged, this, [this] {
        // Reset before the early return, so a change arriving while a save is already queued still
        // gets written by it.
        m_savedSinceChange = false;
        if (m_suppressAutoSave || m_savePending)
            return;
        // The suppress flag is read when the change happens, not when the queued save runs.
        m_savePending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_savePending = false;
                // A change that saved itself at once is not written twice.
                if (!m_savedSinceChange)
                    saveCartToStorage();
            },
            Qt::QueuedConnection);
    });
}

QVariantList CartController::linesForView() const
{
    QVariantList lines;
    lines.reserve(m_items.size());
    for (const CartItem& line : m_items) {
        // The extra entries are inserted after the line's own JSON, so they win over an entry of
        // the same name there.
        QVariantMap map = line.toJson().toVariantMap();
        map.insert(QStringLiteral("key"), lineKey(line));
        map.insert(QStringLiteral("formattedTotalPrice"), line.formattedTotalPrice());
        map.insert(QStringLiteral("customizationsSummary"), line.customizationsSummary());
        map.insert(QStringLiteral("isReturn"), line.isReturn);
        map.insert(QStringLiteral("isRewardItem"), line.isRewardItem());
        lines.append(map);
    }
    return lines;
}

// Built from content, so it changes with the customisations; lineKey stays the same through such
// an edit.
QString CartController::getItemKey(const CartItem& line)
{
    return line.id + QLatin1Char('_')
        + QString::fromUtf8(OrderedJson::compact(QJsonValue(line.customizations)));
}

bool CartController::compareCustomizations(const QJsonObject& a, const QJsonObject& b)
{
    // Maps are values here: equal content compares equal at any depth.
    if (a.size() != b.size())
        return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
        if (!b.contains(it.key()))
            return false;
        const QJsonValue other = b.value(it.key());
        // Arrays directly under a key match in any order: ["a","b"] equals ["b","a"]. Arrays
        // nested deeper fall to the plain comparison below, where order counts.
        if (it.value().isArray() && other.isArray()) {
            const QJsonArray left = it.value().toArray();
            const QJsonArray right = other.toArray();
            if (left.size() != right.size())
                return false;
            for (const QJsonValue& element : left) {
                if (!right.contains(element))
                    return false;
            }
        } else if (it.value() != other) {
            return false;
        }
    }
    return true;
}

int CartController::findLine(const QString& id, const QJsonObject& customizations) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].id == id && compareCustomizations(m_items[i].customizations, customizations))
            return i;
    }
    return -1;
}

QString CartController::lineKey(const CartItem& line)
{
    return QString::number(line.lineId.value);
}

int CartController::indexOfLine(const QString& key) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (lineKey(m_items[i]) == key)
            return i;
    }
    return -1;
}

// Looks the old lines up in m_items, so it must run before the incoming list replaces them. Lines
// without an order item id are skipped and keep the identity they came with.
void CartController::keepLineIds(QList<CartItem>& incoming) const
{
    for (CartItem& line : incoming) {
        if (!line.orderItemId)
            continue;
        const auto was = std::find_if(m_items.begin(), m_items.end(),
            [&line](const CartItem& l) { return l.orderItemId == line.orderItemId; });
        if (was != m_items.end())
            line.lineId = was->lineId;
    }
}

void CartController::refreshItems()
{
    QSet<quint64> named;
    for (CartItem& line : m_items) {
        // Zero marks a line new to the cart, and a repeated identity marks a copy; the first
        // holder keeps it. With m_lastLineId at 5, identities 3, 3, 0 become 3, 6, 7.
        if (line.lineId.value == 0 || named.contains(line.lineId.value))
            line.lineId.value = ++m_lastLineId;
        named.insert(line.lineId.value);
    }
    // The revision moves on and the approved discount is rechecked before the signal, so listeners
    // don't read sums cached for the old lines.
    ++m_linesRevision;
    recheckApprovedDiscount();
    emit itemsChanged();
}

// Offers are cleared first because the analysis, due 300 ms later, expects a cart without them.
// The save here is immediate and does not wait for the watcher's queued one.
void CartController::afterLineChange()
{
    clearAllOffersBeforeReanalysis();
    scheduleOfferAnalysis();
    saveCartToStorage();
    emit cartChanged();
}

void CartController::scheduleOfferAnalysis()
{
    // Every change starts its own timer; earlier ones keep running.
    ++m_offerAnalysesDue;
    Clock::instance().schedule(kOfferAnalysisDelayMs, this, [this] {
        // Counted down before the lookup, so the early return below cannot leave hasPendingWork
        // true for good. Three quick changes raise the count to 3, and three timers bring it back
        // to 0.
        --m_offerAnalysesDue;
        auto* offers = registry().find<CartOffers>();
        if (!offers) {
            qDebug().noquote() << QStringLiteral("OffersController not found, skipping offer analysis");
            return;
        }
        offers->analyzeCart();
    });
}

void CartController::showNotice(
    const QString& kind, const QString& title, const QString& text, qint64 ms)
{
    AppSnackbar::instance().showTitled(kind, title, text, ms);
}

std::optional<int> CartController::currentOrderTypeCode() const
{
    const auto* selection = registry().find<ServiceSelectionController>();
    // Without a selection controller the order counts as takeaway, code 10; an unrecognised type
    // yields no code at all.
    const QString type = selection ? selection->orderType() : QStringLiteral("TAKEAWAY");
    if (type == QLatin1String("DELIVERY"))
        return 5;
    if (type == QLatin1String("TAKEAWAY"))
        return 10;
    if (type == QLatin1String("POS"))
        return 15;
    if (type == QLatin1String("DINEIN"))
        return 20;
    return std::nullopt;
}

QString CartController::currentOrderTypeLabel() const
{
    const auto* selection = registry().find<ServiceSelectionController>();
    const QString type = selection ? selection->orderType() : QString();
    if (type == QLatin1String("DELIVERY"))
        return QStringLiteral("Delivery");
    if (type == QLatin1String("POS"))
        return QStringLiteral("POS");
    if (type == QLatin1String("DINEIN"))
        return QStringLiteral("Dine-In");
    // Unlike the code above, the label also falls back to takeaway for an unrecognised type.
    return QStringLiteral("Takeaway");
}

double CartController::getItemQuantity(const QString& itemId) const
{
    double total = 0;
    for (const CartItem& line : m_items) {
        if (line.id == itemId)
            total += line.quantity;
    }
    return total;
}

int CartController::totalItemCount() const
{
    double total = 0;
    for (const CartItem& line : m_items)
        total += line.quantity;
    // Quantities can be fractional, so the cut to a whole number comes after summing: 0.5 + 0.75 +
    // 1 gives 2, where cutting each line first would give 1.
    return int(total);
}

void CartController::clearItemKOTTracking(const QString& itemId)
{
    m_kotTracking.remove(itemId);
    emit cartChanged();
}

void CartController::updateKOTTracking(
    const QString& productId, const QString& kotNumber, double firedQuantity)
{
    // Replaces the product's earlier entry instead of adding to it: firing 2 and later 3 leaves 3.
    m_kotTracking.insert(
        productId, KOTTracking { kotNumber, firedQuantity, Clock::instance().now() });
    emit cartChanged();
}

void CartController::setKOTTracking(const QMap<QString, KOTTracking>& tracking)
{
    m_kotTracking = tracking;
    emit cartChanged();
}

bool CartController::hasKOTFired(const QString& productId) const
{
    if (m_kotTracking.contains(productId))
        return true;
    if (!m_kotTracking.isEmpty())
        qDebug().noquote() << QStringLiteral("No KOT for %1; tracked: %2")
                                  .arg(productId, QStringList(m_kotTracking.keys()).join(u','));
    return false;
}

void CartController::updateLine(int index, const std::function<void(CartItem&)>& change)
{
    // Also absorbs the -1 that indexOfLine returns for an unknown key.
    if (index < 0 || index >= m_items.size())
        return;
    change(m_items[index]);
    // Saving follows from the itemsChanged emitted here; no offer analysis is scheduled on this
    // path.
    refreshItems();
    emit cartChanged();
}

void CartController::setOriginalItems(const QHash<QString, QJsonObject>& lines)
{
    m_originalItems = lines;
    emit cartChanged();
}

void CartController::setServedByEmployee(int id, const QString& name)
{
    m_servedByEmployeeId = id;
    m_servedByEmployeeName = name;
    emit cartChanged();
}

void CartController::setOrderCookingInstruction(const QString& text)
{
    if (text == m_orderCookingInstruction)
        return;
    m_orderCookingInstruction = text;
    emit cartChanged();
}
