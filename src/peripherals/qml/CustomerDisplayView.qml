pragma ComponentBehavior: Bound

import QtQuick
import Brelvo.Peripherals

// The customer's full screen: welcome, the live cart, the payment QR code,
// the paid and the thank-you screens, by the message's mode.
Item {
    id: view
    required property CustomerDisplayScreenState screenState

    objectName: "customerDisplayView"

    // The QR square's side follows the screen's height.
    Binding {
        target: view.screenState
        property: "screenHeight"
        value: view.height
    }

    Rectangle {
        anchors.fill: parent
        color: "#FFFFFF"
    }

    CustomerDisplayIdle {
        anchors.fill: parent
        visible: view.screenState.mode === "idle"
        screenState: view.screenState
    }
    CustomerDisplayCart {
        anchors.fill: parent
        visible: view.screenState.mode === "cart"
        screenState: view.screenState
    }
    CustomerDisplayPayment {
        anchors.fill: parent
        visible: view.screenState.mode === "payment"
        screenState: view.screenState
    }
    CustomerDisplayPaid {
        anchors.fill: parent
        visible: view.screenState.mode === "paid"
        screenState: view.screenState
    }
    CustomerDisplayThanks {
        anchors.fill: parent
        visible: view.screenState.mode === "thanks"
        screenState: view.screenState
    }
}
