import QtQuick
import Brelvo.Cart
import Brelvo.Customers

// The cart panel's order-type strip, when the terminal gave its controllers;
// inset like the panel's other rows.
Item {
    id: slot
    property var controllers: ({})
    readonly property DeliveryStepController step: controllers.deliveryStep ?? null
    readonly property AddressPanelController addressPanel: controllers.addressPanel ?? null
    readonly property CustomerForms forms: controllers.customerForms ?? null

    objectName: "cartOrderTypeSlot"
    implicitWidth: loader.implicitWidth + 24
    implicitHeight: loader.implicitHeight > 0 ? loader.implicitHeight + 8 : 0

    Loader {
        id: loader
        x: 12
        width: parent.width - 24
        active: slot.step !== null && slot.addressPanel !== null
        // Created by this loader, so not a bound component (see Main.qml).
        sourceComponent: OrderTypeStrip {
            controller: slot.step // qmllint disable unqualified
            addressPanel: slot.addressPanel // qmllint disable unqualified
            addCustomerForm: slot.forms !== null ? customerFormComponent : null // qmllint disable unqualified
        }
    }

    // The delivery step's new customer: the list is loaded again and the
    // customer chosen for the order.
    Component {
        id: customerFormComponent
        AddCustomerScreen {
            forms: slot.forms // qmllint disable unqualified
            onCustomerCreated: (customer) => slot.step.onCustomerSaved(customer) // qmllint disable unqualified
            onCustomerSaved: slot.step.onCustomerFormDone() // qmllint disable unqualified
        }
    }
}
