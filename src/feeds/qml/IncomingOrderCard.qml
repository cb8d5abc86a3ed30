pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell

// One waiting feed order: where it comes from in the platform's colour,
// number, customer, type and timing, the kitchen note and, expanded, its
// items, address and price summary. Everything shown is the controller's
// card map; the buttons only start the decision.
Rectangle {
    id: card
    required property var card
    property bool expanded: false
    // A decision on this order is running: no second press.
    property bool busy: false
    readonly property color brand: card.card.brandColor
    readonly property var price: card.card.price

    signal toggled()
    signal acceptPressed()
    signal rejectPressed()

    objectName: "incomingCard_" + card.card.serial
    implicitHeight: column.implicitHeight
    radius: 12
    color: TC.card
    border.color: TC.border

    function iconGlyph(name: string): string {
        if (name === "globe")
            return "\uD83C\uDF10"
        if (name === "scooter")
            return "\uD83D\uDEF5"
        return "\uD83C\uDFEA"
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0

        // Header strip in the brand colour.
        Rectangle {
            objectName: "cardHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            radius: 12
            color: card.brand
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 12
                color: card.brand
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8
                Label {
                    text: card.iconGlyph(card.card.icon)
                    color: "white"
                    font.pixelSize: 16
                }
                Label {
                    objectName: "cardTitle"
                    Layout.fillWidth: true
                    text: card.card.title
                    color: "white"
                    font.bold: true
                    font.pixelSize: 14
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "cardType"
                    text: card.card.typeLabel
                    color: "white"
                    font.pixelSize: 11
                    topPadding: 3
                    bottomPadding: 3
                    leftPadding: 8
                    rightPadding: 8
                    background: Rectangle {
                        radius: 9
                        color: "#40FFFFFF"
                    }
                }
                Label {
                    visible: card.card.asap
                    text: "ASAP"
                    color: "white"
                    font.bold: true
                    font.pixelSize: 11
                    topPadding: 3
                    bottomPadding: 3
                    leftPadding: 8
                    rightPadding: 8
                    background: Rectangle {
                        radius: 9
                        color: "#40FFFFFF"
                    }
                }
            }
        }

        // Number and customer; item count and total.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 10
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Label {
                    objectName: "cardNumber"
                    text: "Order #" + card.card.serial
                    color: TC.text1
                    font.bold: true
                    font.pixelSize: 15
                }
                Label {
                    objectName: "cardCustomer"
                    Layout.fillWidth: true
                    text: "\uD83D\uDC64 " + card.card.customer
                    color: TC.text2
                    font.pixelSize: 13
                    elide: Text.ElideRight
                }
            }
            ColumnLayout {
                spacing: 3
                Label {
                    objectName: "cardItemCount"
                    Layout.alignment: Qt.AlignRight
                    text: card.card.itemCountText
                    color: card.brand
                    font.weight: Font.DemiBold
                    font.pixelSize: 12
                    topPadding: 2
                    bottomPadding: 2
                    leftPadding: 8
                    rightPadding: 8
                    background: Rectangle {
                        radius: 8
                        color: Qt.rgba(card.brand.r, card.brand.g, card.brand.b, 0.1)
                    }
                }
                Label {
                    objectName: "cardTotal"
                    Layout.alignment: Qt.AlignRight
                    text: card.card.totalText
                    color: card.brand
                    font.bold: true
                    font.pixelSize: 16
                }
            }
        }

        // Scheduled time.
        Rectangle {
            objectName: "cardScheduled"
            visible: card.card.scheduled !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 8
            Layout.preferredHeight: scheduledText.implicitHeight + 14
            radius: 8
            color: "#FEF3C7"
            border.color: "#FCD34D"
            Label {
                id: scheduledText
                objectName: "cardScheduledText"
                anchors.verticalCenter: parent.verticalCenter
                x: 10
                width: parent.width - 20
                text: "\u23F0 Scheduled: " + card.card.scheduled
                color: "#B45309"
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }

        // Kitchen note.
        Rectangle {
            objectName: "cardNote"
            visible: card.card.note !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 8
            Layout.preferredHeight: noteText.implicitHeight + 14
            radius: 8
            color: "#FFF8E1"
            border.color: "#FFE082"
            Label {
                anchors.verticalCenter: parent.verticalCenter
                x: 10
                text: "\u2139"
                color: "#FF8F00"
                font.bold: true
            }
            Label {
                id: noteText
                anchors.verticalCenter: parent.verticalCenter
                x: 28
                width: parent.width - 38
                text: card.card.note
                color: "#FF6F00"
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: TC.divider
        }

        // Details toggle with the quick preview while collapsed.
        Item {
            objectName: "detailsToggle"
            Layout.fillWidth: true
            Layout.preferredHeight: 38
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: card.toggled()
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 6
                Label {
                    objectName: "detailsToggleText"
                    text: (card.expanded ? "\u25B2 Hide Details" : "\u25BC View Order Details")
                    color: card.brand
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                Label {
                    objectName: "cardPreview"
                    Layout.fillWidth: true
                    visible: !card.expanded && card.card.itemCount > 0
                    text: card.card.preview
                    color: TC.text2
                    font.pixelSize: 12
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideRight
                }
            }
        }

        // Items, address and price summary.
        ColumnLayout {
            objectName: "cardDetails"
            visible: card.expanded
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 8
            spacing: 8

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: TC.divider
            }
            Label {
                objectName: "noItemDetails"
                visible: card.card.items.length === 0
                text: "No item details available"
                color: TC.text2
                font.pixelSize: 13
            }
            Label {
                visible: card.card.items.length > 0
                text: "Items (" + card.card.items.length + ")"
                color: TC.text1
                font.bold: true
                font.pixelSize: 13
            }
            Repeater {
                model: card.expanded ? card.card.items : []
                delegate: Rectangle {
                    id: itemBox
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredHeight: itemColumn.implicitHeight + 14
                    radius: 8
                    color: TC.page
                    border.color: TC.border
                    ColumnLayout {
                        id: itemColumn
                        x: 8
                        y: 7
                        width: parent.width - 16
                        spacing: 4
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 6
                            Label {
                                text: itemBox.modelData.quantity
                                color: card.brand
                                font.bold: true
                                font.pixelSize: 12
                                horizontalAlignment: Text.AlignHCenter
                                Layout.preferredWidth: 24
                                Layout.preferredHeight: 22
                                verticalAlignment: Text.AlignVCenter
                                background: Rectangle {
                                    radius: 4
                                    color: Qt.rgba(card.brand.r, card.brand.g, card.brand.b, 0.13)
                                }
                            }
                            Label {
                                text: "\u00D7"
                                color: TC.text2
                            }
                            Label {
                                Layout.fillWidth: true
                                text: itemBox.modelData.name
                                color: TC.text1
                                font.pixelSize: 13
                                wrapMode: Text.Wrap
                            }
                            Label {
                                visible: itemBox.modelData.amount !== ""
                                text: itemBox.modelData.amount
                                color: TC.text2
                                font.weight: Font.DemiBold
                                font.pixelSize: 13
                            }
                        }
                        Flow {
                            Layout.fillWidth: true
                            visible: itemBox.modelData.variations.length > 0
                            spacing: 4
                            Repeater {
                                model: itemBox.modelData.variations
                                delegate: Label {
                                    required property string modelData
                                    text: modelData
                                    color: "#1E88E5"
                                    font.pixelSize: 11
                                    leftPadding: 6
                                    rightPadding: 6
                                    topPadding: 2
                                    bottomPadding: 2
                                    background: Rectangle {
                                        radius: 8
                                        color: "#E3F2FD"
                                    }
                                }
                            }
                        }
                        Flow {
                            Layout.fillWidth: true
                            visible: itemBox.modelData.extras.length > 0
                            spacing: 4
                            Repeater {
                                model: itemBox.modelData.extras
                                delegate: Label {
                                    required property string modelData
                                    text: modelData
                                    color: "#F57C00"
                                    font.pixelSize: 11
                                    leftPadding: 6
                                    rightPadding: 6
                                    topPadding: 2
                                    bottomPadding: 2
                                    background: Rectangle {
                                        radius: 8
                                        color: "#FFF3E0"
                                    }
                                }
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            Layout.leftMargin: 30
                            visible: itemBox.modelData.note !== ""
                            text: "\uD83D\uDCDD " + itemBox.modelData.note
                            color: "#FF8F00"
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
            Label {
                objectName: "cardAddress"
                Layout.fillWidth: true
                visible: card.card.address !== ""
                text: "\uD83D\uDCCD " + card.card.address
                color: TC.text2
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
            Rectangle {
                objectName: "priceSummary"
                visible: card.price.shown
                Layout.fillWidth: true
                Layout.preferredHeight: priceColumn.implicitHeight + 20
                radius: 8
                color: TC.page
                border.color: TC.border
                ColumnLayout {
                    id: priceColumn
                    x: 10
                    y: 10
                    width: parent.width - 20
                    spacing: 4
                    Label {
                        text: "Price Summary"
                        color: TC.text1
                        font.bold: true
                        font.pixelSize: 13
                    }
                    Repeater {
                        model: card.expanded && card.price.shown ? card.price.rows : []
                        delegate: ColumnLayout {
                            id: priceEntry
                            required property var modelData
                            Layout.fillWidth: true
                            spacing: 0
                            PanelPriceRow {
                                Layout.fillWidth: true
                                visible: priceEntry.modelData.kind === "row"
                                label: priceEntry.modelData.label !== undefined ? priceEntry.modelData.label : ""
                                amount: priceEntry.modelData.amount !== undefined ? priceEntry.modelData.amount : ""
                                discount: priceEntry.modelData.style === "discount"
                            }
                            Rectangle {
                                objectName: "hybridDiscount"
                                visible: priceEntry.modelData.kind === "hybrid"
                                Layout.fillWidth: true
                                Layout.preferredHeight: hybridColumn.implicitHeight + 12
                                radius: 6
                                color: "#E8F5E9"
                                border.color: "#A5D6A7"
                                ColumnLayout {
                                    id: hybridColumn
                                    x: 8
                                    y: 6
                                    width: parent.width - 16
                                    spacing: 2
                                    Label {
                                        text: "Hybrid Discount"
                                        color: "#388E3C"
                                        font.weight: Font.DemiBold
                                        font.pixelSize: 12
                                    }
                                    PanelPriceRow {
                                        Layout.fillWidth: true
                                        label: "Platform Share"
                                        amount: priceEntry.modelData.platform !== undefined ? priceEntry.modelData.platform : ""
                                        discount: true
                                        labelSize: 11
                                    }
                                    PanelPriceRow {
                                        Layout.fillWidth: true
                                        label: "Your Share"
                                        amount: priceEntry.modelData.yours !== undefined ? priceEntry.modelData.yours : ""
                                        discount: true
                                        labelSize: 11
                                    }
                                }
                            }
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 1
                        color: TC.divider
                    }
                    PanelPriceRow {
                        Layout.fillWidth: true
                        label: "Total"
                        amount: card.price.shown ? card.price.total : ""
                        bold: true
                        valueColor: card.brand
                    }
                }
            }
        }

        // Reject one third, Accept two thirds.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 10
            Button {
                id: rejectButton
                objectName: "rejectButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                enabled: card.card.hasId && !card.busy
                text: "\u2716 " + card.card.rejectCaption
                onClicked: card.rejectPressed()
                contentItem: Label {
                    text: rejectButton.text
                    color: rejectButton.enabled ? "#E53935" : TC.text3
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitHeight: 40
                    radius: 8
                    color: "transparent"
                    border.color: rejectButton.enabled ? "#E53935" : TC.border
                }
            }
            Button {
                id: acceptButton
                objectName: "acceptButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                enabled: card.card.hasId && !card.busy
                text: "\u2714 " + card.card.acceptCaption
                onClicked: card.acceptPressed()
                contentItem: Label {
                    text: acceptButton.text
                    color: "white"
                    font.pixelSize: 14
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitHeight: 40
                    radius: 8
                    color: acceptButton.enabled ? "#4CAF50" : "#A5D6A7"
                }
            }
        }
    }
}
