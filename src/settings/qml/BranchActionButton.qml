import QtQuick

// The page's raised orange button: a white glyph and a white semi-bold text.
Rectangle {
    id: button
    property string glyph
    property string text
    signal clicked()

    implicitWidth: row.implicitWidth + 36
    implicitHeight: 44
    radius: 22
    color: tap.pressed ? "#E65100" : "#FF6F00"

    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.topMargin: 3
        anchors.bottomMargin: -3
        radius: parent.radius
        color: Qt.rgba(0, 0, 0, 0.18)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.glyph
            font.pixelSize: 16
            color: "white"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            font.family: "Quicksand"
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: "white"
        }
    }
    TapHandler {
        id: tap
        onTapped: button.clicked()
    }
}
