import QtQuick
import QtQuick.Controls

// "Print KOT" in the accent colour; held while the plan's print runs.
Rectangle {
    id: button
    property color accent: "#FF6F00"
    property bool busy: false
    signal pressed()

    implicitWidth: content.implicitWidth + 28
    implicitHeight: 36
    radius: 8
    color: button.accent
    opacity: button.busy ? 0.45 : 1

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        Label {
            text: "\u{1F5A8}"
            color: "white"
            font.pixelSize: 14
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            objectName: "printLabel"
            text: "Print KOT"
            color: "white"
            font.pixelSize: 14
            font.weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        objectName: "printArea"
        anchors.fill: parent
        // Swallows taps while busy, so the card under it does not open.
        cursorShape: button.busy ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: {
            if (!button.busy)
                button.pressed()
        }
    }
}
