pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Brelvo.Shell

// The delivery rider: status chip, name and phones, and the timeline of
// status updates with the newest one highlighted.
Rectangle {
    id: rider
    property var card: ({})
    readonly property color chipTone: rider.card.statusColor ? rider.card.statusColor : "#9E9E9E"
    objectName: "riderCard"
    implicitHeight: riderBody.implicitHeight + 32
    radius: 12
    color: TC.card
    border.color: TC.border

    ColumnLayout {
        id: riderBody
        x: 16
        y: 16
        width: rider.width - 32
        spacing: 12
        RowLayout {
            spacing: 8
            Text {
                text: "\u{1F6F5}"
                color: "#FF6F00"
                font.pixelSize: 18
            }
            Text {
                Layout.fillWidth: true
                text: "Delivery Rider"
                color: TC.text1
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            Rectangle {
                objectName: "riderStatus"
                visible: rider.card.status !== undefined
                implicitWidth: chipText.implicitWidth + 20
                implicitHeight: chipText.implicitHeight + 8
                radius: implicitHeight / 2
                color: Qt.rgba(rider.chipTone.r, rider.chipTone.g, rider.chipTone.b, 0.12)
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    text: rider.card.status !== undefined ? rider.card.status : ""
                    color: rider.chipTone
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: TC.divider
        }
        Repeater {
            model: rider.card.rows ? rider.card.rows : []
            delegate: OrderInfoRow {
                required property var modelData
                Layout.fillWidth: true
                label: modelData.label
                value: modelData.value
            }
        }
        Text {
            visible: timelineRepeater.count > 0
            text: "Delivery Timeline"
            color: TC.text2
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Column {
            Layout.fillWidth: true
            Repeater {
                id: timelineRepeater
                model: rider.card.timeline ? rider.card.timeline : []
                delegate: Row {
                    id: entry
                    required property var modelData
                    required property int index
                    objectName: "timeline:" + entry.index
                    spacing: 10
                    Column {
                        Rectangle {
                            objectName: "dot"
                            width: 10
                            height: 10
                            radius: 5
                            color: entry.modelData.current ? "#FF6F00" : "#BDBDBD"
                            border.color: entry.modelData.current ? "#FF6F00" : "#BDBDBD"
                        }
                        Rectangle {
                            x: 4.5
                            visible: !entry.modelData.current
                            width: 1
                            height: 24
                            color: "#BDBDBD"
                        }
                    }
                    Column {
                        y: -3
                        Text {
                            objectName: "timelineLabel"
                            text: entry.modelData.label
                            color: entry.modelData.current ? TC.text1 : TC.text2
                            font.pixelSize: 13
                            font.weight: entry.modelData.current ? Font.DemiBold : Font.Normal
                        }
                        Text {
                            visible: entry.modelData.time !== ""
                            text: entry.modelData.time
                            color: "#9E9E9E"
                            font.pixelSize: 11
                        }
                    }
                }
            }
        }
    }
}
