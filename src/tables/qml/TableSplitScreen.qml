pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Tables

// The split of a table's order into two bills: the lines that stay and the
// lines that move to a new bill, by tap or drag, then one Split.
Rectangle {
    id: screen
    required property TableSplitController controller
    readonly property color stayTone: "#FF6F00"
    readonly property color moveTone: "#00897B"
    property point dragPoint: Qt.point(0, 0)
    property string dragName: ""

    objectName: "tableSplitScreen"
    color: TC.page

    // Which panel holds a point of the screen: "stay", "move" or "".
    function panelAt(px, py) {
        const inStay = screen.mapToItem(stayPanel, px, py)
        if (stayPanel.contains(inStay))
            return "stay"
        const inMove = screen.mapToItem(movePanel, px, py)
        return movePanel.contains(inMove) ? "move" : ""
    }

    function dragTo(tile, x, y) {
        const point = tile.mapToItem(screen, x, y)
        screen.dragPoint = point
        screen.controller.hoverPanel(screen.panelAt(point.x, point.y))
    }

    Rectangle {
        id: appBar
        objectName: "splitAppBar"
        width: parent.width
        height: 60
        color: TC.card
        ToolButton {
            id: backButton
            objectName: "splitBack"
            anchors.verticalCenter: parent.verticalCenter
            x: 6
            text: "\u2190"
            font.pixelSize: 20
            onClicked: screen.controller.back()
        }
        Column {
            anchors.left: backButton.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            Label {
                text: "Split Order"
                color: TC.text1
                font.pixelSize: 18
                font.bold: true
            }
            Label {
                objectName: "splitSubtitle"
                visible: text !== ""
                text: screen.controller.subtitle
                color: TC.text2
                font.pixelSize: 13
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: TC.border
        }
    }

    Column {
        objectName: "splitEmpty"
        visible: screen.controller.empty
        anchors.centerIn: parent
        spacing: 10
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "\u{1F9FE}"
            font.pixelSize: 40
            color: TC.text2
        }
        Label {
            text: "No items in this order"
            color: TC.text2
            font.pixelSize: 16
        }
    }

    Item {
        id: body
        visible: !screen.controller.empty
        anchors.top: appBar.bottom
        anchors.bottom: bottomBar.top
        width: parent.width

        Rectangle {
            id: instruction
            objectName: "splitInstruction"
            x: 12
            y: 10
            width: parent.width - 24
            height: instructionText.implicitHeight + 16
            radius: 8
            color: "#FFF3E0"
            border.color: "#59FF6F00"
            Label {
                id: instructionText
                anchors.verticalCenter: parent.verticalCenter
                x: 12
                width: parent.width - 24
                text: "Tap an item, or press and drag it, to move it between the two bills."
                color: "#E65100"
                font.pixelSize: 13
                wrapMode: Text.WordWrap
            }
        }

        Item {
            id: panels
            objectName: "splitPanels"
            readonly property bool sideBySide: screen.controller.sideBySide(body.width)
            anchors.top: instruction.bottom
            anchors.topMargin: 10
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            x: 12
            width: parent.width - 24

            TableSplitPanel {
                id: stayPanel
                objectName: "stayPanel"
                controller: screen.controller
                x: 0
                y: 0
                width: panels.sideBySide ? (panels.width - 12) / 2 : panels.width
                height: panels.sideBySide ? panels.height : (panels.height - 12) / 2
                title: "Stays on this bill"
                glyph: "\u{1F9FE}"
                summary: screen.controller.staySummary
                tone: screen.stayTone
                edge: "#59FF6F00"
                hoverFill: "#0DFF6F00"
                hovered: screen.controller.stayHover
                lines: screen.controller.stayItems
                arrow: "\u2192"
                emptyTitle: "Nothing left on this bill."
                emptyDetail: "At least one item must stay."
                onDragMoved: function(tile, x, y) { screen.dragTo(tile, x, y) }
                onDragStarted: function(name) { screen.dragName = name }
            }
            TableSplitPanel {
                id: movePanel
                objectName: "movePanel"
                controller: screen.controller
                x: panels.sideBySide ? stayPanel.width + 12 : 0
                y: panels.sideBySide ? 0 : stayPanel.height + 12
                width: stayPanel.width
                height: stayPanel.height
                title: "Moves to a new bill"
                glyph: "\u2795"
                summary: screen.controller.moveSummary
                tone: screen.moveTone
                edge: "#5900897B"
                hoverFill: "#0D00897B"
                hovered: screen.controller.moveHover
                lines: screen.controller.moveItems
                arrow: "\u2190"
                emptyTitle: "Tap or drag items here"
                emptyDetail: "to move them to a new bill."
                onDragMoved: function(tile, x, y) { screen.dragTo(tile, x, y) }
                onDragStarted: function(name) { screen.dragName = name }
            }
        }
    }

    Rectangle {
        id: bottomBar
        objectName: "splitBottomBar"
        visible: !screen.controller.empty
        anchors.bottom: parent.bottom
        width: parent.width
        height: visible ? 72 : 0
        color: TC.card
        Rectangle {
            width: parent.width
            height: 1
            color: TC.border
        }
        Row {
            id: leftButtons
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Button {
                objectName: "splitSelectAll"
                flat: true
                text: "Select all"
                enabled: screen.controller.selectAllEnabled
                onClicked: screen.controller.selectAll()
            }
            Button {
                objectName: "splitClear"
                flat: true
                text: "Clear"
                enabled: screen.controller.clearEnabled
                onClicked: screen.controller.clear()
            }
        }
        Column {
            anchors.left: leftButtons.right
            anchors.leftMargin: 12
            anchors.right: splitButton.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            Label {
                objectName: "splitTotals"
                width: parent.width
                text: screen.controller.totalsText
                color: TC.text1
                font.pixelSize: 14
                font.bold: true
                elide: Text.ElideRight
            }
            Label {
                objectName: "splitNote"
                width: parent.width
                visible: text !== ""
                text: screen.controller.noteText
                color: screen.controller.noteKind === "warning" ? "#EF6C00" : screen.moveTone
                font.pixelSize: 12
                elide: Text.ElideRight
            }
        }
        Button {
            id: splitButton
            objectName: "splitButton"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            enabled: !screen.controller.splitting
            implicitWidth: 168
            implicitHeight: 44
            background: Rectangle {
                radius: 10
                color: screen.controller.canSplit ? "#FF6F00" : "#73FF6F00"
            }
            contentItem: Item {
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    Spinner {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: screen.controller.splitting
                        size: 16
                        strokeWidth: 2
                        color: "white"
                    }
                    Label {
                        objectName: "splitCaption"
                        anchors.verticalCenter: parent.verticalCenter
                        text: screen.controller.splitCaption
                        color: "white"
                        font.pixelSize: 15
                        font.bold: true
                    }
                }
            }
            onClicked: screen.controller.pressSplit()
        }
    }

    // The dragged line, raised and centred on the pointer.
    Rectangle {
        objectName: "splitDragFeedback"
        visible: screen.controller.draggedId !== 0
        z: 10
        width: 220
        height: 52
        x: screen.dragPoint.x - width / 2
        y: screen.dragPoint.y - height / 2
        radius: 10
        opacity: 0.85
        color: TC.card
        border.color: screen.stayTone
        Label {
            anchors.centerIn: parent
            width: parent.width - 24
            text: screen.dragName
            color: TC.text1
            font.pixelSize: 14
            font.bold: true
            elide: Text.ElideRight
        }
    }
}
