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

    // A delegate while the cancellation is wired, not a Loader's inline
    // component: Qt 6.4 refuses to create that one in the running terminal
    // ("outside its creation context").
    Repeater {
        model: actionLayer.cancellation !== null ? [actionLayer.cancellation] : []
        delegate: CancelReasonDialog {
            required property OrderCancellation modelData
            cancellation: modelData
            visible: modelData.reasonOpen
        }
    }
    OrderBusyOverlay {
        objectName: "orderBusyOverlay"
        visible: actionLayer.reprints !== null && actionLayer.reprints.busy
    }
}
