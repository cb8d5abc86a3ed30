import QtQuick
import Brelvo.Orders
import Brelvo.OrderDetails

// What the page's actions lay over it: the KOT reprint's progress and the
// reason of a cancellation made without a manager.
Item {
    id: layer
    property OrderReprints reprints: null
    property OrderCancellation cancellation: null

    Loader {
        anchors.fill: parent
        active: layer.cancellation !== null && layer.cancellation.reasonOpen
        sourceComponent: CancelReasonDialog {
            cancellation: layer.cancellation
        }
    }
    OrderBusyOverlay {
        objectName: "orderBusyOverlay"
        visible: layer.reprints !== null && layer.reprints.busy
    }
}
