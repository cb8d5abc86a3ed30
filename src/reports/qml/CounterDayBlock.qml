pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// One day of the counter report: its bar of figures, then its employees.
Column {
    id: day
    required property var modelData
    property color accent: "#FF6F00"
    readonly property var ratios: [3, 1.5, 2, 1.5, 2]

    objectName: "day:" + modelData.date
    spacing: 6

    Rectangle {
        width: parent.width
        height: 40
        radius: 8
        color: TC.isDark ? Qt.rgba(1, 1, 1, 0.05) : Qt.rgba(0, 0, 0, 0.04)
        Label {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: figures.left
            anchors.verticalCenter: parent.verticalCenter
            text: day.modelData.date
            color: TC.text1
            font.pixelSize: 14
            font.bold: true
            elide: Text.ElideRight
        }
        Row {
            id: figures
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: day.modelData.orders
                color: TC.text2
                font.pixelSize: 13
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                visible: day.modelData.cancelled !== ""
                width: badge.implicitWidth + 12
                height: 20
                radius: 10
                color: Qt.rgba(0.9, 0.22, 0.21, 0.12)
                Label {
                    id: badge
                    anchors.centerIn: parent
                    text: day.modelData.cancelled
                    color: "#E53935"
                    font.pixelSize: 11
                    font.bold: true
                }
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                visible: day.modelData.discount !== ""
                text: day.modelData.discount
                color: TC.readableTone("#00897B", TC.isDark)
                font.pixelSize: 13
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: day.modelData.sales
                color: day.accent
                font.pixelSize: 14
                font.bold: true
            }
        }
    }

    Column {
        id: staff
        x: 16
        width: parent.width - 16
        visible: day.modelData.employees.length > 0
        CounterTableRow {
            width: parent.width
            header: true
            ratios: day.ratios
            cells: ["Employee", "Orders", "Sales", "Cancels", "Discount"]
        }
        Repeater {
            model: day.modelData.employees
            delegate: CounterTableRow {
                required property var modelData
                width: staff.width
                ratios: day.ratios
                cells: [modelData.name, modelData.orders, modelData.sales, modelData.cancels, modelData.discount]
                colours: ["", "", "#43A047", modelData.cancelled ? "#E53935" : "#9E9E9E",
                    modelData.discounted ? "#00897B" : "#9E9E9E"]
            }
        }
    }

    Rectangle {
        width: parent.width
        height: 1
        color: TC.border
    }
}
