#include "CartReconciliation.h"

#include "CartController.h"
#include "OrderDetails.h"

#include <QDebug>

#include <cmath>

namespace {

// A line carrying the server's line id is that line; one without is the
// first line of its product.
const orderdetails::OrderItem* serverLineFor(const CartItem& line, qint64 productId, const OrderDetails& order)
{
    for (const orderdetails::OrderItem& item : order.orderItems) {
        if (line.orderItemId ? item.id == qint64(*line.orderItemId) : item.itemId == productId)
            return &item;
    }
    return nullptr;
}

int indexOfKey(const CartController& cart, const QString& key)
{
    const QList<CartItem>& items = cart.items();
    for (int i = 0; i < items.size(); ++i) {
        if (CartController::getItemKey(items[i]) == key)
            return i;
    }
    return -1;
}

void removeUnits(CartController& cart, const CartItem& line, double units)
{
    for (int n = int(std::trunc(units)); n > 0; --n)
        cart.removeFromCart(line.id, line.customizations);
}

// Unit by unit until the line is gone: a weighed 0.75 goes too.
void removeWholeLine(CartController& cart, const CartItem& line)
{
    const QString key = CartController::getItemKey(line);
    for (int guard = int(std::ceil(line.quantity)) + 1; guard > 0 && indexOfKey(cart, key) >= 0; --guard)
        cart.removeFromCart(line.id, line.customizations);
}
}

void CartReconciliation::syncPreservingKot(CartController& cart, const QJsonObject& order)
{
    sync(cart, order, true);
}

void CartReconciliation::syncWithOrder(CartController& cart, const QJsonObject& order)
{
    sync(cart, order, false);
}

void CartReconciliation::sync(CartController& cart, const QJsonObject& json, bool preserveKot)
{
    const std::optional<OrderDetails> order = OrderDetails::fromJson(json);
    if (!order)
        return;
    const QMap<QString, QJsonObject> kotSnapshot = [&] {
        QMap<QString, QJsonObject> snapshot;
        for (auto it = cart.kotTracking().begin(); it != cart.kotTracking().end(); ++it)
            snapshot.insert(it.key(), it.value().toJson());
        return snapshot;
    }();
    const QList<CartItem> lines = cart.items();
    for (const CartItem& line : lines) {
        bool numeric = false;
        const qint64 productId = line.id.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QString key = CartController::getItemKey(line);
        const orderdetails::OrderItem* item = serverLineFor(line, productId, *order);
        const bool cancelled = preserveKot && item && item->kitchenStatus == kCancelledOnServer;
        if (!item || cancelled) {
            removeWholeLine(cart, line);
            if (preserveKot) {
                QHash<QString, QJsonObject> original = cart.originalItems();
                if (original.remove(key) > 0)
                    cart.setOriginalItems(original);
            }
            continue;
        }
        const double serverQuantity = item->quantity.value_or(0);
        if (serverQuantity < line.quantity) {
            removeUnits(cart, line, line.quantity - serverQuantity);
            QHash<QString, QJsonObject> original = cart.originalItems();
            if (preserveKot && original.contains(key)) {
                original[key].insert(QStringLiteral("quantity"), serverQuantity);
                cart.setOriginalItems(original);
            }
        }
        const int index = indexOfKey(cart, key);
        if (index < 0)
            continue;
        const auto kitchenStatus = item->kitchenStatus;
        const auto serverLineId = item->id;
        cart.updateLine(index, [&](CartItem& l) {
            if (kitchenStatus)
                l.kitchenStatus = int(*kitchenStatus);
            if (serverLineId)
                l.orderItemId = int(*serverLineId);
        });
    }
    if (!preserveKot)
        return;
    // removeFromCart forgets a removed line's tracking; the kitchen still has it.
    QMap<QString, KOTTracking> restored;
    for (auto it = kotSnapshot.begin(); it != kotSnapshot.end(); ++it) {
        if (const auto entry = KOTTracking::fromJson(it.value()))
            restored.insert(it.key(), *entry);
        else
            qWarning().noquote() << QStringLiteral("[CartReconciliation] KOT tracking of %1 not restored").arg(it.key());
    }
    cart.setKOTTracking(restored);
    cart.saveCartToStorage();
}
