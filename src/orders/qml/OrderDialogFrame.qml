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
    // A busy accept is greyed with a small spinner and takes no tap.
    property bool acceptBusy: false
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
                    visible: frame.acceptText !== ""
                    implicitWidth: acceptLabel.implicitWidth + 32 + (frame.acceptBusy ? 24 : 0)
                    implicitHeight: 38
                    radius: 8
                    color: frame.acceptColor
                    opacity: frame.acceptBusy ? 0.5 : 1
                    BusyIndicator {
                        visible: frame.acceptBusy
                        running: visible
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                    }
                    Label {
                        id: acceptLabel
                        anchors.centerIn: parent
                        anchors.horizontalCenterOffset: frame.acceptBusy ? 12 : 0
                        text: frame.acceptText
                        color: "white"
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: !frame.acceptBusy
                        cursorShape: Qt.PointingHandCursor
                        onClicked: frame.accepted()
                    }
                }
            }
        }
    }
}
