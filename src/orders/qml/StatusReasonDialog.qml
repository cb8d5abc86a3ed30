import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Orders

// Why an order is cancelled or rejected: 10 to 700 characters, sent trimmed.
OrderDialogFrame {
    id: dialog
    required property OrderStatusRoad road

    objectName: "statusReasonDialog"
    title: "Reason for " + dialog.road.targetLabel
    acceptText: "Submit"
    onCancelled: dialog.road.cancelDialog()
    onAccepted: dialog.road.submitReason(reasonField.text)

    Label {
        Layout.fillWidth: true
        text: "Please provide a reason for marking this order as " + dialog.road.targetLabel.toLowerCase() + ":"
        color: TC.text2
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
    ScrollView {
        Layout.fillWidth: true
        Layout.preferredHeight: 100
        TextArea {
            id: reasonField
            objectName: "reasonField"
            placeholderText: "Enter reason here (minimum 10 characters)..."
            wrapMode: TextEdit.Wrap
            onTextChanged: {
                // At most 700 characters are accepted.
                if (reasonField.length > 700)
                    reasonField.remove(700, reasonField.length)
                dialog.road.editReason()
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Label {
            objectName: "reasonError"
            Layout.fillWidth: true
            text: dialog.road.reasonError
            color: "#D32F2F"
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "reasonCounter"
            text: dialog.road.reasonCounter(reasonField.text)
            color: TC.text3
            font.pixelSize: 12
        }
    }
}
