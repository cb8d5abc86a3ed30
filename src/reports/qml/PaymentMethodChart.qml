pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtCharts
import Brelvo.Shell
import Brelvo.Reports

// Sales per payment method: one accent bar each with its amount above it,
// the value axis on the left at every interval and at its top.
// rows: [{name, amount}]; symbol: the currency in front of every amount.
Item {
    id: chart
    property var rows: []
    property string symbol: ""
    readonly property var plot: ReportCharts.barChart(rows, symbol)
    readonly property bool empty: rows.length === 0

    objectName: "paymentMethodChart"
    implicitHeight: empty ? 300 : title.height + 20 + 300

    function fill() {
        bars.clear()
        valueAxis.min = 0
        valueAxis.max = chart.plot.top > 0 ? chart.plot.top : chart.plot.interval
        valueAxis.tickInterval = chart.plot.interval
        const names = []
        const amounts = []
        for (const bar of chart.plot.bars) {
            names.push(bar.label)
            amounts.push(bar.amount)
        }
        nameAxis.categories = names
        if (amounts.length > 0) {
            const set = bars.append("", amounts)
            set.color = "#FF6F00"
            set.borderColor = "#FF6F00"
        }
    }
    onPlotChanged: fill()
    Component.onCompleted: fill()

    Column {
        objectName: "paymentEmpty"
        anchors.centerIn: parent
        visible: chart.empty
        spacing: 8
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "💳"
            color: TC.text3
            font.pixelSize: 44
        }
        Label {
            text: "No payment data available"
            color: TC.text3
        }
    }

    Row {
        id: title
        visible: !chart.empty
        spacing: 8
        Label {
            text: "💳"
            color: "#FF6F00"
            font.pixelSize: 18
        }
        Label {
            text: "Payment Method Breakdown"
            color: TC.text1
            font.pixelSize: 16
            font.bold: true
        }
    }

    ChartView {
        id: view
        objectName: "paymentBars"
        visible: !chart.empty
        y: title.height + 20
        width: parent.width
        height: 300
        antialiasing: true
        legend.visible: false
        backgroundColor: "transparent"
        plotAreaColor: "transparent"
        margins.left: 60
        margins.right: 0
        margins.top: 0
        margins.bottom: 0

        BarSeries {
            id: bars
            barWidth: 0.35
            axisX: BarCategoryAxis {
                id: nameAxis
                gridVisible: false
                lineVisible: false
                labelsColor: TC.text3
                labelsFont.pixelSize: 11
            }
            // Grid lines every interval; the labels are drawn below, at 0,
            // every interval and the top itself.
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

    // Every bar's amount above it, without a touch.
    Repeater {
        model: chart.empty ? [] : chart.plot.bars
        delegate: Label {
            required property var modelData
            required property int index
            objectName: "barAmount"
            readonly property point peak: {
                view.plotArea // follows the plot when it moves
                return view.mapToPosition(Qt.point(index, modelData.amount), bars)
            }
            x: peak.x - width / 2
            y: view.y + peak.y - height - 4
            text: modelData.amountText
            color: TC.text1
            font.pixelSize: 11
            font.bold: true
        }
    }
}
