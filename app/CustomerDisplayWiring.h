#pragma once

#include "PaymentLinkController.h"

// The cart screen's and the payment dialogs' calls to the customer display;
// the service is made on the first of them.
namespace CustomerDisplayWiring {
void startCartMirror();
void showOrderConfirmation(const QString& amount, const QString& orderNumber);
void beginPlacingOrder();
void endPlacingOrder();
PaymentDisplayPeers paymentPeers();
} // namespace CustomerDisplayWiring
