#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

// The online payment checkout client: the terminal only listens to its
// result events ("payment.success", "payment.error",
// "payment.external_wallet") and clears its listeners. The terminal has no
// browser for a web checkout, so events come from whatever layer reports
// them (tests drive report()).
class PaymentCheckout {
public:
    using Handler = std::function<void(const QVariantMap& payload)>;

    static inline const QString Success = QStringLiteral("payment.success");
    static inline const QString Error = QStringLiteral("payment.error");
    static inline const QString ExternalWallet = QStringLiteral("payment.external_wallet");

    virtual ~PaymentCheckout() = default;

    void on(const QString& event, Handler handler) { m_handlers[event].append(std::move(handler)); }
    void clear() { m_handlers.clear(); }
    int listenerCount() const;

    // Hands an event to its listeners.
    void report(const QString& event, const QVariantMap& payload) const;

private:
    QHash<QString, QList<Handler>> m_handlers;
};
