import QtQuick
import Brelvo.Shell

// The grab bar on top of a sheet; draggable only when the sheet says so.
Item {
    id: bar
    property bool draggable: false
    signal draggedDown()

    implicitHeight: 20
    Rectangle {
        anchors.centerIn: parent
        width: 40
        height: 4
        radius: 2
        color: TC.border
    }
    DragHandler {
        enabled: bar.draggable
        target: null
        yAxis.enabled: true
        xAxis.enabled: false
        onActiveChanged: {
            if (!active && translation.y > 40)
                bar.draggedDown()
        }
    }
}
