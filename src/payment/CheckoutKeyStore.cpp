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

void CheckoutKeyStore::clear()
{
    if (m_preferences.contains(PreferenceKey))
        m_preferences.remove(PreferenceKey);
}
