/*
 * Carries one status change from the menu choice to the notice about its result. start() stores
 * the change in m_pending and picks the way on: a shipment dialog, a reason followed by a
 * confirmation, a confirmation alone, or sending at once. m_dialog names the open dialog, and the
 * submit methods ignore calls that do not fit it. Ordinary changes go through the orders
 * controller in send(), shipments through m_api in dispatch(). Both are coroutines that outlive
 * the call starting them, so m_pending is emptied before they run.
 */
#include "OrderStatusRoad.h"

#include "AppSnackbar.h"
#include "OrderStates.h"
#include "OrderStatusTransitions.h"
#include "OrdersController.h"

#include <QColor>

namespace {
const QColor kRoadGreen(0x4C, 0xAF, 0x50);
const QColor kRoadRed(0xF4, 0x43, 0x36);

void roadNotice(bool good, const QString& title, const QString& message, qint64 ms)
{
    AppSnackbar::instance().showNotice(title, message, good ? kRoadGreen : kRoadRed, ms, true,
        AppSnackbar::glyphFor(good ? QStringLiteral("success") : QStringLiteral("error")));
}
} // namespace

OrderStatusRoad::OrderStatusRoad(OrdersController* orders, QObject* parent)
    : QObject(parent)
    , m_orders(orders)
{
}

void OrderStatusRoad::changeStatus(const QVariant& orderId, int newStatus)
{
    if (!m_orders)
        return;
    // The id is looked up among the filtered orders; when the order is not there, nothing happens.
    const qint64 id = orderId.toLongLong();
    for (const Order& row : m_orders->filteredOrders()) {
        if (row.id == id) {
            start(row, newStatus);
            return;
        }
    }
}

void OrderStatusRoad::start(const Order& row, int newStatus)
{
    // Replaces any change still waiting. The row is copied, so the dialogs keep their data if the
    // list is reloaded meanwhile.
    m_pending = Pending { row, newStatus, QString() };
    setErrors(QString(), QString());
    if (newStatus == OrderStatus::OutForDelivery)
        openDialog(QStringLiteral("dispatch"));
    else if (newStatus == OrderStatus::Canceled || newStatus == OrderStatus::Rejected)
        openDialog(QStringLiteral("reason"));
    else if (OrderStatusTransitions::isTerminalStatus(newStatus))
        openDialog(QStringLiteral("confirm"));
    else {
        // Taken out of m_pending before sending, so a change started while the request runs has
        // the slot to itself.
        Pending change = *m_pending;
        m_pending.reset();
        send(std::move(change));
    }
}

void OrderStatusRoad::openDialog(const QString& name)
{
    // An empty name closes the dialog. The label is drawn from m_pending, so callers that close
    // reset it first to leave the label empty.
    m_dialog = name;
    m_targetLabel = m_pending ? OrderStatusTransitions::labelFor(m_pending->newStatus) : QString();
    m_confirmInfo.clear();
    if (m_pending && name == QLatin1String("confirm")) {
        const Order& row = m_pending->row;
        m_confirmInfo = { { QStringLiteral("orderId"), row.orderSerialNo.value_or(QStringLiteral("#N/A")) },
            { QStringLiteral("currentStatus"), row.statusName.value_or(QStringLiteral("Unknown")) },
            { QStringLiteral("totalAmount"), row.totalCurrencyPrice.value_or(QStringLiteral("$0.00")) } };
    }
    emit dialogChanged();
}

void OrderStatusRoad::setErrors(const QString& reason, const QString& partner)
{
    // Both errors are set together; a caller that means to change one passes the current value of
    // the other.
    if (m_reasonError == reason && m_partnerError == partner)
        return;
    m_reasonError = reason;
    m_partnerError = partner;
    emit errorsChanged();
}

QString OrderStatusRoad::validateReason(const QString& trimmed)
{
    // Both limits are inclusive: 10 and 700 characters pass, 9 and 701 do not. The messages spell
    // the limits out, so they must change along with the constants.
    if (trimmed.isEmpty())
        return QStringLiteral("Please enter a reason");
    if (trimmed.size() < kReasonMin)
        return QStringLiteral("Reason must be at least 10 characters");
    if (trimmed.size() > kReasonMax)
        return QStringLiteral("Reason must not exceed 700 characters");
    return {};
}

