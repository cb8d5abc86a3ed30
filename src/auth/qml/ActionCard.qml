import QtQuick
import Brelvo.Shell

// One choice of the logout sheet: a tinted icon, a title and description,
// and the button that picks it.
Rectangle {
    id: card
    property string icon
    property color iconColor
    property color iconBackground
    property string title
    property string description
    property string actionLabel
    property color buttonColor
    signal triggered()

    height: 84
    radius: 12
    color: TC.surface
    border.color: TC.border

    Rectangle {
        id: badge
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        radius: 22
        color: card.iconBackground
        Text {
            anchors.centerIn: parent
            text: card.icon
            color: card.iconColor
            font.pixelSize: 22
        }
    }
    Column {
        anchors.left: badge.right
        anchors.leftMargin: 12
        anchors.right: button.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            text: card.title
            color: TC.text1
            font.family: "Quicksand"
            font.pixelSize: 15
            font.bold: true
        }
        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            text: card.description
            color: TC.text2
            font.family: "Quicksand"
            font.pixelSize: 12
        }
    }
    FilledButton {
        id: button
        objectName: card.objectName + "Button"
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        text: card.actionLabel
        fill: card.buttonColor
        onClicked: card.triggered()
    }
}
