pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Till

// The dashboard's figure cards: money, counts, the tax breakdown when there
// is one, then payments, coupons and loyalty.
Column {
    id: grid
    required property DashboardController controller
    readonly property real quarter: (width - 30) / 4
    readonly property real third: (width - 20) / 3
    readonly property color accent: "#FF6F00"

    objectName: "statsGrid"
    spacing: 10

    Row {
        spacing: 10
        DashboardFigureCard {
            key: "totalSales"
            width: grid.quarter
            title: "Total Sales"
            value: grid.controller.totalSales
            glyph: grid.controller.currencySymbol
            tint: grid.accent
        }
        DashboardFigureCard {
            key: "totalTax"
            width: grid.quarter
            title: "Tax Collected"
            value: grid.controller.totalTax
            glyph: "%"
            tint: "#1E88E5"
        }
        DashboardFigureCard {
            key: "totalDiscount"
            width: grid.quarter
            title: "Discounts"
            value: grid.controller.totalDiscount
            glyph: "✂"
            tint: "#FB8C00"
        }
        DashboardFigureCard {
            key: "totalDeliveryCharge"
            width: grid.quarter
            title: "Delivery Charges"
            value: grid.controller.totalDeliveryCharge
            glyph: "🛵"
            tint: "#43A047"
        }
    }

    Row {
        spacing: 10
        DashboardFigureCard {
            key: "totalOrders"
            width: grid.quarter
            title: "Total Orders"
            value: String(grid.controller.totalOrders)
            glyph: "🧾"
            tint: grid.accent
        }
        // No dashboard answer carries a customer count.
        DashboardFigureCard {
            key: "customers"
            width: grid.quarter
            title: "Customers"
            value: "—"
            glyph: "👥"
            tint: grid.accent
        }
        DashboardFigureCard {
            key: "cancelledOrders"
            width: grid.quarter
            title: "Cancelled Orders"
            value: String(grid.controller.cancelledOrders)
            glyph: "✕"
            tint: grid.accent
        }
        DashboardFigureCard {
            key: "totalMenuItems"
            width: grid.quarter
            title: "Menu Items"
            value: String(grid.controller.totalMenuItems)
            glyph: "🍽"
            tint: grid.accent
        }
    }

    Rectangle {
        id: taxCard
        objectName: "taxBreakdownCard"
        visible: grid.controller.taxRows.length > 0
        width: grid.width
        height: visible ? taxColumn.implicitHeight + 28 : 0
        radius: 12
        color: TC.card
        border.color: TC.border

        Column {
            id: taxColumn
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 10
            Item {
                width: parent.width
                height: 24
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Tax Breakdown"
                    color: TC.text1
                    font.pixelSize: 15
                    font.bold: true
                }
                Label {
                    objectName: "taxBreakdownTotal"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: grid.controller.totalTax
                    color: "#1E88E5"
                    font.pixelSize: 15
                    font.bold: true
                }
            }
            Repeater {
                model: grid.controller.taxRows
                delegate: Item {
                    id: taxLine
                    required property var modelData
                    objectName: "taxLine"
                    width: taxColumn.width
                    height: Math.max(36, names.implicitHeight)
                    Column {
                        id: names
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - badge.width - amount.width - 40
                        Label {
                            width: parent.width
                            text: taxLine.modelData.name
                            elide: Text.ElideRight
                            color: TC.text1
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                        Label {
                            visible: text.length > 0
                            width: parent.width
                            text: taxLine.modelData.group
                            elide: Text.ElideRight
                            color: TC.text3
                            font.pixelSize: 11
                        }
                    }
                    Rectangle {
                        id: badge
                        anchors.right: amount.left
                        anchors.rightMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        width: badgeText.implicitWidth + 16
                        height: 22
                        radius: 11
                        color: Qt.rgba(0.12, 0.53, 0.90, 0.12)
                        Label {
                            id: badgeText
                            objectName: "taxBadge"
                            anchors.centerIn: parent
                            text: taxLine.modelData.badge
                            color: "#1565C0"
                            font.pixelSize: 12
                            font.bold: true
                        }
                    }
                    Label {
                        id: amount
                        objectName: "taxAmount"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: taxLine.modelData.amount
                        color: TC.text1
                        font.pixelSize: 14
                        font.bold: true
                    }
                }
            }
        }
    }

    Row {
        spacing: 10
        // Payments: cash over digital, each with its share.
        Rectangle {
            objectName: "paymentsCard"
            width: grid.third
            height: 150
            radius: 12
            color: TC.card
            border.color: TC.border
            Column {
                x: 14
                y: 12
                width: parent.width - 28
                spacing: 6
                Label {
                    text: "Payments"
                    color: TC.text2
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                Repeater {
                    model: [
                        { key: "cash", caption: "Cash", glyph: "💵", colour: "#43A047" },
                        { key: "digital", caption: "Digital", glyph: "💳", colour: "#1E88E5" }
                    ]
                    delegate: Column {
                        id: payLine
                        required property var modelData
                        required property int index
                        width: parent.width
                        spacing: 6
                        Rectangle {
                            visible: payLine.index > 0
                            width: parent.width
                            height: 1
                            color: TC.divider
                        }
                        Item {
                            width: parent.width
                            height: 40
                            Label {
                                id: payGlyph
                                anchors.verticalCenter: parent.verticalCenter
                                text: payLine.modelData.glyph
                                color: payLine.modelData.colour
                                font.pixelSize: 18
                            }
                            Column {
                                anchors.left: payGlyph.right
                                anchors.leftMargin: 10
                                anchors.right: share.left
                                anchors.verticalCenter: parent.verticalCenter
                                Label {
                                    text: payLine.modelData.caption
                                    color: TC.text3
                                    font.pixelSize: 11
                                }
                                Label {
                                    objectName: payLine.modelData.key + "Total"
                                    width: parent.width
                                    text: payLine.modelData.key === "cash" ? grid.controller.cashTotal
                                                                           : grid.controller.digitalTotal
                                    color: TC.text1
                                    font.pixelSize: 16
                                    font.bold: true
                                    fontSizeMode: Text.HorizontalFit
                                    minimumPixelSize: 9
                                }
                            }
                            Label {
                                id: share
                                objectName: payLine.modelData.key + "Share"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                text: payLine.modelData.key === "cash" ? grid.controller.cashShare
                                                                       : grid.controller.digitalShare
                                color: payLine.modelData.colour
                                font.pixelSize: 15
                                font.bold: true
                            }
                        }
                    }
                }
            }
        }
        Repeater {
            model: [
                { key: "coupons", title: "Coupons Claimed", unit: "Coupons", caption: "Total Discount", glyph: "🎟" },
                { key: "loyalty", title: "Loyalty Redeemed", unit: "Points", caption: "Equivalent Value", glyph: "★" }
            ]
            delegate: Rectangle {
                id: rewardCard
                required property var modelData
                readonly property bool coupons: modelData.key === "coupons"
                objectName: modelData.key + "Card"
                width: grid.third
                height: 150
                radius: 12
                color: TC.card
                border.color: TC.border
                Column {
                    x: 14
                    y: 12
                    width: parent.width - 28
                    spacing: 6
                    Label {
                        text: rewardCard.modelData.title
                        elide: Text.ElideRight
                        width: parent.width
                        color: TC.text2
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                    Row {
                        spacing: 6
                        Label {
                            id: rewardCount
                            objectName: rewardCard.modelData.key + "Count"
                            text: String(rewardCard.coupons ? grid.controller.totalCouponsClaimed
                                                            : grid.controller.totalPointsRedeemed)
                            color: TC.text1
                            font.pixelSize: 26
                            font.bold: true
                        }
                        Label {
                            anchors.baseline: rewardCount.baseline
                            text: rewardCard.modelData.unit
                            color: TC.text3
                            font.pixelSize: 12
                        }
                    }
                    Row {
                        spacing: 6
                        Label {
                            text: rewardCard.modelData.glyph
                            color: grid.accent
                            font.pixelSize: 14
                        }
                        Label {
                            objectName: rewardCard.modelData.key + "Amount"
                            text: rewardCard.coupons ? grid.controller.couponDiscountAmount
                                                     : grid.controller.pointsEquivalentAmount
                            color: TC.text1
                            font.pixelSize: 15
                            font.bold: true
                        }
                    }
                    Label {
                        text: rewardCard.modelData.caption
                        color: TC.text3
                        font.pixelSize: 11
                    }
                }
            }
        }
    }
}
