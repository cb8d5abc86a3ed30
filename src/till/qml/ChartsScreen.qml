import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Till

// The dashboard's two chart cards side by side: sales on the left, orders
// on the right, each 400 high.
Row {
    id: charts
    required property DashboardController controller
    readonly property real cardWidth: (width - spacing) / 2

    objectName: "chartsScreen"
    spacing: 10
    height: 400

    Rectangle {
        objectName: "salesCard"
        width: charts.cardWidth
        height: 400
        radius: 12
        color: TC.card
        border.color: TC.border
        Label {
            id: salesTitle
            x: 16
            y: 14
            text: "Sales Summary"
            color: TC.text1
            font.pixelSize: 16
            font.bold: true
        }
        DashboardSalesChart {
            x: 8
            anchors.top: salesTitle.bottom
            anchors.topMargin: 12
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            width: parent.width - 16
            values: charts.controller.salesData
            labels: charts.controller.salesLabels
            symbol: charts.controller.currencySymbol
        }
    }

    Rectangle {
        objectName: "ordersCard"
        width: charts.cardWidth
        height: 400
        radius: 12
        color: TC.card
        border.color: TC.border
        Row {
            id: ordersTitle
            x: 16
            y: 14
            spacing: 8
            Label {
                text: "🧾"
                color: "#FF6F00"
                font.pixelSize: 16
            }
            Label {
                text: "Order Statistics"
                color: TC.text1
                font.pixelSize: 16
                font.bold: true
            }
        }
        DashboardOrderChart {
            x: 8
            anchors.top: ordersTitle.bottom
            anchors.topMargin: 12
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            width: parent.width - 16
            counts: charts.controller.orderData
            labels: charts.controller.orderLabels
        }
    }
}
