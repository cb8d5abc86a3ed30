pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Brelvo.Shell
import Brelvo.Till

// Sales per period: a curved line with the area under it filled, a grid
// line and a left label at every step, and the bottom labels the rules
// leave shown. Over ten points it scrolls sideways at 50 per point, and only
// the stretch in view is drawn and labelled.
Item {
    id: chart
    property var values: []
    property var labels: []
    property string symbol
    // Made without the card's width, which takes a few passes to settle
    // while the dashboard is built: a year's tips and labels are made once.
    readonly property var view: DashboardCharts.salesChart(values, labels, symbol, 0)
    readonly property real laidOutWidth: DashboardCharts.chartWidth(values.length, width)
    readonly property color accent: "#FF6F00"
    readonly property real axisRoom: 60
    readonly property real bottomRoom: 40
    property int hovered: -1

    objectName: "salesChart"

    Label {
        objectName: "salesNoData"
        anchors.centerIn: parent
        visible: chart.view.empty
        text: "No data available"
        color: TC.text3
        font.pixelSize: 14
    }

    Flickable {
        id: scroller
        objectName: "salesScroll"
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
            readonly property real span: chart.view.empty ? 1 : chart.view.max - chart.view.min
            readonly property int count: chart.values.length
            // The stretch in view; the line is drawn for it alone.
            readonly property real viewLeft: scroller.contentX - x
            readonly property real viewRight: viewLeft + scroller.width
            // A scrolling chart makes bottom labels only for the points in
            // view and one either side; they take the next points as it moves.
            readonly property real pointGap: count <= 1 ? width : width / (count - 1)
            readonly property int windowSize: chart.view.scrolls
                                              ? Math.min(count, Math.ceil(scroller.width / pointGap) + 3) : count
            readonly property int firstShown: chart.view.scrolls
                                              ? Math.max(0, Math.min(count - windowSize, Math.floor(viewLeft / pointGap) - 1))
                                              : 0
            x: chart.axisRoom
            y: 8
            width: scroller.contentWidth - chart.axisRoom - 12
            height: scroller.height - chart.bottomRoom - 8

            function yOf(value: real): real {
                return height - (value - (chart.view.empty ? 0 : chart.view.min)) / span * height
            }
            function xOf(index: int): real {
                return count <= 1 ? width / 2 : width * index / (count - 1)
            }

            Repeater {
                model: chart.view.empty ? [] : chart.view.axis
                delegate: Item {
                    id: gridLine
                    required property var modelData
                    Rectangle {
                        x: 0
                        y: plot.yOf(gridLine.modelData.value)
                        width: plot.width
                        height: 1
                        color: TC.divider
                    }
                    Label {
                        objectName: "salesAxisLabel"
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

            Shape {
                anchors.fill: parent
                visible: !chart.view.empty
                ShapePath {
                    strokeWidth: -1
                    fillColor: Qt.rgba(1, 0.435, 0, 0.1)
                    PathSvg {
                        path: chart.view.empty ? ""
                              : DashboardCharts.salesPath(chart.values, chart.view.min, chart.view.max,
                                                          plot.width, plot.height, true, plot.viewLeft, plot.viewRight)
                    }
                }
                ShapePath {
                    strokeWidth: 3
                    strokeColor: chart.accent
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                    PathSvg {
                        path: chart.view.empty ? ""
                              : DashboardCharts.salesPath(chart.values, chart.view.min, chart.view.max,
                                                          plot.width, plot.height, false, plot.viewLeft, plot.viewRight)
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
                    objectName: "salesLabel"
                    visible: entry !== undefined
                    x: entry ? plot.xOf(entry.index) - width / 2 : 0
                    y: plot.height + 10
                    text: entry ? entry.text : ""
                    color: TC.text3
                    font.pixelSize: 11
                }
            }

            // Hover or touch: the nearest point's label and amount.
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                function pick(mx: real) {
                    chart.hovered = plot.count <= 1 ? 0
                                  : Math.max(0, Math.min(plot.count - 1, Math.round(mx / plot.width * (plot.count - 1))))
                }
                onPositionChanged: mouse => pick(mouse.x)
                onPressed: mouse => pick(mouse.x)
                onExited: chart.hovered = -1
            }

            Rectangle {
                objectName: "salesTooltip"
                visible: chart.hovered >= 0 && !chart.view.empty && chart.hovered < plot.count
                readonly property real px: visible ? plot.xOf(chart.hovered) : 0
                x: Math.max(0, Math.min(plot.width - width, px - width / 2))
                y: visible ? Math.max(0, plot.yOf(chart.values[chart.hovered]) - height - 10) : 0
                width: tipText.implicitWidth + 16
                height: tipText.implicitHeight + 10
                radius: 6
                color: "#37474F"
                Label {
                    id: tipText
                    objectName: "salesTooltipText"
                    anchors.centerIn: parent
                    horizontalAlignment: Text.AlignHCenter
                    text: parent.visible ? chart.view.tips[chart.hovered] : ""
                    color: "white"
                    font.pixelSize: 12
                }
            }
        }
    }
}
