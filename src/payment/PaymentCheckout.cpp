/*
 * Counts the handlers held for all events together, and hands an event's payload to its handlers
 * in order, or to none when nobody listens.
 */
#include "PaymentCheckout.h"

int PaymentCheckout::listenerCount() const
{
    int count = 0;
    for (const QList<Handler>& handlers : m_handlers)
        count += int(handlers.size());
    return count;
}

void PaymentCheckout::report(const QString& event, const QVariantMap& payload) const
{
    // A copy: a handler may clear the listeners.
    const QList<Handler> handlers = m_handlers.value(event);
    for (const Handler& handler : handlers)
        handler(payload);
}
