pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls

// One saved or queued address; tapping it picks it, the pencil edits it.
Rectangle {
    id: card
    required property var row
    signal picked()
    signal edit()

    implicitHeight: layout.implicitHeight + 20
    radius: 10
    color: card.row.chosen ? TC.tint : TC.card
    border.color: card.row.chosen ? "#FF6F00" : TC.border
    border.width: card.row.chosen ? 2 : 1

    MouseArea {
        anchors.fill: parent
        onClicked: card.picked()
    }
    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10
        Label {
            Layout.alignment: Qt.AlignTop
            text: card.row.icon === "home" ? "\u{1F3E0}"
                : card.row.icon === "work" ? "\u{1F4BC}" : "\u{1F4CD}"
            font.pixelSize: 20
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                spacing: 6
                Label {
                    text: card.row.label
                    font.bold: true
                    font.pixelSize: 15
                    color: TC.text1
                }
                Label {
                    objectName: "queuedTag"
                    visible: card.row.queued
                    text: "offline"
                    font.pixelSize: 11
                    color: "#E65100"
                }
            }
            Label {
                Layout.fillWidth: true
                text: card.row.fullAddress
                maximumLineCount: 2
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
                color: TC.text2
            }
        }
        ToolButton {
            objectName: "editAddress"
            text: "\u270E"
            onClicked: card.edit()
        }
        Label {
            visible: card.row.chosen
            text: "\u2714"
            color: "#FF6F00"
            font.pixelSize: 18
        }
    }
}
