/*
 * Keeps one JSON record in the preferences store: a create key, a digest of the cart lines it was
 * made for and, later, a spent flag. keyForCart reuses the record while the digest matches and
 * otherwise falls through to freshKeyForCart, which replaces the whole record and so drops the
 * spent flag too. Nothing is cached in the object, so each call reads the store again.
 */
#include "PreOrderKeyStore.h"

#include "ClientOrderKey.h"
#include "PreOrderController.h"
#include "Preferences.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QJsonObject>

namespace {
// The digest is of the exact text: the same items written in another order count as another cart.
QString preOrderCartFingerprint(const QString& cartLines)
{
    return QString::fromLatin1(QCryptographicHash::hash(cartLines.toUtf8(), QCryptographicHash::Sha256).toHex());
}
}

PreOrderKeyStore::PreOrderKeyStore(Preferences& preferences)
    : m_preferences(preferences)
{
}

QString PreOrderKeyStore::keyForCart(const QString& cartLines)
{
    const QString cart = preOrderCartFingerprint(cartLines);
    const QJsonObject stored = m_preferences.getObject(PreOrderController::CartKeyPreference);
    const QString storedKey = stored.value(QLatin1String("key")).toString();
    // The spent flag is not looked at here, so a spent key still comes back for the same lines;
    // isSpent tells the difference.
    if (!storedKey.isEmpty() && stored.value(QLatin1String("cart")).toString() == cart)
        return storedKey;
    return freshKeyForCart(cartLines);
}

QString PreOrderKeyStore::freshKeyForCart(const QString& cartLines)
{
    const QString key = newClientOrderKey();
    if (!m_preferences.setValue(PreOrderController::CartKeyPreference,
            QJsonObject { { QStringLiteral("key"), key }, { QStringLiteral("cart"), preOrderCartFingerprint(cartLines) } })) {
        // The pre-order still carries the key; only a retry after a crash
        // could then store the cart twice.
        qWarning().noquote() << QStringLiteral(
            "[PreOrderController] Could not keep the pre-order key with the cart: ")
                + m_preferences.lastError();
    }
    return key;
}

void PreOrderKeyStore::markSpent()
{
    QJsonObject stored = m_preferences.getObject(PreOrderController::CartKeyPreference);
    // Without a record there is no key to mark, and a repeated call writes nothing.
    if (stored.isEmpty() || stored.value(QLatin1String("spent")).toBool())
        return;
    stored.insert(QStringLiteral("spent"), true);
    if (!m_preferences.setValue(PreOrderController::CartKeyPreference, stored))
        qWarning().noquote() << QStringLiteral("[PreOrderController] Could not mark the pre-order key spent: ")
                + m_preferences.lastError();
}

bool PreOrderKeyStore::isSpent() const
{
    return m_preferences.getObject(PreOrderController::CartKeyPreference).value(QLatin1String("spent")).toBool();
}

void PreOrderKeyStore::clear()
{
    if (m_preferences.contains(PreOrderController::CartKeyPreference))
        m_preferences.remove(PreOrderController::CartKeyPreference);
}
