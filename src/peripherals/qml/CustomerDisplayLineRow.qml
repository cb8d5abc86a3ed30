import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One cart line: quantity, name with its details and note, price.
Item {
    id: line
    required property var row
    required property int index

    implicitHeight: content.implicitHeight + 20

    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: 1
        visible: line.index > 0
        color: "#EEEEEE"
    }
    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 16

        Label {
            Layout.preferredWidth: 90
            Layout.alignment: Qt.AlignTop
            text: line.row.qty + " \u00D7"
            font.pixelSize: 26
            color: "#424242"
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: line.row.name
                wrapMode: Text.WordWrap
                font.pixelSize: 28
                color: "#212121"
            }
            Label {
                Layout.fillWidth: true
                visible: text !== ""
                text: line.row.detail
                wrapMode: Text.WordWrap
                font.pixelSize: 18
                color: "#757575"
            }
            Label {
                Layout.fillWidth: true
                visible: line.row.note !== ""
                text: "Note: " + line.row.note
                wrapMode: Text.WordWrap
                font.pixelSize: 18
                font.italic: true
                color: "#757575"
            }
        }
        Label {
            Layout.alignment: Qt.AlignTop
            text: line.row.price
            font.pixelSize: 28
            color: "#212121"
        }
    }
}
