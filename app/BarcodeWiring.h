#pragma once

// The barcode scanner of the selling screen: the controller, the cart's
// hook into it and the keyboard-wedge listener.
namespace BarcodeWiring {
// Registers the controller (for the life of the process) and starts
// listening to the keyboard; scans are handled only while switched on.
void registerScanner();
// The selling screen switches scanning on while it shows.
void setListening(bool on);
}
