/*
 * Connects the keyboard-wedge listener to the barcode controller and lets the cart reset the
 * controller's debounce. A code read by the listener goes to the registered controller, which
 * processes it only while listening is on; setListening() flips that switch and registers the
 * scanner first if needed.
 */
#include "BarcodeWiring.h"

#include "BarcodeController.h"
#include "BarcodeWedgeListener.h"
#include "CartController.h"
#include "CartPeers.h"
#include "CatalogueStore.h"
#include "MenuViewModel.h"
#include "ServiceRegistry.h"

namespace {

// The cart's clearing forgets the last scan.
class ScannerDebounceReset : public CartBarcode {
public:
    void resetDebounce() override
    {
        if (auto* scanner = registry().find<BarcodeController>())
            scanner->resetDebounce();
    }
};

// The selling screen's own catalogue index, so a scan never reads the
// stored catalogue again.
MenuCatalogueIndex* scannerCatalogueIndex()
{
    auto* menu = registry().find<MenuViewModel>();
    return menu ? menu->catalogueIndex() : nullptr;
}

CatalogueStore* scannerCatalogueStore()
{
    scannerCatalogueIndex(); // the menu opens the one stored catalogue
    return registry().find<CatalogueStore>();
}
}

namespace BarcodeWiring {
void registerScanner()
{
    // Makes repeated calls harmless: a second listener would hand the same scan to the controller
    // twice.
    if (registry().isRegistered<BarcodeController>())
        return;
    auto* scanner = registry().put(new BarcodeController(registry().find<CartController>(),
                                       { &scannerCatalogueStore, &scannerCatalogueIndex }),
        { .permanent = true });
    registry().put<CartBarcode>(new ScannerDebounceReset, { .permanent = true });
    auto* listener = new BarcodeWedgeListener(
        [](const QString& code) {
            auto* controller = registry().find<BarcodeController>();
            if (controller && controller->isListening())
                controller->processBarcode(code);
        },
        BarcodeWedgeListener::defaultGapMs, scanner);
    listener->install();
}

void setListening(bool on)
{
    if (!registry().isRegistered<BarcodeController>())
        registerScanner();
    registry().find<BarcodeController>()->setListening(on);
}
}
