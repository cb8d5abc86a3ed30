import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// One category of the layout preview: a handle and the name, dimmed with
// " (hidden)" when the category is hidden on this device. Pressing and
// moving drags it at once.
Rectangle {
    id: chip
    required property var entry
    required property int entryIndex
    required property var dragPage
    property bool fillWidth: false

    implicitWidth: fillWidth ? 220 : Math.min(260, content.implicitWidth + 24)
    implicitHeight: 44
    width: implicitWidth
    height: implicitHeight
    radius: 8
    color: TC.surface
    border.color: TC.border
    opacity: dragPage.dragFrom === entryIndex ? 0.35 : entry.hidden ? 0.5 : 1

    Row {
        id: content
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.right: chip.fillWidth ? parent.right : undefined
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Label {
            id: handle
            text: "⠿"
            color: TC.text3
            font.pixelSize: 16
        }
        Label {
            objectName: "name"
            width: chip.fillWidth ? parent.width - handle.width - 8
                                  : Math.min(implicitWidth, 220)
            text: chip.entry.name + (chip.entry.hidden ? " (hidden)" : "")
            elide: Text.ElideRight
            maximumLineCount: 1
            color: TC.text1
        }
    }

    MouseArea {
        anchors.fill: parent
        preventStealing: true
        cursorShape: Qt.OpenHandCursor
        onPressed: mouse => chip.dragPage.beginDrag(chip.entryIndex, chip.entry.name,
                                                    mapToItem(chip.dragPage, mouse.x, mouse.y))
        onPositionChanged: mouse => chip.dragPage.dragPoint = mapToItem(chip.dragPage, mouse.x, mouse.y)
        onReleased: mouse => chip.dragPage.endDrag(mapToItem(chip.dragPage, mouse.x, mouse.y))
        onCanceled: chip.dragPage.dragFrom = -1
    }
}
