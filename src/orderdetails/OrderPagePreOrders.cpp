/*
 * Leads the user through the pre-order dialogs and sends what they chose. Opening a dialog stores
 * the shown order's id in m_orderId, and m_dialog names the open step, so a choice that does not
 * fit the step is ignored. Rescheduling runs openReschedule, chooseDate, chooseTime, reschedule;
 * collecting runs openCollect, confirmCollect, collect. The two coroutines work on the stored id,
 * so an open call has to come before them.
 */
#include "OrderPagePreOrders.h"

#include "AppSnackbar.h"
#include "Clock.h"
#include "OrdersController.h"
#include "PreOrderController.h"
#include "PreOrderRows.h"
#include "ServiceRegistry.h"

#include <QColor>

namespace {
const QColor kPagePreOrderGreen(0x43, 0xA0, 0x47);
const QColor kPagePreOrderRed(0xE5, 0x39, 0x35);

PreOrderController* pagePreOrderController()
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    return registry.isRegistered<PreOrderController>() ? registry.find<PreOrderController>() : nullptr;
}
} // namespace

OrderPagePreOrders::OrderPagePreOrders(OrdersController* orders, QObject* parent)
    : QObject(parent)
    , m_orders(orders)
{
}

int OrderPagePreOrders::methodCode(const QString& key)
{
    if (key == QLatin1String("card"))
        return 2;
    if (key == QLatin1String("online"))
        return 3;
    return 1;
}

std::optional<qint64> OrderPagePreOrders::shownOrderId() const
{
    // Empty without a controller, without a selected order, or when that order has no id. A filled
    // result therefore also tells the open functions that selectedOrder() can be dereferenced.
    if (!m_orders || !m_orders->selectedOrder())
        return std::nullopt;
    return m_orders->selectedOrder()->id;
}

void OrderPagePreOrders::setDialog(const QString& dialog)
{
    m_dialog = dialog;
    emit changed();
}

void OrderPagePreOrders::closeDialog()
{
    setDialog(QString());
}

void OrderPagePreOrders::openReschedule()
{
    // The id is fixed when the dialog opens, so selecting another order in the meantime does not
    // redirect the change.
    m_orderId = shownOrderId();
    if (!m_orderId)
        return;
    const QDateTime now = Clock::instance().now();
    const QDateTime hourOn = now.addSecs(3600);
    QDateTime proposed = hourOn;
    if (const auto& scheduled = m_orders->selectedOrder()->scheduledAt) {
        // The parsed time may be in UTC or carry an offset; it is turned into local time because
        // the day, hour and minute below are shown to the user.
        const QDateTime parsed = QDateTime::fromString(*scheduled, Qt::ISODateWithMs);
        if (parsed.isValid())
            proposed = parsed.toLocalTime();
    }
    m_earliest = now;
    m_latest = now.addSecs(kLatestDays * 86400);
    // A schedule that has passed opens the picker on the day one hour from now, which after 23:00
    // is tomorrow. The old day would lie before the earliest one allowed.
    m_initialDate = proposed > now ? proposed.date() : hourOn.date();
    // The time picker keeps the scheduled hour even when the day moved on.
    m_initialHour = proposed.time().hour();
    m_initialMinute = proposed.time().minute();
    m_chosenDate = QDate();
    setDialog(QStringLiteral("date"));
}

void OrderPagePreOrders::chooseDate(const QDate& date)
{
    // Whole days are compared and both ends are included. Today passes even if the time picked
    // later is already over, which is why reschedule checks the full time again.
    if (m_dialog != QLatin1String("date") || !date.isValid() || date < earliestDate() || date > latestDate())
        return;
    m_chosenDate = date;
    setDialog(QStringLiteral("time"));
}

