pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls

// One saved or queued address; tapping it picks it, the pencil edits it.
Rectangle {
    id: card
    required property var modelData
    signal picked()
    signal edit()

    implicitHeight: layout.implicitHeight + 20
    radius: 10
    color: modelData.chosen ? TC.tint : TC.card
    border.color: modelData.chosen ? "#FF6F00" : TC.border
    border.width: modelData.chosen ? 2 : 1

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
            text: card.modelData.icon === "home" ? "\u{1F3E0}"
                : card.modelData.icon === "work" ? "\u{1F4BC}" : "\u{1F4CD}"
            font.pixelSize: 20
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                spacing: 6
                Label {
                    text: card.modelData.label
                    font.bold: true
                    font.pixelSize: 15
                    color: TC.text1
                }
                Label {
                    objectName: "queuedTag"
                    visible: card.modelData.queued
                    text: "offline"
                    font.pixelSize: 11
                    color: "#E65100"
                }
            }
            Label {
                Layout.fillWidth: true
                text: card.modelData.fullAddress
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
            visible: card.modelData.chosen
            text: "\u2714"
            color: "#FF6F00"
            font.pixelSize: 18
        }
    }
}
