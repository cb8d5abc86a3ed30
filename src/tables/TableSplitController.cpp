/*
 * Lets the user divide an order's lines between the present bill and a new one, then asks the back
 * office to split the order. The lines stay in m_items, and m_moveIds lists the ids chosen for the
 * new bill; panels, sums, notes and button state are all worked out from these two. Taps and drags
 * both end in send, which edits the id list. A press of Split is checked, then confirmSplit awaits
 * the answer, and success closes the dialog with a true result.
 */
#include "TableSplitController.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "Clock.h"
#include "ConnectivityService.h"
#include "MoneyRounding.h"
#include "ServiceRegistry.h"
#include "VariantRead.h"

#include <QColor>
#include <QPointer>
#include <QVariantMap>

#include <cmath>
#include <exception>

namespace {

void tableSplitNotice(const QString& title, const QString& message, bool good)
{
    AppSnackbar::instance().showColoured(title, message,
        QColor::fromRgba(good ? 0xFFE8F5E9 : 0xFFFFEBEE), QColor::fromRgba(good ? 0xFF2E7D32 : 0xFFC62828),
        AppSnackbar::displayMs);
}

QString tableSplitMoney(double value)
{
    return QString::number(MoneyRounding::round(value), 'f', 2);
}

} // namespace

TableSplitController::TableSplitController(const QVariant& arguments, Peers peers, QObject* parent)
    : QObject(parent)
    , m_peers(std::move(peers))
{
    // Arguments that are not a map read as an empty one, which leaves order id 0 and no lines, so
    // canSplit stays false.
    const QVariantMap map = arguments.toMap();
    m_orderId = map.value(QStringLiteral("orderId")).toLongLong();
    const QVariant number = map.value(QStringLiteral("orderNo"));
    m_orderNo = number.isValid() ? number.toString() : QString();
    for (const QVariant& entry : map.value(QStringLiteral("items")).toList()) {
        const QVariantMap line = entry.toMap();
        Line item;
        // Read through a double, so ids are exact up to 2^53; a missing id becomes 0.
        item.id = qint64(line.value(QStringLiteral("id")).toDouble());
        const QVariant name = line.value(QStringLiteral("name"));
        item.name = name.isValid() && !name.isNull() ? name.toString() : QStringLiteral("Item");
        item.quantity = line.value(QStringLiteral("quantity"));
        item.total = line.value(QStringLiteral("total_price")).toDouble();
        m_items.append(item);
    }
}

TableSplitController::~TableSplitController()
{
    // Closed some other way: the opener learns there is no result.
    if (!m_closed)
        emit finished(QVariant());
}

QString TableSplitController::subtitle() const
{
    return m_orderNo.isEmpty() ? QString() : QStringLiteral("Order #") + m_orderNo;
}

QString TableSplitController::quantityText(const QVariant& quantity)
{
    if (!quantity.isValid() || quantity.isNull())
        return QStringLiteral("1");
    const double value = quantity.toDouble();
    if (const auto whole = VariantRead::exactInteger(value))
        return QString::number(*whole);
    return QString::number(value, 'f', 2);
}

QVariantList TableSplitController::tiles(bool moved) const
{
    QVariantList list;
    for (const Line& line : m_items) {
        // Skips lines of the other panel. Walking m_items keeps both panels in the order's own
        // sequence, whatever order the lines were chosen in.
        if (m_moveIds.contains(line.id) != moved)
            continue;
        list.append(QVariantMap { { QStringLiteral("id"), line.id }, { QStringLiteral("name"), line.name },
            { QStringLiteral("qtyText"), QStringLiteral("Qty: ") + quantityText(line.quantity) },
            { QStringLiteral("totalText"), tableSplitMoney(line.total) } });
    }
    return list;
}

// Adds the totals unrounded; tableSplitMoney rounds the sum once, when it is shown.
double TableSplitController::sumOf(bool moved) const
{
    double sum = 0;
    for (const Line& line : m_items) {
        if (m_moveIds.contains(line.id) == moved)
            sum += line.total;
    }
    return sum;
}

