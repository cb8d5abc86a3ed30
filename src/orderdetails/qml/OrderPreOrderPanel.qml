pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.OrderDetails

// A pre-order's schedule, advance, balance, shipment and payment history.
Rectangle {
    id: preOrder
    property var panel: ({})
    // "Change" and "Collect" open their dialogs here; none: no controls.
    property OrderPagePreOrders actions: null
    objectName: "preOrderPanel"
    implicitHeight: preOrderBody.implicitHeight + 28
    radius: 12
    color: TC.isDark ? "#2A2540" : "#F3F0FF"
    border.color: "#B39DDB"

    ColumnLayout {
        id: preOrderBody
        x: 14
        y: 14
        width: preOrder.width - 28
        spacing: 8
        Text {
            text: "\u{1F4C5}  Pre-Order Details"
            color: "#5E35B1"
            font.pixelSize: 15
            font.bold: true
        }
        PreOrderLine {
            visible: preOrder.panel.scheduledFor !== undefined
            icon: "\u{1F552}"
            label: "Scheduled For"
            value: preOrder.panel.scheduledFor !== undefined ? preOrder.panel.scheduledFor : ""
            tone: "#5E35B1"
            action: preOrder.actions ? "Change" : ""
            actionIcon: "\u{1F4C5}"
            actionTone: "#5E35B1"
            onActionClicked: preOrder.actions.openReschedule()
        }
        PreOrderLine {
            visible: preOrder.panel.advancePaid !== undefined
            icon: "\u2714"
            label: "Advance Paid"
            value: preOrder.panel.advancePaid !== undefined ? preOrder.panel.advancePaid : ""
            tone: "#43A047"
        }
        PreOrderLine {
            visible: preOrder.panel.balancePaid !== undefined
            icon: "\u2714"
            label: "Balance Paid"
            value: preOrder.panel.balancePaid !== undefined ? preOrder.panel.balancePaid : ""
            tone: "#1B5E20"
        }
        PreOrderLine {
            visible: preOrder.panel.balanceDue !== undefined
            icon: "\u26A0"
            label: "Balance Due"
            value: preOrder.panel.balanceDue !== undefined ? preOrder.panel.balanceDue : ""
            tone: "#E53935"
            action: preOrder.actions ? "Collect" : ""
            actionIcon: "\u{1F4B3}"
            actionTone: "#43A047"
            actionFilled: true
            onActionClicked: preOrder.actions.openCollect()
        }
        Rectangle {
            visible: preOrder.panel.shipment !== undefined
            Layout.fillWidth: true
            implicitHeight: 1
            color: "#D1C4E9"
        }
        Text {
            visible: preOrder.panel.shipment !== undefined
            text: "Shipment Details"
            color: TC.text1
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Repeater {
            model: preOrder.panel.shipment !== undefined ? preOrder.panel.shipment : []
            delegate: PreOrderLine {
                required property var modelData
                icon: "\u{1F69A}"
                label: modelData.label
                value: modelData.value
                tone: TC.text1
            }
        }
        Rectangle {
            visible: preOrder.panel.payments !== undefined
            Layout.fillWidth: true
            implicitHeight: 1
            color: "#D1C4E9"
        }
        Text {
            visible: preOrder.panel.payments !== undefined
            text: "Payment History"
            color: TC.text1
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Repeater {
            model: preOrder.panel.payments !== undefined ? preOrder.panel.payments : []
            delegate: Item {
                id: payment
                required property var modelData
                objectName: "payment"
                Layout.fillWidth: true
                implicitHeight: paymentLines.implicitHeight
                Text {
                    id: tick
                    text: "\u2714"
                    color: "#43A047"
                    font.pixelSize: 13
                }
                Column {
                    id: paymentLines
                    x: tick.implicitWidth + 8
                    width: payment.width - x - paidAt.implicitWidth - 8
                    spacing: 2
                    Text {
                        objectName: "paymentText"
                        width: parent.width
                        text: payment.modelData.text
                        color: TC.text1
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                    Text {
                        visible: payment.modelData.ref !== ""
                        text: payment.modelData.ref
                        color: "#9E9E9E"
                        font.pixelSize: 11
                    }
                }
                Text {
                    id: paidAt
                    anchors.right: parent.right
                    text: payment.modelData.paidAt
                    color: "#9E9E9E"
                    font.pixelSize: 11
                }
            }
        }
    }

    component PreOrderLine: RowLayout {
        id: line
        property string icon
        property string label
        property string value
        property color tone
        property string action
        property string actionIcon
        property color actionTone
        property bool actionFilled: false
        signal actionClicked
        objectName: "preOrder:" + line.label
        Layout.fillWidth: true
        spacing: 6
        Text {
            text: line.icon
            color: line.tone
            font.pixelSize: 14
        }
        Text {
            Layout.fillWidth: true
            text: line.label
            color: TC.text2
            font.pixelSize: 12
        }
        Text {
            objectName: "value"
            text: line.value
            color: line.tone
            font.pixelSize: 13
            font.bold: true
        }
        Rectangle {
            objectName: "lineAction"
            visible: line.action !== ""
            implicitWidth: actionRow.implicitWidth + 14
            implicitHeight: 24
            radius: 6
            color: line.actionFilled ? line.actionTone : "transparent"
            border.color: line.actionTone
            Row {
                id: actionRow
                anchors.centerIn: parent
                spacing: 4
                Text {
                    text: line.actionIcon
                    color: line.actionFilled ? "white" : line.actionTone
                    font.pixelSize: 11
                }
                Text {
                    objectName: "lineActionText"
                    text: line.action
                    color: line.actionFilled ? "white" : line.actionTone
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: line.actionClicked()
            }
        }
    }
}
