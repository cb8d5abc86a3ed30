import QtQuick
import Brelvo.Shell

// The till's heading: the point-of-sale symbol on a light orange tint, a
// title and a line below it.
Row {
    id: header
    property string title
    property string subtitle
    property string symbol: "🖩"
    property color accent: "#FF6F00"

    spacing: 14

    Rectangle {
        width: 48
        height: 48
        radius: 12
        color: Qt.rgba(header.accent.r, header.accent.g, header.accent.b, 0.12)
        Text {
            anchors.centerIn: parent
            text: header.symbol
            color: header.accent
            font.pixelSize: 24
        }
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            text: header.title
            color: TC.text1
            font.family: "Quicksand"
            font.pixelSize: 20
            font.bold: true
        }
        Text {
            visible: header.subtitle !== ""
            text: header.subtitle
            color: TC.text2
            font.family: "Quicksand"
            font.pixelSize: 13
        }
    }
}
