import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// A titled box: a bold title above its content.
Rectangle {
    id: card
    property string title
    property alias trailing: trailingSlot.data
    default property alias content: body.data

    implicitHeight: titleRow.height + body.implicitHeight + 44
    radius: 12
    color: TC.card
    border.color: TC.border

    Item {
        id: titleRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        height: 28
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: card.title
            color: TC.text1
            font.pixelSize: 17
            font.bold: true
        }
        Row {
            id: trailingSlot
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Column {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: titleRow.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 12
        spacing: 6
    }
}
