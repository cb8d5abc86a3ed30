/*
 * Follows one order's courier quotes through a chain of single polls: poll() clears the pending
 * timer, pollOnce() awaits the controller's answer and, unless the request is settled, schedules
 * the timer that calls poll() again. accept() runs beside that chain and marks the quote in
 * m_acceptingId, which quotes() and accepting() read. Both coroutines recheck a QPointer and
 * m_closed after their await, because the session can be deleted or closed meanwhile. close() ends
 * the chain for good, as nothing resets m_closed.
 */
#include "CourierQuotesSession.h"

#include "AppConfig.h"
#include "DeliveryFailureText.h"
#include "DeliveryOrdersController.h"

#include "JsonRead.h"
#include <QJsonArray>

CourierQuotesSession::CourierQuotesSession(
    DeliveryOrdersController& controller, Order order, qint64 pollMs)
    : m_controller(controller)
    , m_order(std::move(order))
    , m_pollMs(pollMs)
{
}

CourierQuotesSession::~CourierQuotesSession()
{
    // The timer's lambda captures this, so a pending one must not outlive the session.
    if (m_timer)
        Clock::instance().cancel(m_timer);
}

void CourierQuotesSession::start()
{
    poll();
}

void CourierQuotesSession::close()
{
    if (m_closed)
        return;
    // Set before the signal, so a slot that calls close() again returns at once.
    m_closed = true;
    if (m_timer)
        Clock::instance().cancel(m_timer);
    m_timer = 0;
    emit closed();
}

void CourierQuotesSession::poll()
{
    if (m_timer)
        Clock::instance().cancel(m_timer);
    m_timer = 0;
    if (!m_closed)
        pollOnce();
}

QCoro::Task<> CourierQuotesSession::pollOnce()
{
    QPointer<CourierQuotesSession> self(this);
    if (!m_order.id)
        co_return;
    auto task = m_controller.courierStatusFor(*m_order.id);
    const ApiOutcome<QJsonObject> answer = co_await std::move(task);
    // An answer that arrives after closing is dropped and no new timer is set, which stops the
    // chain.
    if (!self || m_closed)
        co_return;
    if (answer.ok()) {
        const QJsonObject data = answer->value(QLatin1String("data")).toObject();
        m_quotes.clear();
        for (const QJsonValue& quote : data.value(QLatin1String("quotes")).toArray())
            m_quotes.append(quote.toObject());
        m_error.clear();
        m_loading = false;
        emit changed();
        const QJsonValue status = data.value(QLatin1String("delivery_status"));
        // A missing or null status counts as still waiting. A status such as "accepted" closes the
        // session, and the return skips the scheduling below.
        if (!status.isNull() && !status.isUndefined()
            && JsonRead::text(status) != QLatin1String("awaiting_quotes")) {
            close();
            m_controller.fetchOrders();
            co_return;
        }
    } else {
        // m_quotes is left alone, so the last good list stays visible beside the error.
        m_error = deliveryFailureText(answer.message);
        m_loading = false;
        emit changed();
    }
    // No limit: the request keeps being followed until it is settled or
    // staff close the dialog.
    m_timer = Clock::instance().schedule(m_pollMs, this, [this] {
        // This timer has fired, so its id is dropped before poll() could cancel it.
        m_timer = 0;
        poll();
    });
}

QVariantList CourierQuotesSession::quotes() const
{
    QVariantList out;
    for (const QJsonObject& q : m_quotes) {
        // Kept optional for the booking test below: with no id and nothing being accepted, both
        // optionals are empty and would compare equal, hence the has_value() check there.
        const std::optional<qint64> id = JsonRead::integer(q.value(QLatin1String("id")));
        const std::optional<double> fee = JsonRead::real(q.value(QLatin1String("fee")));
        const QString carrier = JsonRead::text(q.value(QLatin1String("carrier")));
        const QString pickup = JsonRead::text(q.value(QLatin1String("estimated_pickup_at")));
        const QString dropoff = JsonRead::text(q.value(QLatin1String("estimated_dropoff_at")));
        out.append(QVariantMap { { QStringLiteral("carrier"),
                                     carrier.isEmpty() ? QStringLiteral("Courier") : carrier },
            { QStringLiteral("pickup"), pickup.isEmpty() ? QString() : QStringLiteral("Pickup ") + pickup },
            { QStringLiteral("dropoff"),
                dropoff.isEmpty() ? QString() : QStringLiteral("Delivery ") + dropoff },
            { QStringLiteral("fee"), fee ? AppConfig::moneyText(*fee) : QStringLiteral("—") },
            { QStringLiteral("accepted"), q.value(QLatin1String("accepted")) == QJsonValue(true) },
            { QStringLiteral("booking"), id.has_value() && m_acceptingId == id } });
    }
    return out;
}

QString CourierQuotesSession::emptyText() const
{
    if (!m_quotes.isEmpty())
        return QString();
    return m_loading ? QStringLiteral("Waiting for quotes…")
                     : QStringLiteral("No quotes yet. Checking again every few seconds.");
}

void CourierQuotesSession::choose(int index)
{
    accept(index);
}

QCoro::Task<> CourierQuotesSession::accept(int index)
{
    // One acceptance at a time; the range check covers an index from a list that a later poll
    // shortened.
    if (index < 0 || index >= m_quotes.size() || m_acceptingId)
        co_return;
    QPointer<CourierQuotesSession> self(this);
    const QJsonObject quote = m_quotes.at(index);
    const qint64 id = JsonRead::integer(quote.value(QLatin1String("id"))).value_or(0);
    const QString carrier = JsonRead::text(quote.value(QLatin1String("carrier")));
    m_acceptingId = id;
    m_error.clear();
    emit changed();
    auto task = m_controller.acceptCourierQuote(
        m_order, id, carrier.isEmpty() ? QStringLiteral("the courier") : carrier);
    const bool booked = co_await std::move(task);
    if (!self || m_closed)
        co_return;
    if (booked) {
        close();
        co_return;
    }
    // Clearing the mark lets staff choose again after a failed booking.
    m_acceptingId.reset();
    emit changed();
}
