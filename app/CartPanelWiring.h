#pragma once

#include "OrderPrintServices.h"

#include <QVariant>
#include <QVariantMap>

class AddressPanelController;
class ApprovalFlow;
class CartPanelController;
class DeliveryStepController;
class OffersPanelController;
class PricingSectionController;

// The cart column and the order success screen wired to the registered
// payment controller, print manager, cart, order type, table binding and
// print tracking.
namespace CartPanelWiring {
// Looked up at each print, so a service registered later is used.
OrderPrintServices printServices();
// The one panel controller of the terminal, made at first use; QML sees it
// as "cartPanelController". The selling screen places CartPanel with it.
CartPanelController* panelController();
// The manager approval of order and line changes and open items, made and
// registered at first use.
ApprovalFlow* approvalFlow();
// The pricing rows under the panel's lines, made at first use.
PricingSectionController* pricingController();
// The order-type strip and its delivery address panel, made at first use;
// none without the order-type controller (and, for the panel, the back office).
DeliveryStepController* deliveryStepController();
AddressPanelController* addressPanelController();
// The offers panel's view of the registered offers controller, made at
// first use; none without it.
OffersPanelController* offersPanelController();
// Controllers of the cart panel's slots, by name, for the screens that draw them.
QVariantMap slotControllers();
// Route properties of "/cart" and "/orderSuccess".
QVariantMap cartScreenProperties(const QVariant& arguments);
QVariantMap orderSuccessProperties(const QVariant& arguments);
}
