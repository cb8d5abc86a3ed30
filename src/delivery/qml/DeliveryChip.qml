import QtQuick
import QtQuick.Controls

// A rounded status pill: its text in a colour on a pale tint of it.
Rectangle {
    id: chip
    property var model: ({})
    implicitWidth: label.implicitWidth + 20
    implicitHeight: 24
    radius: 12
    color: chip.model.background ?? "transparent"

    Label {
        id: label
        objectName: "chipText"
        anchors.centerIn: parent
        text: chip.model.text ?? ""
        color: chip.model.color ?? "#616161"
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }
}
