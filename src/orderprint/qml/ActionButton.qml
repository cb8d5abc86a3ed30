import QtQuick
import QtQuick.Controls

// A filled button of one colour with a white label, whatever the style.
Button {
    id: button
    property color fill: "#FB8C00"
    font.bold: true
    leftPadding: 20
    rightPadding: 20
    contentItem: Text {
        text: button.text
        font: button.font
        color: "#FFFFFF"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 40
        radius: 8
        color: !button.enabled ? "#BDBDBD" : button.down ? Qt.darker(button.fill, 1.15) : button.fill
    }
}
