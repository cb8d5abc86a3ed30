import QtQuick
import QtQuick.Layouts
import Brelvo.Shell

// A dialog's card: its title with an optional round close button, then its
// content below.
Rectangle {
    id: frame
    property string title
    property bool closable: true
    default property alias content: body.data
    signal closeRequested()
    implicitHeight: column.implicitHeight + 40
    radius: 14
    color: TC.card
    border.color: TC.border
    // Taps on the card stay on it.
    MouseArea {
        anchors.fill: parent
    }
    ColumnLayout {
        id: column
        x: 20
        y: 20
        width: frame.width - 40
        spacing: 16
        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: frame.title
                color: TC.text1
                font.pixelSize: 19
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Rectangle {
                objectName: "dialogClose"
                visible: frame.closable
                implicitWidth: 32
                implicitHeight: 32
                radius: 16
                color: TC.chip
                Text {
                    anchors.centerIn: parent
                    text: "\u2715"
                    color: TC.text1
                    font.pixelSize: 14
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: frame.closeRequested()
                }
            }
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: 10
        }
    }
}
