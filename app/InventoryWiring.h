#pragma once

// The low-stock alerts' controller: its registration, the load after the
// first frame and the reload when the internet returns.
namespace InventoryWiring {
// Registers the one inventory controller for the life of the process.
void registerInventory();
// After the first frame: a load when online; without a controller, one is
// made (not permanent) and nothing loads.
void loadAfterFirstFrame(bool online);
// Starts a reload; false when no controller is registered.
bool reloadInventory();
}
