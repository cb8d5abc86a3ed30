import QtQuick
import QtQuick.Controls

// The relayed order's pill: a small icon and bold text in one colour on a
// pale tint of it with a border of it; nothing when it has no text.
Rectangle {
    id: chip
    property string text
    property string glyph
    property color tint: "#5C6BC0"
    property color ink: chip.tint
    property color fill: Qt.rgba(chip.tint.r, chip.tint.g, chip.tint.b, 0.12)
    property color edge: chip.tint
    // Longer texts end in an ellipsis.
    property real maxTextWidth: 10000

    visible: chip.text !== ""
    implicitWidth: chip.visible ? row.implicitWidth + 14 : 0
    implicitHeight: chip.visible ? row.implicitHeight + 6 : 0
    radius: height / 2
    color: chip.fill
    border.color: chip.edge
    border.width: 1

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Label {
            text: chip.glyph
            color: chip.ink
            font.pixelSize: 11
        }
        Label {
            objectName: "chipLabel"
            width: Math.min(implicitWidth, chip.maxTextWidth)
            text: chip.text
            color: chip.ink
            font.pixelSize: 11
            font.bold: true
            elide: Text.ElideRight
        }
    }
}
