pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// The till session as the report tells it: badge, figures, the
// discrepancy once closed, and the notes.
ReportCard {
    id: tillCard
    required property var till
    readonly property var tones: ({ green: "#2E7D32", blue: "#1565C0", red: "#C62828" })

    objectName: "tillCard"
    title: "TILL Summary"
    trailing: Rectangle {
        objectName: "tillBadge"
        readonly property color tone: tillCard.till.open ? "#FF6F00" : "#2E7D32"
        width: badgeText.implicitWidth + 20
        height: 24
        radius: 12
        color: Qt.rgba(tone.r, tone.g, tone.b, 0.14)
        Label {
            id: badgeText
            anchors.centerIn: parent
            text: tillCard.till.badge
            color: parent.tone
            font.pixelSize: 12
            font.bold: true
        }
    }

    Repeater {
        model: tillCard.till.rows
        delegate: Item {
            id: tillRow
            required property var modelData
            objectName: "tillRow:" + modelData.label
            width: parent ? parent.width : 0
            height: 26
            Label {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: tillRow.modelData.label
                color: TC.text2
                font.pixelSize: 14
                font.bold: tillRow.modelData.bold
            }
            Label {
                objectName: "tillValue"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: tillRow.modelData.value
                color: TC.text1
                font.pixelSize: 14
                font.bold: tillRow.modelData.bold
            }
        }
    }
    Rectangle {
        id: strip
        objectName: "discrepancyStrip"
        readonly property color tone: tillCard.till.strip ? tillCard.tones[tillCard.till.strip.tone] : "transparent"
        visible: tillCard.till.strip !== undefined
        width: parent ? parent.width : 0
        height: visible ? 38 : 0
        radius: 8
        color: Qt.rgba(tone.r, tone.g, tone.b, 0.10)
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Label {
                text: tillCard.till.strip && tillCard.till.strip.exact ? "✔" : "⚠"
                color: strip.tone
                font.pixelSize: 15
            }
            Label {
                objectName: "discrepancyText"
                text: tillCard.till.strip ? tillCard.till.strip.text : ""
                color: strip.tone
                font.pixelSize: 14
                font.bold: true
            }
        }
    }
    Repeater {
        model: tillCard.till.notes
        delegate: Label {
            required property string modelData
            objectName: "tillNote"
            width: parent ? parent.width : 0
            text: modelData
            color: TC.text2
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }
}
