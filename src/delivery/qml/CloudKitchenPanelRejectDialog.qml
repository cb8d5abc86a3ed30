import QtQuick
import Brelvo.Delivery

// The reject dialog of a relayed order in the incoming-orders panel, which
// opens it for the order's card, one opening each, and hands the reason to
// the relay.
RelayRejectDialog {
    id: dialog
    onClosed: dialog.destroy()
    onReasonGiven: (orderId, reason) => relay.reject(orderId, reason)

    CloudKitchenOrders {
        id: relay
    }
}
