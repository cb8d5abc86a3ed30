import QtQuick
import Brelvo.Shell

// "Print Log" with the count of this terminal's prints of the order.
Item {
    id: logButton
    property int count: 0
    signal clicked()
    implicitWidth: logFrame.implicitWidth + 8
    implicitHeight: 45

    Rectangle {
        id: logFrame
        implicitWidth: logRow.implicitWidth + 28
        height: 45
        radius: 10
        color: TC.card
        border.color: "#FF6F00"
        Row {
            id: logRow
            anchors.centerIn: parent
            spacing: 8
            Text {
                text: "\u2630"
                color: "#FF6F00"
                font.pixelSize: 15
            }
            Text {
                text: "Print Log"
                color: "#FF6F00"
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: logButton.clicked()
        }
    }
    Rectangle {
        objectName: "printCountBadge"
        visible: logButton.count > 0
        x: logFrame.width - width / 2 - 4
        y: -8
        width: Math.max(22, countText.implicitWidth + 10)
        height: 22
        radius: 11
        color: "#FF6F00"
        border.color: TC.page
        border.width: 2
        Text {
            id: countText
            objectName: "printCount"
            anchors.centerIn: parent
            text: logButton.count
            color: "white"
            font.pixelSize: 11
            font.bold: true
        }
    }
}
