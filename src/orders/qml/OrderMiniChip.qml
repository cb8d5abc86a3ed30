import QtQuick
import QtQuick.Controls

// A small label in one colour on that colour's light fill.
Rectangle {
    id: chip
    property color tone: "#616161"
    property string text
    property string icon
    property real fill: 0.1

    implicitWidth: row.implicitWidth + 10
    implicitHeight: 18
    radius: 4
    color: Qt.rgba(chip.tone.r, chip.tone.g, chip.tone.b, chip.fill)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3
        Label {
            visible: chip.icon !== ""
            text: chip.icon
            color: chip.tone
            font.pixelSize: 10
        }
        Label {
            objectName: "miniChipText"
            text: chip.text
            color: chip.tone
            font.pixelSize: 10
            font.weight: Font.DemiBold
        }
    }
}
