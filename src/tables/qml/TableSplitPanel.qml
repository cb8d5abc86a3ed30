pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Tables

// One bill of the split screen: its header and summary, its lines, and the
// highlight while a line of the other bill is dragged over it.
Rectangle {
    id: panel
    required property TableSplitController controller
    property string title: ""
    property string glyph: ""
    property string summary: ""
    property color tone: "#FF6F00"
    property color edge: "#59FF6F00"
    property color hoverFill: "transparent"
    property bool hovered: false
    property var lines: []
    property string arrow: ""
    property string emptyTitle: ""
    property string emptyDetail: ""

    signal dragMoved(Item tile, real x, real y)
    signal dragStarted(string name)

    radius: 12
    color: panel.hovered ? panel.hoverFill : TC.card
    border.color: panel.hovered ? panel.tone : TC.border
    border.width: panel.hovered ? 3 : 1

    Row {
        id: header
        x: 12
        y: 10
        spacing: 8
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: panel.glyph
            color: panel.tone
            font.pixelSize: 18
        }
        Column {
            Label {
                text: panel.title
                color: panel.tone
                font.pixelSize: 15
                font.bold: true
            }
            Label {
                objectName: "panelSummary"
                text: panel.summary
                color: TC.text2
                font.pixelSize: 12
            }
        }
    }

    Column {
        objectName: "panelEmpty"
        visible: panel.lines.length === 0
        anchors.centerIn: list
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: panel.emptyTitle
            color: "#9E9E9E"
            font.pixelSize: 14
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: panel.emptyDetail
            color: "#9E9E9E"
            font.pixelSize: 13
        }
    }

    ListView {
        id: list
        anchors.top: header.bottom
        anchors.topMargin: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        x: 10
        width: parent.width - 20
        clip: true
        spacing: 8
        interactive: panel.controller.draggedId === 0
        model: panel.lines
        delegate: TableSplitTile {
            id: tileItem
            required property var modelData
            objectName: "splitTile_" + tileItem.modelData.id
            width: list.width
            line: tileItem.modelData
            tone: panel.tone
            edge: panel.edge
            arrow: panel.arrow
            dragging: panel.controller.draggedId === tileItem.modelData.id
            onTapped: panel.controller.toggle(tileItem.modelData.id)
            onPressBegan: {
                panel.dragStarted(tileItem.modelData.name)
                panel.controller.pressTile(tileItem.modelData.id)
            }
            onPointerMoved: function(x, y) {
                if (tileItem.dragging)
                    panel.dragMoved(tileItem, x, y)
            }
            onPressEnded: panel.controller.releaseTile()
        }
    }
}
