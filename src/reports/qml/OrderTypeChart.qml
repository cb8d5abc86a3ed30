pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtCharts
import Brelvo.Shell
import Brelvo.Reports

// Sales per order type: a ring with each type's share and a legend of
// name, orders and amount. rows: [{name, amount, count}].
Item {
    id: chart
    property var rows: []
    readonly property var slices: ReportCharts.pieSlices(rows)
    readonly property bool empty: rows.length === 0

    objectName: "orderTypeChart"
    implicitHeight: empty ? 300 : title.height + 20 + 300

    function fill() {
        pie.clear()
        let total = 0
        for (const s of chart.slices)
            total += s.amount
        // Nothing to share out: an empty ring area rather than a failure.
        if (total <= 0)
            return
        for (const s of chart.slices) {
            const slice = pie.append(s.share, s.amount)
            slice.color = s.colour
            slice.borderColor = TC.card
            slice.borderWidth = 2
            slice.labelVisible = true
            slice.labelPosition = PieSlice.LabelInsideHorizontal
            slice.labelColor = TC.isDark ? "#1E1E1E" : "white"
            slice.labelFont.bold = true
        }
    }
    onSlicesChanged: fill()
    Component.onCompleted: fill()

    Column {
        objectName: "orderTypeEmpty"
        anchors.centerIn: parent
        visible: chart.empty
        spacing: 8
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "◔"
            color: TC.text3
            font.pixelSize: 48
        }
        Label {
            text: "No order type data available"
            color: TC.text3
        }
    }

    Row {
        id: title
        visible: !chart.empty
        spacing: 8
        Label {
            text: "◔"
            color: "#FF6F00"
            font.pixelSize: 18
        }
        Label {
            text: "Order Type Distribution"
            color: TC.text1
            font.pixelSize: 16
            font.bold: true
        }
    }

    Row {
        visible: !chart.empty
        y: title.height + 20
        width: parent.width
        height: 300
        spacing: 20

        ChartView {
            objectName: "orderTypePie"
            width: (parent.width - 20) * 3 / 5
            height: parent.height
            antialiasing: true
            legend.visible: false
            backgroundColor: "transparent"
            margins.left: 0
            margins.right: 0
            margins.top: 0
            margins.bottom: 0
            PieSeries {
                id: pie
                size: 0.95
                holeSize: 0.475
            }
        }

        ListView {
            objectName: "orderTypeLegend"
            width: (parent.width - 20) * 2 / 5
            height: Math.min(parent.height, contentHeight)
            anchors.verticalCenter: parent.verticalCenter
            interactive: contentHeight > height
            clip: true
            spacing: 12
            model: chart.slices
            delegate: Row {
                id: entry
                required property var modelData
                objectName: "legendEntry"
                spacing: 10
                Rectangle {
                    objectName: "legendSwatch"
                    width: 16
                    height: 16
                    radius: 3
                    color: entry.modelData.colour
                    anchors.verticalCenter: parent.verticalCenter
                }
                Column {
                    Label {
                        text: entry.modelData.name
                        color: TC.text1
                        font.bold: true
                    }
                    Label {
                        objectName: "legendOrders"
                        text: entry.modelData.countText
                        color: TC.text3
                        font.pixelSize: 12
                    }
                    Label {
                        objectName: "legendAmount"
                        text: entry.modelData.amountText
                        color: TC.text1
                        font.bold: true
                    }
                }
            }
        }
    }
}
