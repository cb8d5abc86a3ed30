import QtQuick
import QtQuick.Controls

// A filled button in one tone with white text, drawn the same everywhere
// (the style's own raised button loses its face in software rendering).
Button {
    id: button
    property color tone: "#FF6F00"

    font.pixelSize: 15
    font.weight: Font.DemiBold
    font.capitalization: Font.MixedCase
    contentItem: Label {
        text: button.text
        font: button.font
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitHeight: 48
        radius: 10
        color: button.down ? Qt.darker(button.tone, 1.15) : button.tone
    }
}
