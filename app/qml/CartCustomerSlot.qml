import QtQuick
import Brelvo.Customers

// The cart panel's customer picker, when the terminal gave its controller.
Item {
    id: slot
    property var controllers: ({})
    readonly property CustomerSelectionController picker: controllers.customerSelection ?? null
    readonly property CustomerForms forms: controllers.customerForms ?? null

    objectName: "cartCustomerSlot"
    implicitWidth: loader.implicitWidth
    implicitHeight: loader.implicitHeight

    Loader {
        id: loader
        width: parent.width
        active: slot.picker !== null
        // Created by this loader, so not a bound component (see Main.qml).
        sourceComponent: CustomerSelectionWidget {
            controller: slot.picker // qmllint disable unqualified
            forms: slot.forms // qmllint disable unqualified
        }
    }
}
