import QtQuick
import QtQuick.Controls

// A small badge: its label in its colour on a faint tint of it.
Rectangle {
    id: chip
    property string label
    property color tint

    implicitWidth: chipText.implicitWidth + 14
    implicitHeight: chipText.implicitHeight + 6
    radius: 10
    color: Qt.rgba(chip.tint.r, chip.tint.g, chip.tint.b, 0.12)

    Label {
        id: chipText
        anchors.centerIn: parent
        text: chip.label
        color: chip.tint
        font.pixelSize: 11
        font.bold: true
    }
}
