pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtCharts
import Brelvo.Shell
import Brelvo.Reports

// Quantity sold per category: one accent bar each with its whole quantity
// above it, the value axis on the left, the categories under the bars
// reading upwards. rows: [{name, quantity}].
Item {
    id: chart
    property var rows: []
    readonly property var plot: ReportCharts.categoryChart(rows)
    readonly property bool empty: rows.length === 0

    objectName: "categoryChart"
    implicitHeight: empty ? 300 : title.height + 20 + 300

    function fill() {
        bars.clear()
        valueAxis.min = 0
        valueAxis.max = chart.plot.top > 0 ? chart.plot.top : chart.plot.interval
        valueAxis.tickInterval = chart.plot.interval
        const names = []
        const quantities = []
        for (const bar of chart.plot.bars) {
            names.push(bar.label)
            quantities.push(bar.quantity)
        }
        nameAxis.categories = names
        if (quantities.length > 0) {
            const set = bars.append("", quantities)
            set.color = "#FF6F00"
            set.borderColor = "#FF6F00"
        }
    }
    onPlotChanged: fill()
    Component.onCompleted: fill()

    Column {
        objectName: "categoryEmpty"
        anchors.centerIn: parent
        visible: chart.empty
        spacing: 8
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "▦"
            color: TC.text3
            font.pixelSize: 48
        }
        Label {
            text: "No category data available"
            color: TC.text3
        }
    }

    Row {
        id: title
        visible: !chart.empty
        spacing: 8
        Label {
            text: "▦"
            color: "#FF6F00"
            font.pixelSize: 18
        }
        Label {
            text: "Category Distribution"
            color: TC.text1
            font.pixelSize: 16
            font.bold: true
        }
    }

    ChartView {
        id: view
        objectName: "categoryBars"
        visible: !chart.empty
        y: title.height + 20
        width: parent.width
        height: 300
        antialiasing: true
        legend.visible: false
        backgroundColor: "transparent"
        plotAreaColor: "transparent"
        // The strips of the left and bottom labels.
        margins.left: 50
        margins.right: 0
        margins.top: 0
        margins.bottom: 60
        animationOptions: ChartView.SeriesAnimations
        animationDuration: 150

        BarSeries {
            id: bars
            // 16 units per bar whatever the number of categories.
            barWidth: Math.min(1, 16 * Math.max(1, chart.rows.length) / Math.max(1, view.plotArea.width))
            axisX: BarCategoryAxis {
                id: nameAxis
                gridVisible: false
                lineVisible: false
                labelsVisible: false
            }
            // Grid lines every interval; the labels are drawn beside them.
            // qmllint disable
            axisY: ValueAxis {
                id: valueAxis
                tickType: ValueAxis.TicksDynamic
                tickAnchor: 0
                labelsVisible: false
                lineVisible: false
                gridLineColor: TC.divider
            }
            // qmllint enable
        }
    }

    Repeater {
        model: chart.empty ? [] : chart.plot.axis
        delegate: Label {
            required property var modelData
            objectName: "axisLabel"
            readonly property point spot: {
                view.plotArea // follows the plot when it moves
                return view.mapToPosition(Qt.point(0, modelData.value), bars)
            }
            x: view.x + view.plotArea.x - width - 8
            y: view.y + spot.y - height / 2
            text: modelData.text
            color: TC.text3
            font.pixelSize: 11
        }
    }

    Repeater {
        model: chart.empty ? [] : chart.plot.bars
        delegate: Item {
            id: barLabels
            required property var modelData
            required property int index
            readonly property point peak: {
                view.plotArea // follows the plot when it moves
                return view.mapToPosition(Qt.point(index, modelData.quantity), bars)
            }
            Label {
                objectName: "barValue"
                x: barLabels.peak.x - width / 2
                y: view.y + barLabels.peak.y - height - 4
                text: barLabels.modelData.valueText
                color: TC.text1
                font.pixelSize: 11
                font.bold: true
            }
            // Turned a quarter counter-clockwise: reads upwards, its upper
            // end 8 units under the axis.
            Label {
                objectName: "categoryLabel"
                x: barLabels.peak.x - width / 2
                y: view.y + view.plotArea.y + view.plotArea.height + 8 + (width - height) / 2
                rotation: -90
                text: barLabels.modelData.label
                color: TC.text3
                font.pixelSize: 11
            }
        }
    }
}
