pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Feeds

// The incoming-orders panel's content: the header with the live count and
// the list, relayed orders first, then the feed's in arrival order.
Item {
    id: sheet
    signal closeRequested()

    // The one decision dialog, owned here rather than by a card and open
    // for its order's row: the list may move or drop cards under it; its
    // order leaving the list closes it with a word to the cashier. (Typed
    // by the templates: a style's Dialog is not that style's Popup.)
    property T.Popup rowDialog: null

    function openRowDialog(key: string, maker: Component, properties: var) {
        if (sheet.rowDialog)
            sheet.rowDialog.close()
        dialogFor.openFor(key)
        if (!dialogFor.open)
            return
        const dialog = maker.createObject(sheet.Overlay.overlay, properties) as T.Popup
        if (!dialog) {
            dialogFor.close()
            return
        }
        dialog.aboutToHide.connect(dialogFor.close)
        sheet.rowDialog = dialog
        dialog.open()
    }
    // A relayed order's card asks for its own dialog by its file (made for
    // one opening, it goes when closed).
    function openRelayDialog(orderId: var, url: url, properties: var) {
        sheet.openRowDialog("relay:" + orderId, Qt.createComponent(url), properties)
    }

    RowPopup {
        id: dialogFor
        model: IncomingOrders.entries
        keyRoleName: "rowKey"
        onRowGone: {
            if (sheet.rowDialog)
                sheet.rowDialog.close()
            AppSnackbar.warning("This order is no longer in the list")
        }
    }
    // Each made for one opening, gone when closed.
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
            sheet.openRowDialog(orderId, prepDialogComponent, { orderId: orderId })
        }
        function onRejectRequested(orderId, texts, source) {
            sheet.openRowDialog(orderId, rejectDialogComponent, { orderId: orderId, texts: texts, source: source })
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

                // A relayed order's card or a feed order's card, each kept
                // through a change of its row: the repeaters count (a new
                // array each time would make the card again).
                delegate: Column {
                    id: entry
                    required property var relay
                    required property var card
                    readonly property string relayCard: String(IncomingOrders.relayCard)
                    width: ListView.view.width
                    Repeater {
                        model: entry.relay !== undefined && entry.relayCard === "" ? 1 : 0
                        delegate: RelayedOrderCard {
                            width: entry.width
                            order: entry.relay
                        }
                    }
                    // The relay's own card, with its actions; its dialogs are the sheet's.
                    Repeater {
                        model: entry.relay !== undefined && entry.relayCard !== "" ? 1 : 0
                        delegate: Loader {
                            id: relayLoader
                            width: entry.width
                            Component.onCompleted: relayLoader.setSource(entry.relayCard,
                                { "order": entry.relay, "dialogs": sheet })
                            Binding {
                                target: relayLoader.item
                                when: relayLoader.item !== null
                                property: "order"
                                value: entry.relay
                            }
                        }
                    }
                    Repeater {
                        model: entry.card !== undefined ? 1 : 0
                        delegate: IncomingOrderCard {
                            width: entry.width
                            card: entry.card
                            expanded: IncomingOrders.expandedIds.indexOf(entry.card.orderId) >= 0
                            busy: IncomingOrders.busyIds.indexOf(entry.card.orderId) >= 0
                            onToggled: IncomingOrders.toggleExpanded(entry.card.orderId)
                            onAcceptPressed: IncomingOrders.acceptPressed(entry.card.orderId)
                            onRejectPressed: IncomingOrders.rejectPressed(entry.card.orderId)
                        }
                    }
                }
            }
        }
    }
}
