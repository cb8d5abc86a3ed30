import QtQuick
import Brelvo.Feeds

// The incoming-orders panel over the application root, and the notice of a
// rejection the platform must be called about.
Item {
    id: layer

    IncomingOrdersPanel {
        id: panel
    }
    ManualCancellationDialog {
        anchors.fill: parent
        notice: IncomingOrders.manualCancellation
        onDismissed: IncomingOrders.dismissManualCancellation()
    }
}
