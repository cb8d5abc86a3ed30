import QtQuick
import Brelvo.Reports

// An item type's mark: a small square outline with a dot inside, green for
// veg, red for non-veg, grey for anything else.
Rectangle {
    id: mark
    property int itemType: 5
    readonly property color tone: ReportCharts.typeMarkColour(itemType)

    objectName: "typeMark"
    width: 14
    height: 14
    radius: 2
    color: "transparent"
    border.width: 1.5
    border.color: tone
    Rectangle {
        anchors.centerIn: parent
        width: 6
        height: 6
        radius: 3
        color: mark.tone
    }
}
