import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell

// One stored banner file: its kind's icon, its name and a delete button.
Rectangle {
    id: item
    required property string name
    required property bool video
    readonly property color danger: "#D32F2F"
    signal deleteRequested()

    objectName: "media:" + item.name
    implicitHeight: 60
    radius: 10
    color: TC.chip
    border.color: TC.border

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 6
        spacing: 12
        Rectangle {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 8
            color: Qt.rgba(1, 0.435, 0, 0.12)
            Text {
                anchors.centerIn: parent
                text: item.video ? "🎬" : "🖼"
                font.pixelSize: 20
            }
        }
        Label {
            Layout.fillWidth: true
            text: item.name
            color: TC.text1
            font.pixelSize: 14
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        ToolButton {
            id: deleteButton
            objectName: "deleteMedia"
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            // A red bin: lid, handle and body.
            contentItem: Item {
                Rectangle {
                    x: (parent.width - 6) / 2
                    y: (parent.height - 22) / 2
                    width: 6
                    height: 3
                    radius: 1
                    color: item.danger
                }
                Rectangle {
                    x: (parent.width - 18) / 2
                    y: (parent.height - 22) / 2 + 3
                    width: 18
                    height: 3
                    radius: 1
                    color: item.danger
                }
                Rectangle {
                    x: (parent.width - 14) / 2
                    y: (parent.height - 22) / 2 + 7
                    width: 14
                    height: 15
                    radius: 2
                    color: "transparent"
                    border.color: item.danger
                    border.width: 2
                }
            }
            onClicked: item.deleteRequested()
        }
    }
}
