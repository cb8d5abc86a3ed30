#include "InventoryWiring.h"

#include "AlertSound.h"
#include "AuthController.h"
#include "ConnectivityService.h"
#include "InventoryController.h"
#include "ServiceRegistry.h"

namespace {
InventoryController* newInventoryController()
{
    // Its own player: the alert must not cut an order feed's ringing loop.
    return new InventoryController(std::make_shared<QtAlertSound>());
}

// A session restored at start-up is not enough: on a demo start it is the
// previous outlet's, and every start asks for a PIN anyway.
bool someoneLoggedIn()
{
    const auto* auth = registry().find<AuthController>();
    return auth && auth->isLoggedIn() && auth->pinLoginDone();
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
    if (online && someoneLoggedIn())
        inventory->loadInventoryItems(); // runs on
}

void InventoryWiring::loadAfterLogin()
{
    const auto* connectivity = registry().find<ConnectivityService>();
    loadAfterFirstFrame(!connectivity || connectivity->hasInternet());
}

bool InventoryWiring::reloadInventory()
{
    auto* inventory = registry().find<InventoryController>();
    if (!inventory || !someoneLoggedIn())
        return false;
    inventory->loadInventoryItems(); // runs on
    return true;
}
