pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.CartPanel

// The cart panel's footer: payment cards and print modes, the running-order
// row, a loaded order's buttons or the return buttons, and the dialogs the
// actions ask for.
Item {
    id: area
    required property CartActionsController controller

    objectName: "cartActionArea"
    implicitHeight: column.implicitHeight

    component ActionButton: Button {
        id: actionButton
        property color tint: "#1976D2"
        property bool loading: false
        property string glyph: ""
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitWidth: 60
        implicitHeight: 64
        contentItem: Column {
            spacing: 2
            Item {
                x: (actionButton.availableWidth - width) / 2
                width: 22
                height: 22
                Label {
                    anchors.centerIn: parent
                    visible: !actionButton.loading
                    text: actionButton.glyph
                    color: "#FFFFFF"
                    font.pixelSize: 18
                }
                BusyIndicator {
                    anchors.fill: parent
                    visible: actionButton.loading
                    running: visible
                }
            }
            Label {
                width: actionButton.availableWidth
                text: actionButton.text
                color: "#FFFFFF"
                font.pixelSize: 14
                font.bold: true
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
            }
        }
        background: Rectangle {
            radius: 8
            color: actionButton.enabled || actionButton.loading ? actionButton.tint : TC.text3
        }
    }

    component WideButton: Button {
        id: wide
        property color tint: "#1976D2"
        property bool outlined: false
        Layout.fillWidth: true
        implicitHeight: 52
        contentItem: Label {
            text: wide.text
            color: wide.outlined ? wide.tint : "#FFFFFF"
            font.pixelSize: 15
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 8
            color: wide.outlined ? "transparent" : (wide.enabled ? wide.tint : TC.text3)
            border.color: wide.tint
            border.width: wide.outlined ? 1 : 0
        }
    }

    readonly property string shape: area.controller.layout
    readonly property bool withCards: shape === "checkout" || shape === "running"
    readonly property bool idle: area.controller.busyMode === ""

    ColumnLayout {
    id: column
    width: area.width
    spacing: 8

    WideButton {
        objectName: "processReturnButton"
        visible: area.shape === "return"
        text: "Process Return"
        tint: "#C62828"
        enabled: area.controller.returnEnabled
        onClicked: area.controller.pressReturn(false)
    }
    WideButton {
        objectName: "confirmExchangeButton"
        visible: area.shape === "exchange"
        text: "Confirm Exchange"
        tint: "#6A1B9A"
        onClicked: area.controller.pressReturn(true)
    }
    WideButton {
        objectName: "completeOrderButton"
        visible: area.shape === "complete"
        text: "Complete Order"
        tint: "#2E7D32"
        onClicked: area.controller.pressCompleteOrder()
    }
    RowLayout {
        objectName: "reprintRow"
        Layout.fillWidth: true
        spacing: 12
        visible: (area.shape === "top" || area.shape === "checkout")
            && (area.controller.showRePrint || area.controller.showEBill)
        WideButton {
            objectName: "rePrintButton"
            visible: area.controller.showRePrint
            text: "RePrint"
            outlined: true
            onClicked: area.controller.pressRePrint()
        }
        WideButton {
            objectName: "eBillButton"
            visible: area.controller.showEBill
            text: "e-Bill"
            onClicked: area.controller.pressEBill()
        }
    }

    // Payment cards, in equal shares of the row. Placed by bindings, not by
    // a RowLayout: with a table's order loaded into the cart (emptied and
    // refilled, the footer hidden between) it left the cards at no size.
    Item {
        id: cardRow
        objectName: "paymentCards"
        Layout.fillWidth: true
        implicitHeight: 58
        visible: area.withCards
        readonly property real spacing: 8
        readonly property real cardWidth: cardRepeater.count > 0
            ? (cardRow.width - cardRow.spacing * (cardRepeater.count - 1)) / cardRepeater.count : 0
        Repeater {
            id: cardRepeater
            model: area.controller.cards
            delegate: Rectangle {
                id: card
                required property var modelData
                required property int index
                objectName: "paymentCard_" + modelData.key
                x: card.index * (cardRow.cardWidth + cardRow.spacing)
                width: cardRow.cardWidth
                height: card.implicitHeight
                implicitHeight: cardRow.implicitHeight
                radius: 10
                color: card.modelData.selected ? card.modelData.tint : TC.chip
                border.width: card.modelData.selected ? 2 : 1
                border.color: card.modelData.selected ? card.modelData.colour : TC.border
                Behavior on border.width { NumberAnimation { duration: 150 } }
                Column {
                    anchors.centerIn: parent
                    spacing: 2
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: card.modelData.label
                        color: card.modelData.colour
                        font.pixelSize: 15
                        font.bold: true
                    }
                    Label {
                        objectName: "paymentCardCaption_" + card.modelData.key
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: card.modelData.caption
                        color: TC.text2
                        font.pixelSize: 11
                    }
                }
                Label {
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.margins: 4
                    visible: card.modelData.selected
                    text: "\u{2714}"
                    color: card.modelData.colour
                    font.pixelSize: 12
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: (mouse) => area.controller.tapCard(card.modelData.key, mouse.modifiers)
                    onPressAndHold: area.controller.longPressCard(card.modelData.key)
                }
            }
        }
    }

    // Print modes.
    RowLayout {
        objectName: "printModes"
        Layout.fillWidth: true
        visible: area.shape === "checkout"
        spacing: 8
        ActionButton {
            objectName: "billKotButton"
            visible: area.controller.showKotModes
            text: "Bill + KOT"
            glyph: "\u{1F5B6}"
            tint: "#7B1FA2"
            enabled: area.idle
            loading: area.controller.busyMode === "bill_kot"
            onClicked: area.controller.pressPrintMode("bill_kot")
        }
        ActionButton {
            objectName: "kotButton"
            visible: area.controller.showKotModes
            text: "KOT"
            glyph: "\u{1F373}"
            tint: "#EF6C00"
            enabled: area.idle
            loading: area.controller.busyMode === "kot"
            onClicked: area.controller.pressPrintMode("kot")
        }
        ActionButton {
            objectName: "billButton"
            text: "Bill"
            glyph: "\u{1F9FE}"
            tint: "#1976D2"
            enabled: area.idle
            loading: area.controller.busyMode === "bill"
            onClicked: area.controller.pressPrintMode("bill")
        }
        ActionButton {
            objectName: "placeOrderButton"
            visible: area.controller.showPlaceOrder
            text: "Place Order"
            glyph: "\u{2714}"
            tint: "#2E7D32"
            enabled: area.idle
            loading: area.controller.busyMode === "none"
            onClicked: area.controller.pressPrintMode("none")
        }
    }

    // A running order reloaded from its table: Bill and Save.
    RowLayout {
        objectName: "runningOrderRow"
        Layout.fillWidth: true
        visible: area.shape === "running"
        spacing: 8
        ActionButton {
            objectName: "runningBillButton"
            Layout.preferredWidth: 1
            text: "Bill"
            glyph: "\u{1F9FE}"
            tint: "#1976D2"
            enabled: area.idle
            loading: area.controller.busyMode === "bill"
            onClicked: area.controller.pressPrintMode("bill")
        }
        ActionButton {
            objectName: "saveButton"
            Layout.preferredWidth: 2
            text: "Save"
            glyph: "\u{1F4BE}"
            tint: "#2E7D32"
            enabled: area.idle
            loading: area.controller.busyMode === "save"
            onClicked: area.controller.pressSave()
        }
    }

    }

    // ---- dialogs: modal layers over the whole window ----
    component Modal: Rectangle {
        id: modal
        default property alias content: holder.data
        property bool open: false
        property Item host: null
        parent: modal.host && modal.host.Window.window ? modal.host.Window.window.contentItem : modal.host
        anchors.fill: parent
        visible: open
        z: 1000
        color: "#66000000"
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }
        Item {
            id: holder
            anchors.centerIn: parent
            width: childrenRect.width
            height: childrenRect.height
        }
    }

    component Card: Rectangle {
        radius: 12
        color: TC.card
    }

    Modal {
        host: area
        objectName: "questionPopup"
        open: area.controller.questionVisible
        Card {
            width: 380
            height: questionColumn.implicitHeight + 40
            ColumnLayout {
                id: questionColumn
                anchors.fill: parent
                anchors.margins: 20
                spacing: 12
                Label {
                    text: area.controller.questionTitle
                    font.pixelSize: 18
                    font.bold: true
                }
                Label {
                    Layout.fillWidth: true
                    text: area.controller.questionMessage
                    wrapMode: Text.WordWrap
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    Button {
                        text: area.controller.questionNo
                        flat: true
                        onClicked: area.controller.answerQuestion(false)
                    }
                    FilledButton {
                        objectName: "questionYes"
                        text: area.controller.questionYes
                        onClicked: area.controller.answerQuestion(true)
                    }
                }
            }
        }
    }

    Modal {
        host: area
        id: refundModal
        property string chosen: "cash"
        objectName: "refundPopup"
        open: area.controller.refundDialogOpen
        onOpenChanged: chosen = "cash"
        Card {
            width: 360
            height: refundColumn.implicitHeight + 40
            ColumnLayout {
                id: refundColumn
                anchors.fill: parent
                anchors.margins: 20
                Label {
                    text: "Refund Method"
                    font.pixelSize: 18
                    font.bold: true
                }
                Repeater {
                    model: [["cash", "Cash"], ["card", "Card / Bank Reversal"], ["upi", "UPI"], ["store_credit", "Store Credit"]]
                    delegate: RadioButton {
                        required property var modelData
                        text: modelData[1]
                        checked: refundModal.chosen === modelData[0]
                        onClicked: refundModal.chosen = modelData[0]
                    }
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    Button {
                        text: "Cancel"
                        flat: true
                        onClicked: area.controller.answerRefund("")
                    }
                    FilledButton {
                        text: "Confirm"
                        onClicked: area.controller.answerRefund(refundModal.chosen)
                    }
                }
            }
        }
    }

    Modal {
        host: area
        id: clearModal
        objectName: "clearCartPopup"
        open: area.controller.clearCartOpen
        Card {
            width: Math.max(320, clearModal.width * 0.32)
            height: clearColumn.implicitHeight + 40
            ColumnLayout {
                id: clearColumn
                anchors.fill: parent
                anchors.margins: 20
                spacing: 12
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "\u{26A0}"
                    font.pixelSize: 44
                    color: "#E53935"
                }
                Label {
                    objectName: "clearCartTitle"
                    Layout.alignment: Qt.AlignHCenter
                    text: area.controller.clearCartTitle
                    font.pixelSize: 19
                    font.bold: true
                }
                Label {
                    Layout.fillWidth: true
                    text: area.controller.clearCartMessage
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                    color: TC.text2
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Button {
                        Layout.fillWidth: true
                        text: "Cancel"
                        enabled: !area.controller.clearCartBusy
                        onClicked: area.controller.dismissClearCart()
                    }
                    Button {
                        objectName: "clearCartConfirm"
                        Layout.fillWidth: true
                        text: area.controller.clearCartConfirmText
                        enabled: !area.controller.clearCartBusy
                        onClicked: area.controller.confirmClearCart()
                        contentItem: Item {
                            implicitHeight: 22
                            Label {
                                anchors.centerIn: parent
                                visible: !area.controller.clearCartBusy
                                text: area.controller.clearCartConfirmText
                                color: "#FFFFFF"
                                font.bold: true
                            }
                            BusyIndicator {
                                anchors.centerIn: parent
                                width: 20
                                height: 20
                                visible: area.controller.clearCartBusy
                                running: visible
                            }
                        }
                        background: Rectangle {
                            radius: 6
                            color: "#E53935"
                        }
                    }
                }
            }
        }
    }

    QueuedChoicePopup {
        parent: Overlay.overlay
        host: area
        choice: area.controller.queuedChoice
    }

    Modal {
        host: area
        objectName: "splitPopup"
        open: area.controller.splitOpen
        Repeater {
            model: area.controller.splitDialog ? [area.controller.splitDialog] : []
            delegate: SplitPaymentDialog {
                required property var modelData
                controller: modelData
            }
        }
    }

    Modal {
        host: area
        objectName: "linkPopup"
        open: area.controller.linkOpen
        Repeater {
            model: area.controller.linkDialog ? [area.controller.linkDialog] : []
            delegate: PaymentLinkDialog {
                required property var modelData
                controller: modelData
            }
        }
    }

    Modal {
        host: area
        objectName: "progressPopup"
        open: area.controller.progressVisible
        Card {
            width: 96
            height: 96
            BusyIndicator {
                anchors.centerIn: parent
                running: true
            }
        }
    }
}
