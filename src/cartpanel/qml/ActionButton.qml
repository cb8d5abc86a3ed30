import QtQuick
import Brelvo.Shell
import QtQuick.Controls

// A dialog button: filled in the accent colour, or outlined; grey while
// disabled.
Button {
    id: button
    property bool filled: true
    property color accent: "#FF6F00"

    implicitHeight: 42
    topInset: 0
    bottomInset: 0
    font.pixelSize: 14
    font.weight: Font.DemiBold

    background: Rectangle {
        radius: 8
        color: !button.filled ? "transparent"
            : button.enabled ? (button.down ? Qt.darker(button.accent, 1.15) : button.accent) : TC.border
        border.color: button.filled ? "transparent" : (button.enabled ? TC.text3 : TC.border)
    }
    contentItem: Label {
        text: button.text
        font: button.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: !button.enabled ? TC.icon : button.filled ? "#FFFFFF" : TC.text1
    }
}
