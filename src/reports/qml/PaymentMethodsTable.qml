pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// Method, orders and amount in the proportion 3 : 2 : 2.
ReportCard {
    id: table
    required property var payments

    objectName: "paymentMethods"
    title: "Payment Methods"

    Row {
        width: parent ? parent.width : 0
        height: 28
        Repeater {
            model: ["Method", "Orders", "Amount"]
            delegate: Label {
                required property string modelData
                required property int index
                width: parent.width * (index === 0 ? 3 : 2) / 7
                horizontalAlignment: index === 0 ? Text.AlignLeft : Text.AlignRight
                text: modelData
                color: TC.text2
                font.pixelSize: 13
                font.bold: true
            }
        }
    }
    Rectangle {
        width: parent ? parent.width : 0
        height: 1
        color: TC.divider
    }
    Repeater {
        model: table.payments
        delegate: Row {
            id: paymentRow
            required property var modelData
            objectName: "paymentRow"
            width: parent ? parent.width : 0
            height: 30
            Label {
                width: parent.width * 3 / 7
                anchors.verticalCenter: parent.verticalCenter
                text: paymentRow.modelData.method
                color: TC.text1
                font.pixelSize: 14
                elide: Text.ElideRight
            }
            Label {
                width: parent.width * 2 / 7
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                text: paymentRow.modelData.orders
                color: TC.text1
                font.pixelSize: 14
            }
            Label {
                width: parent.width * 2 / 7
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                text: paymentRow.modelData.amount
                color: TC.text1
                font.pixelSize: 14
                font.bold: true
            }
        }
    }
}
