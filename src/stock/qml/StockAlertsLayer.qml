import QtQuick
import Brelvo.Stock

// The stock alerts panel over the application root: each request makes a
// panel, which goes once closed.
Item {
    id: layer

    Component {
        id: panelComponent
        InventoryNotificationsPanel {
            id: notificationsPanel
            onClosed: notificationsPanel.destroy()
        }
    }

    Connections {
        target: StockAlerts
        function onPanelRequested(controller) {
            panelComponent.createObject(layer, { controller: controller, visible: true })
        }
    }
}
