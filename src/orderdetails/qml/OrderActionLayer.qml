pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Orders
import Brelvo.OrderDetails

// What the page's actions lay over it: the KOT reprint's progress and the
// reason of a cancellation made without a manager.
Item {
    id: actionLayer
    property OrderReprints reprints: null
    property OrderCancellation cancellation: null

    Loader {
        anchors.fill: parent
        active: actionLayer.cancellation !== null && actionLayer.cancellation.reasonOpen
        sourceComponent: CancelReasonDialog {
            cancellation: actionLayer.cancellation
        }
    }
    OrderBusyOverlay {
        objectName: "orderBusyOverlay"
        visible: actionLayer.reprints !== null && actionLayer.reprints.busy
    }
}
