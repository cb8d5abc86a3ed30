pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Cart
import Brelvo.CartPanel
import Brelvo.Customers
import Brelvo.PaymentScreen

// "PAYMENT": the cart read-only, the customer's mobile number, the amounts
// the cart charges and the payment choice with "ORDER NOW".
Rectangle {
    id: screen
    required property PaymentScreenController controller
    // The order-type selector's controllers ("deliveryStep", "addressPanel")
    // for food-and-beverage outlets; none, no selector.
    property var orderTypeControllers: ({})
    readonly property DeliveryStepController orderTypeStep: orderTypeControllers.deliveryStep ?? null
    readonly property AddressPanelController addressPanel: orderTypeControllers.addressPanel ?? null
    readonly property color accent: "#FF6F00"

    objectName: "paymentScreen"
    color: TC.page

    component AmountRow: RowLayout {
        id: amountRow
        property string label
        property string amount
        property bool strong: false
        Layout.fillWidth: true
        Label {
            Layout.fillWidth: true
            text: amountRow.label
            font.pixelSize: amountRow.strong ? 16 : 14
            font.weight: amountRow.strong ? Font.Bold : Font.Normal
            color: TC.text1
        }
        Label {
            text: amountRow.amount
            font.pixelSize: amountRow.strong ? 16 : 14
            font.weight: amountRow.strong ? Font.Bold : Font.DemiBold
            color: TC.text1
        }
    }

    Rectangle {
        id: topBar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        color: TC.card
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: TC.border
        }
        Rectangle {
            objectName: "backToCart"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: cartLabel.implicitWidth + 24
            height: 36
            radius: 18
            color: TC.tint
            Label {
                id: cartLabel
                anchors.centerIn: parent
                text: "\u{1F6D2} CART"
                font.weight: Font.DemiBold
                color: screen.accent
            }
            MouseArea {
                anchors.fill: parent
                onClicked: screen.controller.backToCart()
            }
        }
        Column {
            anchors.centerIn: parent
            Label {
                objectName: "paymentTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "PAYMENT"
                font.pixelSize: 18
                font.weight: Font.Bold
                color: TC.text1
            }
            Label {
                objectName: "paymentSubtitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Select payment method and confirm your payment"
                font.pixelSize: 12
                color: TC.text2
            }
        }
    }

    ColumnLayout {
        objectName: "paymentEmptyView"
        anchors.centerIn: parent
        visible: screen.controller.isEmpty
        spacing: 10
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "\u{1F6D2}"
            font.pixelSize: 72
            color: TC.text3
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Your cart is getting lonely"
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: TC.text1
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Fill it up with all things good!"
            font.pixelSize: 14
            color: TC.text2
        }
        ActionButton {
            objectName: "browseMenu"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 180
            text: "Browse Menu"
            onClicked: screen.controller.browseMenu()
        }
    }

    ColumnLayout {
        objectName: "paymentFilledView"
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        visible: !screen.controller.isEmpty
        spacing: 12

        // A delegate while its controllers are there, not a Loader's inline
        // component: Qt 6.4 refuses to create that one in the running
        // terminal ("outside its creation context").
        Repeater {
            model: screen.controller.showOrderType && screen.orderTypeStep !== null && screen.addressPanel !== null
                ? [screen.orderTypeStep] : []
            delegate: OrderTypeStrip {
                required property DeliveryStepController modelData
                Layout.fillWidth: true
                controller: modelData
                addressPanel: screen.addressPanel
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: "Items in Your Cart"
                font.pixelSize: 16
                font.weight: Font.Bold
                color: TC.text1
            }
            Label {
                objectName: "itemCount"
                text: screen.controller.itemCountText
                font.pixelSize: 13
                color: TC.text2
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 80
            radius: 10
            color: TC.card
            border.color: TC.border
            ListView {
                id: lines
                objectName: "paymentLines"
                anchors.fill: parent
                anchors.margins: 12
                clip: true
                spacing: 8
                // Kept by cart line: a line added, changed or taken away
                // while paying remakes no other row.
                model: KeyedRowsModel {
                    keyField: "key"
                    rows: screen.controller.lines
                }
                delegate: ColumnLayout {
                    id: entry
                    required property var row
                    required property int index
                    width: ListView.view.width
                    spacing: 8
                    DashedDivider {
                        Layout.fillWidth: true
                        visible: entry.index > 0
                        thickness: 1
                        dashLength: 5
                        gap: 3
                        color: TC.text3
                    }
                    CartItemsView {
                        Layout.fillWidth: true
                        line: entry.row
                    }
                }
            }
        }

        ContactInformationWidget {
            Layout.fillWidth: true
            controller: screen.controller.contact
        }

        Rectangle {
            objectName: "checkoutSection"
            Layout.fillWidth: true
            implicitHeight: amounts.implicitHeight + 20
            radius: 10
            color: TC.card
            border.color: TC.border
            ColumnLayout {
                id: amounts
                anchors.fill: parent
                anchors.margins: 10
                spacing: 6
                AmountRow {
                    objectName: "subtotalRow"
                    label: "Subtotal"
                    amount: screen.controller.subtotalText
                }
                Repeater {
                    // Kept by tax: a cart change changes the amounts in place.
                    model: KeyedRowsModel {
                        keyField: "label"
                        rows: screen.controller.taxRows
                    }
                    delegate: AmountRow {
                        required property var row
                        label: row.label
                        amount: row.amount
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 36
                    radius: 6
                    color: TC.tint
                    AmountRow {
                        objectName: "totalRow"
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        label: "Total"
                        amount: screen.controller.totalText
                        strong: true
                    }
                }
            }
        }

        Rectangle {
            objectName: "paymentOptions"
            Layout.fillWidth: true
            implicitHeight: options.implicitHeight + 24
            radius: 10
            color: TC.card
            border.color: TC.border
            ColumnLayout {
                id: options
                anchors.fill: parent
                anchors.margins: 12
                spacing: 10
                Label {
                    text: "SELECT PAYMENT METHOD"
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    color: TC.text2
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    Repeater {
                        model: [
                            { type: "cash", label: "Cash", icon: "\u{1F4B5}" },
                            { type: "online", label: "Online/UPI", icon: "\u{1F4F1}" },
                            { type: "card", label: "Card", icon: "\u{1F4B3}" }
                        ]
                        delegate: Rectangle {
                            id: option
                            required property var modelData
                            readonly property bool chosen: screen.controller.selectedType === option.modelData.type
                            objectName: "option_" + option.modelData.type
                            Layout.fillWidth: true
                            implicitHeight: 52
                            radius: 8
                            color: option.chosen ? TC.tint : TC.chip
                            border.color: option.chosen ? screen.accent : TC.border
                            border.width: option.chosen ? 2 : 1
                            RowLayout {
                                anchors.fill: parent
                                anchors.margins: 8
                                Label {
                                    text: option.modelData.icon
                                    font.pixelSize: 18
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: option.modelData.label
                                    font.weight: Font.DemiBold
                                    color: option.chosen ? screen.accent : TC.text1
                                }
                                Rectangle {
                                    objectName: "radio_" + option.modelData.type
                                    implicitWidth: 20
                                    implicitHeight: 20
                                    radius: 10
                                    color: "transparent"
                                    border.width: 2
                                    border.color: option.chosen ? screen.accent : TC.icon
                                    Rectangle {
                                        anchors.centerIn: parent
                                        width: 10
                                        height: 10
                                        radius: 5
                                        visible: option.chosen
                                        color: screen.accent
                                    }
                                }
                            }
                            TapHandler {
                                onTapped: screen.controller.selectedType = option.modelData.type
                            }
                        }
                    }
                }
                ActionButton {
                    objectName: "orderNow"
                    Layout.fillWidth: true
                    text: "ORDER NOW"
                    enabled: screen.controller.canOrder
                    onClicked: screen.controller.orderNow()
                }
            }
        }
    }

    // The payment's question, asked by a press of this screen; the cart
    // panel beneath shows it only while it is the one on screen.
    QueuedChoicePopup {
        parent: Overlay.overlay
        host: screen
        choice: screen.controller.queuedChoice
    }
}
