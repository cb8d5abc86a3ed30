import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// A section's heading: its glyph on a faint tile of its colour, then the
// bold title in that colour.
Row {
    id: header
    property string title
    property string glyph
    property color tone: TC.text1

    spacing: 8
    Rectangle {
        width: 26
        height: 26
        radius: 6
        color: Qt.rgba(header.tone.r, header.tone.g, header.tone.b, 0.1)
        Label {
            anchors.centerIn: parent
            text: header.glyph
            color: header.tone
            font.pixelSize: 13
        }
    }
    Label {
        anchors.verticalCenter: parent.verticalCenter
        text: header.title
        color: header.tone
        font.pixelSize: 15
        font.bold: true
    }
}
