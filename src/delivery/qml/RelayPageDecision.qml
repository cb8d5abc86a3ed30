pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Delivery

// Accept and reject while the order waits for a manual accept.
RowLayout {
    id: part
    required property CloudKitchenOrderPage page
    readonly property var order: part.page.page
    visible: part.order.awaitsDecision === true
    spacing: 10
    Item {
        Layout.fillWidth: true
    }
    RelayPageButton {
        objectName: "pageReject"
        text: "\u2716  Reject"
        accent: "#C62828"
        enabled: !part.page.controller.isActing
        onClicked: rejectDialog.ask()
    }
    RelayPageButton {
        filled: true
        objectName: "pageAccept"
        text: "\u2714  Accept"
        accent: "#2E7D32"
        enabled: !part.page.controller.isActing
        onClicked: part.page.accept()
    }

    RelayPageRejectDialog {
        id: rejectDialog
        onReasonGiven: reason => part.page.reject(reason)
    }
}
