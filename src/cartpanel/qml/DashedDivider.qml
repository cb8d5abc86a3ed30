pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Shell

// One dashed rule across the full width: dashes of dashLength every
// dashLength + gap, the last drawn whole.
Item {
    id: divider
    property real thickness: 1
    property color color: TC.text3
    property real dashLength: 5
    property real gap: 3

    implicitHeight: thickness
    clip: false

    Repeater {
        model: Math.max(0, Math.ceil(divider.width / (divider.dashLength + divider.gap)))
        delegate: Rectangle {
            required property int index
            x: index * (divider.dashLength + divider.gap)
            y: 0
            width: divider.dashLength
            height: divider.thickness
            color: divider.color
        }
    }
}
