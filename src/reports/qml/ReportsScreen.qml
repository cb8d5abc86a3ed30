import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Reports

// The sales summary of the chosen range: figure cards, the two charts, the
// best sellers, the delivery platforms, discounts and taxes; Print, Excel
// and PDF in the header (and Cancel while an export runs), the order
// filters under it.
Rectangle {
    id: screen
    required property ReportsController controller
    property bool filterShown: false
    readonly property var report: controller.report
    readonly property color accent: "#FF6F00"

    objectName: "reportsScreen"
    color: TC.page

    // The summary loads once the first frame is up.
    Timer {
        interval: 0
        running: true
        onTriggered: screen.controller.refreshSummary()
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
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Label {
                text: "Sales Summary Report"
                color: TC.text1
                font.pixelSize: 22
                font.bold: true
            }
            Label {
                objectName: "rangeSubtitle"
                visible: text.length > 0
                text: screen.controller.rangeSubtitle
                color: TC.text2
                font.pixelSize: 13
            }
        }
        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            // First in the row, so the others stay where they are when it
            // comes and goes.
            ReportActionButton {
                objectName: "cancelExportButton"
                visible: screen.controller.isExportingPdf || screen.controller.isExportingExcel
                label: "Cancel"
                glyph: "✕"
                accent: TC.text1
                onClicked: screen.controller.cancelExports()
            }
            ReportActionButton {
                objectName: "filterButton"
                label: "Filter"
                glyph: "⚲"
                accent: screen.filterShown ? screen.accent : "#757575"
                onClicked: screen.filterShown = !screen.filterShown
            }
            ReportActionButton {
                objectName: "printButton"
                label: "Print"
                glyph: "🖨"
                accent: "#EF6C00"
                busy: screen.controller.isPrinting
                onClicked: screen.controller.print()
            }
            ReportActionButton {
                objectName: "excelButton"
                label: "Excel"
                glyph: "▦"
                accent: "#2E7D32"
                busy: screen.controller.isExportingExcel
                onClicked: screen.controller.exportExcel()
            }
            ReportActionButton {
                objectName: "pdfButton"
                label: "PDF"
                glyph: "⎙"
                accent: "#C62828"
                busy: screen.controller.isExportingPdf
                onClicked: screen.controller.exportPdf()
            }
        }
    }

    Loader {
        id: filters
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 12
        active: screen.filterShown
        visible: active
        height: active ? implicitHeight : 0
        sourceComponent: SalesFilterSection {
            controller: screen.controller // qmllint disable unqualified
            onDateBoxClicked: dateDialog.open() // qmllint disable unqualified
        }
    }

    Item {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: filters.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 12

        BusyIndicator {
            objectName: "summaryLoading"
            anchors.centerIn: parent
            visible: screen.controller.isSummaryLoading
            running: visible
            palette.dark: screen.accent
        }

        Column {
            objectName: "emptyState"
            anchors.centerIn: parent
            visible: !screen.controller.isSummaryLoading && !screen.controller.hasReport
            spacing: 10
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "📊"
                opacity: 0.6
                font.pixelSize: 64
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "No report data available"
                color: TC.text1
                font.pixelSize: 16
                font.bold: true
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Try selecting a different date range"
                color: TC.text2
                font.pixelSize: 13
            }
        }

        Flickable {
            id: scroller
            objectName: "reportScroll"
            anchors.fill: parent
            visible: !screen.controller.isSummaryLoading && screen.controller.hasReport
            contentWidth: width
            contentHeight: body.height + 40
            boundsBehavior: Flickable.DragOverBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}
            // Pulled down past the top: the summary again.
            onDragEnded: {
                if (contentY < -70)
                    screen.controller.refreshSummary()
            }

            Loader {
                id: body
                x: 20
                width: scroller.width - 40
                active: screen.controller.hasReport
                sourceComponent: SalesSummaryBody {
                    width: body.width // qmllint disable unqualified
                    report: screen.report // qmllint disable unqualified
                    symbol: screen.controller.currencySymbol // qmllint disable unqualified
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
        onAboutToShow: rangePicker.open(screen.controller.hasDateRange ? screen.controller.rangeStart : null,
                                        screen.controller.rangeEnd)

        CustomDateRangePicker {
            id: rangePicker
            onRangeSelected: (start, end) => {
                screen.controller.selectDateRange(start, end)
                dateDialog.close()
            }
        }
    }
}
