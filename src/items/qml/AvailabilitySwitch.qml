import QtQuick
import QtQuick.Controls

// The on/off switch of one item: green with a tick at the right when
// available, red with a cross at the left when not.
Rectangle {
    id: track
    property bool on: false
    signal toggled

    implicitWidth: 56
    implicitHeight: 28
    radius: height / 2
    color: on ? "#2E7D32" : "#C62828"
    Behavior on color {
        ColorAnimation {
            duration: 200
        }
    }

    Rectangle {
        id: knob
        width: track.height - 6
        height: width
        radius: width / 2
        y: 3
        x: track.on ? track.width - width - 3 : 3
        color: "white"
        Behavior on x {
            NumberAnimation {
                duration: 200
            }
        }
        Label {
            anchors.centerIn: parent
            text: track.on ? "✓" : "✕"
            color: track.on ? "#2E7D32" : "#C62828"
            font.pixelSize: 13
            font.bold: true
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: track.toggled()
    }
}
