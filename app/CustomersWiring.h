#pragma once

class CustomerForms;
class CustomerSelectionController;

// The customer register, the customer forms with their consent service and
// the checkout contact field, and the views the
// cart and the delivery screens take of the register.
namespace CustomersWiring {
// The one CustomersController (which starts the walk-in selection and the
// first load, again at each staff login), with the cart's walk-in reset,
// the delivery screens' customers and the devices' register over it. A
// second call does nothing.
void registerCustomers();
// The one checkout mobile-number field.
void registerContact();
// The marketing-consent service over the registered client and the small
// key-value store; nothing without a client.
void registerMarketingConsent();
// What the customer forms are opened through, made at the first call.
CustomerForms* customerForms();
// The cart's customer picker over the register, made at the first call;
// none without the register.
CustomerSelectionController* customerSelection();
}
