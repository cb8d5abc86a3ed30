pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Brelvo.Shell

// "Offers & Discounts": the total offer discount, the applied offers, the
// free items and the coupon, as the back office sent them.
OrderInfoCard {
    id: offers
    property var card: ({})
    objectName: "offersCard"
    title: "Offers & Discounts"
    icon: "\u{1F3F7}"
    rows: offers.card.totalDiscount !== undefined
          ? [{ label: "Total Offer Discount", value: offers.card.totalDiscount }] : []

    Text {
        visible: appliedRepeater.count > 0
        Layout.topMargin: 16
        text: "Applied Offers:"
        color: TC.text2
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    Repeater {
        id: appliedRepeater
        model: offers.card.applied ? offers.card.applied : []
        delegate: Rectangle {
            id: applied
            required property var modelData
            objectName: "appliedOffer"
            Layout.fillWidth: true
            implicitHeight: appliedRow.implicitHeight + 20
            radius: 10
            color: "#E8F5E9"
            border.color: "#A5D6A7"
            RowLayout {
                id: appliedRow
                x: 10
                y: 10
                width: parent.width - 20
                spacing: 10
                Rectangle {
                    width: 28
                    height: 28
                    radius: 14
                    color: "#C8E6C9"
                    Text {
                        anchors.centerIn: parent
                        text: "%"
                        color: "#2E7D32"
                        font.pixelSize: 13
                        font.bold: true
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        objectName: "offerName"
                        Layout.fillWidth: true
                        text: applied.modelData.name
                        color: "#2E7D32"
                        font.pixelSize: 14
                        font.bold: true
                        wrapMode: Text.Wrap
                    }
                    Text {
                        visible: applied.modelData.freeItems !== ""
                        text: applied.modelData.freeItems
                        color: "#388E3C"
                        font.pixelSize: 12
                    }
                }
                Text {
                    objectName: "offerAmount"
                    text: applied.modelData.amount
                    color: "#2E7D32"
                    font.pixelSize: 14
                    font.bold: true
                }
            }
        }
    }
    Text {
        visible: freeRepeater.count > 0
        Layout.topMargin: 16
        text: "Free Items:"
        color: TC.text2
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    Repeater {
        id: freeRepeater
        model: offers.card.freeItems ? offers.card.freeItems : []
        delegate: Rectangle {
            id: freeItem
            required property var modelData
            Layout.fillWidth: true
            implicitHeight: freeRow.implicitHeight + 20
            radius: 10
            color: "#E3F2FD"
            border.color: "#90CAF9"
            RowLayout {
                id: freeRow
                x: 10
                y: 10
                width: parent.width - 20
                spacing: 10
                Rectangle {
                    width: 28
                    height: 28
                    radius: 14
                    color: "#BBDEFB"
                    Text {
                        anchors.centerIn: parent
                        text: "\u{1F381}"
                        font.pixelSize: 13
                    }
                }
                Text {
                    objectName: "freeItemText"
                    Layout.fillWidth: true
                    text: freeItem.modelData.text
                    color: "#1565C0"
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                Rectangle {
                    implicitWidth: freeTag.implicitWidth + 10
                    implicitHeight: freeTag.implicitHeight + 4
                    radius: 4
                    color: "#1E88E5"
                    Text {
                        id: freeTag
                        anchors.centerIn: parent
                        text: "FREE"
                        color: "white"
                        font.pixelSize: 10
                        font.bold: true
                    }
                }
            }
        }
    }
    OrderInfoRow {
        visible: offers.card.coupon !== undefined
        Layout.fillWidth: true
        Layout.topMargin: 16
        label: "Coupon Code"
        value: offers.card.coupon !== undefined ? offers.card.coupon : ""
    }
}
