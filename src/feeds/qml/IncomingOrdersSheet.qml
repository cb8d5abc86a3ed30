pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Feeds

// The incoming-orders panel's content: the header with the live count and
// the list, relayed orders first, then the feed's in arrival order.
Item {
    id: sheet
    signal closeRequested()

    // The dialogs a feed card opens: made for each opening, gone when closed.
    Component {
        id: prepDialogComponent
        PrepTimeDialog {
            id: prepDialog
            onClosed: prepDialog.destroy()
        }
    }
    Component {
        id: rejectDialogComponent
        RejectDialog {
            id: rejectDialog
            onClosed: rejectDialog.destroy()
        }
    }

    Connections {
        target: IncomingOrders
        function onPrepTimeRequested(orderId) {
            const dialog = prepDialogComponent.createObject(sheet.Overlay.overlay, { orderId: orderId }) as PrepTimeDialog
            dialog.open()
        }
        function onRejectRequested(orderId, texts, source) {
            const dialog = rejectDialogComponent.createObject(sheet.Overlay.overlay,
                { orderId: orderId, texts: texts, source: source }) as RejectDialog
            dialog.open()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header: scooter, title with the live count, close.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 68
            color: TC.card
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 18
                anchors.rightMargin: 8
                spacing: 12
                Label {
                    text: "\uD83D\uDEF5"
                    font.pixelSize: 24
                }
                Column {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        text: "Incoming Orders"
                        color: TC.text1
                        font.pixelSize: 18
                        font.bold: true
                    }
                    Label {
                        objectName: "incomingWaiting"
                        text: IncomingOrders.waitingText
                        color: TC.text2
                        font.pixelSize: 13
                    }
                }
                ToolButton {
                    id: closeButton
                    objectName: "closeIncomingOrders"
                    text: "\u2715"
                    font.pixelSize: 16
                    onClicked: sheet.closeRequested()
                    contentItem: Label {
                        text: closeButton.text
                        font: closeButton.font
                        color: TC.icon
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: TC.divider
            }
        }

        FailedKotsSection {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            kots: IncomingOrders.failedKots
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Label {
                objectName: "noPendingOrders"
                anchors.centerIn: parent
                visible: !IncomingOrders.hasSource
                text: "No pending orders"
                color: TC.text2
                font.pixelSize: 15
            }
            Column {
                objectName: "allOrdersHandled"
                anchors.centerIn: parent
                visible: IncomingOrders.hasSource && IncomingOrders.entries.count === 0
                spacing: 10
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "\u2714"
                    color: "#4CAF50"
                    font.pixelSize: 44
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "All orders handled!"
                    color: TC.text2
                    font.pixelSize: 15
                }
            }
            ListView {
                id: list
                objectName: "incomingList"
                anchors.fill: parent
                anchors.margins: 12
                visible: IncomingOrders.hasSource && count > 0
                clip: true
                spacing: 12
                boundsBehavior: Flickable.StopAtBounds
                model: IncomingOrders.entries
                ScrollBar.vertical: ScrollBar {}

                // A relayed order's card or a feed order's card.
                delegate: Column {
                    id: entry
                    required property var relay
                    required property var card
                    width: ListView.view.width
                    Repeater {
                        model: entry.relay !== undefined && String(IncomingOrders.relayCard) === "" ? [entry.relay] : []
                        delegate: RelayedOrderCard {
                            id: relayCard
                            required property var modelData
                            width: entry.width
                            order: relayCard.modelData
                        }
                    }
                    // The relay's own card, with its actions.
                    Repeater {
                        model: entry.relay !== undefined && String(IncomingOrders.relayCard) !== "" ? [entry.relay] : []
                        delegate: Loader {
                            id: relayLoader
                            required property var modelData
                            width: entry.width
                            Component.onCompleted: relayLoader.setSource(IncomingOrders.relayCard, { "order": relayLoader.modelData })
                        }
                    }
                    Repeater {
                        model: entry.card !== undefined ? [entry.card] : []
                        delegate: IncomingOrderCard {
                            id: feedCard
                            required property var modelData
                            width: entry.width
                            card: feedCard.modelData
                            expanded: IncomingOrders.expandedIds.indexOf(feedCard.modelData.orderId) >= 0
                            busy: IncomingOrders.busyIds.indexOf(feedCard.modelData.orderId) >= 0
                            onToggled: IncomingOrders.toggleExpanded(feedCard.modelData.orderId)
                            onAcceptPressed: IncomingOrders.acceptPressed(feedCard.modelData.orderId)
                            onRejectPressed: IncomingOrders.rejectPressed(feedCard.modelData.orderId)
                        }
                    }
                }
            }
        }
    }
}
