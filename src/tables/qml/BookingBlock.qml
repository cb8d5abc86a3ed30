import QtQuick
import QtQuick.Controls

// One booking on the hour grid, placed and coloured by the controller.
Rectangle {
    id: bookingBlock
    required property var block
    signal opened(int id)

    objectName: "bookingBlock:" + bookingBlock.block.id
    x: bookingBlock.block.x
    y: bookingBlock.block.y
    width: bookingBlock.block.width
    height: bookingBlock.block.height
    radius: 6
    color: bookingBlock.block.background
    clip: true

    Rectangle {
        width: 3
        height: parent.height
        radius: 2
        color: bookingBlock.block.bar
    }

    Column {
        x: 8
        y: 4
        width: parent.width - 12
        spacing: 1
        Row {
            width: parent.width
            spacing: 4
            Label {
                objectName: "blockName"
                width: Math.min(implicitWidth, parent.width - (pill.visible ? pill.width + 4 : 0))
                text: bookingBlock.block.name
                color: bookingBlock.block.color
                font.pixelSize: 13
                font.weight: bookingBlock.block.bold ? Font.Bold : Font.DemiBold
                elide: Text.ElideRight
            }
            Rectangle {
                id: pill
                visible: bookingBlock.block.pill !== ""
                width: pillText.implicitWidth + 10
                height: 16
                radius: 8
                color: bookingBlock.block.pillTint
                Label {
                    id: pillText
                    objectName: "blockPill"
                    anchors.centerIn: parent
                    text: bookingBlock.block.pill
                    color: bookingBlock.block.color
                    font.pixelSize: 10
                    font.bold: true
                }
            }
        }
        Label {
            objectName: "blockTime"
            visible: text !== ""
            width: parent.width
            text: bookingBlock.block.timeLine
            color: bookingBlock.block.timeColor
            font.pixelSize: 11
            elide: Text.ElideRight
        }
        Label {
            objectName: "blockExtra"
            visible: text !== ""
            width: parent.width
            text: bookingBlock.block.extraLine
            color: bookingBlock.block.extraColor
            font.pixelSize: 11
            elide: Text.ElideRight
        }
    }

    TapHandler {
        onTapped: bookingBlock.opened(bookingBlock.block.id)
    }
}
