import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Orders

// How many items an order has, as a small pill; nothing below one item.
Rectangle {
    id: chip
    property int count: 0
    readonly property string label: OrderLook.itemCountText(chip.count)

    objectName: "itemCountChip"
    visible: chip.label !== ""
    implicitWidth: chip.visible ? row.implicitWidth + 14 : 0
    implicitHeight: chip.visible ? row.implicitHeight + 6 : 0
    radius: height / 2
    color: TC.chip
    border.color: TC.border
    border.width: 1

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Label {
            text: "\u25A4"
            color: TC.text2
            font.pixelSize: 11
        }
        Label {
            objectName: "itemCountText"
            text: chip.label
            color: TC.text1
            font.pixelSize: 11
            font.bold: true
        }
    }
}
