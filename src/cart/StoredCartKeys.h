#pragma once

#include <QString>
#include <QStringList>

// Preference keys that belong to the stored cart (a checkout's or a
// pre-order's key): the clearing of the cart removes them in the same write
// as the cart, so a restart can never find a key whose cart is gone and
// give it to the next cart.
namespace StoredCartKeys {
void add(const QString& key);
QStringList all();
} // namespace StoredCartKeys
