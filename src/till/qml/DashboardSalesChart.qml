pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Brelvo.Shell
import Brelvo.Till

// Sales per period: a curved line with the area under it filled, a grid
// line and a left label at every step, and the bottom labels the rules
// leave shown. Over ten points it scrolls sideways at 50 per point.
Item {
    id: chart
    property var values: []
    property var labels: []
    property string symbol
    readonly property var view: DashboardCharts.salesChart(values, labels, symbol, width)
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
            readonly property real span: chart.view.empty ? 1 : chart.view.max - chart.view.min
            readonly property int count: chart.values.length
            // The stretch in view; the line is drawn for it alone.
            readonly property real viewLeft: scroller.contentX - x
            readonly property real viewRight: viewLeft + scroller.width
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
                model: chart.view.empty ? [] : chart.view.labels
                delegate: Label {
                    required property var modelData
                    objectName: "salesLabel"
                    x: plot.xOf(modelData.index) - width / 2
                    y: plot.height + 10
                    text: modelData.text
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
