import QtQuick
import QtQuick.Controls
import Brelvo.Customers
import Brelvo.CallerId
import Brelvo.Shell

// The add-customer form at the right edge for a caller, its phone filled in,
// over a light shade that closes it when tapped. Here, where both the
// caller ID and the customers are known.
Popup {
    id: panel
    required property CallerIdService service
    required property CustomerForms forms
    property string digits: ""
    property string phone: ""

    objectName: "callerCustomerPanel"
    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: false
    closePolicy: Popup.CloseOnEscape
    // The shade over the screen; the form draws its own card.
    background: PopupFrame { color: Qt.rgba(0, 0, 0, 0.1); radius: 0; border.width: 0 }

    MouseArea {
        anchors.fill: parent
        onClicked: panel.close()
    }
    Loader {
        active: panel.visible && panel.forms !== null
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: Math.min(460, parent.width)
        // Created by this loader, so not a bound component.
        sourceComponent: AddCustomerScreen {
            forms: panel.forms // qmllint disable unqualified
            prefilledPhone: panel.digits // qmllint disable unqualified
            onCustomerCreated: (customer) => { // qmllint disable unqualified
                const phone = panel.phone // qmllint disable unqualified
                panel.close() // qmllint disable unqualified
                panel.service.customerAdded(customer, phone) // qmllint disable unqualified
            }
            onCustomerSaved: panel.service.customerFormSaved() // qmllint disable unqualified
            onCloseRequested: panel.close() // qmllint disable unqualified
            // Taps on the form stay on it.
            MouseArea {
                anchors.fill: parent
                z: -1
            }
        }
    }
    Connections {
        target: panel.service
        function onAddCustomerRequested(digits, phone) {
            panel.digits = digits
            panel.phone = phone
            panel.open()
        }
    }
}
