import QtQuick
import QtQuick.Controls

// A plain or outlined button whose label shows exactly as written.
Button {
    id: control
    property color textColor: "#424242"
    property bool outlined: true
    flat: true

    contentItem: Label {
        text: control.text
        color: control.textColor
        opacity: control.enabled ? 1 : 0.45
        font.pixelSize: 14
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitWidth: 96
        implicitHeight: 38
        radius: 8
        color: control.down ? "#10000000" : "transparent"
        border.width: control.outlined ? 1 : 0
        border.color: "#BDBDBD"
    }
}
