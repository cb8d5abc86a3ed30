pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Orders

// The last question before a status that cannot easily be undone.
OrderDialogFrame {
    id: dialog
    required property OrderStatusRoad road

    objectName: "statusConfirmationDialog"
    title: "Confirm Status Change"
    acceptText: "Confirm"
    onCancelled: dialog.road.cancelDialog()
    onAccepted: dialog.road.confirmChange()

    Label {
        objectName: "confirmText"
        Layout.fillWidth: true
        text: "Are you sure you want to mark this order as " + dialog.road.targetLabel + "?"
        color: TC.text2
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
    Repeater {
        model: [{ label: "Order ID", value: dialog.road.confirmOrderId },
            { label: "Current Status", value: dialog.road.confirmCurrentStatus },
            { label: "Total Amount", value: dialog.road.confirmTotalAmount }]
        delegate: RowLayout {
            id: info
            required property var modelData
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: info.modelData.label + ":"
                color: TC.text2
                font.pixelSize: 13
            }
            Label {
                objectName: "info:" + info.modelData.label
                text: info.modelData.value
                color: TC.text1
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: warning.implicitHeight + 20
        radius: 8
        color: "#FFF3E0"
        border.color: "#FFB74D"
        Row {
            id: warning
            anchors.verticalCenter: parent.verticalCenter
            x: 12
            spacing: 8
            Label {
                text: "\u26A0"
                color: "#E65100"
                font.pixelSize: 14
            }
            Label {
                objectName: "confirmWarning"
                text: "This action cannot be easily reversed"
                color: "#E65100"
                font.pixelSize: 13
            }
        }
    }
}
