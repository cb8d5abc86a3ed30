#include "CartReconciliation.h"

#include "CartController.h"
#include "OrderDetails.h"

#include <QDebug>

#include <algorithm>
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

// True when that took the line out.
bool removeUnits(CartController& cart, int index, double units)
{
    for (int n = int(std::trunc(units)); n > 0; --n)
        if (cart.removeUnitAt(index))
            return true;
    return false;
}

// Unit by unit until the line is gone: a weighed 0.75 goes too.
void removeWholeLine(CartController& cart, int index)
{
    for (int guard = int(std::ceil(cart.items().at(index).quantity)) + 1; guard > 0; --guard)
        if (cart.removeUnitAt(index))
            return;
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
    // From the last line back, each by its place: two lines of one product
    // (two rounds of one dish) are each their own server line, and taking
    // one out leaves the places of those before it as they were.
    const QList<CartItem> lines = cart.items();
    for (int index = int(lines.size()) - 1; index >= 0; --index) {
        const CartItem& line = lines.at(index);
        bool numeric = false;
        const qint64 productId = line.id.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QString key = CartController::getItemKey(line);
        const orderdetails::OrderItem* item = serverLineFor(line, productId, *order);
        const bool cancelled = preserveKot && item && item->kitchenStatus == kCancelledOnServer;
        if (!item || cancelled) {
            removeWholeLine(cart, index);
            const bool keyLeft = std::any_of(cart.items().begin(), cart.items().end(),
                [&](const CartItem& l) { return CartController::getItemKey(l) == key; });
            if (preserveKot && !keyLeft) {
                QHash<QString, QJsonObject> original = cart.originalItems();
                if (original.remove(key) > 0)
                    cart.setOriginalItems(original);
            }
            continue;
        }
        const double serverQuantity = item->quantity.value_or(0);
        bool gone = false;
        if (serverQuantity < line.quantity) {
            gone = removeUnits(cart, index, line.quantity - serverQuantity);
            QHash<QString, QJsonObject> original = cart.originalItems();
            if (preserveKot && original.contains(key)) {
                original[key].insert(QStringLiteral("quantity"), serverQuantity);
                cart.setOriginalItems(original);
            }
        }
        if (gone)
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
