import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Brelvo.Shell

// A button of the relayed order's page: outlined in its colour, or filled
// with it and white text.
Button {
    id: control
    font.capitalization: Font.MixedCase
    property color accent: TC.text1
    property bool filled: false

    flat: true
    Material.foreground: control.filled ? "white" : control.accent
    contentItem: Label {
        text: control.text
        color: control.filled ? "white" : control.accent
        font.bold: control.filled
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitHeight: 38
        implicitWidth: 110
        radius: 8
        color: control.filled ? (control.down ? Qt.darker(control.accent, 1.15) : control.accent)
                              : (control.down ? "#14000000" : "transparent")
        border.color: control.accent
        opacity: control.enabled ? 1 : 0.45
    }
}
