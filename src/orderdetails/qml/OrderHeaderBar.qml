pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.OrderDetails

// Back control, title and the order's action buttons.
RowLayout {
    id: header
    required property OrderDetailsPage page
    property OrderBillActions bills: null
    signal printLogRequested()
    objectName: "orderHeader"
    spacing: 12

    Rectangle {
        objectName: "backControl"
        implicitWidth: 40
        implicitHeight: 40
        radius: 10
        color: TC.chip
        Text {
            anchors.centerIn: parent
            text: "\u2190"
            color: TC.text1
            font.pixelSize: 20
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: header.page.goBack()
        }
    }
    Text {
        Layout.fillWidth: true
        text: "Order Details"
        color: TC.text1
        font.pixelSize: 22
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }
    Repeater {
        model: header.page.headerButtons
        delegate: Item {
            id: slot
            required property string modelData
            readonly property bool log: slot.modelData === "Print Log"
            objectName: "headerSlot:" + slot.modelData
            visible: !slot.log || header.page.printLogShown
            implicitWidth: slot.log ? logButton.implicitWidth : actionButton.implicitWidth
            implicitHeight: slot.log ? logButton.implicitHeight : actionButton.implicitHeight
            PrintLogButton {
                id: logButton
                objectName: slot.log ? "printLogButton" : ""
                visible: slot.log
                anchors.verticalCenter: parent.verticalCenter
                count: header.page.printCount
                onClicked: {
                    header.page.openPrintLog()
                    header.printLogRequested()
                }
            }
            Button {
                id: actionButton
                objectName: slot.log ? "" : "headerButton:" + slot.modelData
                visible: !slot.log
                anchors.verticalCenter: parent.verticalCenter
                implicitHeight: 45
                topInset: 0
                bottomInset: 0
                leftPadding: 18
                rightPadding: 18
                text: slot.modelData
                font.capitalization: Font.MixedCase
                font.weight: Font.DemiBold
                // A refund or an e-bill under way rests its button.
                readonly property bool busy: header.bills !== null
                    && ((slot.modelData === "Process Refund" && header.bills.refunding)
                        || (slot.modelData === "e-Bill" && header.bills.sendingBill))
                enabled: !actionButton.busy
                contentItem: Text {
                    text: actionButton.text
                    font: actionButton.font
                    color: actionButton.busy ? "transparent" : "white"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    BusyIndicator {
                        objectName: "headerProgress"
                        anchors.centerIn: parent
                        width: 28
                        height: 28
                        visible: actionButton.busy
                        running: actionButton.busy
                    }
                }
                background: Rectangle {
                    radius: 10
                    color: {
                        switch (slot.modelData) {
                        case "Continue Order": return "#FFB300"
                        case "Print KOT": return "#FB8C00"
                        case "Print": return "#FF6F00"
                        case "e-Bill": return "#43A047"
                        case "Cancel Order": return "#E53935"
                        case "Process Refund": return "#1E88E5"
                        default: return "#757575"
                        }
                    }
                    opacity: actionButton.enabled ? (actionButton.down ? 0.8 : 1) : 0.6
                }
                onClicked: header.page.requestAction(slot.modelData)
            }
        }
    }
}
