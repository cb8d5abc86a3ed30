import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// One order line on the split screen: name, quantity, line total and the
// arrow toward the other bill, in its panel's colour.
Rectangle {
    id: tile
    // id, name, qtyText, totalText.
    property var line: ({})
    property color tone: "#FF6F00"
    property color edge: "#59FF6F00"
    property string arrow: ""
    property bool dragging: false

    signal tapped()
    signal pressBegan()
    signal pointerMoved(real x, real y)
    signal pressEnded()

    implicitHeight: 64
    radius: 10
    color: TC.card
    border.color: tile.edge
    opacity: tile.dragging ? 0.35 : 1

    Column {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: amount.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        Label {
            objectName: "splitTileName"
            width: parent.width
            text: tile.line.name || ""
            color: TC.text1
            font.pixelSize: 14
            font.bold: true
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Label {
            objectName: "splitTileQty"
            text: tile.line.qtyText || ""
            color: TC.text2
            font.pixelSize: 12
        }
    }
    Row {
        id: amount
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: tile.line.totalText || ""
            color: tile.tone
            font.pixelSize: 14
            font.bold: true
        }
        Label {
            visible: tile.arrow !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: tile.arrow
            color: tile.tone
            font.pixelSize: 18
        }
    }
    MouseArea {
        id: tileMouse
        property bool endedDrag: false
        anchors.fill: parent
        onPressed: {
            tileMouse.endedDrag = false
            tile.pressBegan()
        }
        onPositionChanged: function(mouse) {
            const point = tileMouse.mapToItem(tile, mouse.x, mouse.y)
            tile.pointerMoved(point.x, point.y)
        }
        onReleased: {
            tileMouse.endedDrag = tile.dragging
            tile.pressEnded()
        }
        onCanceled: tile.pressEnded()
        onClicked: if (!tileMouse.endedDrag) tile.tapped()
    }
}
