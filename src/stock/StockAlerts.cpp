/*
 * Relays panel requests as a signal from one object shared by C++ and QML.
 */
#include "StockAlerts.h"

#include "InventoryController.h"

#include <QJSEngine>

StockAlerts& StockAlerts::instance()
{
    static StockAlerts* alerts = new StockAlerts; // lives as long as the process
    return *alerts;
}

StockAlerts* StockAlerts::create(QQmlEngine*, QJSEngine*)
{
    // Keeps the engine from deleting the object that instance() still hands out.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void StockAlerts::showPanel(InventoryController* controller)
{
    if (controller)
        emit panelRequested(controller);
}
