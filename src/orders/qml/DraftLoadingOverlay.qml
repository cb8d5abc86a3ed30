import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// The modal progress of a draft being loaded into the cart: it takes every
// tap so no second load can start.
Rectangle {
    id: overlay
    objectName: "draftLoading"
    anchors.fill: parent
    z: 950
    color: "#66000000"
    MouseArea {
        anchors.fill: parent
    }
    Rectangle {
        anchors.centerIn: parent
        width: 96
        height: 96
        radius: 16
        color: TC.card
        BusyIndicator {
            anchors.centerIn: parent
            running: overlay.visible
        }
    }
}
