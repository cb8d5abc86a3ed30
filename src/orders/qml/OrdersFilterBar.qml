pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Orders

// Search, status and order-type filters, the date range and Reset; every
// change reloads at once.
Rectangle {
    id: bar
    required property OrdersScreenController controller
    readonly property OrdersController orders: bar.controller.orders
    readonly property color accent: "#FF6F00"

    implicitHeight: 64
    color: TC.card

    // The place of a value in a list; the first entry when it is not there.
    function indexIn(list, value) {
        for (let i = 0; i < list.length; ++i)
            if (list[i] === value)
                return i
        return 0
    }

    component FilterLabel: Label {
        color: TC.text2
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        TextField {
            id: searchField
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.preferredWidth: 3
            placeholderText: "Search orders..."
            leftPadding: 32
            text: bar.orders.searchQuery
            onTextEdited: bar.controller.search(searchField.text)
            Label {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "\u{1F50D}"
                font.pixelSize: 13
                color: TC.text3
            }
        }
        FilterLabel { text: "Order Status :" }
        ComboBox {
            id: statusBox
            objectName: "statusFilter"
            popup.background: PopupFrame { radius: 4 }
            Layout.fillWidth: true
            Layout.preferredWidth: 2
            model: bar.orders.statusOptions
            currentIndex: bar.indexIn(bar.orders.statusOptions, bar.orders.selectedStatus)
            onActivated: index => bar.controller.chooseStatus(bar.orders.statusOptions[index])
            delegate: ItemDelegate {
                id: statusItem
                required property string modelData
                width: statusBox.width
                contentItem: Row {
                    spacing: 8
                    Rectangle {
                        visible: statusItem.modelData !== "All"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        color: OrderLook.statusColor(statusItem.modelData)
                    }
                    Label {
                        text: statusItem.modelData
                        color: TC.text1
                    }
                }
                onClicked: statusBox.popup.close()
            }
        }
        FilterLabel {
            objectName: "orderTypeLabel"
            visible: !bar.controller.retail
            text: "Order Type :"
        }
        ComboBox {
            id: typeBox
            readonly property var options: ["All", "DineIn", "Takeaway", "Delivery"]
            objectName: "orderTypeFilter"
            popup.background: PopupFrame { radius: 4 }
            visible: !bar.controller.retail
            Layout.fillWidth: true
            Layout.preferredWidth: 2
            model: typeBox.options
            currentIndex: bar.indexIn(typeBox.options, bar.orders.selectedOrderType)
            onActivated: index => bar.controller.chooseOrderType(typeBox.options[index])
            delegate: ItemDelegate {
                id: typeItem
                required property string modelData
                width: typeBox.width
                contentItem: Row {
                    spacing: 8
                    Label {
                        visible: typeItem.modelData !== "All"
                        text: OrderLook.orderTypeIcon(typeItem.modelData === "DineIn" ? "dinein" : typeItem.modelData)
                        color: TC.text2
                    }
                    Label {
                        text: typeItem.modelData
                        color: TC.text1
                    }
                }
                onClicked: typeBox.popup.close()
            }
        }
        Button {
            font.capitalization: Font.MixedCase
            objectName: "dateRangeButton"
            flat: true
            text: "\u{1F4C5}  " + bar.controller.dateRangeText
            onClicked: picker.openWith(bar.controller.rangeStart, bar.controller.rangeEnd)
        }
        Button {
            font.capitalization: Font.MixedCase
            objectName: "resetFilters"
            flat: true
            text: "\u21BB  Reset"
            onClicked: bar.controller.resetFilters()
        }
    }

    // The date range picker: the first day tapped starts the range, the
    // second ends it; Cancel changes nothing.
    Popup {
        id: picker
        objectName: "dateRangePicker"
        property date start
        property date end
        property bool pickingEnd: false
        property int month: 0
        property int year: 2025
        readonly property date firstDay: new Date(2020, 0, 1)
        // Tomorrow by the terminal's clock, read at each opening.
        property date lastDay


        function openWith(s, e) {
            picker.start = s
            picker.end = e
            picker.pickingEnd = false
            picker.lastDay = bar.controller.lastPickableDay()
            picker.month = e.getMonth()
            picker.year = e.getFullYear()
            picker.open()
        }
        function dayOnly(d) { return new Date(d.getFullYear(), d.getMonth(), d.getDate()) }
        function tap(d) {
            if (d < picker.dayOnly(picker.firstDay) || d > picker.dayOnly(picker.lastDay))
                return
            if (!picker.pickingEnd || d < picker.start) {
                picker.start = d
                picker.end = d
                picker.pickingEnd = true
            } else {
                picker.end = d
                picker.pickingEnd = false
            }
        }
        function step(delta) {
            let m = picker.month + delta
            let y = picker.year
            if (m < 0) { m = 11; y -= 1 }
            if (m > 11) { m = 0; y += 1 }
            picker.month = m
            picker.year = y
        }

        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 340
        padding: 16
        background: PopupFrame { radius: 12}

        ColumnLayout {
            anchors.fill: parent
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                Button { text: "\u2039"; flat: true; onClicked: picker.step(-1) }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: Qt.locale("en_US").standaloneMonthName(picker.month) + " " + picker.year
                    color: TC.text1
                    font.bold: true
                }
                Button { text: "\u203A"; flat: true; onClicked: picker.step(1) }
            }
            DayOfWeekRow {
                Layout.fillWidth: true
            }
            MonthDayGrid {
                Layout.fillWidth: true
                month: picker.month
                year: picker.year
                delegate: Rectangle {
                    id: cell
                    required property var modelData
                    objectName: "rangeDay:" + cell.modelData.year + "-" + (cell.modelData.month + 1) + "-" + cell.modelData.day
                    readonly property date day: new Date(cell.modelData.year, cell.modelData.month, cell.modelData.day)
                    readonly property bool inRange: cell.day >= picker.dayOnly(picker.start) && cell.day <= picker.dayOnly(picker.end)
                    readonly property bool enabledDay: cell.day >= picker.dayOnly(picker.firstDay) && cell.day <= picker.dayOnly(picker.lastDay)
                    implicitWidth: 36
                    implicitHeight: 32
                    radius: 6
                    color: cell.inRange && cell.modelData.inMonth ? bar.accent : "transparent"
                    opacity: cell.modelData.inMonth ? 1 : 0.35
                    Label {
                        anchors.centerIn: parent
                        text: cell.modelData.day
                        color: cell.inRange && cell.modelData.inMonth ? "white"
                             : cell.enabledDay ? TC.text1 : "#BDBDBD"
                    }
                }
                onClicked: date => picker.tap(picker.dayOnly(date))
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button {
                    font.capitalization: Font.MixedCase
                    objectName: "dateRangeCancel"
                    text: "Cancel"
                    flat: true
                    onClicked: picker.close()
                }
                FilledButton {
                    font.capitalization: Font.MixedCase
                    objectName: "dateRangeSave"
                    text: "Save"
                    onClicked: {
                        picker.close()
                        bar.controller.chooseDateRange(picker.start, picker.end)
                    }
                }
            }
        }
    }
}
