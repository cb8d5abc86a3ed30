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
void add(const QString& key);
QStringList all();
} // namespace StoredCartKeys
