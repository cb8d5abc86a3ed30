import QtQuick
import QtQuick.Controls

// The page's main action: white text on the accent colour, greyed while disabled.
Button {
    id: button
    property bool busy: false

    font.capitalization: Font.MixedCase
    font.weight: Font.DemiBold
    leftPadding: 18
    rightPadding: 18
    background: Rectangle {
        implicitWidth: 96
        implicitHeight: 40
        radius: 8
        color: !button.enabled ? "#FFCC80" : button.down ? "#E65100" : "#FF6F00"
    }
    contentItem: Label {
        text: button.text
        font: button.font
        color: button.busy ? "transparent" : "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        BusyIndicator {
            anchors.centerIn: parent
            width: 22
            height: 22
            visible: button.busy
            running: visible
        }
    }
}
