#pragma once

#include <QString>

class Preferences;

// The idempotency key of the checkout of the cart on screen. It is made once
// per checkout, written to the preferences store before the local save and
// kept with the stored cart until the cart is cleared: a retry after a
// time-out, or after a crash, saves under the same key and so finds the
// order already saved instead of making a second one.
class CheckoutKeyStore {
public:
    static inline const QString PreferenceKey = QStringLiteral("cart_client_order_key");
    static inline const QString PaymentPreferenceKey = QStringLiteral("cart_bound_payment");

    explicit CheckoutKeyStore(Preferences& preferences);

    // The stored key, or a new one stored first; empty only when the
    // preferences store cannot be written.
    QString keyForCheckout();
    QString storedKey() const;
    // The transaction number of the payment of a bound order, made once
    // (fresh, the first time) and kept with the cart: a retry after a lost
    // answer or a crash, by any method, records the same payment, not a
    // second one.
    QString transactionFor(qint64 orderId, const QString& fresh);
    // Both are dropped when the cart is cleared.
    void clear();
    // The payment's number goes with the act it named (withdrawn): the
    // next payment of the order takes a new one.
    void forgetTransaction();

private:
    Preferences& m_preferences;
};
