pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Reports

// The production items at this counter's location over a range: opening,
// closing and current stock, out-of-stock rows in red.
Rectangle {
    id: screen
    required property LocationStockReportController controller
    readonly property color accent: "#FF6F00"
    readonly property var widths: [3, 2, 2, 2, 2]

    objectName: "locationStockReportScreen"
    color: TC.page

    // The first fetch starts once the first frame is up.
    Timer {
        interval: 0
        running: true
        onTriggered: screen.controller.refresh()
    }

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
                text: "Location Stock Report"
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
                label: "Change Date"
                glyph: "📅"
                accent: "#1E88E5"
                onClicked: dateDialog.open()
            }
            ReportActionButton {
                objectName: "loadButton"
                label: "Load"
                glyph: "⟳"
                accent: screen.accent
                busy: screen.controller.isLoading
                onClicked: screen.controller.refresh()
            }
            ReportActionButton {
                objectName: "printButton"
                label: "Print"
                glyph: "🖨"
                accent: "#FB8C00"
                busy: screen.controller.isPrinting
                onClicked: screen.controller.print()
            }
        }
    }

    Item {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 20
        anchors.topMargin: 12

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
            visible: !screen.controller.isLoading && screen.controller.rowCount === 0
            spacing: 8
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "📦"
                opacity: 0.35
                font.pixelSize: 64
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "No stock data"
                color: TC.text2
                font.pixelSize: 16
                font.bold: true
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Tap Load to fetch the report"
                color: TC.text3
                font.pixelSize: 13
            }
        }

        Rectangle {
            id: table
            objectName: "stockTable"
            anchors.fill: parent
            visible: !screen.controller.isLoading && screen.controller.rowCount > 0
            radius: 10
            color: TC.card
            border.color: TC.border
            clip: true

            Rectangle {
                id: tableHeader
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: 40
                color: Qt.rgba(1, 0.44, 0, 0.10)
                StockReportCells {
                    anchors.fill: parent
                    widths: screen.widths
                    header: true
                    cells: ["Item", "Location", "Opening", "Closing", "Current Stock"]
                }
            }

            ListView {
                id: rows
                objectName: "stockRows"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: tableHeader.bottom
                anchors.bottom: footer.top
                clip: true
                model: screen.controller.rows
                ScrollBar.vertical: ScrollBar {}
                delegate: Rectangle {
                    id: stockRow
                    required property var modelData
                    required property int index
                    width: rows.width
                    height: 40
                    color: modelData.out ? Qt.rgba(0.9, 0.22, 0.21, 0.08)
                                         : index % 2 === 1 ? (TC.isDark ? Qt.rgba(1, 1, 1, 0.04) : Qt.rgba(0, 0, 0, 0.03)) : "transparent"
                    StockReportCells {
                        anchors.fill: parent
                        widths: screen.widths
                        out: stockRow.modelData.out
                        cells: [stockRow.modelData.item, stockRow.modelData.location,
                            stockRow.modelData.opening, stockRow.modelData.closing, stockRow.modelData.current]
                    }
                }
            }

            Rectangle {
                id: footer
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 44
                color: TC.surface
                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    Label {
                        objectName: "totalItems"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Total: " + screen.controller.rowCount + " items"
                        color: TC.text1
                        font.pixelSize: 14
                        font.bold: true
                    }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: screen.controller.outOfStockCount > 0
                        width: outBadge.implicitWidth + 16
                        height: 24
                        radius: 12
                        color: "#E53935"
                        Label {
                            id: outBadge
                            objectName: "outOfStockBadge"
                            anchors.centerIn: parent
                            text: screen.controller.outOfStockCount + " Out of Stock"
                            color: "white"
                            font.pixelSize: 12
                            font.bold: true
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
