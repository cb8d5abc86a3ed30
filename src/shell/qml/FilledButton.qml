import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A button filled with one colour, its label in another; outlined, only
// its border and label take the fill colour. It draws its own background
// and label: the Material style ignores the palette, and its raised
// background is a layer effect that the software renderer leaves undrawn,
// which left white labels on the page.
Button {
    id: control
    property color fill: control.Material.accent
    property color textColor: "white"
    property bool outlined: false
    // Shown before the label, as a character (an emoji or a symbol).
    property string glyph: ""

    font.bold: true
    leftPadding: 16
    rightPadding: 16
    topPadding: 8
    bottomPadding: 8

    contentItem: Label {
        text: (control.glyph !== "" ? control.glyph + "  " : "") + control.text
        font: control.font
        color: control.outlined ? (control.enabled ? control.fill : "#7A7A7A") : control.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitWidth: 88
        implicitHeight: 40
        radius: 8
        // Greyed but still read when disabled, on light and dark pages.
        readonly property color ground: !control.enabled ? "#7A7A7A"
                                                         : control.down ? Qt.darker(control.fill, 1.2)
                                                                        : control.hovered ? Qt.darker(control.fill, 1.08) : control.fill
        color: control.outlined ? (control.down ? Qt.rgba(ground.r, ground.g, ground.b, 0.12) : "transparent") : ground
        border.color: control.outlined ? ground : "transparent"
        border.width: control.outlined ? 1.5 : 0
    }
}
