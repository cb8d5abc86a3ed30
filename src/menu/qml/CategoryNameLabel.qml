import QtQuick
import Brelvo.Shell

// One entry's name in either bar: a special group gets a star and is cut
// with an ellipsis (2 lines in the side panel, 1 on a chip); an ordinary
// category wraps in the side panel and stays on one line on a chip.
Item {
    id: label
    property string name
    property bool isSelected: false
    property bool isSpecialGroup: false
    property bool isVertical: false

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    clip: true

    Row {
        id: row
        width: label.isVertical ? label.width : implicitWidth
        spacing: 6
        Text {
            id: star
            visible: label.isSpecialGroup
            anchors.verticalCenter: parent.verticalCenter
            text: "\u2605"
            color: label.isSelected ? "white" : "#F59E0B"
            font.pixelSize: 16
        }
        Text {
            id: nameText
            objectName: "categoryName"
            width: label.isVertical ? row.width - (star.visible ? star.width + row.spacing : 0)
                                    : implicitWidth
            anchors.verticalCenter: parent.verticalCenter
            text: label.name
            color: label.isSelected ? "white" : TC.text1
            font.pixelSize: 15
            font.weight: label.isSelected ? Font.DemiBold : Font.Medium
            wrapMode: label.isVertical ? Text.Wrap : Text.NoWrap
            maximumLineCount: label.isSpecialGroup ? (label.isVertical ? 2 : 1) : 1000
            elide: label.isSpecialGroup ? Text.ElideRight : Text.ElideNone
        }
    }
}
