import QtQuick
import QtQuick.Controls

// A square, filled icon button of the price cell.
Rectangle {
    id: button
    property string glyph
    property color tone: "#FF6F00"
    property string tip
    signal activated

    width: 48
    height: 48
    radius: 8
    color: area.pressed ? Qt.darker(tone, 1.2) : tone

    Label {
        anchors.centerIn: parent
        text: button.glyph
        color: "white"
        font.pixelSize: 18
        font.bold: true
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.activated()
    }
    ToolTip.visible: area.containsMouse
    ToolTip.text: tip
}
