pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Orders
import Brelvo.Delivery

// One relayed order on the tab: brand and status, its badges, the total and
// what can be done with it now; a tap opens its page.
Rectangle {
    id: card
    property var order: ({})
    readonly property color orange: "#FF6F00"
    signal openRequested()
    signal acceptRequested()
    signal rejectRequested()
    signal printRequested()

    objectName: "relayOrderCard_" + card.order.id
    implicitHeight: body.implicitHeight + 24
    radius: 12
    color: TC.card
    border.color: card.order.awaiting ? card.orange : TC.border
    border.width: card.order.awaiting ? 2 : 1
    clip: true

    Rectangle {
        anchors.fill: parent
        radius: card.radius
        color: tap.pressed ? "#14000000" : "transparent"
    }
    MouseArea {
        id: tap
        anchors.fill: parent
        onClicked: card.openRequested()
    }

    RowLayout {
        id: body
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Label {
                    objectName: "relayBrand"
                    Layout.fillWidth: true
                    Layout.maximumWidth: implicitWidth
                    text: card.order.brand
                    color: TC.text1
                    font.bold: true
                    font.pixelSize: 15
                    elide: Text.ElideRight
                }
                OrderStatusChip {
                    status: card.order.status
                    pickUp: card.order.pickUp
                }
                Item {
                    Layout.fillWidth: true
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Label {
                    text: card.order.serial
                    color: TC.text2
                    font.pixelSize: 12
                }
                SourceBadge {
                    visible: card.order.source !== ""
                    source: card.order.source
                }
                OrderTypeBadge {
                    orderType: card.order.orderType
                }
                ItemCountChip {
                    count: card.order.itemsCount
                }
                CollectionCodeChip {
                    code: card.order.collectionCode
                }
                ScheduledTimeChip {
                    visible: card.order.scheduled !== ""
                    label: card.order.scheduled
                }
                ShipmentChip {
                    visible: card.order.hasShipment
                    maxTextWidth: 240
                    courierName: card.order.shipmentCourier
                    awbCode: card.order.shipmentAwb
                }
                Label {
                    objectName: "relayPlaced"
                    visible: text !== ""
                    text: card.order.placed
                    color: TC.text2
                    font.pixelSize: 12
                }
            }
        }

        Label {
            objectName: "relayTotal"
            text: card.order.total
            color: TC.text1
            font.bold: true
            font.pixelSize: 15
        }

        BusyIndicator {
            objectName: "relayBusy"
            visible: card.order.action === "busy"
            running: visible
            implicitWidth: 28
            implicitHeight: 28
            Material.accent: card.orange
        }
        Button {
            font.capitalization: Font.MixedCase
            objectName: "relayReject"
            visible: card.order.action === "decide"
            text: "Reject"
            flat: true
            Material.foreground: "#B00020"
            onClicked: card.rejectRequested()
            background: Rectangle {
                implicitHeight: 36
                radius: 8
                color: "transparent"
                border.color: "#B00020"
            }
        }
        Button {
            id: acceptButton
            font.capitalization: Font.MixedCase
            objectName: "relayAccept"
            visible: card.order.action === "decide"
            text: "\u2714  Accept & print"
            onClicked: card.acceptRequested()
            contentItem: Label {
                text: acceptButton.text
                color: "white"
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitHeight: 36
                implicitWidth: 140
                radius: 8
                color: acceptButton.down ? Qt.darker(card.orange, 1.15) : card.orange
            }
        }
        Button {
            font.capitalization: Font.MixedCase
            objectName: "relayPrint"
            visible: card.order.action === "print"
            text: "\uD83D\uDDA8  Print"
            flat: true
            onClicked: card.printRequested()
            background: Rectangle {
                implicitHeight: 36
                radius: 8
                color: "transparent"
                border.color: TC.border
            }
        }
        Label {
            text: "\u203A"
            color: TC.text2
            font.pixelSize: 22
        }
    }
}
