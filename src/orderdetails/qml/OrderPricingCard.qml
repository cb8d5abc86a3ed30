pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.OrderDetails

// The bill's money rows as sent, the delivery platform's charges, the totals,
// the offer savings and, for a pre-order, its panel.
Rectangle {
    id: pricing
    property var rows: []
    property var totals: []
    property var savings: ({})
    property var preOrder: ({})
    property OrderPagePreOrders preOrderActions: null
    objectName: "pricingCard"
    implicitHeight: pricingBody.implicitHeight + 40
    radius: 16
    color: TC.card
    border.color: TC.border

    ColumnLayout {
        id: pricingBody
        x: 20
        y: 20
        width: pricing.width - 40
        spacing: 16
        Repeater {
            model: pricing.rows
            delegate: ColumnLayout {
                id: entry
                required property var modelData
                readonly property string kind: entry.modelData.kind
                Layout.fillWidth: true
                Layout.topMargin: entry.kind === "heading" ? 4 : 0
                spacing: 0
                OrderPriceRow {
                    visible: entry.kind === "price"
                    Layout.fillWidth: true
                    objectName: entry.kind === "price" ? "priceRow:" + entry.modelData.label : ""
                    icon: entry.kind === "price" ? entry.modelData.icon : ""
                    label: entry.kind === "price" ? entry.modelData.label : ""
                    amount: entry.kind === "price" ? entry.modelData.amount : ""
                    discount: entry.modelData.discount === true
                }
                RowLayout {
                    visible: entry.kind === "heading"
                    Layout.fillWidth: true
                    spacing: 8
                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: TC.divider }
                    Text {
                        text: entry.kind === "heading" ? entry.modelData.label : ""
                        color: TC.text2
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: TC.divider }
                }
                Rectangle {
                    objectName: entry.kind === "hybrid" ? "hybridDiscount" : ""
                    visible: entry.kind === "hybrid"
                    Layout.fillWidth: true
                    implicitHeight: hybridBody.implicitHeight + 20
                    radius: 10
                    color: "#E8F5E9"
                    border.color: "#66BB6A"
                    ColumnLayout {
                        id: hybridBody
                        x: 12
                        y: 10
                        width: parent.width - 24
                        spacing: 6
                        RowLayout {
                            Layout.fillWidth: true
                            Text {
                                Layout.fillWidth: true
                                text: "Hybrid Discount"
                                color: "#2E7D32"
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                            }
                            Text {
                                objectName: "hybridAmount"
                                text: entry.kind === "hybrid" ? entry.modelData.amount : ""
                                color: "#2E7D32"
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                            }
                        }
                        SplitRow {
                            objectName: "split:Platform Share"
                            label: "Platform Share"
                            icon: "\u{1F3EA}"
                            tone: "#1E88E5"
                            amount: entry.kind === "hybrid" ? entry.modelData.platform : ""
                        }
                        SplitRow {
                            objectName: "split:Your Share"
                            label: "Your Share"
                            icon: "\u{1F37D}"
                            tone: "#FB8C00"
                            amount: entry.kind === "hybrid" ? entry.modelData.yours : ""
                        }
                    }
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            implicitHeight: 1
            color: TC.divider
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12
            Repeater {
                model: pricing.totals
                delegate: OrderPriceRow {
                    required property var modelData
                    Layout.fillWidth: true
                    objectName: "priceRow:" + modelData.label
                    icon: modelData.icon
                    label: modelData.label
                    amount: modelData.amount
                    total: true
                }
            }
        }
        Rectangle {
            objectName: "offerSavings"
            visible: pricing.savings.freeUnits !== undefined
            Layout.fillWidth: true
            Layout.topMargin: 8
            implicitHeight: savingsBody.implicitHeight + 24
            radius: 12
            color: Qt.rgba(1, 0.435, 0, 0.06)
            border.color: "#FF6F00"
            ColumnLayout {
                id: savingsBody
                x: 14
                y: 12
                width: parent.width - 28
                spacing: 6
                Text {
                    text: "\u{1F389}  Offer Savings"
                    color: "#FF6F00"
                    font.pixelSize: 15
                    font.bold: true
                }
                RowLayout {
                    visible: pricing.savings.discount !== undefined
                    Layout.fillWidth: true
                    Text {
                        Layout.fillWidth: true
                        text: "Offer Discount"
                        color: TC.text2
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    Text {
                        objectName: "savingsAmount"
                        text: pricing.savings.discount !== undefined ? pricing.savings.discount : ""
                        color: "#FF6F00"
                        font.pixelSize: 17
                        font.bold: true
                    }
                }
                Text {
                    objectName: "freeUnits"
                    visible: text !== ""
                    text: pricing.savings.freeUnits !== undefined ? pricing.savings.freeUnits : ""
                    color: TC.text2
                    font.pixelSize: 13
                }
                Text {
                    objectName: "offersApplied"
                    visible: text !== ""
                    text: pricing.savings.offersApplied !== undefined ? pricing.savings.offersApplied : ""
                    color: TC.text2
                    font.pixelSize: 13
                }
            }
        }
        OrderPreOrderPanel {
            visible: pricing.preOrder.shown === true
            Layout.fillWidth: true
            panel: pricing.preOrder
            actions: pricing.preOrderActions
        }
    }

    component SplitRow: RowLayout {
        id: split
        property string label
        property string icon
        property string amount
        property color tone
        Layout.fillWidth: true
        spacing: 6
        Text {
            text: split.icon
            color: split.tone
            font.pixelSize: 12
        }
        Text {
            Layout.fillWidth: true
            text: split.label
            color: TC.text2
            font.pixelSize: 13
        }
        Text {
            objectName: "amount"
            text: split.amount
            color: split.tone
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }
}
