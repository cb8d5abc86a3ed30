import QtQuick
import Brelvo.Shell

// A white card, corner radius 16, with a soft shadow, stacking its
// children from the top inside the given inner spacing.
Item {
    id: container
    property real padding: 0
    default property alias content: column.data

    implicitHeight: column.implicitHeight + 2 * padding

    Rectangle {
        id: shadowSource
        anchors.fill: parent
        anchors.margins: -2
        anchors.topMargin: 3
        anchors.bottomMargin: -7
        radius: 18
        color: Qt.rgba(0, 0, 0, 0.06)
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: TC.card
    }
    Column {
        id: column
        x: container.padding
        y: container.padding
        width: container.width - 2 * container.padding
    }
}
