/*
 * Counts low-stock alerts and opens their panel through whichever inventory controller the
 * registry holds at the time of the call; without one the count is zero.
 */
#include "LowStockAttention.h"

#include "InventoryController.h"
#include "ServiceRegistry.h"
#include "StockAlerts.h"

#include <QtQml/qqmlextensionplugin.h>

// The stock alerts panel over the application root.
Q_IMPORT_QML_PLUGIN(Brelvo_StockPlugin)

int LowStockAttention::count() const
{
    auto* inventory = registry().find<InventoryController>();
    return inventory ? inventory->notificationCount() : 0;
}

void LowStockAttention::showPanel()
{
    StockAlerts::instance().showPanel(registry().find<InventoryController>());
}

void LowStockAttention::registerOnce()
{
    if (registry().isRegistered<LowStockNotifications>())
        return;
    auto* attention = registry().put<LowStockNotifications>(
        new LowStockAttention, { .permanent = true });
    // The link is made once, so the inventory controller must be findable by now for its changes
    // to reach the bell.
    if (auto* inventory = registry().find<InventoryController>())
        QObject::connect(inventory, &InventoryController::notificationItemsChanged, attention,
            &LowStockNotifications::changed);
}
