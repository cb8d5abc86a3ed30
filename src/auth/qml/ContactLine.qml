import QtQuick
import Brelvo.Shell

// One support contact of the login page's help block: an icon, a small
// label and the value, which ends in an ellipsis when too long.
Row {
    id: line
    property string icon
    property real iconSize: 14
    property string label
    property string value
    property real labelSize: 10
    property real valueSize: 12
    property color accent: "#FF6F00"

    spacing: 8

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: line.icon
        color: line.accent
        font.pixelSize: line.iconSize
    }
    Column {
        width: line.width - line.iconSize - line.spacing
        Text {
            text: line.label
            color: TC.text2
            font.family: "Quicksand"
            font.pixelSize: line.labelSize
        }
        Text {
            width: parent.width
            elide: Text.ElideRight
            text: line.value
            color: TC.text1
            font.family: "Quicksand"
            font.pixelSize: line.valueSize
            font.bold: true
        }
    }
}
