import QtQuick
import QtQuick.Controls

// A 32-pixel square row action in one colour, with its tooltip.
Rectangle {
    id: button
    property color tone: "#FF6F00"
    property string icon
    property string tip
    signal clicked

    width: 32
    height: 32
    radius: 8
    color: Qt.rgba(button.tone.r, button.tone.g, button.tone.b, 0.1)

    Label {
        anchors.centerIn: parent
        text: button.icon
        color: button.tone
        font.pixelSize: 16
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    ToolTip.visible: area.containsMouse && button.tip !== ""
    ToolTip.text: button.tip
}
