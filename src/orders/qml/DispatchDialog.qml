import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Orders

// Shipment details of an order going out for delivery.
OrderDialogFrame {
    id: dialog
    required property OrderStatusRoad road

    objectName: "dispatchDialog"
    title: "Dispatch Order"
    cardWidth: 420
    acceptText: "Dispatch"
    onCancelled: dialog.road.cancelDialog()
    onAccepted: dialog.submit()

    function submit() {
        dialog.road.submitDispatch(partnerField.text, numberField.text, urlField.text)
    }

    Label {
        Layout.fillWidth: true
        text: "Enter shipment details. A confirmation email will be sent to the customer."
        color: TC.text2
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
    Label {
        text: "Delivery Partner *"
        color: TC.text1
        font.pixelSize: 13
    }
    TextField {
        id: partnerField
        objectName: "partnerField"
        Layout.fillWidth: true
        placeholderText: "e.g. FedEx, Blue Dart, or Uber Bike"
    }
    Label {
        objectName: "partnerError"
        visible: dialog.road.partnerError !== ""
        text: dialog.road.partnerError
        color: "#D32F2F"
        font.pixelSize: 12
    }
    Label {
        text: "Tracking Number (optional)"
        color: TC.text1
        font.pixelSize: 13
    }
    TextField {
        id: numberField
        objectName: "trackingNumberField"
        Layout.fillWidth: true
        placeholderText: "Leave blank if not applicable"
    }
    Label {
        text: "Tracking URL (optional)"
        color: TC.text1
        font.pixelSize: 13
    }
    TextField {
        id: urlField
        objectName: "trackingUrlField"
        Layout.fillWidth: true
        placeholderText: "https://..."
        inputMethodHints: Qt.ImhUrlCharactersOnly
        onAccepted: dialog.submit()
    }
}
