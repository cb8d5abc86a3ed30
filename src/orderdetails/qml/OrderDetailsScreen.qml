pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.OrderDetails
import Brelvo.Orders

// The page of one order: the header with its actions and, below, loading,
// nothing selected, or the order's sections in two columns (3 : 2).
Item {
    id: screen
    objectName: "orderDetailsScreen"
    required property OrderDetailsPage page
    // The reprints and the cancellation of the page's actions, when wired.
    property OrderReprints reprints: null
    property OrderCancellation cancellation: null
    // The page's actions; the route gives them, a bare page goes without.
    property OrderPaymentSection payments: null
    property OrderBillActions bills: null
    property OrderCompFlow comp: null
    property OrderCourierCard courier: null

    Rectangle {
        anchors.fill: parent
        color: TC.page
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        anchors.margins: 16
        radius: 16
        color: TC.card
        border.color: TC.border

        OrderHeaderBar {
            id: headerBar
            x: 20
            y: 12
            width: frame.width - 40
            height: 56
            page: screen.page
            bills: screen.bills
            onPrintLogRequested: printLogPanel.open()
        }
        Rectangle {
            id: headerRule
            anchors.top: headerBar.bottom
            anchors.topMargin: 8
            width: frame.width
            height: 1
            color: TC.divider
        }

        Item {
            anchors.top: headerRule.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom

            ColumnLayout {
                objectName: "loadingView"
                visible: screen.page.bodyState === "loading"
                anchors.centerIn: parent
                spacing: 16
                BusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    running: parent.visible
                }
                Text {
                    text: "Loading order details..."
                    color: TC.text2
                    font.pixelSize: 15
                }
            }
            Text {
                objectName: "emptyView"
                visible: screen.page.bodyState === "empty"
                anchors.centerIn: parent
                text: "No order details available"
                color: TC.text2
                font.pixelSize: 16
            }

            Flickable {
                id: body
                objectName: "orderBody"
                visible: screen.page.bodyState === "order"
                anchors.fill: parent
                clip: true
                contentWidth: width
                contentHeight: columns.implicitHeight + 48
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                Item {
                    id: columns
                    readonly property real leftWidth: (columns.width - 24) * 3 / 5
                    x: 24
                    y: 24
                    width: body.width - 48
                    implicitHeight: Math.max(leftColumn.implicitHeight, rightColumn.implicitHeight)

                    ColumnLayout {
                        id: leftColumn
                        objectName: "leftColumn"
                        width: columns.leftWidth
                        spacing: 24
                        OrderInfoCard {
                            objectName: "orderInfo"
                            Layout.fillWidth: true
                            title: "Order Information"
                            icon: "\u{1F4CB}"
                            rows: screen.page.infoRows
                            badge: screen.page.statusBadge
                        }
                        OrderItemsSection {
                            Layout.fillWidth: true
                            rows: screen.page.itemRows
                            comp: screen.comp
                        }
                    }

                    ColumnLayout {
                        id: rightColumn
                        objectName: "rightColumn"
                        x: columns.leftWidth + 24
                        width: columns.width - x
                        spacing: 24
                        OrderInfoCard {
                            objectName: "userInfo"
                            Layout.fillWidth: true
                            title: "User Information"
                            icon: "\u{1F464}"
                            rows: screen.page.userRows
                        }
                        Repeater {
                            model: screen.payments !== null && screen.payments.hasOrder ? [screen.payments] : []
                            delegate: OrderPaymentCard {
                                required property var modelData
                                Layout.fillWidth: true
                                section: modelData
                            }
                        }
                        OrderOffersCard {
                            visible: screen.page.hasOffers
                            Layout.fillWidth: true
                            card: screen.page.offersCard
                        }
                        OrderInfoCard {
                            objectName: "loyaltyCard"
                            visible: screen.page.loyaltyRows.length > 0
                            Layout.fillWidth: true
                            title: "Loyalty Points"
                            icon: "\u2B50"
                            rows: screen.page.loyaltyRows
                        }
                        OrderPricingCard {
                            Layout.fillWidth: true
                            rows: screen.page.pricingRows
                            totals: screen.page.totalRows
                            savings: screen.page.offerSavings
                            preOrder: screen.page.preOrderPanel
                            preOrderActions: screen.page.preOrders
                        }
                        Repeater {
                            model: screen.courier !== null && screen.courier.labelShown ? [screen.courier] : []
                            delegate: OrderShippingLabelCard {
                                required property var modelData
                                Layout.fillWidth: true
                                courier: modelData
                            }
                        }
                        Repeater {
                            model: screen.courier !== null && screen.courier.shipmentShown ? [screen.courier] : []
                            delegate: OrderShipmentCard {
                                required property var modelData
                                Layout.fillWidth: true
                                courier: modelData
                            }
                        }
                        OrderCancellationCard {
                            visible: screen.page.cancellationReason !== ""
                            Layout.fillWidth: true
                            reason: screen.page.cancellationReason
                        }
                        OrderRiderCard {
                            visible: screen.page.hasRider
                            Layout.fillWidth: true
                            card: screen.page.riderCard
                        }
                    }
                }
            }
        }
    }

    PrintLogPanel {
        id: printLogPanel
        page: screen.page
    }
    OrderActionLayer {
        anchors.fill: parent
        reprints: screen.reprints
        cancellation: screen.cancellation
    }

    Repeater {
        model: screen.payments !== null && screen.bills !== null ? [screen.payments] : []
        delegate: OrderPaymentDialogs {
            required property var modelData
            payments: modelData
            bills: screen.bills
        }
    }
    Repeater {
        model: screen.comp !== null ? [screen.comp] : []
        delegate: OrderCompDialogs {
            required property var modelData
            comp: modelData
        }
    }
    OrderPreOrderDialogs {
        anchors.fill: parent
        actions: screen.page.preOrders
    }
    OrderCourierDialogs {
        anchors.fill: parent
        courier: screen.courier
    }
}
