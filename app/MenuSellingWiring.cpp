#include "MenuSellingWiring.h"

#include "CartController.h"
#include "CartPeers.h"
#include "CategoryLayoutSettings.h"
#include "JsonRead.h"
#include "LocalOrderService.h"
#include "MenuSellingPeers.h"
#include "MenuTableBinding.h"
#include "PaymentController.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"

#include <QDebug>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>

namespace {

// An offline order as a row of the orders list.
QJsonObject orderRow(const OfflineOrder& order)
{
    const QJsonObject payload = QJsonDocument::fromJson(order.orderPayload.toUtf8()).object();
    QJsonObject row = payload;
    row.insert(QStringLiteral("id"), order.serverOrderId ? double(*order.serverOrderId) : 0.0);
    row.insert(QStringLiteral("local_order_number"), order.localOrderNumber);
    row.insert(QStringLiteral("order_serial_no"), order.serverOrderSerialNo.value_or(QString()));
    row.insert(QStringLiteral("order_datetime"), order.createdAt.toString(Qt::ISODate));
    return row;
}

class SellingPeers : public MenuSellingPeers {
public:
    SellingPeers()
    {
        if (auto* cart = registry().find<CartController>())
            connect(cart, &CartController::cartChanged, this, &MenuSellingPeers::changed);
        if (auto* selection = registry().find<ServiceSelectionController>())
            connect(selection, &ServiceSelectionController::changed, this,
                &MenuSellingPeers::changed);
    }

    int cartLineCount() const override
    {
        const auto* cart = registry().find<CartController>();
        return cart ? cart->lineCount() : 0;
    }
    QString cartError() const override
    {
        const auto* cart = registry().find<CartController>();
        return cart ? cart->errorMessage() : QStringLiteral("No cart on this terminal");
    }
    QCoro::Task<> fetchOrderDetails(QString orderId) override
    {
        if (auto* cart = registry().find<CartController>()) {
            auto load = cart->fetchOrderDetails(orderId.toLongLong());
            co_await std::move(load);
        }
    }
    // The cart records the loaded order itself and tells its listeners.
    void markOrderLoaded(const QString&) override { }

    QString selectedService() const override
    {
        const auto* selection = registry().find<ServiceSelectionController>();
        return selection ? selection->orderType() : QStringLiteral("TAKEAWAY");
    }
    void selectService(const QString& service) override
    {
        if (auto* selection = registry().find<ServiceSelectionController>())
            selection->selectService(service, false, true);
    }

    // The offline orders not yet synced and not pre-orders, newest first.
    QCoro::Task<QList<QJsonObject>> searchOfflineOrders(QString query) override
    {
        QList<QJsonObject> found;
        auto* orders = registry().find<LocalOrderService>();
        if (!orders)
            co_return found;
        const BoxResult<QList<OfflineOrder>> all = orders->getAllOfflineOrders();
        if (!all) {
            qWarning().noquote() << "[OrderSearch] Offline orders unreadable: " + all.error;
            co_return found;
        }
        const QString needle = query.trimmed().toLower();
        QList<OfflineOrder> list = all.value;
        std::sort(list.begin(), list.end(),
            [](const OfflineOrder& a, const OfflineOrder& b) { return a.createdAt > b.createdAt; });
        for (const OfflineOrder& order : list) {
            if (order.syncStatus == OfflineOrder::Synced)
                continue;
            const QJsonObject row = orderRow(order);
            if (JsonRead::flag(row.value(QStringLiteral("is_pre_order"))))
                continue;
            const QString local = order.localOrderNumber.toLower();
            const QString serial = order.serverOrderSerialNo.value_or(QString()).toLower();
            if (!local.contains(needle) && !serial.contains(needle))
                continue;
            found.append(row);
            if (found.size() == 8)
                break;
        }
        co_return found;
    }
    void viewOrderDetails(const QJsonObject& order) override
    {
        Q_UNUSED(order)
        if (auto* navigator = registry().find<CartNavigator>())
            navigator->openRoute(QStringLiteral("/order-details"));
    }

    QCoro::Task<> holdOrder() override
    {
        if (auto* payment = registry().find<PaymentController>()) {
            auto hold = payment->handlePayLater();
            co_await std::move(hold);
        }
    }
};

// The cart's table binding as the order search and the panel read it.
class CartTableForMenu : public MenuTableBinding {
public:
    static CartTableBinding* table() { return registry().find<CartTableBinding>(); }

    QString orderId() const override
    {
        const auto* t = table();
        return t ? t->orderId() : QString();
    }
    bool isPaid() const override { return table() && table()->paymentStatus() == 5; }
    bool isDelivered() const override { return table() && table()->isDelivered(); }
    int statusCode() const override { return m_statusCode; }
    void updateTableInfo(const QVariantMap& values) override
    {
        auto* t = table();
        if (!t)
            return;
        m_statusCode = values.value(QStringLiteral("statusCode")).toInt();
        t->updateOrderId(values.value(QStringLiteral("orderId")).toString());
        t->updateLoadedOrder(values.value(QStringLiteral("orderNumber")).toString(),
            values.value(QStringLiteral("paymentStatus")).toInt(),
            values.value(QStringLiteral("orderStatus")).toString(), m_statusCode);
        emit changed();
    }
    QVariantMap snapshot() const override
    {
        const auto* t = table();
        if (!t)
            return {};
        return { { QStringLiteral("orderId"), t->orderId() },
            { QStringLiteral("orderNumber"), t->orderNumber() },
            { QStringLiteral("paymentStatus"), t->paymentStatus() },
            { QStringLiteral("orderStatus"), t->orderStatus() },
            { QStringLiteral("statusCode"), m_statusCode } };
    }
    void restore(const QVariantMap& snapshot) override { updateTableInfo(snapshot); }

private:
    int m_statusCode = 0;
};
} // namespace

void MenuSellingWiring::registerSellingPeers(Preferences& preferences)
{
    registry().put<CategoryLayoutSettings>(new CategoryLayoutSettings(preferences));
    registry().lazyPut<MenuSellingPeers>([]() -> MenuSellingPeers* { return new SellingPeers; });
    registry().lazyPut<MenuTableBinding>([]() -> MenuTableBinding* { return new CartTableForMenu; });
}
