// A KOT for an order the back office already holds: its new lines go to the
// order first; the dine-in progressive KOT places or extends the table's order.
#include "PaymentController.h"
#include "PaymentLog.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "CheckoutContext.h"
#include "ClientOrderKey.h"
#include "KitchenOps.h"
#include "LocalOrderStore.h"
#include "OfflineTokens.h"

#include <QDebug>
#include <QJsonDocument>

namespace {
using PaymentLog::warn;
} // namespace

// Sends a bound order the cart lines it lacks and answers whether the KOT may go on. True covers a
// successful request, and also nothing to add or no API service. False means that the request
// failed and the user was told, or that the controller was destroyed meanwhile; fireKotOnce stops
// on it and drops its journal. The lines come by value, so the coroutine holds its own copy across
// the wait.
QCoro::Task<bool> KitchenOps::addLinesToBoundOrderForKitchen(
    PaymentController& c, qint64 orderId, QList<KitchenCartLine> lines)
{
    // The reference c dangles if the controller is destroyed during the wait; self turns null then
    // and is tested before c is used again.
    QPointer<PaymentController> self(&c);
    const QHash<QString, QJsonObject> originals
        = c.m_kitchen.cart ? c.m_kitchen.cart->originalItems() : QHash<QString, QJsonObject>();
    // A line asks for a request when its key is not among the originals or its quantity has grown:
    // 2 before and 3 now does, 3 before and 2 now does not.
    bool changed = false;
    for (const KitchenCartLine& k : std::as_const(lines)) {
        const auto it = originals.constFind(k.itemKey);
        if (it == originals.cend()
            || it->value(QStringLiteral("quantity")).toDouble() < k.line.quantity)
            changed = true;
    }
    if (!changed || !c.m_services.api)
        co_return true;
    try {
        const QJsonArray all
            = QJsonDocument::fromJson(c.m_services.cart->orderPayloadItemsJson(false)).array();
        QJsonArray kept;
        for (const QJsonValue& value : all) {
            const QJsonObject item = value.toObject();
            // The id may be a number or text in the JSON; through QVariant both 42 and "42" become
            // the text that is compared with the cart's id.
            const QString productId = item.value(QStringLiteral("item_id")).toVariant().toString();
            const auto line = std::find_if(lines.cbegin(), lines.cend(),
                [&](const KitchenCartLine& k) { return k.line.id.trimmed() == productId; });
            const QString key = line != lines.cend() ? line->itemKey : lines.value(0).itemKey;
            // An item already among the originals needs a quantity above zero to be sent; a new
            // one is kept as it is.
            if (!originals.contains(key) || item.value(QStringLiteral("quantity")).toDouble() > 0)
                kept.append(item);
        }
        if (kept.isEmpty())
            co_return true;
        CheckoutPayload payload = c.createOrderPayload({ false, PaymentMethod::Other, false });
        QVariantMap body = payload.object().toVariantMap();
        // Replaces the items of the full payload, so the request carries the kept ones alone.
        body.insert(QStringLiteral("items"), kept.toVariantList());
        auto adding = c.m_services.api->addItemToDiningOrder(orderId, body);
        const ApiOutcome<OrderResponse> added = co_await std::move(adding);
        if (!self)
            co_return false;
        // A refusal is thrown so that it gets the same log line and message as an exception from
        // the calls above.
        if (!added)
            throw std::runtime_error(added.message.toStdString());
        // The index i addresses the cart directly, so lines must be in the cart's own order. New
        // lines are told apart by the originals copied at the start.
        for (int i = 0; i < lines.size(); ++i) {
            if (!originals.contains(lines.at(i).itemKey) && c.m_kitchen.cart)
                c.m_kitchen.cart->setKitchenStatus(i, 0);
        }
        // Merges the new quantities into the originals, so a second call with the same cart finds
        // nothing changed and sends nothing twice.
        enterCartLinesAsOriginal(c, lines, false);
        co_return true;
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        warn(QStringLiteral("Adding the new lines to order %1 failed: %2").arg(orderId).arg(error));
        // Refused before the cart is cleared: the lines stay for another try.
        if (self)
            AppSnackbar::instance().error(QStringLiteral("Failed to sync items: ")
                + PaymentController::friendlyApiError(error));
    }
    co_return false;
}

