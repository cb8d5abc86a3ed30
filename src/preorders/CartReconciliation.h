#pragma once

#include <QJsonObject>

class CartController;

// Brings the cart down to the server's order after a manager approved a
// change that the back office made itself. Lines are only ever removed or
// lowered, never added or raised; an unreadable order leaves the cart as it is.
struct CartReconciliation {
    // After a line was removed or lowered: lines gone from the order or
    // cancelled there leave the cart, the loaded order's record follows, and
    // what the kitchen was sent stays recorded exactly as it was. Saves the cart.
    static void syncPreservingKot(CartController& cart, const QJsonObject& order);
    // After any other approved change to an order still open.
    static void syncWithOrder(CartController& cart, const QJsonObject& order);

    static constexpr qint64 kCancelledOnServer = 5;

private:
    static void sync(CartController& cart, const QJsonObject& order, bool preserveKot);
};
