pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Orders

// One order of the table: number lines, customer, status, amount, items,
// dates and the row actions.
Rectangle {
    id: row
    required property var order
    required property OrdersScreenController controller
    readonly property color accent: "#FF6F00"

    // The status button was tapped: the table opens its menu for this order.
    signal statusMenuRequested(Item button)
    readonly property bool selected: row.order.id !== undefined && row.order.id !== null
        && row.controller.orders.selectedOrderIds.indexOf(row.order.id) >= 0

    objectName: "orderRow:" + row.order.number
    height: row.controller.rowHeight + (numberColumn.implicitHeight > row.controller.rowHeight - 8
        ? numberColumn.implicitHeight - row.controller.rowHeight + 12 : 0)
    color: row.selected ? Qt.rgba(1, 0.435, 0, 0.07)
         : row.order.even ? Qt.rgba(1, 0.435, 0, 0.03) : "transparent"

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 0.5
        color: TC.divider
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 0

        Item {
            Layout.preferredWidth: 44
            Layout.fillHeight: true
            CheckBox {
                objectName: "rowCheck"
                anchors.centerIn: parent
                enabled: row.order.id !== undefined && row.order.id !== null
                checked: row.selected
                onToggled: row.controller.toggleSelection(row.order.id)
            }
        }
        Column {
            id: numberColumn
            Layout.preferredWidth: 120
            Layout.alignment: Qt.AlignVCenter
            spacing: 1
            Label {
                objectName: "rowNumber"
                width: parent.width
                text: row.order.number
                color: row.accent
                font.pixelSize: 13
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: row.controller.openDetails(row.order.id)
                }
            }
            Label {
                objectName: "rowRef"
                visible: row.order.ref !== ""
                width: parent.width
                text: row.order.ref
                color: TC.text3
                font.pixelSize: 10
                elide: Text.ElideRight
            }
            Label {
                visible: row.order.brand !== ""
                width: parent.width
                text: row.order.brand
                color: row.accent
                font.pixelSize: 10
                font.bold: true
                elide: Text.ElideRight
            }
            Label {
                visible: row.order.collection !== ""
                width: parent.width
                text: row.order.collection
                color: TC.text3
                font.pixelSize: 10
                elide: Text.ElideRight
            }
            Row {
                objectName: "rowChips"
                visible: !row.controller.retail && (row.order.typeChip !== "" || row.order.preChip)
                spacing: 4
                OrderMiniChip {
                    objectName: "typeChip"
                    visible: row.order.typeChip !== ""
                    tone: TC.text2
                    fill: 0.08
                    icon: row.order.typeIcon
                    text: row.order.typeChip
                }
                OrderMiniChip {
                    objectName: "preChip"
                    visible: row.order.preChip
                    tone: "#5E35B1"
                    text: "PRE"
                }
            }
        }
        Label {
            objectName: "rowCustomer"
            Layout.preferredWidth: 160
            Layout.leftMargin: 8
            text: row.order.customer
            color: TC.text1
            font.pixelSize: 13
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Item {
            Layout.preferredWidth: 90
            Layout.fillHeight: true
            Rectangle {
                objectName: "statusChip"
                readonly property color tone: row.order.statusColor
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(parent.width, statusText.implicitWidth + 16)
                height: 24
                radius: 12
                color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
                Label {
                    id: statusText
                    objectName: "statusText"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.parent.width - 12)
                    text: row.order.statusName
                    color: parent.tone
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                }
            }
        }
        Item { Layout.preferredWidth: 16 }
        Label {
            objectName: "rowAmount"
            Layout.preferredWidth: 90
            text: row.order.amount
            color: TC.text1
            font.pixelSize: 13
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Label {
            objectName: "rowItems"
            Layout.preferredWidth: 50
            horizontalAlignment: Text.AlignHCenter
            text: row.order.items
            color: TC.text1
            font.pixelSize: 13
        }
        Item {
            Layout.preferredWidth: 185
            Layout.fillHeight: true
            Column {
                id: dateCell
                objectName: "dateCell"
                visible: !row.order.scheduled
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 8
                x: 8
                Repeater {
                    model: row.order.scheduled ? [] : row.order.dateLines
                    delegate: Label {
                        required property string modelData
                        required property int index
                        objectName: "dateLine" + index
                        width: dateCell.width
                        text: modelData
                        color: index === 0 ? TC.text1 : TC.text3
                        font.pixelSize: index === 0 ? 12 : 11
                        font.weight: index === 0 ? Font.DemiBold : Font.Normal
                        elide: Text.ElideRight
                    }
                }
            }
            Column {
                id: badges
                visible: row.order.scheduled
                anchors.verticalCenter: parent.verticalCenter
                x: 8
                width: parent.width - 8
                spacing: 2
                Repeater {
                    model: row.order.scheduled
                        ? [{ label: "Scheduled", text: row.order.scheduledText, subtle: false },
                           { label: "Placed", text: row.order.placedText, subtle: true }]
                        : []
                    delegate: Row {
                        id: badge
                        required property var modelData
                        readonly property color tone: badge.modelData.subtle
                            ? (TC.isDark ? "#757575" : "#9E9E9E") : "#E64A19"
                        objectName: "dateBadge:" + badge.modelData.label
                        spacing: 4
                        width: badges.width
                        Rectangle {
                            width: tag.implicitWidth + 8
                            height: 14
                            radius: 3
                            color: Qt.rgba(badge.tone.r, badge.tone.g, badge.tone.b, badge.modelData.subtle ? 0.08 : 0.12)
                            Label {
                                id: tag
                                anchors.centerIn: parent
                                text: badge.modelData.label
                                color: badge.tone
                                font.pixelSize: 9
                                font.bold: true
                            }
                        }
                        Label {
                            objectName: "dateBadgeText"
                            width: badges.width - tag.implicitWidth - 12
                            text: badge.modelData.text
                            color: badge.modelData.subtle ? badge.tone : TC.text1
                            font.pixelSize: 10
                            font.weight: badge.modelData.subtle ? Font.Normal : Font.DemiBold
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
        Item {
            Layout.preferredWidth: 162
            Layout.fillHeight: true
            Row {
                anchors.centerIn: parent
                spacing: 10
                OrderRowIconButton {
                    objectName: "viewDetails"
                    tone: row.accent
                    icon: "\u{1F441}"
                    tip: "View Details"
                    onClicked: row.controller.openDetails(row.order.id)
                }
                OrderRowIconButton {
                    objectName: "cancelOrder"
                    visible: row.order.cancellable
                    tone: "#E53935"
                    icon: "\u2715"
                    tip: "Cancel Order"
                    onClicked: row.controller.cancellation.cancelListed(row.order.id)
                }
                OrderRowIconButton {
                    objectName: "goToCart"
                    visible: row.order.goToCart
                    tone: row.accent
                    icon: "\u{1F6D2}"
                    tip: "Go to Cart"
                    onClicked: row.controller.goToCart(row.order.id)
                }
                OrderRowIconButton {
                    objectName: "continueDraft"
                    visible: row.order.continueDraft
                    tone: "#FFA000"
                    icon: "\u270E"
                    tip: "Continue Draft Order"
                    onClicked: row.controller.continueDraft(row.order.id)
                }
                OrderRowIconButton {
                    id: statusButton
                    objectName: "statusMenuButton"
                    visible: row.order.statusOptions.length > 0
                    tone: TC.text2
                    icon: "\u22EE"
                    tip: "Change Status"
                    // The table owns the menu: a refreshed list may make this row again.
                    onClicked: row.statusMenuRequested(statusButton)
                }
            }
        }
        Item { Layout.fillWidth: true }
    }
}
