import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell

// A relayed order of another brand in the incoming-orders panel.
Rectangle {
    id: card
    property var order: ({})
    readonly property color indigo: "#5C6BC0"

    objectName: "relayCard_" + (card.order.id !== undefined ? card.order.id : "")
    implicitHeight: body.implicitHeight + 60
    radius: 12
    color: TC.card
    border.color: TC.border

    Rectangle {
        id: band
        width: parent.width
        height: 36
        radius: 12
        color: card.indigo
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 12
            color: card.indigo
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            Label {
                text: "\uD83C\uDFEA"
                color: "white"
            }
            Label {
                Layout.fillWidth: true
                text: card.order.heading !== undefined ? card.order.heading : ""
                color: "white"
                font.bold: true
                elide: Text.ElideRight
            }
            Label {
                text: "Cloud Kitchen"
                color: "white"
                font.pixelSize: 11
                padding: 3
                leftPadding: 8
                rightPadding: 8
                background: Rectangle {
                    radius: 9
                    color: "#40FFFFFF"
                }
            }
        }
    }
    RowLayout {
        id: body
        anchors.top: band.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                text: "Order #" + (card.order.serial !== undefined ? card.order.serial : "")
                color: TC.text1
                font.bold: true
            }
            Label {
                Layout.fillWidth: true
                visible: text !== ""
                text: card.order.detail !== undefined ? card.order.detail : ""
                color: TC.text2
                font.pixelSize: 12
                elide: Text.ElideRight
            }
            Label {
                visible: text !== ""
                text: card.order.scheduled ? "Scheduled: " + card.order.scheduled : ""
                color: "#B45309"
                font.bold: true
                font.pixelSize: 12
            }
        }
        ColumnLayout {
            spacing: 2
            Label {
                Layout.alignment: Qt.AlignRight
                visible: text !== ""
                text: card.order.itemsText !== undefined ? card.order.itemsText : ""
                color: card.indigo
                font.pixelSize: 12
            }
            Label {
                Layout.alignment: Qt.AlignRight
                text: card.order.total !== undefined ? card.order.total : ""
                color: card.indigo
                font.bold: true
            }
        }
    }
}
