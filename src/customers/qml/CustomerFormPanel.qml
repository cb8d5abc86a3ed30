import QtQuick
import QtQuick.Controls
import Brelvo.Customers
import Brelvo.Shell

// The customer form at the right edge over a light shade; a tap on the shade
// closes it. A fresh form at each opening: an empty customer creates one.
Popup {
    id: panel
    property CustomerForms forms: null
    property var customer: ({})
    signal saved()

    objectName: "customersFormPanel"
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
        objectName: "customersFormShade"
        anchors.fill: parent
        onClicked: panel.close()
    }
    Loader {
        objectName: "customersFormLoader"
        active: panel.visible && panel.forms !== null
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: Math.min(460, parent.width)
        // Created by this loader, so not a bound component.
        sourceComponent: AddCustomerScreen {
            forms: panel.forms // qmllint disable unqualified
            existingCustomer: panel.customer // qmllint disable unqualified
            onCustomerSaved: panel.saved() // qmllint disable unqualified
            onCloseRequested: panel.close() // qmllint disable unqualified
            // Taps on the form stay on it.
            MouseArea {
                anchors.fill: parent
                z: -1
            }
        }
    }
}
