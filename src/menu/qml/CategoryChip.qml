import QtQuick
import Brelvo.Shell

// A rounded chip of the strip and the all-categories dialog.
Rectangle {
    id: chip
    property string label
    property bool isSelected: false
    property bool isSpecialGroup: false
    signal tapped

    implicitWidth: name.implicitWidth + 32
    implicitHeight: Math.max(48, name.implicitHeight + 20)
    radius: 12
    color: isSelected ? "#FF6F00" : TC.chip
    border.width: isSelected ? 2 : 1
    border.color: isSelected ? "#E65100" : TC.border

    CategoryNameLabel {
        id: name
        anchors.centerIn: parent
        name: chip.label
        isSelected: chip.isSelected
        isSpecialGroup: chip.isSpecialGroup
        isVertical: false
    }
    ExclusiveTapHandler {
        onTapped: chip.tapped()
    }
}