void OrderStatusRoad::submitReason(const QString& text)
{
    if (!m_pending || m_dialog != QLatin1String("reason"))
        return;
    const QString trimmed = text.trimmed();
    const QString error = validateReason(trimmed);
    // Set before the early return, so a valid reason also clears the error of an earlier try.
    setErrors(error, m_partnerError);
    if (!error.isEmpty())
        return;
    m_pending->reason = trimmed;
    openDialog(QStringLiteral("confirm"));
}

void OrderStatusRoad::editReason()
{
    setErrors(QString(), m_partnerError);
}

QString OrderStatusRoad::reasonCounter(const QString& text) const
{
    // Counts the text as typed, while validateReason() gets it trimmed: "ten chars " with its
    // final blank counts 10 here but is checked as 9.
    return QString::number(text.size()) + QStringLiteral("/") + QString::number(kReasonMax);
}

void OrderStatusRoad::confirmChange()
{
    if (!m_pending || m_dialog != QLatin1String("confirm"))
        return;
    Pending change = *m_pending;
    m_pending.reset();
    openDialog(QString());
    send(std::move(change));
}

void OrderStatusRoad::submitDispatch(const QString& partner, const QString& trackingNumber, const QString& trackingUrl)
{
    if (!m_pending || m_dialog != QLatin1String("dispatch"))
        return;
    const QString courier = partner.trimmed();
    if (courier.isEmpty()) {
        // m_pending and the dialog stay as they are, so the user can fill in the partner and
        // submit again.
        setErrors(m_reasonError, QStringLiteral("Required"));
        return;
    }
    // Read before the reset, which destroys the stored row.
    const qint64 id = m_pending->row.id.value_or(0);
    m_pending.reset();
    setErrors(QString(), QString());
    openDialog(QString());
    dispatch(id, courier, trackingNumber.trimmed(), trackingUrl.trimmed());
}

void OrderStatusRoad::cancelDialog()
{
    m_pending.reset();
    setErrors(QString(), QString());
    openDialog(QString());
}

// The change is taken by value, so the coroutine owns its copy across the wait; a reference could
// dangle by then.
QCoro::Task<> OrderStatusRoad::send(Pending change)
{
    QPointer<OrderStatusRoad> self(this);
    if (!m_orders)
        co_return;
    auto request = m_orders->updateOrderStatus(change.row.id.value_or(0), change.reason, change.newStatus);
    const OrdersController::StatusChange result = co_await std::move(request);
    // This object may be destroyed during the wait. The QPointer is then null, and the coroutine
    // ends without a notice.
    if (!self)
        co_return;
    if (result.ok)
        roadNotice(true, QStringLiteral("Success"), QStringLiteral("Order status updated successfully"), 2000);
    else
        roadNotice(false, QStringLiteral("Error"),
            QStringLiteral("Failed to update order status: Exception: ") + result.error, 3000);
}

QCoro::Task<> OrderStatusRoad::dispatch(qint64 orderId, QString partner, QString number, QString url)
{
    QPointer<OrderStatusRoad> self(this);
    auto request = m_api.dispatchOrder(partner, orderId, number, url);
    const QVariantMap answer = co_await std::move(request);
    if (!self)
        co_return;
    // An answer without a "success" entry reads as false, so an empty map is reported as "Dispatch
    // failed".
    if (answer.value(QStringLiteral("success")).toBool()) {
        // This request did not go through the controller, so the controller is told to refresh,
        // provided it still exists.
        if (m_orders)
            m_orders->refreshOrders();
        roadNotice(true, QStringLiteral("Dispatched"), QStringLiteral("Order dispatched successfully"), 2000);
        co_return;
    }
    const QString message = answer.value(QStringLiteral("message")).toString();
    roadNotice(false, QStringLiteral("Error"), message.isEmpty() ? QStringLiteral("Dispatch failed") : message, 3000);
}
