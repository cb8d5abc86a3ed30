import QtQuick
import QtQuick.Controls

// A centred progress indicator over the whole screen that takes every tap.
Item {
    id: overlay
    anchors.fill: parent
    z: 950

    Rectangle {
        anchors.fill: parent
        color: "#66000000"
        MouseArea { anchors.fill: parent }
    }
    Rectangle {
        anchors.centerIn: parent
        width: 88
        height: 88
        radius: 16
        color: "white"
        BusyIndicator {
            anchors.centerIn: parent
            running: overlay.visible
        }
    }
}
