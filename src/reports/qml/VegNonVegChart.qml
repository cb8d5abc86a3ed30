pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtCharts
import Brelvo.Shell
import Brelvo.Reports

// Quantity sold as veg against non-veg: a ring with each share and a
// legend of quantities, item counts and the total.
Item {
    id: chart
    property real vegQuantity: 0
    property int vegItems: 0
    property real nonVegQuantity: 0
    property int nonVegItems: 0
    readonly property var plot: ReportCharts.vegNonVegChart(vegQuantity, vegItems, nonVegQuantity, nonVegItems)
    readonly property bool empty: plot.empty

    objectName: "vegNonVegChart"
    implicitHeight: empty ? 300 : title.height + 20 + 300

    function fill() {
        pie.clear()
        if (chart.empty)
            return
        for (const s of chart.plot.slices) {
            const slice = pie.append(s.share, s.quantity)
            slice.color = s.colour
            slice.borderColor = TC.card
            slice.borderWidth = 2
            // A share of nothing has no room for its title.
            slice.labelVisible = s.quantity > 0
            slice.labelPosition = PieSlice.LabelInsideHorizontal
            slice.labelColor = TC.isDark ? "#1E1E1E" : "white"
            slice.labelFont.bold = true
        }
    }
    onPlotChanged: fill()
    Component.onCompleted: fill()

    Column {
        objectName: "typeEmpty"
        anchors.centerIn: parent
        visible: chart.empty
        spacing: 8
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "❦"
            color: TC.text3
            font.pixelSize: 48
        }
        Label {
            text: "No type data available"
            color: TC.text3
        }
    }

    Row {
        id: title
        visible: !chart.empty
        spacing: 8
        Label {
            text: "❦"
            color: "#FF6F00"
            font.pixelSize: 18
        }
        Label {
            text: "Veg vs Non-Veg Distribution"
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
            objectName: "typePie"
            width: (parent.width - 20) * 3 / 5
            height: parent.height
            antialiasing: true
            legend.visible: false
            backgroundColor: "transparent"
            margins.left: 0
            margins.right: 0
            margins.top: 0
            margins.bottom: 0
            animationOptions: ChartView.SeriesAnimations
            animationDuration: 150
            PieSeries {
                id: pie
                size: 0.95
                holeSize: 0.475
            }
        }

        Column {
            objectName: "typeLegend"
            width: (parent.width - 20) * 2 / 5
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14
            Repeater {
                model: chart.empty ? [] : chart.plot.slices
                delegate: Row {
                    id: entry
                    required property var modelData
                    objectName: "legendEntry"
                    spacing: 10
                    Rectangle {
                        width: 16
                        height: 16
                        radius: 4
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
                            objectName: "legendQuantity"
                            text: entry.modelData.quantityText
                            color: TC.text2
                            font.pixelSize: 12
                        }
                        Label {
                            objectName: "legendItems"
                            text: entry.modelData.itemsText
                            color: TC.text3
                            font.pixelSize: 12
                        }
                    }
                }
            }
            Rectangle {
                width: parent.width
                height: 1
                color: TC.divider
            }
            Label {
                objectName: "typeTotal"
                text: chart.plot.totalText
                color: TC.text1
                font.bold: true
            }
        }
    }
}
