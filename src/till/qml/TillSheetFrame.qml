import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// A bottom sheet of the till over the whole window: centred, at most 480
// wide, rounded top corners, its content scrolled when taller than the
// window.
Popup {
    id: sheet
    default property alias content: body.data
    readonly property real sheetHeight: body.childrenRect.height

    parent: Overlay.overlay
    modal: true
    dim: true
    width: parent ? Math.min(480, parent.width) : 480
    height: parent ? Math.min(sheet.sheetHeight + topPadding + bottomPadding, parent.height)
                   : sheet.sheetHeight
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    topPadding: 12
    bottomPadding: 20
    leftPadding: 20
    rightPadding: 20

    background: Rectangle {
        color: TC.card
        radius: 16
        // Square lower corners: the sheet sits on the window's edge.
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 16
            color: TC.card
        }
    }

    Flickable {
        id: scroller
        objectName: "sheetScroller"
        anchors.fill: parent
        contentHeight: body.childrenRect.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Item {
            id: body
            width: scroller.width
        }
    }
}
