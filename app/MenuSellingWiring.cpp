/*
 * Adapts the cart, the order type, the orders controller, the payment flow and the cart's table
 * binding to the interfaces that the menu's selling parts read. The two adapters here keep no
 * data: a call looks its controller up in the registry, and a missing one gives a fixed fallback
 * or no action. Registration hands over factories, so the adapters are made later than the call
 * that registers them.
 */
#include "MenuSellingWiring.h"

#include "CartController.h"
#include "CartPeers.h"
#include "CategoryLayoutSettings.h"
#include "PosSettingsWiring.h"
#include "JsonKinds.h"
#include "MenuSellingPeers.h"
#include "MenuTableBinding.h"
#include "OrdersController.h"
#include "PaymentController.h"
#include "ReceiptUtils.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"

#include <QDebug>
#include <QPointer>

namespace {

class SellingPeers : public MenuSellingPeers {
public:
    // The cart and the order-type controller must be findable when this is built, since their
    // signals are linked only here. The methods below look them up afresh and do not depend on
    // that order.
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
    // Without a cart the answer is a message, not an empty string, so the absence itself can be
    // shown.
    QString cartError() const override
    {
        const auto* cart = registry().find<CartController>();
        return cart ? cart->errorMessage() : QStringLiteral("No cart on this terminal");
    }
    QCoro::Task<> fetchOrderDetails(QString orderId) override
    {
        // An id that is not a number becomes 0 in toLongLong and goes to the cart as 0. Without a
        // cart the task completes with nothing loaded.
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

    // A found order goes by the number its bill prints.
    QString displayOrderNumber(const QString& number) const override { return ::displayOrderNumber(number); }

    // The orders list's offline search: the last listing kept and the
    // local orders not yet synced.
    QCoro::Task<QList<QJsonObject>> searchOfflineOrders(QString query) override
    {
        // Rows keep the order in which the orders controller returns them; without that controller
        // the result is an empty list.
        QList<QJsonObject> found;
        if (auto* orders = registry().find<OrdersController>()) {
            auto search = orders->searchOfflineOrders(std::move(query));
            for (const Order& row : co_await std::move(search))
                found.append(row.toJson());
        }
        co_return found;
    }
    void viewOrderDetails(const QJsonObject& order) override
    {
        // The route is asked for before the row is parsed, so a row that turns out unreadable is
        // noticed only after the page was requested.
        if (auto* navigator = registry().find<CartNavigator>())
            navigator->openRoute(QStringLiteral("/order-details"));
        auto* orders = registry().find<OrdersController>();
        if (!orders)
            return;
        // A JsonKindError from the conversion ends in the log, so a bad row does not throw into
        // the caller.
        try {
            orders->viewOrderDetails(Order::fromJson(order)); // not waited for
        } catch (const JsonKindError& e) {
            qWarning().noquote() << "[OrderSearch] Order row unreadable: " + e.text();
        }
    }

    QCoro::Task<> holdOrder() override
    {
        // Holding is the payment controller's pay-later, waited for to its end. Without that
        // controller nothing is held and the task still completes normally.
        if (auto* payment = registry().find<PaymentController>()) {
            auto hold = payment->handlePayLater();
            co_await std::move(hold);
        }
    }
};

// The cart's table binding as the order search and the panel read it.
class CartTableForMenu : public MenuTableBinding {
public:
    // Can return null, so each caller in this class has its own default: an empty id, false,
    // status code 0 or an empty map.
    static CartTableBinding* table() { return registry().find<CartTableBinding>(); }

    QString orderId() const override
    {
        const auto* t = table();
        return t ? t->orderId() : QString();
    }
    bool isPaid() const override { return table() && table()->isPaid(); }
    bool isDelivered() const override { return table() && table()->isDelivered(); }
    int statusCode() const override { return table() ? table()->statusCode() : 0; }
    void updateTableInfo(const QVariantMap& values) override
    {
        auto* t = table();
        if (!t)
            return;
        // A key that is present becomes a value and an absent one becomes nullopt, which keeps
        // "set to empty" apart from "not mentioned". A map with only orderId set to an empty text
        // passes that empty text and nullopt for the other ten fields.
        const auto text = [&values](const char* key) -> std::optional<QString> {
            const QString name = QLatin1String(key);
            return values.contains(name) ? std::optional<QString>(values.value(name).toString())
                                         : std::nullopt;
        };
        // toInt gives 0 for a value it cannot convert, so a present entry that is not a number is
        // passed on as 0, not as absent.
        const auto number = [&values](const char* key) -> std::optional<int> {
            const QString name = QLatin1String(key);
            return values.contains(name) ? std::optional<int>(values.value(name).toInt())
                                         : std::nullopt;
        };
        t->updateTableInfo({ .tableValue = text("tableValue"), .floorValue = text("floorValue"),
            .tableNumber = text("tableNumber"), .floorName = text("floorName"),
            .isOccupied = text("isOccupied"), .orderId = text("orderId"),
            .orderNumber = text("orderNumber"), .paymentStatus = number("paymentStatus"),
            .orderStatus = text("orderStatus"), .statusCode = number("statusCode"),
            .ordertype = number("ordertype") });
        // Sent after each update that found a binding, without comparing old and new values.
        emit changed();
    }
    QVariantMap snapshot() const override
    {
        // The keys must stay the same as those updateTableInfo reads, because restore sends this
        // map straight back through it. A snapshot taken without a binding is empty, and restoring
        // it passes nullopt for each field.
        const auto* t = table();
        if (!t)
            return {};
        return { { QStringLiteral("tableValue"), t->tableValue() },
            { QStringLiteral("floorValue"), t->floorValue() },
            { QStringLiteral("tableNumber"), t->tableNumber() },
            { QStringLiteral("floorName"), t->floorName() },
            { QStringLiteral("isOccupied"), t->isOccupied() },
            { QStringLiteral("orderId"), t->orderId() },
            { QStringLiteral("orderNumber"), t->orderNumber() },
            { QStringLiteral("paymentStatus"), t->paymentStatus() },
            { QStringLiteral("orderStatus"), t->orderStatus() },
            { QStringLiteral("statusCode"), t->statusCode() } };
    }
    void restore(const QVariantMap& snapshot) override { updateTableInfo(snapshot); }
};
} // namespace

void MenuSellingWiring::registerSellingPeers(Preferences& preferences)
{
    Q_UNUSED(preferences);
    // The factory runs at the first lookup, so the settings controller is also fetched, and made
    // if missing, only then. It captures nothing, so nothing from this call has to stay alive.
    registry().lazyPut<CategoryLayoutSettings>([]() -> CategoryLayoutSettings* {
        return new PosCategoryLayoutSettings(PosSettingsWiring::controller());
    });
    // The return type is spelled out so that the factory yields the interface pointer and not the
    // adapter's own class.
    registry().lazyPut<MenuSellingPeers>([]() -> MenuSellingPeers* { return new SellingPeers; });
    registry().lazyPut<MenuTableBinding>([]() -> MenuTableBinding* { return new CartTableForMenu; });
}
