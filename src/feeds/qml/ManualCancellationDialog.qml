import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell

// A rejected platform order that the platform will not cancel by itself:
// stays until OK, a tap beside it does nothing.
Item {
    id: dialog
    property var notice: ({})
    signal dismissed()

    objectName: "manualCancellationDialog"
    visible: dialog.notice && dialog.notice.title !== undefined
    z: 10

    Rectangle {
        anchors.fill: parent
        color: "#66000000"
        MouseArea { anchors.fill: parent }
    }
    Rectangle {
        anchors.centerIn: parent
        width: Math.min(460, dialog.width - 48)
        height: content.implicitHeight + 44
        radius: 14
        color: TC.card
        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.margins: 22
            spacing: 14
            RowLayout {
                spacing: 10
                Label {
                    text: "\u26A0"
                    color: "#FF9800"
                    font.pixelSize: 24
                }
                Label {
                    objectName: "manualCancellationTitle"
                    Layout.fillWidth: true
                    text: dialog.notice && dialog.notice.title ? dialog.notice.title : ""
                    color: TC.text1
                    font.pixelSize: 18
                    font.bold: true
                    wrapMode: Text.Wrap
                }
            }
            Label {
                objectName: "manualCancellationText"
                Layout.fillWidth: true
                text: dialog.notice && dialog.notice.text ? dialog.notice.text : ""
                color: TC.text1
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            Button {
                id: okButton
                objectName: "manualCancellationOk"
                Layout.alignment: Qt.AlignRight
                text: "OK"
                onClicked: dialog.dismissed()
                contentItem: Label {
                    text: okButton.text
                    color: "#FF9800"
                    font.pixelSize: 15
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 80
                    implicitHeight: 38
                    radius: 8
                    color: okButton.down ? "#1AFF9800" : "transparent"
                }
            }
        }
    }
}
