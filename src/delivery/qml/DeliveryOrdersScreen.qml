pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Delivery

// The delivery desk: tabs (courier aggregator) or one header (delivery
// partner), the order-number search, the order cards and the pages, with
// the weight confirmation and the quotes dialog over the page.
Item {
    id: screen
    objectName: "deliveryOrdersScreen"
    required property DeliveryOrdersController controller
    readonly property bool aggregator: screen.controller.shiprocketMode
    readonly property bool hasOrders: screen.controller.orderCount > 0
    readonly property var counts: screen.controller.tabCounts

    Component.onCompleted: screen.controller.reload()

    Rectangle {
        anchors.fill: parent
        color: TC.page
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            objectName: "deliveryTabs"
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            Row {
                anchors.fill: parent
                visible: screen.aggregator
                Repeater {
                    model: [{ key: "hyperlocal", title: "Hyperlocal" }, { key: "normal", title: "Normal" }]
                    delegate: Item {
                        id: tab
                        required property var modelData
                        readonly property bool active: screen.controller.activeTab === tab.modelData.key
                        objectName: "tab:" + tab.modelData.key
                        width: parent.width / 2
                        height: parent.height
                        Label {
                            objectName: "tabLabel:" + tab.modelData.key
                            anchors.centerIn: parent
                            text: tab.modelData.title + " (" + (screen.counts[tab.modelData.key] ?? 0) + ")"
                            color: tab.active ? "#FF6F00" : "#757575"
                            font.pixelSize: 15
                            font.weight: tab.active ? Font.DemiBold : Font.Normal
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 3
                            visible: tab.active
                            color: "#FF6F00"
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: screen.controller.switchTab(tab.modelData.key)
                        }
                    }
                }
            }
            Label {
                objectName: "partnerHeader"
                visible: !screen.aggregator
                anchors.verticalCenter: parent.verticalCenter
                x: 16
                width: parent.width - 32
                text: "Delivery orders to handle (" + (screen.counts.all ?? 0) + ")"
                color: TC.text1
                font.pixelSize: 16
                font.bold: true
            }
        }

        TextField {
            id: searchField
            objectName: "deliverySearch"
            Layout.fillWidth: true
            Layout.margins: 12
            placeholderText: "Search order #"
            leftPadding: 36
            rightPadding: 36
            onAccepted: screen.controller.search(searchField.text)
            onTextChanged: {
                if (searchField.text.trim() === "" && screen.controller.searchQuery !== "")
                    screen.controller.search("")
            }
            Label {
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "\u{1F50D}"
                color: "#757575"
            }
            Label {
                objectName: "searchClear"
                visible: searchField.text.length > 0
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2715"
                color: "#757575"
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -8
                    onClicked: searchField.text = ""
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "deliveryLoading"
                anchors.centerIn: parent
                visible: screen.controller.isLoading && !screen.hasOrders
                running: visible
            }
            ErrorStateWidget {
                id: errorPanel
                objectName: "deliveryError"
                anchors.fill: parent
                visible: !screen.controller.isLoading && !screen.hasOrders
                         && screen.controller.errorMessage !== ""
                message: screen.controller.errorMessage
                Component.onCompleted: errorPanel.onRetry = function() { screen.controller.reload() }
            }
            Label {
                objectName: "deliveryEmpty"
                anchors.centerIn: parent
                visible: !screen.controller.isLoading && !screen.hasOrders
                         && screen.controller.errorMessage === ""
                text: "No delivery orders found"
                color: "#9E9E9E"
                font.pixelSize: 15
            }
            Flickable {
                id: list
                objectName: "deliveryList"
                anchors.fill: parent
                visible: screen.hasOrders
                clip: true
                contentHeight: cards.implicitHeight + 24
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                Column {
                    id: cards
                    x: 12
                    y: 4
                    width: list.width - 24
                    spacing: 10
                    Repeater {
                        // Kept by order id: a card's rates landing, or its booking
                        // running, remakes no other card.
                        model: KeyedRowsModel {
                            rows: screen.controller.cards
                        }
                        delegate: DeliveryOrderCard {
                            id: orderCard
                            required property var row
                            objectName: "card:" + orderCard.row.number
                            width: cards.width
                            model: orderCard.row
                            shiprocketMode: screen.aggregator
                            onBook: screen.controller.openBooking(orderCard.row.id)
                            onCancelBooking: screen.confirmAggregatorCancel(orderCard.row.id)
                            onPartnerAction: action => screen.partnerAction(orderCard.row.id, action)
                            onOpenDetails: screen.controller.openOrderDetails(orderCard.row.id)
                            onOpenLink: address => screen.controller.openTrackingLink(address)
                        }
                    }
                }
            }
        }

        Row {
            objectName: "deliveryPages"
            visible: screen.controller.lastPage > 1
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 8
            spacing: 12
            Button {
                objectName: "previousPage"
                text: "\u2039"
                flat: true
                enabled: screen.controller.currentPage >= 2
                onClicked: screen.controller.goToPage(screen.controller.currentPage - 1)
            }
            Label {
                objectName: "pageText"
                anchors.verticalCenter: parent.verticalCenter
                text: "Page " + screen.controller.currentPage + " of " + screen.controller.lastPage
                color: "#757575"
                font.pixelSize: 14
            }
            Button {
                objectName: "nextPage"
                text: "\u203A"
                flat: true
                enabled: screen.controller.currentPage < screen.controller.lastPage
                onClicked: screen.controller.goToPage(screen.controller.currentPage + 1)
            }
        }
    }

    function confirmAggregatorCancel(orderId) {
        const controller = screen.controller
        question.askCancelBooking(function() { controller.cancelBooking(orderId) })
    }
    function partnerAction(orderId, action) {
        if (action !== "cancelPartner") {
            screen.controller.partnerAction(orderId, action)
            return
        }
        const controller = screen.controller
        question.ask("Cancel this delivery?",
                     "This cancels the courier booking only, not the order. If the courier has not been booked yet, only the quote request is stopped here.",
                     "Keep it", "Cancel delivery", "#D32F2F", false,
                     function() { controller.partnerAction(orderId, "cancelPartner") })
    }

    DeliveryWeightModal {
        objectName: "weightModal"
        anchors.fill: parent
        controller: screen.controller
        question: question
    }
    CourierQuotesDialog {
        objectName: "quotesDialog"
        anchors.fill: parent
        controller: screen.controller
    }
    DeliveryQuestionDialog {
        id: question
        objectName: "questionDialog"
        anchors.fill: parent
    }
}
