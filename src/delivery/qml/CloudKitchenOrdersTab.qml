pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Delivery

// The orders screen's "Cloud Kitchen Orders" tab: every relayed order with
// its badges and actions, the waiting count, the ring's silence button.
Rectangle {
    id: tab
    property CloudKitchenOrders relay: CloudKitchenOrders {}
    readonly property color orange: "#FF6F00"

    objectName: "cloudKitchenOrdersTab"
    color: TC.page

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            color: TC.card
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: TC.border
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 8
                spacing: 10
                Label {
                    objectName: "relayCount"
                    text: tab.relay.countText
                    color: TC.text2
                    font.pixelSize: 14
                }
                Rectangle {
                    objectName: "relayWaiting"
                    property string text: tab.relay.waitingText
                    visible: text !== ""
                    implicitWidth: waitingLabel.implicitWidth + 16
                    implicitHeight: 22
                    radius: 11
                    color: Qt.rgba(0.69, 0, 0.125, 0.12)
                    Label {
                        id: waitingLabel
                        anchors.centerIn: parent
                        text: parent.text
                        color: "#B00020"
                        font.bold: true
                        font.pixelSize: 12
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                Button {
                    font.capitalization: Font.MixedCase
                    objectName: "relaySilence"
                    visible: tab.relay.isAlerting
                    text: "\uD83D\uDD15  Silence"
                    flat: true
                    Material.foreground: tab.orange
                    onClicked: tab.relay.stopAlert()
                }
                ToolButton {
                    id: refreshButton
                    font.capitalization: Font.MixedCase
                    objectName: "relayRefresh"
                    text: "\u21BB"
                    font.pixelSize: 20
                    onClicked: tab.relay.reconcile()
                    ToolTip {
                        objectName: "relayRefreshTip"
                        visible: refreshButton.hovered
                        text: "Refresh"
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Column {
                objectName: "relayEmpty"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 460)
                visible: tab.relay.orders.length === 0
                spacing: 12
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 76
                    height: 76
                    radius: 38
                    color: Qt.rgba(1, 0.435, 0, 0.12)
                    Label {
                        anchors.centerIn: parent
                        text: "\uD83C\uDF73"
                        color: tab.orange
                        font.pixelSize: 34
                    }
                }
                Label {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "No Cloud Kitchen orders"
                    color: TC.text1
                    font.pixelSize: 18
                    font.bold: true
                }
                Label {
                    objectName: "relayEmptyText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: tab.relay.emptyText
                    color: TC.text2
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }

            // The refresh a pull or the Refresh button started.
            BusyIndicator {
                objectName: "relayRefreshing"
                anchors.top: parent.top
                anchors.topMargin: 8
                anchors.horizontalCenter: parent.horizontalCenter
                z: 1
                visible: tab.relay.refreshing
                running: visible
                implicitWidth: 32
                implicitHeight: 32
                Material.accent: tab.orange
            }

            ListView {
                id: list
                objectName: "relayOrderList"
                anchors.fill: parent
                anchors.margins: 12
                visible: tab.relay.orders.length > 0
                clip: true
                spacing: 10
                // Kept by order id: a relayed order coming, going or changing
                // remakes only its own card, so the list keeps its scroll.
                model: KeyedRowsModel {
                    id: relayRows
                    rows: tab.relay.orders
                }
                ScrollBar.vertical: ScrollBar {}
                onDragEnded: {
                    if (list.contentY < list.originY - 64)
                        tab.relay.reconcile()
                }
                delegate: CloudKitchenOrderCard {
                    id: orderCard
                    required property var row
                    width: ListView.view.width
                    order: orderCard.row
                    onOpenRequested: tab.relay.open(orderCard.row.id)
                    onAcceptRequested: tab.relay.accept(orderCard.row.id)
                    onRejectRequested: {
                        rejectFor.openFor(String(orderCard.row.id))
                        rejectDialog.ask(orderCard.row.id)
                    }
                    onPrintRequested: tab.relay.print(orderCard.row.id)
                }
            }
        }
    }

    // The reject question is open for an order: it goes, saying so, when
    // the relay drops that order from the list.
    RowPopup {
        id: rejectFor
        model: relayRows
        keyRoleName: "rowKey"
        onRowGone: {
            rejectDialog.close()
            AppSnackbar.warning("This order is no longer in the list")
        }
    }
    RelayRejectDialog {
        id: rejectDialog
        onReasonGiven: (orderId, reason) => {
            rejectFor.close()
            tab.relay.reject(orderId, reason)
        }
        onClosed: rejectFor.close()
    }
}
