pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Delivery

// The page of one relayed order: its print bar, the order's cards as the
// relay formats them, accept and reject while it waits, the delivery
// booking and the shipping label. Two columns from 860 px.
Rectangle {
    id: screen
    required property CloudKitchenOrderPage page
    // The application's navigator: pop() goes back.
    property var navigator: null
    readonly property var order: screen.page.page
    readonly property color orange: "#FF6F00"
    readonly property color green: "#2E7D32"
    readonly property color red: "#C62828"

    objectName: "cloudKitchenOrderDetailScreen"
    color: TC.page

    component OutlineButton: Button {
        id: outline
        property color accent: TC.text1
        flat: true
        Material.foreground: outline.accent
        background: Rectangle {
            implicitHeight: 38
            radius: 8
            color: outline.down ? "#14000000" : "transparent"
            border.color: outline.accent
            opacity: outline.enabled ? 1 : 0.45
        }
    }

    component FilledButton: Button {
        id: filled
        property color fill: "#FF6F00"
        contentItem: Label {
            text: filled.text
            color: "white"
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            implicitHeight: 38
            implicitWidth: 120
            radius: 8
            color: filled.down ? Qt.darker(filled.fill, 1.15) : filled.fill
            opacity: filled.enabled ? 1 : 0.45
        }
    }

    Component {
        id: printBarPart
        Flow {
            spacing: 8
            OutlineButton {
                objectName: "printBill"
                text: "\uD83E\uDDFE  Print Bill"
                onClicked: screen.page.printBill()
            }
            OutlineButton {
                objectName: "printKot"
                text: "\uD83C\uDF73  Print KOT"
                onClicked: screen.page.printKot()
            }
            FilledButton {
                objectName: "printBoth"
                text: "\uD83D\uDDA8  Print Bill + KOT"
                onClicked: screen.page.printBillAndKot()
            }
        }
    }

    Component {
        id: decisionPart
        RowLayout {
            visible: screen.order.awaitsDecision === true
            spacing: 10
            Item {
                Layout.fillWidth: true
            }
            OutlineButton {
                objectName: "pageReject"
                text: "\u2716  Reject"
                accent: screen.red
                enabled: !screen.page.controller.isActing
                onClicked: rejectDialog.ask()
            }
            FilledButton {
                objectName: "pageAccept"
                text: "\u2714  Accept"
                fill: screen.green
                enabled: !screen.page.controller.isActing
                onClicked: screen.page.accept()
            }
        }
    }

    // Info, contact, shipment and label, in that order.
    Component {
        id: sideCardsPart
        ColumnLayout {
            spacing: 12
            RelayDetailCard {
                objectName: "infoCard"
                Layout.fillWidth: true
                title: screen.order.infoTitle ?? ""
                rows: screen.order.infoRows ?? []
            }
            RelayDetailCard {
                objectName: "contactCard"
                visible: (screen.order.contactTitle ?? "") !== ""
                Layout.fillWidth: true
                title: screen.order.contactTitle ?? ""
                rows: screen.order.contactRows ?? []
                moreRows: screen.order.orderedByRows ?? []
            }
            RelayDetailCard {
                objectName: "shipmentCard"
                visible: screen.order.hasShipment === true || screen.order.canBook === true
                Layout.fillWidth: true
                title: "Shipment"
                rows: screen.order.shipmentRows ?? []
                Label {
                    visible: screen.order.canBook === true
                    text: "No shipment booked yet."
                    color: TC.text2
                }
                OutlineButton {
                    objectName: "bookDelivery"
                    visible: screen.order.canBook === true
                    text: "\uD83D\uDE9A  Book Delivery"
                    accent: screen.orange
                    onClicked: screen.openBooking()
                }
            }
            RelayDetailCard {
                objectName: "labelCard"
                visible: screen.order.labelShown === true
                Layout.fillWidth: true
                title: "Label"
                OutlineButton {
                    id: labelButton
                    objectName: "printLabel"
                    accent: screen.orange
                    enabled: !screen.page.labelBusy
                    text: screen.page.labelBusy ? "Generating…" : "\uD83C\uDFF7  Print Shipping Label"
                    onClicked: screen.page.printShippingLabel()
                    BusyIndicator {
                        anchors.left: parent.left
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        visible: screen.page.labelBusy
                        running: visible
                        implicitWidth: 20
                        implicitHeight: 20
                        Material.accent: screen.orange
                    }
                }
            }
        }
    }

    Component {
        id: itemRowsPart
        ColumnLayout {
            spacing: 8
            Repeater {
                model: screen.order.items ?? []
                delegate: RowLayout {
                    id: itemRow
                    required property var modelData
                    Layout.fillWidth: true
                    Label {
                        objectName: "itemLine"
                        Layout.fillWidth: true
                        text: itemRow.modelData.label
                        color: TC.text1
                        wrapMode: Text.Wrap
                    }
                    Label {
                        text: itemRow.modelData.value
                        color: TC.text1
                    }
                }
            }
        }
    }

    Component {
        id: totalsPart
        RelayDetailCard {
            objectName: "totalsCard"
            title: "Totals"
            Repeater {
                model: screen.order.totals ?? []
                delegate: RowLayout {
                    id: totalRow
                    required property var modelData
                    Layout.fillWidth: true
                    Label {
                        objectName: "totalLabel"
                        Layout.fillWidth: true
                        text: totalRow.modelData.label
                        color: TC.text2
                    }
                    Label {
                        objectName: "totalValue_" + totalRow.modelData.label
                        text: totalRow.modelData.value
                        color: TC.text1
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: TC.divider
            }
            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: "Total"
                    color: TC.text1
                    font.bold: true
                    font.pixelSize: 17
                }
                Label {
                    objectName: "grandTotal"
                    text: screen.order.total ?? ""
                    color: TC.text1
                    font.weight: Font.Black
                    font.pixelSize: 17
                }
            }
        }
    }

    function openBooking() {
        const booking = screen.page.newBooking()
        if (!booking)
            return
        bookDialog.booking = booking
        bookDialog.open()
        booking.loadRates()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ToolBar {
            Layout.fillWidth: true
            Material.background: TC.card
            RowLayout {
                anchors.fill: parent
                ToolButton {
                    objectName: "detailBack"
                    text: "\u2190"
                    font.pixelSize: 20
                    onClicked: {
                        if (screen.navigator)
                            screen.navigator.pop()
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: "Order Detail"
                    color: TC.text1
                    font.pixelSize: 18
                    font.bold: true
                }
            }
        }

        Item {
            id: bodyArea
            objectName: "detailBody"
            readonly property bool wide: bodyArea.width >= 860
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "detailLoading"
                anchors.centerIn: parent
                visible: screen.page.state === "loading"
                running: visible
                Material.accent: screen.orange
            }

            Column {
                objectName: "detailFailed"
                anchors.centerIn: parent
                visible: screen.page.state === "failed"
                spacing: 12
                Label {
                    objectName: "detailFailureText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: screen.page.failureText
                    color: TC.text2
                    font.pixelSize: 15
                }
                OutlineButton {
                    objectName: "detailRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Retry"
                    accent: screen.orange
                    onClicked: screen.page.retry()
                }
            }

            ContentWidth {
                objectName: "detailContent"
                anchors.fill: parent
                anchors.topMargin: 12
                anchors.bottomMargin: 12
                visible: screen.page.state === "shown"
                maxWidth: bodyArea.wide ? 1240 : 760

                Loader {
                    objectName: bodyArea.wide ? "twoColumns" : "oneColumn"
                    sourceComponent: bodyArea.wide ? twoColumns : oneColumn
                }
            }
        }
    }

    Component {
        id: twoColumns
        ColumnLayout {
            spacing: 12
            Loader {
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                sourceComponent: printBarPart
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                spacing: 12
                ColumnLayout {
                    objectName: "leftColumn"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 5
                    spacing: 12
                    Flickable {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        contentHeight: side.implicitHeight
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}
                        Loader {
                            id: side
                            width: parent.width
                            sourceComponent: sideCardsPart
                        }
                    }
                    Loader {
                        Layout.fillWidth: true
                        sourceComponent: decisionPart
                    }
                }
                ColumnLayout {
                    objectName: "rightColumn"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 6
                    spacing: 12
                    Rectangle {
                        objectName: "itemsCard"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        radius: 12
                        color: TC.card
                        border.color: TC.border
                        ColumnLayout {
                            anchors.fill: parent
                            anchors.margins: 14
                            spacing: 8
                            Label {
                                text: "Items"
                                color: TC.text1
                                font.bold: true
                                font.pixelSize: 15
                            }
                            Rectangle {
                                Layout.fillWidth: true
                                implicitHeight: 1
                                color: TC.divider
                            }
                            Flickable {
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                contentHeight: itemColumn.implicitHeight
                                clip: true
                                boundsBehavior: Flickable.StopAtBounds
                                ScrollBar.vertical: ScrollBar {}
                                Loader {
                                    id: itemColumn
                                    width: parent.width
                                    sourceComponent: itemRowsPart
                                }
                            }
                        }
                    }
                    Loader {
                        Layout.fillWidth: true
                        sourceComponent: totalsPart
                    }
                }
            }
        }
    }

    Component {
        id: oneColumn
        ColumnLayout {
            spacing: 12
            Loader {
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                sourceComponent: printBarPart
            }
            Flickable {
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: single.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                ColumnLayout {
                    id: single
                    x: 12
                    width: parent.width - 24
                    spacing: 12
                    Loader {
                        Layout.fillWidth: true
                        sourceComponent: sideCardsPart
                    }
                    RelayDetailCard {
                        objectName: "itemsCard"
                        Layout.fillWidth: true
                        title: "Items"
                        Loader {
                            Layout.fillWidth: true
                            sourceComponent: itemRowsPart
                        }
                    }
                    Loader {
                        Layout.fillWidth: true
                        sourceComponent: totalsPart
                    }
                    Loader {
                        Layout.fillWidth: true
                        sourceComponent: decisionPart
                    }
                }
            }
        }
    }

    RelayPageRejectDialog {
        id: rejectDialog
        onReasonGiven: reason => screen.page.reject(reason)
    }

    BookDeliveryDialog {
        id: bookDialog
        onFinished: {
            const booking = bookDialog.booking
            bookDialog.booking = null
            screen.page.bookingClosed(booking)
        }
    }
}
