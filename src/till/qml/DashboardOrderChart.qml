pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Till

// Orders per period: one rounded bar per count on an axis from 0 to 1.2 ×
// the largest, a grid line at every step. Over ten bars it scrolls
// sideways at 50 per bar.
Item {
    id: chart
    property var counts: []
    property var labels: []
    readonly property var view: DashboardCharts.orderChart(counts, labels, width)
    readonly property color accent: "#FF6F00"
    readonly property real axisRoom: 46
    readonly property real bottomRoom: 40
    property int hovered: -1

    objectName: "orderChart"

    Label {
        objectName: "orderNoData"
        anchors.centerIn: parent
        visible: chart.view.empty
        text: "No data available"
        color: TC.text3
        font.pixelSize: 14
    }

    Flickable {
        id: scroller
        objectName: "orderScroll"
        anchors.fill: parent
        visible: !chart.view.empty
        contentWidth: chart.view.empty ? width : chart.view.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        interactive: !chart.view.empty && chart.view.scrolls
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.horizontal: ScrollBar {
            policy: scroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        Item {
            id: plot
            readonly property real axisTop: chart.view.empty ? 1 : chart.view.top
            readonly property int count: chart.counts.length
            readonly property real slot: count > 0 ? width / count : width
            x: chart.axisRoom
            y: 8
            width: scroller.contentWidth - chart.axisRoom - 12
            height: scroller.height - chart.bottomRoom - 8

            function yOf(value: real): real {
                return height - value / axisTop * height
            }

            Repeater {
                model: chart.view.empty ? [] : chart.view.axis
                delegate: Item {
                    id: gridLine
                    required property var modelData
                    Rectangle {
                        y: plot.yOf(gridLine.modelData.value)
                        width: plot.width
                        height: 1
                        color: TC.divider
                    }
                    Label {
                        objectName: "orderAxisLabel"
                        x: -chart.axisRoom
                        y: plot.yOf(gridLine.modelData.value) - height / 2
                        width: chart.axisRoom - 8
                        horizontalAlignment: Text.AlignRight
                        text: gridLine.modelData.text
                        color: TC.text3
                        font.pixelSize: 11
                    }
                }
            }

            Repeater {
                model: chart.view.empty ? 0 : plot.count
                delegate: Rectangle {
                    id: bar
                    required property int index
                    objectName: "orderBar"
                    x: (index + 0.5) * plot.slot - 8
                    y: plot.height - height
                    width: 16
                    height: Math.max(0, chart.counts[index] / plot.axisTop * plot.height)
                    radius: 4
                    color: chart.accent
                    Behavior on height {
                        NumberAnimation { duration: 150; easing.type: Easing.Linear }
                    }
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -4
                        hoverEnabled: true
                        onEntered: chart.hovered = bar.index
                        onPressed: chart.hovered = bar.index
                        onExited: chart.hovered = -1
                    }
                }
            }

            Repeater {
                model: chart.view.empty ? [] : chart.view.labels
                delegate: Label {
                    required property var modelData
                    objectName: "orderLabel"
                    x: (modelData.index + 0.5) * plot.slot - width / 2
                    y: plot.height + 10
                    text: modelData.text
                    color: TC.text3
                    font.pixelSize: 11
                }
            }

            Rectangle {
                objectName: "orderTooltip"
                visible: chart.hovered >= 0 && !chart.view.empty && chart.hovered < plot.count
                readonly property real px: visible ? (chart.hovered + 0.5) * plot.slot : 0
                x: Math.max(0, Math.min(plot.width - width, px - width / 2))
                y: visible ? Math.max(0, plot.yOf(chart.counts[chart.hovered]) - height - 8) : 0
                width: orderTip.implicitWidth + 16
                height: orderTip.implicitHeight + 10
                radius: 6
                color: "#37474F"
                Label {
                    id: orderTip
                    objectName: "orderTooltipText"
                    anchors.centerIn: parent
                    text: parent.visible ? chart.view.tips[chart.hovered] : ""
                    color: "white"
                    font.pixelSize: 12
                }
            }
        }
    }
}