// The KOT heads the order being fired: a snapshot of it now, never one
// kept from an earlier order that a repeated serial would match.
void PaymentController::snapshotFiredOrder()
{
    try {
        takeReceiptSnapshot();
    } catch (const std::exception& e) {
        // A failed snapshot does not stop the KOT, but an older one must not stay behind and head
        // it.
        m_receiptSnapshot.reset();
        warn(QStringLiteral("Could not take the fired order for its KOT: ") + QString::fromUtf8(e.what()));
    }
}

// Takes one of three ways: a table with a server order gets its lines added, a table without one
// gets a new order, and a local order is saved when that placement fails or cannot be tried. A
// failed addition to an existing order has no local fallback and returns false.
QCoro::Task<bool> PaymentController::handleDineInProgressiveKOT()
{
    QPointer<PaymentController> self(this);
    // Without a callback to ask, the controller counts as offline.
    const bool offline = m_services.isOffline ? m_services.isOffline() : true;
    const TableBinding table = m_services.context->tableBinding();
    if (table.hasServerOrder()) {
        if (offline || !m_services.api)
            co_return true;
        bool numeric = false;
        const qint64 orderId = table.orderId.trimmed().toLongLong(&numeric);
        try {
            CheckoutPayload payload = createOrderPayload({ false, PaymentMethod::Other, false });
            payload.insert(QStringLiteral("items"),
                QString::fromUtf8(m_services.cart->orderPayloadItemsJson(false)));
            auto adding
                = m_services.api->addItemToDiningOrder(orderId, payload.object().toVariantMap());
            const ApiOutcome<OrderResponse> added = co_await std::move(adding);
            if (!self)
                co_return false;
            if (!added)
                throw std::runtime_error(added.message.toStdString());
            setOrderSerialNo(added->orderSerialNo);
            addOrderId(added->id);
            snapshotFiredOrder();
            co_return true;
        } catch (const std::exception& e) {
            const QString error = QString::fromUtf8(e.what());
            warn(QStringLiteral("Adding the new lines to order %1 failed: %2")
                     .arg(table.orderId, error));
            // The panel must not print and clear lines the order lacks.
            if (self)
                AppSnackbar::instance().error(
                    QStringLiteral("Failed to sync items: ") + friendlyApiError(error));
        }
        co_return false;
    }
    CheckoutPayload payload = createOrderPayload({ false, PaymentMethod::Other, false });
    // The key is set before the placement is tried, so the request and the local order saved after
    // its failure carry the same one.
    payload.insert(QStringLiteral("client_order_key"), newClientOrderKey());
    if (!offline && m_services.api) {
        QVariantMap body = payload.object().toVariantMap();
        auto placing = m_services.api->placeDiningOrder(body);
        const ApiOutcome<DiningOrderResponse> placed = co_await std::move(placing);
        if (!self)
            co_return false;
        if (placed) {
            setOrderSerialNo(placed->orderSerialNo);
            // A back office that numbers its orders again hands out numbers
            // seen before: the token kept for one belongs to another order.
            m_tokens->forget(placed->orderSerialNo);
            m_tokens->syncFromOrderData({ { QStringLiteral("token"), placed->responseData.value(QStringLiteral("token")) },
                { QStringLiteral("order_serial_no"), placed->orderSerialNo } });
            snapshotFiredOrder();
            // A placement without an id still counts as placed; just the order id and the table's
            // binding are left alone.
            if (placed->id) {
                addOrderId(*placed->id);
                if (m_kitchen.updateTableInfo)
                    m_kitchen.updateTableInfo(
                        QString::number(*placed->id), placed->orderSerialNo, 10, 4);
            }
            co_return true;
        }
        // No return here: control falls through to the local save with the same payload.
        AppSnackbar::instance().warning(
            QStringLiteral("Server error (offline mode): ") + friendlyApiError(placed.message));
    }
    if (!m_ownedStore || !m_ownedStore->available()) {
        AppSnackbar::instance().error(QStringLiteral("Offline order service not available"));
        co_return false;
    }
    auto saving = saveCartOrder(payload, false);
    const BoxResult<OfflineOrder> saved = co_await std::move(saving);
    if (!self)
        co_return false;
    if (!saved) {
        AppSnackbar::instance().error(friendlyApiError(saved.error));
        co_return false;
    }
    stampLocalOrderNumber(*saved, payload);
    setOrderSerialNo(saved->localOrderNumber);
    if (m_kitchen.updateBindingOrderNumber)
        m_kitchen.updateBindingOrderNumber(saved->localOrderNumber);
    co_return true;
}
