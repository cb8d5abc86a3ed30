pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Till

// Orders per period: one rounded bar per count on an axis from 0 to 1.2 ×
// the largest, a grid line at every step. Over ten bars it scrolls
// sideways at 50 per bar, and only the bars in view are made.
Item {
    id: chart
    property var counts: []
    property var labels: []
    // Made without the card's width, which takes a few passes to settle
    // while the dashboard is built: a year's tips and labels are made once.
    readonly property var view: DashboardCharts.orderChart(counts, labels, 0)
    readonly property real laidOutWidth: DashboardCharts.chartWidth(counts.length, width)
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
        contentWidth: chart.view.empty ? width : chart.laidOutWidth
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
            // A scrolling chart makes bars and labels only for the slots in
            // view and one either side; they take the next slots as it moves.
            readonly property real viewLeft: scroller.contentX - x
            readonly property int windowSize: chart.view.scrolls
                                              ? Math.min(count, Math.ceil(scroller.width / slot) + 3) : count
            readonly property int firstShown: chart.view.scrolls
                                              ? Math.max(0, Math.min(count - windowSize, Math.floor(viewLeft / slot) - 1))
                                              : 0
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
                model: chart.view.empty ? 0 : plot.windowSize
                delegate: Rectangle {
                    id: bar
                    required property int index
                    readonly property int point: plot.firstShown + index
                    readonly property real target: bar.heightOf(bar.point)
                    // The slot it was last placed at: a bar taking another
                    // slot jumps there, a change of its count grows or shrinks.
                    property int placedAt: -1
                    function heightOf(slotIndex: int): real {
                        return Math.max(0, chart.counts[slotIndex] / plot.axisTop * plot.height)
                    }
                    // Read afresh: target may not have followed point yet.
                    function place() {
                        const h = bar.heightOf(bar.point)
                        if (bar.placedAt !== bar.point) {
                            grow.stop()
                            bar.height = h
                            bar.placedAt = bar.point
                        } else if (h !== (grow.running ? grow.to : bar.height)) {
                            grow.to = h
                            grow.restart()
                        }
                    }
                    objectName: "orderBar"
                    x: (bar.point + 0.5) * plot.slot - 8
                    y: plot.height - bar.height
                    width: 16
                    radius: 4
                    color: chart.accent
                    onPointChanged: bar.place()
                    onTargetChanged: bar.place()
                    Component.onCompleted: bar.place()
                    NumberAnimation {
                        id: grow
                        target: bar
                        property: "height"
                        duration: 150
                        easing.type: Easing.Linear
                    }
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -4
                        hoverEnabled: true
                        onEntered: chart.hovered = bar.point
                        onPressed: chart.hovered = bar.point
                        onExited: chart.hovered = -1
                    }
                }
            }

            Repeater {
                model: chart.view.empty ? 0 : chart.view.scrolls ? plot.windowSize : chart.view.labels
                delegate: Label {
                    required property int index
                    required property var modelData
                    // {index, text}: the window's next label, or the shown one.
                    readonly property var entry: chart.view.scrolls ? chart.view.labels[plot.firstShown + index]
                                                                    : modelData
                    objectName: "orderLabel"
                    visible: entry !== undefined
                    x: entry ? (entry.index + 0.5) * plot.slot - width / 2 : 0
                    y: plot.height + 10
                    text: entry ? entry.text : ""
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
