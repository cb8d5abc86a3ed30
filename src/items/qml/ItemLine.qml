pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Items
import Brelvo.Shell

// One line of the items table: picture, name and description, price cell,
// type and status badges, the availability switch and "View".
Item {
    id: line
    required property ItemsController controller
    required property var row
    required property var columnWidths
    signal viewRequested

    readonly property bool veg: Number(row.item_type) === OrderStates.ItemType.Veg
    readonly property bool available: Number(row.status) === OrderStates.EntityStatus.Active
    readonly property string description: {
        const d = row.description === undefined || row.description === null ? "" : String(row.description)
        return d.length > 50 ? d.substring(0, 50) + "..." : d
    }

    objectName: "itemLine_" + row.id
    implicitHeight: 76

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 0

        Item {
            Layout.preferredWidth: line.columnWidths[0]
            Layout.fillHeight: true
            ItemPicture {
                anchors.verticalCenter: parent.verticalCenter
                width: 60
                height: 60
                source: line.row.thumb === undefined ? "" : line.row.thumb
            }
        }
        Column {
            Layout.preferredWidth: line.columnWidths[1]
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            Label {
                width: parent.width - 12
                text: line.row.name
                elide: Text.ElideRight
                color: TC.text1
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "itemDescription"
                width: parent.width - 12
                visible: line.description !== ""
                text: line.description
                elide: Text.ElideRight
                maximumLineCount: 1
                color: TC.text2
                font.pixelSize: 12
            }
        }
        InlinePriceEditor {
            Layout.preferredWidth: line.columnWidths[2]
            Layout.alignment: Qt.AlignVCenter
            controller: line.controller
            row: line.row
        }
        Item {
            Layout.preferredWidth: line.columnWidths[3]
            Layout.fillHeight: true
            ItemBadge {
                objectName: "typeBadge"
                anchors.verticalCenter: parent.verticalCenter
                text: line.veg ? "Veg" : "Non-Veg"
                tone: line.veg ? "#2E7D32" : "#C62828"
            }
        }
        Item {
            Layout.preferredWidth: line.columnWidths[4]
            Layout.fillHeight: true
            ItemBadge {
                objectName: "statusBadge"
                anchors.verticalCenter: parent.verticalCenter
                text: line.available ? "Available" : "Unavailable"
                tone: line.available ? "#2E7D32" : "#C62828"
            }
        }
        Item {
            Layout.preferredWidth: line.columnWidths[5]
            Layout.fillHeight: true
            AvailabilitySwitch {
                objectName: "availabilitySwitch"
                anchors.verticalCenter: parent.verticalCenter
                on: line.available
                onToggled: line.controller.toggleAvailability(line.row.id)
            }
        }
        Item {
            Layout.preferredWidth: line.columnWidths[6]
            Layout.fillHeight: true
            Button {
                font.capitalization: Font.MixedCase
                objectName: "viewButton"
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                text: "View"
                flat: true
                background: Rectangle {
                    radius: 6
                    color: "transparent"
                    border.color: "#FF6F00"
                }
                Material.foreground: "#FF6F00"
                onClicked: {
                    line.controller.showDetails(line.row.id)
                    line.viewRequested()
                }
            }
        }
    }
}
