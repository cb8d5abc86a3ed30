#pragma once

#include <QString>

class Preferences;

// The idempotency key of the pre-order being made from the cart on screen,
// kept in the preferences store beside the stored cart until the cart is
// cleared: a create that failed or was cut short by a crash may still have
// stored its pre-order, and the next create of the same cart must find that
// one, not add a second. The key is kept with the cart's lines, so a key
// left behind by a crash is never taken for another cart.
class PreOrderKeyStore {
public:
    explicit PreOrderKeyStore(Preferences& preferences);

    // The kept key of these cart lines, or a new one kept first.
    QString keyForCart(const QString& cartLines);
    // A new key for these lines, kept in place of the one there.
    QString freshKeyForCart(const QString& cartLines);
    // The kept key has made its pre-order: it may find that one again, but
    // never stores another.
    void markSpent();
    bool isSpent() const;
    void clear();

private:
    Preferences& m_preferences;
};