void OrderPagePreOrders::chooseTime(int hour, int minute)
{
    if (m_dialog != QLatin1String("time") || !m_chosenDate.isValid())
        return;
    // An hour or minute out of range leaves the time picker open, since the dialog is closed after
    // this check.
    const QTime time(hour, minute, 0);
    if (!time.isValid())
        return;
    setDialog(QString());
    // The task is not awaited: a QCoro task starts at once and runs on after its task object is
    // gone.
    reschedule(QDateTime(m_chosenDate, time));
}

QCoro::Task<bool> OrderPagePreOrders::reschedule(QDateTime newTime)
{
    // Copied into the coroutine because m_orderId can change while it is suspended.
    const std::optional<qint64> id = m_orderId;
    if (!id)
        co_return false;
    if (!(newTime > Clock::instance().now())) {
        AppSnackbar::instance().showNotice(QStringLiteral("Invalid Date"), QStringLiteral("Scheduled time must be in the future"),
            kPagePreOrderRed, kNoticeMs, false, AppSnackbar::glyphFor(QStringLiteral("error")));
        co_return false;
    }
    PreOrderController* controller = pagePreOrderController();
    if (!controller)
        co_return false;
    QPointer<OrderPagePreOrders> self(this);
    const auto updated = co_await controller->reschedulePreOrder(newTime, *id);
    // self is tested before any member is read, as the object may have been deleted during the
    // wait.
    if (!self || !updated)
        co_return false;
    // The reload is awaited here, so the notice follows the fresh details; collect shows its
    // notice first.
    if (m_orders)
        co_await m_orders->fetchOrderDetails(*id);
    if (!self)
        co_return false;
    AppSnackbar::instance().showNotice(QStringLiteral("Rescheduled"), QStringLiteral("Pre-order rescheduled successfully"),
        kPagePreOrderGreen, kNoticeMs, false, AppSnackbar::glyphFor(QStringLiteral("success")));
    co_return true;
}

void OrderPagePreOrders::openCollect()
{
    m_orderId = shownOrderId();
    if (!m_orderId)
        return;
    const OrderDetails& order = *m_orders->selectedOrder();
    const double balance = order.balanceDue.value_or(0);
    m_balanceLine = QStringLiteral("Balance Due: ") + order.balanceDueFormatted.value_or(PreOrderRows::moneyText(balance));
    m_amountText = PreOrderRows::moneyText(balance);
    setDialog(QStringLiteral("collect"));
}

void OrderPagePreOrders::confirmCollect(const QString& amountText, const QString& methodKey, const QString& transactionNo)
{
    if (m_dialog != QLatin1String("collect"))
        return;
    setDialog(QString());
    bool parsed = false;
    const double amount = amountText.trimmed().toDouble(&parsed);
    // Nothing to record: the page sends nothing and says nothing.
    if (!parsed || !(amount > 0))
        return;
    collect(amount, methodCode(methodKey), transactionNo.trimmed());
}

QCoro::Task<bool> OrderPagePreOrders::collect(double amount, int methodCode, QString transactionNo)
{
    const std::optional<qint64> id = m_orderId;
    if (!id)
        co_return false;
    PreOrderController* controller = pagePreOrderController();
    if (!controller) {
        AppSnackbar::instance().showNotice(QStringLiteral("Error"), QStringLiteral("Pre-order controller not available"),
            kPagePreOrderRed, kNoticeMs, false, AppSnackbar::glyphFor(QStringLiteral("error")));
        co_return false;
    }
    QPointer<OrderPagePreOrders> self(this);
    const auto updated = co_await controller->collectBalance(*id, methodCode, transactionNo, amount);
    if (!self || !updated)
        co_return false;
    AppSnackbar::instance().showNotice(QStringLiteral("Payment Collected"), QStringLiteral("Balance payment recorded successfully."),
        kPagePreOrderGreen, kNoticeMs, false, AppSnackbar::glyphFor(QStringLiteral("success")));
    if (m_orders)
        m_orders->fetchOrderDetails(*id); // not waited for
    co_return true;
}
