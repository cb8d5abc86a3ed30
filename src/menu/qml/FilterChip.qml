import QtQuick
import Brelvo.Shell

// A chip of the filter sheet: filled with its section's colour when selected.
Rectangle {
    id: chip
    property string label
    property bool selected: false
    property color accent: "#FF6F00"
    signal tapped

    implicitWidth: text.implicitWidth + 28
    implicitHeight: 38
    radius: 19
    color: selected ? accent : TC.card
    border.width: selected ? 0 : 1
    border.color: TC.border

    Text {
        id: text
        anchors.centerIn: parent
        text: chip.label
        color: chip.selected ? "white" : TC.text1
        font.pixelSize: 14
        font.weight: chip.selected ? Font.DemiBold : Font.Normal
    }
    ExclusiveTapHandler {
        onTapped: chip.tapped()
    }
}
