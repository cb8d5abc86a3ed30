pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Delivery

// A relayed order in the incoming-orders panel: accept or reject one that
// waits, acknowledge one that only announces itself; a tap on its body
// opens its page.
Rectangle {
    id: card
    property var order: ({})
    property CloudKitchenOrders relay: CloudKitchenOrders {}
    // The panel that owns the card's dialogs: a card may be made again or
    // dropped while its dialog is open.
    property var dialogs: null
    readonly property color indigo: "#5C6BC0"
    readonly property color green: "#2E7D32"
    readonly property bool busy: card.relay.busyIds.indexOf(card.order.id) >= 0

    objectName: "relayCard_" + card.order.id
    implicitHeight: column.implicitHeight
    radius: 12
    color: TC.card
    border.color: TC.border
    clip: true

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 36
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
                    text: card.order.heading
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

        Item {
            objectName: "relayCardBody"
            Layout.fillWidth: true
            Layout.preferredHeight: body.implicitHeight + 20
            Rectangle {
                anchors.fill: parent
                color: bodyTap.pressed ? "#14000000" : "transparent"
            }
            MouseArea {
                id: bodyTap
                anchors.fill: parent
                onClicked: card.relay.openFromPanel(card.order.id)
            }
            RowLayout {
                id: body
                anchors.fill: parent
                anchors.margins: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        text: "Order #" + card.order.serial
                        color: TC.text1
                        font.bold: true
                    }
                    Label {
                        objectName: "relayCardDetail"
                        Layout.fillWidth: true
                        text: card.order.detail
                        color: "#757575"
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                    Label {
                        visible: card.order.scheduled !== ""
                        text: "Scheduled: " + card.order.scheduled
                        color: "#B45309"
                        font.bold: true
                        font.pixelSize: 12
                    }
                }
                ColumnLayout {
                    spacing: 2
                    Label {
                        objectName: "relayCardItems"
                        Layout.alignment: Qt.AlignRight
                        visible: text !== ""
                        text: card.order.itemsText
                        color: card.indigo
                        font.pixelSize: 12
                    }
                    Label {
                        Layout.alignment: Qt.AlignRight
                        text: card.order.total
                        color: card.indigo
                        font.bold: true
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 12
            spacing: 10

            Button {
                font.capitalization: Font.MixedCase
                objectName: "relayCardReject"
                visible: card.order.waitsForAccept
                enabled: !card.busy
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "\u2716  Reject"
                flat: true
                Material.foreground: "#C62828"
                onClicked: {
                    if (card.dialogs)
                        card.dialogs.openRelayDialog(card.order.id, Qt.resolvedUrl("CloudKitchenPanelRejectDialog.qml"),
                            { orderId: card.order.id })
                }
                background: Rectangle {
                    implicitHeight: 38
                    radius: 8
                    color: "transparent"
                    border.color: "#C62828"
                    opacity: parent.enabled ? 1 : 0.4
                }
            }
            Button {
                id: acceptButton
                font.capitalization: Font.MixedCase
                objectName: "relayCardAccept"
                visible: card.order.waitsForAccept
                enabled: !card.busy
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                text: "\u2714  Accept & print"
                onClicked: card.relay.accept(card.order.id)
                contentItem: Label {
                    text: acceptButton.text
                    color: "white"
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitHeight: 38
                    radius: 8
                    color: card.green
                    opacity: acceptButton.enabled ? 1 : 0.45
                }
            }
            Label {
                objectName: "relayCardNote"
                visible: !card.order.waitsForAccept
                Layout.fillWidth: true
                text: card.order.note
                color: card.green
                font.bold: true
                elide: Text.ElideRight
            }
            Button {
                id: gotIt
                font.capitalization: Font.MixedCase
                objectName: "relayCardGotIt"
                visible: !card.order.waitsForAccept
                text: "\u2713  Got it"
                onClicked: card.relay.acknowledge(card.order.id)
                contentItem: Label {
                    text: gotIt.text
                    color: "white"
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitHeight: 38
                    implicitWidth: 110
                    radius: 8
                    color: card.indigo
                }
            }
        }
    }
}
