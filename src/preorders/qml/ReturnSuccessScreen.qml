pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.PreOrders

// "Return Processed" / "Exchange Recorded": what the back office recorded,
// and the way back to selling.
Rectangle {
    id: screen
    required property ReturnController controller
    property bool isExchange: false
    readonly property color accent: isExchange ? "#00897B" : "#FF9800"

    objectName: "returnSuccessScreen"
    color: TC.page

    component InfoRow: RowLayout {
        id: info
        property string label
        property string value
        property color valueColor: TC.text1
        Layout.fillWidth: true
        Label {
            Layout.fillWidth: true
            text: info.label
            color: TC.text2
            font.pixelSize: 14
        }
        Label {
            objectName: info.objectName + "Value"
            text: info.value
            color: info.valueColor
            font.pixelSize: 15
            font.bold: true
        }
    }

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: 440
        height: content.implicitHeight + 56
        radius: 16
        color: TC.card
        border.color: TC.border

        ColumnLayout {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 28
            spacing: 14

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: 76
                height: 76
                radius: 38
                color: Qt.rgba(screen.accent.r, screen.accent.g, screen.accent.b, 0.12)
                Label {
                    anchors.centerIn: parent
                    text: screen.isExchange ? "\u21C4" : "\u2713"
                    color: screen.accent
                    font.pixelSize: 36
                    font.bold: true
                }
            }
            Label {
                objectName: "resultTitle"
                Layout.alignment: Qt.AlignHCenter
                text: screen.isExchange ? "Exchange Recorded" : "Return Processed"
                color: TC.text1
                font.pixelSize: 22
                font.bold: true
            }
            Label {
                objectName: "returnNumber"
                Layout.alignment: Qt.AlignHCenter
                text: screen.controller.resultNumberText
                color: screen.accent
                font.pixelSize: 16
                font.bold: true
            }
            Rectangle {
                Layout.fillWidth: true
                height: 1
                color: TC.border
            }
            InfoRow {
                objectName: "refundAmount"
                label: "Refund Amount"
                value: screen.controller.resultAmountText
                valueColor: screen.accent
            }
            InfoRow {
                objectName: "refundVia"
                visible: !screen.isExchange
                label: "Refund Via"
                value: screen.controller.resultRefundViaText
            }
            InfoRow {
                objectName: "exchangeCredit"
                visible: screen.isExchange
                label: "Exchange Credit"
                value: screen.controller.resultAmountText
                valueColor: "#00897B"
            }
            Rectangle {
                objectName: "exchangeNote"
                visible: screen.isExchange
                Layout.fillWidth: true
                implicitHeight: note.implicitHeight + 24
                radius: 10
                color: Qt.rgba(0, 0.537, 0.482, 0.1)
                border.color: Qt.rgba(0, 0.537, 0.482, 0.35)
                Label {
                    id: note
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: 12
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "Now proceed to create the new order on the POS for the exchange items. Apply the credit when settling payment."
                    color: "#00695C"
                    font.pixelSize: 13
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 12
                Button {
                    id: newReturnButton
                    objectName: "newReturnButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 46
                    text: "New Return"
                    onClicked: screen.controller.newReturn()
                    contentItem: Label {
                        text: "\u21A9  " + newReturnButton.text
                        color: screen.accent
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 15
                        font.bold: true
                    }
                    background: Rectangle {
                        radius: 10
                        color: "transparent"
                        border.width: 1.5
                        border.color: screen.accent
                    }
                }
                Button {
                    id: backButton
                    objectName: "backToPosButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 46
                    text: "Back to POS"
                    onClicked: screen.controller.backToPos()
                    contentItem: Label {
                        text: backButton.text
                        color: "white"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 15
                        font.bold: true
                    }
                    background: Rectangle {
                        radius: 10
                        color: screen.accent
                    }
                }
            }
        }
    }
}
