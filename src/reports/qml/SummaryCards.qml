pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// The report's figure cards, flowing 3 to a row above 800 units, else 2
// (unless the report says otherwise).
Flow {
    id: flow
    required property var cards
    property int perRow: width > 800 ? 3 : 2
    readonly property real cardWidth: (width - (perRow - 1) * spacing) / perRow
    readonly property var accents: ({ blue: "#1E88E5", green: "#43A047", purple: "#8E24AA",
            orange: "#FB8C00", red: "#E53935", teal: "#00897B", deepOrange: "#F4511E" })

    objectName: "summaryCards"
    spacing: 16

    Repeater {
        model: flow.cards
        delegate: Rectangle {
            id: kpi
            required property var modelData
            objectName: "kpi:" + modelData.label
            width: flow.cardWidth
            height: 88
            radius: 12
            color: TC.card
            border.color: TC.border
            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.margins: 16
                spacing: 6
                Label {
                    width: parent.width
                    text: kpi.modelData.label
                    color: TC.text2
                    font.pixelSize: 13
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "kpiValue"
                    width: parent.width
                    text: kpi.modelData.value
                    color: TC.readableTone(flow.accents[kpi.modelData.accent], TC.isDark)
                    font.pixelSize: 24
                    font.bold: true
                    elide: Text.ElideRight
                }
            }
        }
    }
}
