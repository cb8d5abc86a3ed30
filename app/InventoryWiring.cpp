#include "InventoryWiring.h"

#include "AlertSound.h"
#include "InventoryController.h"
#include "ServiceRegistry.h"

namespace {
InventoryController* newInventoryController()
{
    // Its own player: the alert must not cut an order feed's ringing loop.
    return new InventoryController(std::make_shared<QtAlertSound>());
}
}

void InventoryWiring::registerInventory()
{
    if (!registry().isRegistered<InventoryController>())
        registry().put(newInventoryController(), { .permanent = true });
}

void InventoryWiring::loadAfterFirstFrame(bool online)
{
    auto* inventory = registry().find<InventoryController>();
    if (!inventory) {
        registry().put(newInventoryController());
        return;
    }
    if (online)
        inventory->loadInventoryItems(); // runs on
}

bool InventoryWiring::reloadInventory()
{
    auto* inventory = registry().find<InventoryController>();
    if (!inventory)
        return false;
    inventory->loadInventoryItems(); // runs on
    return true;
}