QString TableSplitController::summary(bool moved) const
{
    qsizetype count = 0;
    for (const Line& line : m_items)
        count += m_moveIds.contains(line.id) == moved ? 1 : 0;
    // Only a count of 1 drops the plural ending: "1 item", but "0 items" and "2 items".
    return QStringLiteral("%1 item%2  \u00B7  %3")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"), tableSplitMoney(sumOf(moved)));
}

QString TableSplitController::totalsText() const
{
    return QStringLiteral("Original: ") + tableSplitMoney(sumOf(false)) + QStringLiteral("  \u00B7  New: ")
        + tableSplitMoney(sumOf(true));
}

QString TableSplitController::noteKind() const
{
    // Tested first, so an order without lines gives the hint and not the warning, although 0 >= 0
    // would match below.
    if (m_moveIds.isEmpty())
        return QStringLiteral("hint");
    return m_moveIds.size() >= m_items.size() ? QStringLiteral("warning") : QString();
}

QString TableSplitController::noteText() const
{
    const QString kind = noteKind();
    if (kind == QLatin1String("hint"))
        return QStringLiteral("Tap items to move them to the new bill");
    if (kind == QLatin1String("warning"))
        return QStringLiteral("At least one item must stay on this bill");
    return {};
}

QString TableSplitController::splitCaption() const
{
    if (m_splitting)
        return QStringLiteral("Splitting...");
    return QStringLiteral("Split (%1 %2)")
        .arg(m_moveIds.size())
        .arg(m_moveIds.size() == 1 ? QStringLiteral("item") : QStringLiteral("items"));
}

bool TableSplitController::canSplit() const
{
    // At least one line must move and at least one must stay: of three lines, one or two may be
    // chosen, and an order with a single line cannot be split.
    return !m_splitting && !m_moveIds.isEmpty() && m_moveIds.size() < m_items.size();
}

void TableSplitController::toggle(qint64 id)
{
    send(id, !m_moveIds.contains(id));
}

void TableSplitController::send(qint64 id, bool move)
{
    // An id is added once at most, because noteKind and canSplit compare the length of this list
    // with the number of lines.
    if (move && !m_moveIds.contains(id))
        m_moveIds.append(id);
    else if (!move)
        m_moveIds.removeAll(id);
    emit changed();
}

void TableSplitController::selectAll()
{
    if (!selectAllEnabled())
        return;
    // Choosing all the lines is allowed here, but noteKind then warns and canSplit refuses until
    // one is sent back.
    for (const Line& line : m_items) {
        if (!m_moveIds.contains(line.id))
            m_moveIds.append(line.id);
    }
    emit changed();
}

void TableSplitController::clear()
{
    if (!clearEnabled())
        return;
    m_moveIds.clear();
    emit changed();
}

// Tests the conditions of canSplit one by one so that each refusal can explain itself; a press
// during a running split is ignored without a message.
void TableSplitController::pressSplit()
{
    if (m_splitting)
        return;
    if (m_moveIds.isEmpty()) {
        AppSnackbar::instance().showTitled(QStringLiteral("info"), QStringLiteral("Choose items to split"),
            QStringLiteral("Tap the items that should move to the new bill (or press and drag them "
                           "across), then press Split."),
            AppSnackbar::displayMs);
        return;
    }
    if (m_moveIds.size() >= m_items.size()) {
        AppSnackbar::instance().showTitled(QStringLiteral("info"), QStringLiteral("Keep at least one item"),
            QStringLiteral("At least one item must stay on this bill."), AppSnackbar::displayMs);
        return;
    }
    // The split is refused only when a registered service reports no internet; without such a
    // service the request is tried anyway.
    if (auto* connectivity = ServiceRegistry::instance().find<ConnectivityService>();
        connectivity && !connectivity->hasInternet()) {
        tableSplitNotice(QStringLiteral("No internet connection"),
            QStringLiteral("Splitting an order needs an internet connection. Reconnect and press Split again."),
            false);
        return;
    }
    confirmSplit();
}

