import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Orders

// Why staff cancel an order themselves: at least 5 characters, sent trimmed.
OrderDialogFrame {
    id: dialog
    required property OrderCancellation cancellation

    objectName: "cancelReasonDialog"
    title: "Cancel Order"
    cancelText: "Back"
    acceptText: "Confirm Cancel"
    acceptColor: "#E53935"
    onCancelled: dialog.cancellation.backReason()
    onAccepted: dialog.cancellation.confirmReason(reasonField.text)
    Component.onCompleted: {
        if (dialog.visible)
            reasonField.forceActiveFocus()
    }
    onVisibleChanged: {
        if (dialog.visible) {
            reasonField.text = ""
            reasonField.forceActiveFocus()
        }
    }

    ScrollView {
        Layout.fillWidth: true
        Layout.preferredHeight: 96
        TextArea {
            id: reasonField
            objectName: "cancelReasonField"
            placeholderText: "Enter reason (min 5 characters)"
            wrapMode: TextEdit.Wrap
        }
    }
    Label {
        objectName: "cancelReasonError"
        Layout.fillWidth: true
        visible: text !== ""
        text: dialog.cancellation.reasonError
        color: "#D32F2F"
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
}
