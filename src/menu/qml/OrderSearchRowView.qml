import QtQuick
import Brelvo.Shell

// One order of the search dropdown: number and status chip, customer and
// table, total and what a tap does.
Rectangle {
    id: row
    property var order: ({})
    signal tapped

    readonly property var chipColours: ({
        "amber": ["#FEF3C7", "#92400E"],
        "blue": ["#DBEAFE", "#1D4ED8"],
        "green": ["#DCFCE7", "#15803D"],
        "red": ["#FEE2E2", "#B91C1C"],
        "grey": ["#F2F4F7", "#475467"]
    })
    readonly property var chip: chipColours[order.chip] || chipColours["grey"]

    implicitHeight: 60
    radius: 8
    color: hover.hovered ? TC.chip : "transparent"

    HoverHandler {
        id: hover
    }
    // The FILTERS button lies under the dropdown.
    ExclusiveTapHandler {
        onTapped: row.tapped()
    }

    Column {
        anchors.left: parent.left
        anchors.right: right.left
        anchors.leftMargin: 10
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Row {
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "#" + row.order.number
                color: TC.text1
                font.pixelSize: 14
                font.bold: true
            }
            Rectangle {
                objectName: "statusChip"
                anchors.verticalCenter: parent.verticalCenter
                width: status.implicitWidth + 12
                height: status.implicitHeight + 4
                radius: 6
                color: row.chip[0]
                Text {
                    id: status
                    anchors.centerIn: parent
                    text: row.order.status
                    color: row.chip[1]
                    font.pixelSize: 11
                    font.bold: true
                }
            }
        }
        Row {
            spacing: 6
            Text {
                text: "\u{1F464} " + row.order.customer
                color: TC.text2
                font.pixelSize: 12
            }
            Text {
                visible: row.order.table.length > 0
                text: "\u2022 \u{1FA91} " + row.order.table
                color: TC.text2
                font.pixelSize: 12
            }
        }
    }
    Column {
        id: right
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            anchors.right: parent.right
            text: row.order.total
            color: TC.text1
            font.pixelSize: 14
            font.bold: true
        }
        Text {
            anchors.right: parent.right
            text: row.order.openable ? "Open in cart" : "View details"
            color: row.order.openable ? "#FF6F00" : TC.text3
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }
}
