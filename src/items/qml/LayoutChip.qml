import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// A toggle chip of the layout page: a ticked or empty box and its label.
Rectangle {
    id: chip
    property string label
    property bool ticked: false
    signal tapped

    implicitWidth: row.implicitWidth + 24
    implicitHeight: 40
    radius: 20
    color: ticked ? Qt.rgba(1, 0.44, 0, 0.12) : TC.surface
    border.color: ticked ? "#FF6F00" : TC.border

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Label {
            text: chip.ticked ? "☑" : "☐"
            color: chip.ticked ? "#FF6F00" : TC.text2
            font.pixelSize: 18
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            color: TC.text1
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.tapped()
    }
}
