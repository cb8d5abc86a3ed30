#pragma once

#include "CartActionsController.h"

// The cart panel's action area wired to the registered cart, payment
// controller, back-office client, table binding, printers and local
// orders; the panel's header buttons open its cancellation and clear-cart
// confirmation.
namespace CartActionsWiring {
// The one action area controller, made at first use.
CartActionsController* actionsController();
}
