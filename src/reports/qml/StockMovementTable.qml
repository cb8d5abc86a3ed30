pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// The branch's stock movement: item, location, opening, sold and current
// in the proportion 3 : 2 : 2 : 2 : 2; rows out of stock in red.
ReportCard {
    id: table
    required property var items
    readonly property var shares: [3, 2, 2, 2, 2]
    readonly property color red: "#D32F2F"

    objectName: "stockMovement"
    title: "Stock Movement (Branch)"

    Rectangle {
        width: parent ? parent.width : 0
        height: 34
        radius: 6
        color: TC.chip
        Row {
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            Repeater {
                model: ["Item", "Location", "Opening", "Sold", "Current Stock"]
                delegate: Label {
                    required property string modelData
                    required property int index
                    width: parent.width * table.shares[index] / 11
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: index >= 2 ? Text.AlignRight : Text.AlignLeft
                    text: modelData
                    color: TC.text2
                    font.pixelSize: 13
                    font.bold: true
                }
            }
        }
    }
    Repeater {
        model: table.items
        delegate: Rectangle {
            id: stockRow
            required property var modelData
            objectName: "stockRow"
            width: parent ? parent.width : 0
            height: modelData.raw ? 48 : 36
            radius: 4
            color: modelData.out ? Qt.rgba(0.83, 0.18, 0.18, 0.10)
                                 : modelData.striped ? (TC.isDark ? Qt.rgba(1, 1, 1, 0.04) : "#F5F5F5")
                                                     : "transparent"
            Row {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                Column {
                    width: parent.width * 3 / 11
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Label {
                        objectName: "stockName"
                        width: parent.width
                        text: stockRow.modelData.name
                        color: stockRow.modelData.out ? table.red : TC.text1
                        font.pixelSize: 14
                        font.weight: stockRow.modelData.out ? Font.Bold : Font.DemiBold
                        elide: Text.ElideRight
                    }
                    Rectangle {
                        objectName: "rawBadge"
                        visible: stockRow.modelData.raw
                        width: rawText.implicitWidth + 10
                        height: visible ? 16 : 0
                        radius: 4
                        color: Qt.rgba(0.12, 0.53, 0.90, 0.14)
                        Label {
                            id: rawText
                            anchors.centerIn: parent
                            text: "Raw"
                            color: "#1E88E5"
                            font.pixelSize: 10
                            font.bold: true
                        }
                    }
                }
                Label {
                    width: parent.width * 2 / 11
                    anchors.verticalCenter: parent.verticalCenter
                    text: stockRow.modelData.location
                    color: TC.text2
                    font.pixelSize: 13
                    elide: Text.ElideRight
                }
                Label {
                    width: parent.width * 2 / 11
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignRight
                    text: stockRow.modelData.opening
                    color: TC.text1
                    font.pixelSize: 13
                }
                Label {
                    objectName: "stockSold"
                    width: parent.width * 2 / 11
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignRight
                    text: stockRow.modelData.sold
                    color: stockRow.modelData.sells ? table.red : TC.text3
                    font.pixelSize: 13
                }
                Label {
                    objectName: "stockCurrent"
                    width: parent.width * 2 / 11
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignRight
                    text: stockRow.modelData.current
                    color: stockRow.modelData.out ? table.red : TC.text1
                    font.pixelSize: 13
                    font.bold: true
                }
            }
        }
    }
}
