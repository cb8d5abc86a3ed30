/*
 * Runs the cancelling of a whole order as coroutines, from the user's request to the closing
 * notice and the reload. Both entry points end in cancel(), which either asks for a reason and
 * calls the back office or hands over to the manager's approval. The reason dialog is driven by
 * m_reasonOpen and reasonChanged, and its buttons wake the waiting coroutine through the shared
 * m_answer. This object may be destroyed during any wait, so a QPointer to it is checked after
 * each one before members are used.
 */
#include "OrderCancellation.h"

#include "AppSnackbar.h"
#include "AuthController.h"
#include "ManagerApproval.h"
#include "OrdersController.h"
#include "ServiceRegistry.h"

#include <QColor>


namespace {
const QColor kCancelRed(0xF4, 0x43, 0x36);
const QColor kCancelOrange(0xFF, 0x98, 0x00);

void cancelNotice(const QString& title, const QString& message, const QColor& colour)
{
    // The colour also picks the icon: orange gets the warning glyph, any other colour the error
    // glyph.
    AppSnackbar::instance().showNotice(title, message, colour, OrderCancellation::kNoticeMs, true,
        AppSnackbar::glyphFor(colour == kCancelOrange ? QStringLiteral("warning") : QStringLiteral("error")));
}

void cancelledNotice()
{
    cancelNotice(QStringLiteral("Cancelled"), QStringLiteral("Order cancelled successfully"), kCancelRed);
}
} // namespace

OrderCancellation::OrderCancellation(OrdersController* orders, AuthController* auth, QObject* parent)
    : QObject(parent)
    , m_orders(orders)
    , m_auth(auth)
{
}

bool OrderCancellation::mayCancel() const
{
    // Checked from left to right, so the right is looked up just when a controller and a user
    // exist; otherwise the answer is no and cancel() takes the approval road.
    return m_auth && m_auth->user() && m_auth->user()->canCancelOrder();
}

void OrderCancellation::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

QString OrderCancellation::validateReason(const QString& text)
{
    return text.trimmed().size() < kMinReason ? QStringLiteral("Please enter a reason") : QString();
}

void OrderCancellation::confirmReason(const QString& text)
{
    // Ignores a button call that arrives after the dialog has closed, such as a second tap.
    if (!m_reasonOpen)
        return;
    m_reasonError = validateReason(text);
    // The dialog stays open and m_answer is left unset, so askReason goes on waiting for another
    // try. Trimming counts: "  no  " has 2 characters and is refused, "wrong" has 5 and passes.
    if (!m_reasonError.isEmpty()) {
        emit reasonChanged();
        return;
    }
    // Stored before the answer is set, because askReason reads it as soon as it resumes.
    m_reason = text.trimmed();
    m_reasonOpen = false;
    emit reasonChanged();
    // Emptying the member first means a coroutine resumed by set() finds no old answer there, and
    // the local pointer keeps the object alive during the call. Nothing of this object is touched
    // afterwards.
    if (const auto answer = std::exchange(m_answer, {}))
        answer->set(true);
}

void OrderCancellation::backReason()
{
    if (!m_reasonOpen)
        return;
    m_reasonOpen = false;
    m_reasonError.clear();
    emit reasonChanged();
    if (const auto answer = std::exchange(m_answer, {}))
        answer->set(false);
}

// Opens the dialog and waits for one of its buttons. It must not be called while the dialog is
// open: a second call would replace m_answer and the first waiter would not be woken. The entry
// points check m_reasonOpen for this.
QCoro::Task<std::optional<QString>> OrderCancellation::askReason()
{
    QPointer<OrderCancellation> self(this);
    m_reason.clear();
    m_reasonError.clear();
    m_reasonOpen = true;
    const auto answer = std::make_shared<Settle<bool>>();
    m_answer = answer;
    emit reasonChanged();
    const bool given = co_await *answer;
    if (!self || !given)
        co_return std::nullopt;
    co_return m_reason;
}

void OrderCancellation::cancelListed(const QVariant& orderId)
{
    cancelFromListing(orderId.toLongLong());
}

void OrderCancellation::cancelShown()
{
    if (m_orders && m_orders->selectedOrder())
        cancelFromDetails(*m_orders->selectedOrder());
}

QCoro::Task<> OrderCancellation::cancelFromListing(qint64 orderId)
{
    // Refuses a new request while a reason is being asked for or an order is loading.
    if (m_reasonOpen || m_loading)
        co_return;
    QPointer<OrderCancellation> self(this);
    setLoading(true);
    auto loading = m_api.getOrderDetails(orderId);
    const ApiOutcome<QJsonObject> answer = co_await std::move(loading);
    if (!self)
        co_return;
    setLoading(false);
    // One text serves both failures: the message of a failed request, or the parser's error when
    // the answer does not read as an order.
    QString error;
    std::optional<OrderDetails> order;
    if (answer)
        order = OrderDetails::fromJson(*answer.value, &error);
    else
        error = answer.message;
    if (!order) {
        cancelNotice(QStringLiteral("Error"), error, kCancelRed);
        co_return;
    }
    // Captures a copy of the QPointer and not this object, so the reload does nothing if the
    // orders controller has gone by then.
    std::function<void()> reload = [orders = m_orders] {
        if (orders)
            orders->refreshOrders();
    };
    auto cancelling = cancel(*order, std::move(reload));
    co_await std::move(cancelling);
}

QCoro::Task<> OrderCancellation::cancelFromDetails(OrderDetails order)
{
    if (m_reasonOpen || m_loading)
        co_return;
    // Read before the order is moved into cancel().
    const qint64 id = order.id.value_or(0);
    std::function<void()> reload = [orders = m_orders, id] {
        if (orders)
            orders->fetchOrderDetails(id);
    };
    auto cancelling = cancel(std::move(order), std::move(reload));
    co_await std::move(cancelling);
}

QCoro::Task<> OrderCancellation::cancel(OrderDetails order, std::function<void()> reload)
{
    QPointer<OrderCancellation> self(this);
    if (!mayCancel()) {
        auto* approval = ServiceRegistry::instance().find<ManagerApproval>();
        if (!approval) {
            cancelNotice(QStringLiteral("Error"), QStringLiteral("Manager approval is not available on this terminal"),
                kCancelRed);
            co_return;
        }
        // The back office cancels the order itself once the code is verified.
        auto approving = approval->approveOrderCancellation(order);
        const bool approved = co_await std::move(approving);
        // A refused approval ends here with neither reload nor success notice.
        if (!self || !approved)
            co_return;
        reload();
        cancelledNotice();
        co_return;
    }
    auto asking = askReason();
    const std::optional<QString> reason = co_await std::move(asking);
    if (!self || !reason)
        co_return;
    auto cancelling = m_api.cancelOrder(QString::number(order.id.value_or(0)), *reason);
    const ApiResponse answer = co_await std::move(cancelling);
    if (!self)
        co_return;
    if (!answer.success) {
        // On failure the back office's message is shown and nothing is reloaded.
        cancelNotice(QStringLiteral("Error"), answer.message, kCancelOrange);
        co_return;
    }
    cancelledNotice();
    reload();
}
