#pragma once
// The real cart and payment controller, registered as the composition root
// registers them, over a fixture's local store and preferences.
#include "CartController.h"
#include "CheckoutWiring.h"
#include "LocalOrderService.h"
#include "PaymentTestKit.h"
#include "ServiceRegistry.h"

struct RealCheckout {
    CartController* cart = nullptr;
    PaymentController* payment = nullptr;
};

inline RealCheckout registerRealCheckout(PaymentFixture& f)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    RealCheckout checkout;
    checkout.cart = registry.put(new CartController);
    registry.put(new LocalOrderService(&f.db, QStringLiteral("9")));
    CheckoutWiring::registerPaymentController(*f.preferences);
    checkout.payment = registry.find<PaymentController>();
    return checkout;
}