QCoro::Task<> TableSplitController::confirmSplit()
{
    if (!canSplit())
        co_return;
    QPointer<TableSplitController> self(this);
    // Set before the request starts, so that a second press cannot send the same split again.
    m_splitting = true;
    emit changed();
    // toggle and send stay usable while the request runs, so it works from its own copy of the
    // choice.
    const QList<qint64> ids = m_moveIds;
    try {
        ApiService api;
        auto splitting = api.splitOrder(ids, m_orderId, m_peers.splitTimeoutMs);
        const QVariantMap answer = co_await std::move(splitting);
        // The dialog may be gone by the time the answer arrives; from here on members are touched
        // only if it still exists.
        if (!self)
            co_return;
        const QString message = answer.value(QStringLiteral("message")).toString();
        if (answer.value(QStringLiteral("success")).toBool()) {
            m_splitting = false;
            tableSplitNotice(QStringLiteral("Success"),
                message.isEmpty() ? QStringLiteral("Order split successfully.") : message, true);
            close(true);
            co_return;
        }
        // A refused split leaves the dialog open with its choice intact, so the user can press
        // Split again.
        tableSplitNotice(QStringLiteral("Error"),
            message.isEmpty() ? QStringLiteral("Failed to split order.") : message, false);
    } catch (const std::exception&) {
        if (!self)
            co_return;
        tableSplitNotice(QStringLiteral("Error"), QStringLiteral("An unexpected error occurred."), false);
    }
    // Reached after a refusal or an exception alike; otherwise the button would stay in its
    // splitting state.
    m_splitting = false;
    emit changed();
}

void TableSplitController::back()
{
    close(QVariant());
}

void TableSplitController::close(const QVariant& result)
{
    if (m_closed)
        return;
    // Set before the signal, so a slot that calls close again, or the destructor later, does not
    // report a second result.
    m_closed = true;
    emit finished(result);
    if (m_peers.close)
        m_peers.close(result);
}

void TableSplitController::pressTile(qint64 id)
{
    // A new press replaces one still waiting, so only the latest can turn into a drag.
    Clock::instance().cancel(m_pressTimer);
    m_pressedId = id;
    m_pressTimer = Clock::instance().schedule(kDragPressMs, this, [this, id] {
        m_pressTimer = 0;
        // The drag starts only if this tile is still the pressed one and no other drag is under
        // way.
        if (m_pressedId != id || m_draggedId)
            return;
        m_draggedId = id;
        emit dragChanged();
    });
}

void TableSplitController::hoverPanel(const QString& panel)
{
    // Id 0 means that nothing is being dragged.
    if (!m_draggedId)
        return;
    // A line already on the new bill lights up only "stay", and one on the present bill only
    // "move". Over its own panel, or with another panel text, both flags turn false, which also
    // ends an earlier highlight.
    const bool moved = m_moveIds.contains(m_draggedId);
    // A panel takes only a line of the other panel.
    const bool stay = panel == QLatin1String("stay") && moved;
    const bool move = panel == QLatin1String("move") && !moved;
    if (stay == m_stayHover && move == m_moveHover)
        return;
    m_stayHover = stay;
    m_moveHover = move;
    emit dragChanged();
}

void TableSplitController::releaseTile()
{
    Clock::instance().cancel(m_pressTimer);
    m_pressTimer = 0;
    m_pressedId = 0;
    if (!m_draggedId)
        return;
    // Copied before the drag state is reset, because the reset is announced before the line moves
    // and send still needs the target.
    const qint64 id = m_draggedId;
    const bool toStay = m_stayHover;
    const bool toMove = m_moveHover;
    m_draggedId = 0;
    m_stayHover = false;
    m_moveHover = false;
    emit dragChanged();
    // At most one flag is set, so toMove alone gives the direction; a release outside a valid
    // target leaves the line where it was.
    if (toStay || toMove)
        send(id, toMove);
}
