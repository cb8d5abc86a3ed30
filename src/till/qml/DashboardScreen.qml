pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Brelvo.Shell
import Brelvo.Reports
import Brelvo.Items
import Brelvo.Till

// The landing page of staff with the dashboard: the delivery platforms on
// the left; on the right the range header, the figures (a spinner while
// they load), the charts and the popular items, pulled down to refresh.
Rectangle {
    id: screen
    required property DashboardController controller
    required property PopularItemsController popularController
    readonly property color accent: "#FF6F00"
    property bool refreshing: false

    objectName: "dashboardScreen"
    color: TC.page

    AggregatorOrdersWidget {
        id: aggregators
        x: 10
        y: 10
        width: screen.width * 0.2 - 15
        height: screen.height - 20
        controller: screen.controller
    }

    Flickable {
        id: scroller
        objectName: "dashboardScroll"
        x: screen.width * 0.2
        width: screen.width * 0.8
        height: screen.height
        contentWidth: width
        contentHeight: body.height + 20
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}
        // Pulled down past the top: the figures again, not the platforms.
        onDragEnded: {
            if (contentY < -70) {
                screen.refreshing = true
                screen.controller.refresh()
            }
        }

        Connections {
            target: screen.controller
            function onIsLoadingChanged() {
                if (!screen.controller.isLoading)
                    screen.refreshing = false
            }
        }

        BusyIndicator {
            objectName: "pullRefreshing"
            anchors.horizontalCenter: parent.horizontalCenter
            y: -height - 6
            visible: screen.refreshing
            running: visible
            Material.accent: screen.accent
        }

        Column {
            id: body
            x: 10
            y: 10
            width: scroller.width - 20
            spacing: 12

            Rectangle {
                objectName: "dashboardHeader"
                width: parent.width
                height: 84
                radius: 12
                color: TC.card
                border.color: TC.border
                Column {
                    x: 18
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Label {
                        text: "Dashboard Overview"
                        color: TC.text1
                        font.pixelSize: 22
                        font.bold: true
                    }
                    Label {
                        objectName: "dashboardRangeLine"
                        text: screen.controller.rangeLine
                        color: TC.text2
                        font.pixelSize: 13
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 18
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Button {
                        id: dateButton
                        objectName: "selectDateRangeButton"
                        text: "📅  Select Date Range"
                        flat: true
                        Material.foreground: screen.accent
                        font.bold: true
                        font.capitalization: Font.MixedCase
                        onClicked: rangeDialog.open()
                    }
                    Button {
                        objectName: "resetDateRangeButton"
                        text: "↺  Reset"
                        flat: true
                        Material.foreground: TC.text1
                        font.capitalization: Font.MixedCase
                        onClicked: screen.controller.resetDateRange()
                    }
                }
            }

            // The figures, or only a spinner in their place while they load.
            Item {
                objectName: "figureArea"
                width: parent.width
                height: screen.controller.isLoading ? 220 : stats.implicitHeight
                BusyIndicator {
                    objectName: "figuresLoading"
                    anchors.centerIn: parent
                    visible: screen.controller.isLoading
                    running: visible
                    Material.accent: screen.accent
                }
                StatsGridScreen {
                    id: stats
                    width: parent.width
                    visible: !screen.controller.isLoading
                    controller: screen.controller
                }
            }

            ChartsScreen {
                width: parent.width
                controller: screen.controller
            }

            PopularAndFeaturedItems {
                width: parent.width
                height: implicitHeight
                radius: 12
                controller: screen.popularController
            }
        }
    }

    // The picker just under the date button, its right edge 4 % of the
    // width from the window's right edge.
    Popup {
        id: rangeDialog
        objectName: "dashboardDateDialog"
        parent: Overlay.overlay
        property real buttonBottom: 0
        width: rangePicker.width
        height: rangePicker.implicitHeight
        x: (parent ? parent.width : screen.width) * 0.96 - width
        y: buttonBottom + 5
        modal: true
        dim: true
        padding: 0
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        background: Item {}
        Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.1)
        }
        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 }
        }
        onAboutToShow: {
            buttonBottom = dateButton.mapToItem(null, 0, dateButton.height).y
            rangePicker.open(screen.controller.hasDateRange ? screen.controller.rangeStart : null,
                             screen.controller.rangeEnd)
        }

        CustomDateRangePicker {
            id: rangePicker
            onRangeSelected: (start, end) => {
                screen.controller.selectDateRange(start, end)
                rangeDialog.close()
            }
        }
    }
}
