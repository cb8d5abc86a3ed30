#include "CheckoutKeyStore.h"

#include "ClientOrderKey.h"
#include "Preferences.h"

#include <QDebug>

CheckoutKeyStore::CheckoutKeyStore(Preferences& preferences)
    : m_preferences(preferences)
{
}

QString CheckoutKeyStore::storedKey() const
{
    return m_preferences.getString(PreferenceKey);
}

QString CheckoutKeyStore::keyForCheckout()
{
    const QString stored = storedKey();
    if (!stored.isEmpty())
        return stored;
    const QString key = newClientOrderKey();
    if (!m_preferences.setString(PreferenceKey, key)) {
        // Without a stored key a crash could let the same cart be charged
        // twice; the order still carries the key for the back office.
        qWarning().noquote() << QStringLiteral(
            "[PaymentController] Could not keep the checkout key with the cart: ")
                + m_preferences.lastError();
    }
    return key;
}

QString CheckoutKeyStore::transactionFor(qint64 orderId, const QString& fresh)
{
    const QString owner = QString::number(orderId) + QLatin1Char(' ');
    const QString stored = m_preferences.getString(PaymentPreferenceKey);
    // Kept whatever the method of the retry: after an unclear failure the
    // back office may hold the first attempt, and a second number would
    // record the same order twice.
    if (stored.startsWith(owner) && stored.size() > owner.size())
        return stored.mid(owner.size());
    const QString& transactionNo = fresh;
    if (!m_preferences.setString(PaymentPreferenceKey, owner + transactionNo))
        qWarning().noquote() << QStringLiteral(
            "[PaymentController] Could not keep the payment's transaction number with the cart: ")
                + m_preferences.lastError();
    return transactionNo;
}

void CheckoutKeyStore::forgetTransaction()
{
    if (m_preferences.contains(PaymentPreferenceKey))
        m_preferences.remove(PaymentPreferenceKey);
}

void CheckoutKeyStore::clear()
{
    for (const QString& key : { PreferenceKey, PaymentPreferenceKey }) {
        if (m_preferences.contains(key))
            m_preferences.remove(key);
    }
}
