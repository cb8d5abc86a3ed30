pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Settings

// Eight sample tiles in the staged style and items per row.
ColumnLayout {
    id: preview
    required property PosSettingsController controller
    readonly property bool withImages: preview.controller.tempButtonStyle === "with_image"
    readonly property int columns: preview.controller.previewColumns(grid.width,
        preview.controller.tempGridColumns, preview.withImages)
    readonly property var samples: [
        ["Margherita Pizza", "$12.99"], ["Caesar Salad", "$8.99"], ["Pasta Carbonara", "$14.99"],
        ["Grilled Chicken", "$16.99"], ["Vegetable Soup", "$6.99"], ["Fish & Chips", "$13.99"],
        ["Beef Burger", "$11.99"], ["Chocolate Cake", "$7.99"]]

    spacing: 10
    RowLayout {
        Layout.fillWidth: true
        Label {
            text: "Preview"
            color: TC.text1
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        Rectangle {
            implicitWidth: badge.implicitWidth + 16
            implicitHeight: badge.implicitHeight + 6
            radius: height / 2
            color: Qt.rgba(1, 0.435, 0, 0.12)
            Label {
                id: badge
                objectName: "previewBadge"
                anchors.centerIn: parent
                text: preview.withImages ? "With Image" : "Without Image"
                color: "#FF6F00"
                font.pixelSize: 12
            }
        }
    }
    Item {
        id: grid
        objectName: "previewGrid"
        Layout.fillWidth: true
        Layout.preferredHeight: 380
        clip: true
        readonly property real tileWidth: (grid.width - 12 * (preview.columns - 1)) / preview.columns
        readonly property real tileHeight: preview.withImages ? grid.tileWidth / 0.8 : grid.tileWidth

        Repeater {
            model: preview.samples
            delegate: Rectangle {
                id: tile
                required property int index
                required property var modelData
                x: (tile.index % preview.columns) * (grid.tileWidth + 12)
                y: Math.floor(tile.index / preview.columns) * (grid.tileHeight + 12)
                width: grid.tileWidth
                height: grid.tileHeight
                radius: 10
                color: TC.card
                border.color: TC.border

                Rectangle {
                    visible: preview.withImages
                    width: parent.width
                    height: parent.height * 0.6
                    radius: 10
                    color: TC.chip
                    Text {
                        anchors.centerIn: parent
                        text: "🖼"
                        font.pixelSize: 24
                        color: TC.icon
                    }
                }
                Column {
                    visible: preview.withImages
                    x: 8
                    y: parent.height * 0.6 + 6
                    width: parent.width - 16
                    Label {
                        width: parent.width
                        text: tile.modelData[0]
                        color: TC.text1
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                    Label {
                        width: parent.width
                        text: tile.modelData[1]
                        color: "#FF6F00"
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                }
                Column {
                    visible: !preview.withImages
                    anchors.centerIn: parent
                    width: parent.width - 12
                    spacing: 4
                    Label {
                        width: parent.width
                        text: tile.modelData[0]
                        color: TC.text1
                        font.pixelSize: 12
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                    Label {
                        width: parent.width
                        text: tile.modelData[1]
                        color: "#FF6F00"
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
