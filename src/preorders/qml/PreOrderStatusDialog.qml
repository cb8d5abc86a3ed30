pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Orders
import Brelvo.PreOrders

// "Change Order Status": the seven statuses, the current one ticked and not
// choosable; a choice closes the dialog and sends it.
OrderDialogFrame {
    id: dialog
    required property PreOrdersTab tab
    objectName: "preOrderStatusDialog"
    title: "Change Order Status"
    cardWidth: 360
    acceptText: ""
    onCancelled: dialog.tab.closeDialog()

    Repeater {
        model: dialog.tab.statusOptions
        delegate: Rectangle {
            id: option
            required property var modelData
            objectName: "statusChoice:" + option.modelData.label
            Layout.fillWidth: true
            implicitHeight: 40
            radius: 8
            color: choice.containsMouse && option.modelData.enabled ? Qt.rgba(1, 0.435, 0, 0.08) : "transparent"
            opacity: option.modelData.enabled || option.modelData.current ? 1 : 0.4
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                Label {
                    Layout.fillWidth: true
                    text: option.modelData.label
                    color: TC.text1
                    font.pixelSize: 14
                    font.bold: option.modelData.current
                }
                Label {
                    objectName: "currentMark"
                    visible: option.modelData.current
                    text: "\u2714"
                    color: "#FF6F00"
                    font.pixelSize: 14
                }
            }
            MouseArea {
                id: choice
                anchors.fill: parent
                hoverEnabled: true
                enabled: option.modelData.enabled
                onClicked: dialog.tab.chooseStatus(option.modelData.value)
            }
        }
    }
}
