import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Reports

// The items report of the chosen range: four figure cards, the category
// and veg/non-veg charts, the best sellers and every item; Filter, Excel
// and PDF in the header (and Cancel while an export runs), the name search
// and range under it. The item rows
// are built as they scroll into view.
Rectangle {
    id: screen
    required property ItemReportController controller
    property bool filterShown: false
    readonly property var report: controller.report
    readonly property color accent: "#FF6F00"

    objectName: "itemReportScreen"
    color: TC.page

    // One more fetch once the first frame is up.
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
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Label {
                text: "Items Report"
                color: TC.text1
                font.pixelSize: 22
                font.bold: true
            }
            Label {
                objectName: "rangeSubtitle"
                width: parent.width
                text: screen.controller.rangeSubtitle
                color: TC.text2
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
        Row {
            id: actions
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            // First in the row, so the others stay where they are when it
            // comes and goes.
            ReportActionButton {
                objectName: "cancelExportButton"
                visible: screen.controller.isExporting
                label: "Cancel"
                glyph: "✕"
                accent: TC.text1
                onClicked: screen.controller.cancelExport()
            }
            ReportActionButton {
                objectName: "filterButton"
                label: "Filter"
                glyph: "⚲"
                accent: screen.filterShown ? screen.accent : "#757575"
                onClicked: screen.filterShown = !screen.filterShown
            }
            // While either export runs both are grey and deaf to taps.
            ReportActionButton {
                objectName: "excelButton"
                label: "Excel"
                glyph: "▦"
                accent: "#2E7D32"
                busy: screen.controller.isExporting
                ringWhenBusy: false
                onClicked: screen.controller.exportExcel()
            }
            ReportActionButton {
                objectName: "pdfButton"
                label: "PDF"
                glyph: "⎙"
                accent: "#C62828"
                busy: screen.controller.isExporting
                ringWhenBusy: false
                onClicked: screen.controller.exportPdf()
            }
        }
    }

    // The inline components below read the screen's ids: the list makes
    // its header, rows and footer in a context of its own.
    // qmllint disable unqualified
    // Made anew each time it is shown, so the search field starts empty.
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
        sourceComponent: ItemReportFilterSection {
            controller: screen.controller
            onDateBoxClicked: dateDialog.open()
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
            objectName: "reportLoading"
            anchors.centerIn: parent
            visible: screen.controller.isLoading
            running: visible
            palette.dark: screen.accent
        }

        Column {
            objectName: "emptyState"
            anchors.centerIn: parent
            visible: !screen.controller.isLoading && !screen.controller.hasReport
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

        // The figures, charts and best sellers ride above the item rows as
        // the list's header; the "All Items" card is drawn across its title
        // (end of the header), its rows and its foot (the footer).
        ListView {
            id: scroller
            objectName: "reportScroll"
            readonly property bool hasItems: screen.controller.items.count > 0
            // The header grows as its charts are made: the list stays at its
            // top until the cashier moves it.
            property bool keepTop: true
            anchors.fill: parent
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            visible: !screen.controller.isLoading && screen.controller.hasReport
            model: screen.controller.hasReport ? screen.controller.items : null
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.DragOverBounds
            clip: true
            // No current row: nothing scrolls the list but the cashier.
            currentIndex: -1
            highlightFollowsCurrentItem: false
            ScrollBar.vertical: ScrollBar {}
            // A new report is shown from its top, as after a reload.
            Connections {
                target: screen.controller
                function onReportChanged() {
                    scroller.keepTop = true
                    scroller.positionViewAtBeginning()
                }
            }
            onMovementEnded: keepTop = atYBeginning
            // Pulled down past the top: the report again.
            onDragEnded: {
                if (verticalOvershoot < -70)
                    screen.controller.refresh()
            }

            header: ItemReportSummary {
                width: scroller.width
                report: screen.report
                showItemsTitle: scroller.hasItems
                // Not while it is being made: the list would make rows
                // in the middle of making its header.
                property bool made: false
                Component.onCompleted: made = true
                onHeightChanged: {
                    if (made && scroller.keepTop)
                        scroller.positionViewAtBeginning()
                }
            }

            delegate: Rectangle {
                id: itemRow
                required property int index
                required property string name
                required property string categoryName
                required property int itemType
                required property string ordersText
                objectName: "itemRow"
                width: scroller.width
                height: 60
                color: TC.card
                Rectangle {
                    width: 1
                    height: parent.height
                    color: TC.border
                }
                Rectangle {
                    anchors.right: parent.right
                    width: 1
                    height: parent.height
                    color: TC.border
                }
                Rectangle {
                    visible: itemRow.index > 0
                    x: 16
                    width: parent.width - 32
                    height: 1
                    color: TC.divider
                }
                Column {
                    x: 16
                    width: parent.width - 32
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Item {
                        width: parent.width
                        height: itemName.implicitHeight
                        Label {
                            id: itemName
                            width: parent.width - itemMark.width - 8
                            text: itemRow.name
                            color: TC.text1
                            font.pixelSize: 14
                            font.weight: Font.Medium
                            elide: Text.ElideRight
                        }
                        ItemTypeMark {
                            id: itemMark
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            itemType: itemRow.itemType
                        }
                    }
                    Label {
                        objectName: "itemDetails"
                        width: parent.width
                        text: itemRow.categoryName + "  •  " + itemRow.ordersText
                        color: TC.text3
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                }
            }

            footer: Item {
                width: scroller.width
                height: scroller.hasItems ? 36 : 20
                // The rounded foot of the "All Items" card.
                Item {
                    visible: scroller.hasItems
                    width: parent.width
                    height: 16
                    clip: true
                    Rectangle {
                        y: -12
                        width: parent.width
                        height: 28
                        radius: 12
                        color: TC.card
                        border.color: TC.border
                    }
                }
            }
        }
    }

    // qmllint enable unqualified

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
