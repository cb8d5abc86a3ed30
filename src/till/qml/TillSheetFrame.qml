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

    background: PopupFrame {
        radius: 16
        edge: "bottom" // the sheet stands on the window's bottom edge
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
