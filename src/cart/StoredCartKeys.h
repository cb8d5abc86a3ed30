#pragma once

#include <QString>
#include <QStringList>

// Preference keys that belong to the stored cart, added by their owners (the
// pre-order's key): the clearing of the cart removes them in the same write
// as the cart, so a restart can never find a key whose cart is gone and
// give it to the next cart. The checkout's own keys are not here: they
// leave by the cart's cleared signal, and a restart that finds one beside
// an empty cart drops it.
namespace StoredCartKeys {
// The cart's own keys.
inline const QString kData = QStringLiteral("cart_data");
inline const QString kTimestamp = QStringLiteral("cart_timestamp");
inline const QString kOrderNumber = QStringLiteral("cart_order_number");
inline const QString kOrderId = QStringLiteral("cart_order_id");
inline const QString kKotTracking = QStringLiteral("cart_kot_tracking");
// All five: what loading another order into the cart removes first.
const QStringList& saved();

void add(const QString& key);
QStringList all();
} // namespace StoredCartKeys
