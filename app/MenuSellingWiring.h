#pragma once

class Preferences;

// Fills what the category bars and the order search read of their
// neighbours: the category layout settings, the cart, the order type, the
// terminal's orders, the pay-later of the payment flow and the table binding.
namespace MenuSellingWiring {
void registerSellingPeers(Preferences& preferences);
}
