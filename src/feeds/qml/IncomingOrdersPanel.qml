import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Feeds

// The side sheet of every order waiting for a decision. It slides in from
// the right; however it closes, the controller's closing rule runs once.
// (Its dim is made by the overlay, so this file leaves components unbound.)
Popup {
    id: panel
    objectName: "incomingOrdersPanel"

    parent: Overlay.overlay
    modal: true
    dim: true
    width: 440
    height: parent ? parent.height : 800
    x: parent ? parent.width - width : 0
    y: 0
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Overlay.modal: Rectangle {
        objectName: "aggregator_orders"
        Accessible.name: "aggregator_orders"
        color: "#42000000"
    }

    enter: Transition {
        NumberAnimation {
            property: "x"
            from: panel.parent ? panel.parent.width : 0
            to: panel.parent ? panel.parent.width - panel.width : 0
            duration: 250
            easing.type: Easing.OutCubic
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "x"
            from: panel.parent ? panel.parent.width - panel.width : 0
            to: panel.parent ? panel.parent.width : 0
            duration: 200
            easing.type: Easing.InCubic
        }
    }

    onClosed: IncomingOrders.closePanel()

    Connections {
        target: IncomingOrders
        function onOpenChanged() {
            if (IncomingOrders.isOpen)
                panel.open()
            else
                panel.close()
        }
    }

    background: PopupFrame {
        radius: 0
        color: TC.page
    }

    IncomingOrdersSheet {
        anchors.fill: parent
        onCloseRequested: panel.close()
    }
}
