/*
 * Connects the payment controller to the kitchen and to the payment gateway. attach() fills in the
 * kitchen services, with CartKitchen translating between the cart controller and the kitchen's
 * view of a cart, and then creates and initialises the gateway service. recover() is a separate
 * step that waits for the printer provider before it resumes kitchen work. Services that may be
 * registered late are looked up inside the callbacks, the others once in attach().
 */
#include "KitchenWiring.h"

#include "ApiService.h"
#include "AuthController.h"
#include "CartController.h"
#include "CartPeers.h"
#include "CheckoutWiring.h"
#include "DatabaseService.h"
#include "KitchenPrinting.h"
#include "KotService.h"
#include "LocalOrderService.h"
#include "PaymentCheckout.h"
#include "PaymentController.h"
#include "PaymentService.h"
#include "PrintTrackingService.h"
#include "PrinterManager.h"
#include "PrinterProvider.h"
#include "ServiceRegistry.h"

#include <QJsonDocument>
#include <QPointer>

#include <memory>

namespace {

// The cart controller's kitchen side.
class CartKitchen : public KitchenCart {
public:
    explicit CartKitchen(CartController* cart)
        : m_cart(cart)
        , m_lines(cart)
    {
    }

    // Pairs each cart item with the checkout line at the same index, so both lists must keep the
    // same order. The loop stops at the end of the shorter one.
    QList<KitchenCartLine> kitchenLines() const override
    {
        QList<KitchenCartLine> out;
        if (!m_cart)
            return out;
        const QList<CheckoutCartLine> lines = m_lines.lines();
        const QList<CartItem>& items = m_cart->items();
        for (int i = 0; i < items.size() && i < lines.size(); ++i) {
            const CartItem& item = items.at(i);
            KitchenCartLine k;
            k.line = lines.at(i);
            k.itemKey = CartController::getItemKey(item);
            // The box's name, parts and packaging cost are filled in only for a sweet box; other
            // lines keep the defaults.
            if (item.isSweetBox()) {
                k.sweetBoxName = item.sweetBoxName();
                for (const SweetBoxItem& part : item.sweetBoxItems())
                    k.sweetBoxItems.append(part.toMap());
                k.sweetBoxPackagingCost = item.sweetBoxPackagingCost();
            }
            out << k;
        }
        return out;
    }
    std::optional<double> firedQuantity(const QString& productId) const override
    {
        // No value means the product has no tracking entry, which callers can tell apart from a
        // tracked quantity of 0.
        if (!m_cart || !m_cart->kotTracking().contains(productId))
            return std::nullopt;
        return m_cart->kotTracking().value(productId).firedQuantity;
    }
    void updateKOTTracking(const QString& productId, const QString& kot, double fired) override
    {
        if (m_cart)
            m_cart->updateKOTTracking(productId, kot, fired);
    }
    void setKitchenStatus(int index, int status) override
    {
        if (m_cart)
            m_cart->updateLine(index, [status](CartItem& line) { line.kitchenStatus = status; });
    }
    QHash<QString, QJsonObject> originalItems() const override
    {
        return m_cart ? m_cart->originalItems() : QHash<QString, QJsonObject>();
    }
    void setOriginalItems(const QHash<QString, QJsonObject>& lines) override
    {
        if (m_cart)
            m_cart->setOriginalItems(lines);
    }
    void saveCart() override
    {
        if (m_cart)
            m_cart->saveCartToStorage();
    }

private:
    // Becomes null when the cart controller is destroyed; from then on the methods above return
    // empty results or do nothing.
    QPointer<CartController> m_cart;
    CartCheckout m_lines;
};
}

// Must run after the cart and the services looked up directly here are registered.
void KitchenWiring::attach(PaymentController& payment)
{
    // Starts from the services already set, so fields not assigned below keep their values when
    // the set is handed back.
    KitchenServices k = payment.kitchenServices();
    // Static because the services hold only a raw pointer to the adapter, which has to outlive
    // this call. A later attach() with a cart replaces and deletes the earlier adapter.
    static std::unique_ptr<CartKitchen> kitchenCart;
    if (auto* cart = registry().find<CartController>()) {
        kitchenCart = std::make_unique<CartKitchen>(cart);
        k.cart = kitchenCart.get();
    }
    // These four pointers are fetched once; a service registered later does not reach them.
    k.localOrders = registry().find<LocalOrderService>();
    k.kot = registry().find<KotService>();
    k.tracking = registry().find<PrintTrackingService>();
    k.database = registry().find<DatabaseService>();
    // The print manager and the printer provider start after checkout is
    // registered: looked up at each use.
    k.printKots = [](QVariantMap data, int copy) -> QCoro::Task<QList<KitchenPrintResult>> {
        // The callable and its task are locals of the coroutine, so both stay alive until the
        // printing has finished.
        auto print = kotPrinterOf(registry().find<PrinterManager>());
        auto printing = print(std::move(data), copy);
        const QList<KitchenPrintResult> results = co_await std::move(printing);
        co_return results;
    };
    k.kotPrintEnabled = [] {
        auto* provider = registry().find<PrinterProvider>();
        // Without a provider, kitchen printing counts as enabled.
        return !provider || provider->isKotPrintEnabled();
    };
    k.userName = [] {
        auto* auth = registry().find<AuthController>();
        return auth ? auth->userName() : QString();
    };
    k.updateTableInfo = [](const QString& orderId, const QString& orderNumber, int paymentStatus,
                            int statusCode) {
        auto* binding = registry().find<CartTableBinding>();
        if (!binding)
            return;
        binding->updateTableInfo({ .orderId = orderId, .orderNumber = orderNumber,
            .paymentStatus = paymentStatus, .statusCode = statusCode });
    };
    payment.setKitchenServices(std::move(k));

    // Static for the same reason as the cart adapter: the gateway is given its address.
    static PaymentCheckout checkout;
    CartController* cart = registry().find<CartController>();
    // Stays null without a cart controller, and the gateway is still created.
    auto* gatewayCart = cart ? new CartCheckout(cart, &payment) : nullptr;
    auto* gateway = registry().put<PaymentService>(new PaymentService(&payment, registry().find<ApiService>(),
        gatewayCart, &checkout, &payment));
    // The navigator sits above this library: reached by its registered name.
    gateway->openOrderSuccess = [] {
        // The method is found by name and argument types at run time, so a changed signature would
        // fail here without a compile error. The empty QVariant fills the second parameter.
        if (QObject* navigator = registry().lookup(QStringLiteral("appNavigator")))
            QMetaObject::invokeMethod(navigator, "replaceAll", Q_ARG(QString, QStringLiteral("/orderSuccess")),
                Q_ARG(QVariant, QVariant()));
    };
    // Called last, when the success callback is already in place.
    gateway->onInit();
}

// Returns at the first real wait and lets the work run on. The lambda captures nothing on purpose:
// it is a temporary, so captures would be gone when the coroutine resumes, whereas its parameter
// is kept in the coroutine frame.
void KitchenWiring::recover(PaymentController& payment)
{
    // A firing cut short resumes once the printers are back.
    [](QPointer<PaymentController> controller) -> QCoro::Task<> {
        if (auto* provider = registry().find<PrinterProvider>()) {
            auto starting = provider->init();
            co_await std::move(starting);
        }
        // The payment controller may have been destroyed during the wait; the QPointer is then
        // null.
        if (!controller)
            co_return;
        auto recovering = controller->recoverInterruptedKitchenWork();
        co_await std::move(recovering);
    }(&payment);
}
