pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Orders
import Brelvo.PreOrders

// One pre-order of the tab: number with its chip, customer, dates, money,
// payment badge and the row's actions.
Rectangle {
    id: row
    required property var modelData
    required property PreOrdersTab tab
    objectName: "preOrderRow:" + row.modelData.number
    height: 76
    color: row.modelData.even ? "transparent" : Qt.rgba(0.5, 0.5, 0.5, 0.05)

    Row {
        x: 16
        height: parent.height
        Column {
            width: 130
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Label {
                objectName: "number"
                width: parent.width
                text: row.modelData.number
                color: "#FF6F00"
                font.pixelSize: 13
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: row.tab.openDetails(row.modelData.key)
                }
            }
            Label {
                visible: row.modelData.ref !== ""
                width: parent.width
                text: row.modelData.ref
                color: TC.text3
                font.pixelSize: 10
                elide: Text.ElideRight
            }
            OrderMiniChip {
                objectName: "confirmChip"
                text: row.modelData.confirmed ? "CONFIRMED" : "PENDING"
                tone: row.modelData.confirmed ? "#00897B" : "#5E35B1"
            }
        }
        Label {
            width: 150
            anchors.verticalCenter: parent.verticalCenter
            text: row.modelData.customer
            color: TC.text1
            font.pixelSize: 13
            elide: Text.ElideRight
        }
        DateCell {
            objectName: "scheduledCell"
            width: 165
            lines: row.modelData.scheduled
        }
        DateCell {
            width: 150
            lines: row.modelData.placed
        }
        Label {
            objectName: "advance"
            width: 110
            anchors.verticalCenter: parent.verticalCenter
            text: row.modelData.advance
            color: text === "\u2014" ? TC.text3 : "#43A047"
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Label {
            objectName: "balance"
            width: 110
            anchors.verticalCenter: parent.verticalCenter
            text: row.modelData.balance
            color: text === "\u2014" ? TC.text3 : "#E53935"
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Item {
            width: 90
            height: parent.height
            OrderMiniChip {
                objectName: "paymentBadge"
                anchors.verticalCenter: parent.verticalCenter
                text: row.modelData.payment.text
                tone: row.modelData.payment.color
            }
        }
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            OrderRowIconButton {
                objectName: "View Details"
                icon: "\u{1F441}"
                tip: "View Details"
                onClicked: row.tab.openDetails(row.modelData.key)
            }
            OrderRowIconButton {
                objectName: "Confirm Pre-Order"
                visible: row.modelData.canConfirm
                tone: "#00897B"
                icon: "\u2714"
                tip: "Confirm Pre-Order"
                onClicked: row.tab.confirm(row.modelData.key)
            }
            OrderRowIconButton {
                objectName: "collectBalance"
                visible: row.modelData.collectLabel !== ""
                tone: "#43A047"
                icon: row.tab.currencySymbol
                tip: row.modelData.collectLabel
                onClicked: row.tab.openBalanceDialog(row.modelData.key)
            }
            OrderRowIconButton {
                objectName: "Change Status"
                visible: row.modelData.canChangeStatus
                tone: TC.text2
                icon: "\u22EE"
                tip: "Change Status"
                onClicked: row.tab.openStatusDialog(row.modelData.key)
            }
            OrderCourierButton {
                objectName: "courierControl"
                readonly property var form: row.modelData.courier ?? ({})
                visible: form.label !== undefined
                anchors.verticalCenter: parent.verticalCenter
                text: form.label ?? ""
                busy: form.spinner === true
                enabled: form.enabled === true
                tone: form.danger === true ? "#B00020" : "#FF6F00"
                onClicked: row.tab.pressCourier(row.modelData.key)
            }
        }
    }

    component DateCell: Column {
        id: cell
        property var lines: []
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Repeater {
            model: cell.lines
            delegate: Label {
                required property string modelData
                required property int index
                width: cell.width
                text: modelData
                color: index === 0 ? TC.text1 : TC.text3
                font.pixelSize: index === 0 ? 12 : 11
                elide: Text.ElideRight
            }
        }
    }
}
