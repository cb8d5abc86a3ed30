#pragma once

// The low-stock alerts' controller: its registration and its loads. The
// alerts are the logged-in outlet's: nothing loads before a PIN login of
// this run (a demo start still carries the previous outlet's branch and
// session), each login loads, and so do the first frame and the internet's
// return while someone is logged in.
namespace InventoryWiring {
// Registers the one inventory controller for the life of the process.
void registerInventory();
// After the first frame: a load when online and someone is logged in;
// without a controller, one is made (not permanent) and nothing loads.
void loadAfterFirstFrame(bool online);
// After a login: a load when online.
void loadAfterLogin();
// Starts a reload; false when no controller is registered or nobody is
// logged in.
bool reloadInventory();
}
