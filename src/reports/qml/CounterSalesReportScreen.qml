pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Reports

// What this counter sold over a range: the figures, the payment methods and
// the days with their employees; a chip narrows it to one employee.
Rectangle {
    id: screen
    required property CounterSalesReportController controller
    readonly property var view: controller.view
    readonly property color accent: "#FF6F00"

    objectName: "counterSalesReportScreen"
    color: TC.page

    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        height: 52

        Column {
            anchors.left: parent.left
            anchors.right: actions.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Label {
                width: parent.width
                text: "Counter Sales Report"
                color: TC.text1
                font.pixelSize: 22
                font.bold: true
                elide: Text.ElideRight
            }
            Label {
                objectName: "rangeText"
                text: screen.controller.rangeText
                color: TC.text2
                font.pixelSize: 13
            }
        }
        Row {
            id: actions
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            ReportActionButton {
                objectName: "dateButton"
                label: "Date Range"
                glyph: "📅"
                accent: "#1E88E5"
                onClicked: dateDialog.open()
            }
            ReportActionButton {
                objectName: "printButton"
                label: "Print"
                glyph: "🖨"
                accent: screen.accent
                busy: screen.controller.isPrinting
                onClicked: screen.controller.print()
            }
        }
    }

    Rectangle {
        id: filterBar
        objectName: "employeeFilterBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.margins: 20
        anchors.topMargin: 8
        visible: screen.controller.employees.length > 0
        height: visible ? 52 : 0
        radius: 10
        color: TC.card
        border.color: TC.border

        Row {
            id: filterLabel
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Label {
                text: "👥"
                font.pixelSize: 15
            }
            Label {
                text: "Employee:"
                color: TC.text2
                font.pixelSize: 14
                font.bold: true
            }
        }
        ListView {
            objectName: "employeeChips"
            anchors.left: filterLabel.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            height: 34
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            model: screen.controller.chips
            delegate: Rectangle {
                id: chip
                required property var modelData
                readonly property bool selected: modelData.id === screen.controller.selectedEmployeeId
                objectName: "chip:" + modelData.name
                width: chipText.implicitWidth + 28
                height: 34
                radius: 17
                color: selected ? screen.accent : TC.card
                border.color: selected ? screen.accent : TC.border
                Behavior on color {
                    ColorAnimation {
                        duration: 150
                    }
                }
                Label {
                    id: chipText
                    anchors.centerIn: parent
                    text: chip.modelData.name
                    color: chip.selected ? "white" : TC.text2
                    font.pixelSize: 13
                    font.bold: chip.selected
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: screen.controller.selectEmployee(chip.modelData.id)
                }
            }
        }
    }

    Item {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: filterBar.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 8

        Spinner {
            objectName: "reportLoading"
            anchors.centerIn: parent
            visible: screen.controller.isLoading
            size: 40
            color: screen.accent
        }

        Column {
            objectName: "emptyState"
            anchors.centerIn: parent
            visible: !screen.controller.isLoading && !screen.controller.hasReport
            spacing: 8
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "📊"
                opacity: 0.35
                font.pixelSize: 64
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "No data available"
                color: TC.text2
                font.pixelSize: 16
                font.bold: true
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Select a date range and refresh"
                color: TC.text3
                font.pixelSize: 13
            }
        }

        Flickable {
            id: scroller
            objectName: "reportScroll"
            anchors.fill: parent
            visible: !screen.controller.isLoading && screen.controller.hasReport
            contentWidth: width
            contentHeight: Math.max(body.height + 40, height + 1)
            boundsBehavior: Flickable.DragOverBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}
            // Pulled down past the top: load again.
            onDragEnded: {
                if (contentY < -70)
                    screen.controller.refresh()
            }

            Column {
                id: body
                x: 20
                width: scroller.width - 40
                spacing: 20

                SummaryCards {
                    width: parent.width
                    spacing: 10
                    perRow: width > 900 ? 6 : width > 500 ? 3 : 2
                    cards: screen.view.cards || []
                }

                ReportCard {
                    objectName: "paymentMethodsCard"
                    width: parent.width
                    visible: (screen.view.payments || []).length > 0
                    title: "Payment Methods"
                    CounterTableRow {
                        width: body.width - 32
                        header: true
                        ratios: [3, 2, 2]
                        cells: ["Method", "Orders", "Amount"]
                    }
                    Repeater {
                        model: screen.view.payments || []
                        delegate: CounterTableRow {
                            required property var modelData
                            width: body.width - 32
                            ratios: [3, 2, 2]
                            cells: [modelData.method, modelData.orders, modelData.amount]
                        }
                    }
                }

                ReportCard {
                    objectName: "dayWiseCard"
                    width: parent.width
                    visible: (screen.view.days || []).length > 0
                    title: "Day-wise Breakdown"
                    Repeater {
                        model: screen.view.days || []
                        delegate: CounterDayBlock {
                            width: body.width - 32
                            accent: screen.accent
                        }
                    }
                }
            }
        }
    }

    Popup {
        id: dateDialog
        objectName: "dateDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        dim: true
        padding: 0
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        background: Item {}
        Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.02)
        }
        onAboutToShow: rangePicker.open(screen.controller.rangeStart, screen.controller.rangeEnd)

        CustomDateRangePicker {
            id: rangePicker
            onRangeSelected: (start, end) => {
                screen.controller.selectDateRange(start, end)
                dateDialog.close()
            }
        }
    }
}
