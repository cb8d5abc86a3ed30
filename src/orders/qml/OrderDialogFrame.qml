import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell

// A modal card over the whole screen with a title, its content and a row of
// buttons; a tap outside does not close it.
Item {
    id: frame
    property string title
    property real cardWidth: 450
    property string cancelText: "Cancel"
    property string acceptText
    property color acceptColor: "#FF6F00"
    default property alias content: body.data
    signal cancelled
    signal accepted

    anchors.fill: parent
    z: 900

    Rectangle {
        anchors.fill: parent
        color: "#66000000"
        MouseArea { anchors.fill: parent }
    }
    Rectangle {
        objectName: "dialogCard"
        anchors.centerIn: parent
        width: Math.min(frame.cardWidth, frame.width - 48)
        height: column.implicitHeight + 48
        radius: 14
        color: TC.card
        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 16
            Label {
                objectName: "dialogTitle"
                Layout.fillWidth: true
                text: frame.title
                color: TC.text1
                font.pixelSize: 18
                font.bold: true
                wrapMode: Text.Wrap
            }
            ColumnLayout {
                id: body
                Layout.fillWidth: true
                spacing: 12
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 10
                Button {
                    font.capitalization: Font.MixedCase
                    objectName: "dialogCancel"
                    text: frame.cancelText
                    flat: true
                            onClicked: frame.cancelled()
                }
                Rectangle {
                    objectName: "dialogAccept"
                    implicitWidth: acceptLabel.implicitWidth + 32
                    implicitHeight: 38
                    radius: 8
                    color: frame.acceptColor
                    Label {
                        id: acceptLabel
                        anchors.centerIn: parent
                        text: frame.acceptText
                        color: "white"
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: frame.accepted()
                    }
                }
            }
        }
    }
}
