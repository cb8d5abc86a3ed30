import QtQuick
import QtQuick.Controls

// A small rounded label in a tint of its colour.
Rectangle {
    id: badge
    property string text
    property color tone: "#2E7D32"

    implicitWidth: label.implicitWidth + 16
    implicitHeight: 24
    radius: 12
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
    border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.4)

    Label {
        id: label
        anchors.centerIn: parent
        text: badge.text
        color: badge.tone
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }
}
