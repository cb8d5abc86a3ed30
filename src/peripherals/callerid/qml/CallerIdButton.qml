import QtQuick
import QtQuick.Controls

// A button whose label shows exactly as written: filled orange for the main
// action, plain otherwise, with an optional glyph before the label.
Button {
    id: control
    property bool filled: false
    property string glyph: ""
    readonly property color accent: "#FF6F00"
    flat: true

    contentItem: Label {
        text: (control.glyph !== "" ? control.glyph + "  " : "") + control.text
        color: control.filled ? "white" : control.accent
        opacity: control.enabled ? 1 : 0.45
        font.pixelSize: 14
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitWidth: 88
        implicitHeight: 40
        radius: 8
        color: control.filled ? (control.down ? Qt.darker(control.accent, 1.15) : control.accent)
                              : (control.down ? "#14FF6F00" : "transparent")
    }
}
