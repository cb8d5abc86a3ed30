import QtQuick

// A large green check in a circle, for the paid and thank-you screens.
Rectangle {
    property real size: 160

    width: size
    height: size
    radius: size / 2
    color: "#2E7D32"

    Text {
        anchors.centerIn: parent
        text: "\u2714"
        color: "#FFFFFF"
        font.pixelSize: parent.size * 0.55
    }
}
