import QtQuick
import QtQuick.Controls

// A button filled with one colour and a white label, whatever the style's
// accent; outlined draws only the border and the label in that colour.
Button {
    id: button
    property color fill: "#FF6F00"
    property bool outlined: false

    font.family: "Quicksand"
    font.pixelSize: 15
    font.bold: true
    contentItem: Text {
        text: button.text
        font: button.font
        color: button.outlined ? button.fill : "#FFFFFF"
        opacity: button.enabled ? 1 : 0.6
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitWidth: 100
        implicitHeight: 40
        radius: 8
        color: button.outlined ? "transparent" : (button.down ? Qt.darker(button.fill, 1.15) : button.fill)
        border.color: button.fill
        border.width: button.outlined ? 1.5 : 0
    }
}
