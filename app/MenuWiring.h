#pragma once

class Preferences;

// Registers the menu controller as a factory (created at its first lookup)
// and fills the small interfaces it reads with what the terminal has: the
// order type, the cart and the device category settings.
namespace MenuWiring {
void registerMenu(Preferences& preferences);
}
