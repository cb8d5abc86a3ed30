pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Orders

// The selection bar, the header row and the rows, built as they scroll in.
ColumnLayout {
    id: table
    required property OrdersScreenController controller
    readonly property OrdersController orders: table.controller.orders
    readonly property color accent: "#FF6F00"
    spacing: 0

    function openStatusMenu(order: var, button: Item) {
        const at = button.mapToItem(table, 0, 36)
        statusMenu.x = at.x
        statusMenu.y = at.y
        statusMenu.options = order.statusOptions
        statusMenu.orderId = order.id
        statusFor.openFor(String(order.id))
        statusMenu.open()
    }

    // The one status menu, open for an order id: it keeps its order's
    // options through a refresh and goes, saying so, with its order.
    RowPopup {
        id: statusFor
        model: orderRows
        keyRoleName: "rowKey"
        onRowChanged: statusMenu.options = orderRows.rowFor(statusFor.key).statusOptions
        onRowGone: {
            statusMenu.close()
            AppSnackbar.warning("This order is no longer in the list")
        }
    }
    Menu {
        id: statusMenu
        objectName: "statusMenu"
        background: PopupFrame { implicitWidth: 200 }
        property var options: []
        property var orderId
        onClosed: statusFor.close()
        Repeater {
            model: statusMenu.options
            delegate: MenuItem {
                id: option
                required property var modelData
                objectName: "statusOption:" + option.modelData.label
                contentItem: Row {
                    spacing: 10
                    Label {
                        text: option.modelData.icon
                        color: option.modelData.color
                        font.pixelSize: 14
                    }
                    Label {
                        text: option.modelData.label
                        color: TC.text1
                        font.pixelSize: 13
                    }
                }
                onTriggered: table.controller.statusRoad.changeStatus(statusMenu.orderId, option.modelData.value)
            }
        }
    }

    RowLayout {
        objectName: "selectionBar"
        visible: table.orders.selectedOrderIds.length > 0
        Layout.fillWidth: true
        Layout.preferredHeight: 44
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        spacing: 12
        Label {
            objectName: "selectionText"
            text: table.controller.selectionText
            color: TC.text1
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        Item { Layout.fillWidth: true }
        Button {
            id: groupKotButton
            objectName: "printGroupKot"
            font.capitalization: Font.MixedCase
            font.weight: Font.DemiBold
            text: "\u{1F5A8}  Print KOT"
            enabled: !table.controller.groupKot.loading
            contentItem: Label {
                text: groupKotButton.text
                font: groupKotButton.font
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitHeight: 34
                radius: 8
                color: table.accent
                opacity: groupKotButton.down ? 0.8 : 1
            }
            onClicked: table.controller.groupKot.start()
        }
        Button {
            font.capitalization: Font.MixedCase
            objectName: "clearSelection"
            text: "Clear"
            flat: true
            onClicked: table.orders.clearSelection()
        }
    }
    Rectangle {
        visible: table.orders.selectedOrderIds.length > 0
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: TC.divider
    }
    Rectangle {
        objectName: "tableHeader"
        Layout.fillWidth: true
        Layout.preferredHeight: 44
        color: Qt.rgba(1, 0.435, 0, 0.05)
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 0
            Item {
                Layout.preferredWidth: 44
                Layout.fillHeight: true
                CheckBox {
                    objectName: "selectAll"
                    anchors.centerIn: parent
                    checked: table.orders.isAllCurrentPageSelected
                    onToggled: table.orders.selectAllCurrentPage()
                }
            }
            Repeater {
                model: [{ t: "Order #", w: 120, c: false, gap: 0 }, { t: "Customer", w: 160, c: false, gap: 8 },
                    { t: "Status", w: 90, c: false, gap: 0 }, { t: "Amount", w: 90, c: false, gap: 16 },
                    { t: "Items", w: 50, c: true, gap: 0 }, { t: "Date & Time", w: 185, c: false, gap: 0 },
                    { t: "Actions", w: 162, c: true, gap: 0 }]
                delegate: Label {
                    required property var modelData
                    Layout.preferredWidth: modelData.w
                    Layout.leftMargin: modelData.gap
                    leftPadding: modelData.t === "Date & Time" ? 8 : 0
                    horizontalAlignment: modelData.c ? Text.AlignHCenter : Text.AlignLeft
                    text: modelData.t
                    color: TC.text2
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
            }
            Item { Layout.fillWidth: true }
        }
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: TC.divider
    }
    ListView {
        id: list
        objectName: "ordersList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Kept by order id: a refreshed list makes only the rows that changed.
        model: KeyedRowsModel {
            id: orderRows
            rows: table.controller.rows
        }
        reuseItems: true
        // A row still being made between frames when the list goes outlived
        // it (Qt 6.4): emptying the model first cancels that row while the
        // list and its contexts still stand.
        Component.onDestruction: list.model = null
        delegate: OrderTableRow {
            id: orderRow
            required property var row
            width: list.width
            order: orderRow.row
            controller: table.controller
            onStatusMenuRequested: button => table.openStatusMenu(orderRow.row, button)
        }
        ScrollBar.vertical: ScrollBar {}
    }
}
