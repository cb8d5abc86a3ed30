import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One cart line: quantity, name with its details and note, price.
Item {
    id: row
    required property var modelData
    required property int index

    implicitHeight: content.implicitHeight + 20

    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: 1
        visible: row.index > 0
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
            text: row.modelData.qty + " \u00D7"
            font.pixelSize: 26
            color: "#424242"
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: row.modelData.name
                wrapMode: Text.WordWrap
                font.pixelSize: 28
                color: "#212121"
            }
            Label {
                Layout.fillWidth: true
                visible: text !== ""
                text: row.modelData.detail
                wrapMode: Text.WordWrap
                font.pixelSize: 18
                color: "#757575"
            }
            Label {
                Layout.fillWidth: true
                visible: row.modelData.note !== ""
                text: "Note: " + row.modelData.note
                wrapMode: Text.WordWrap
                font.pixelSize: 18
                font.italic: true
                color: "#757575"
            }
        }
        Label {
            Layout.alignment: Qt.AlignTop
            text: row.modelData.price
            font.pixelSize: 28
            color: "#212121"
        }
    }
}
