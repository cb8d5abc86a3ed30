#pragma once

class PaymentController;

namespace KitchenWiring {
// The kitchen side of checkout over the registered cart, local orders, KOT
// numbering, print tracking and print manager, and the payment gateway
// service with its checkout client.
void attach(PaymentController& payment);
// A due or KOT firing cut short by a restart is finished (the firing once
// the printer provider has started).
void recover(PaymentController& payment);
}
