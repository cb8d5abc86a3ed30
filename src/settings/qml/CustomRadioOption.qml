import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell

// A selectable card: optional icon, title over subtitle, and a radio mark.
// A tap always reports the card's value, also when it is already chosen.
Rectangle {
    id: option
    required property string title
    required property string subtitle
    required property var value
    required property var groupValue
    property string icon: ""
    readonly property bool selected: option.value === option.groupValue
    readonly property color primary: "#FF6F00"
    signal picked(var value)

    objectName: "option:" + option.title
    implicitHeight: row.implicitHeight + 28
    radius: 12
    color: option.selected ? Qt.rgba(1, 0.435, 0, 0.08) : TC.card
    border.color: option.selected ? option.primary : TC.border
    border.width: option.selected ? 2 : 1

    RowLayout {
        id: row
        x: 14
        y: 14
        width: option.width - 28
        spacing: 14
        Rectangle {
            visible: option.icon !== ""
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            radius: 10
            color: option.selected ? Qt.rgba(1, 0.435, 0, 0.15) : TC.chip
            Text {
                anchors.centerIn: parent
                text: option.icon
                font.pixelSize: 22
                color: TC.text1
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Label {
                Layout.fillWidth: true
                text: option.title
                color: option.selected ? option.primary : TC.text1
                font.pixelSize: 15
                font.weight: option.selected ? Font.Bold : Font.Medium
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                text: option.subtitle
                color: TC.text2
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
        }
        Rectangle {
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            radius: 11
            color: "transparent"
            border.color: option.selected ? option.primary : TC.text3
            border.width: 2
            Rectangle {
                objectName: "radioDot"
                anchors.centerIn: parent
                width: 12
                height: 12
                radius: 6
                color: option.primary
                scale: option.selected ? 1 : 0
                Behavior on scale {
                    NumberAnimation { duration: 200 }
                }
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: option.picked(option.value)
    }
}
