import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// A header action: icon and label in its accent on a light tint of it;
// while busy grey, a small ring in place of the icon (unless told not
// to), and deaf to taps.
Rectangle {
    id: button
    property string label
    property string glyph
    property color accent: "#1E88E5"
    property bool busy: false
    // Some screens show a busy button only greyed, without the ring.
    property bool ringWhenBusy: true
    signal clicked()

    readonly property color shown: busy ? "#9E9E9E" : accent
    implicitWidth: row.implicitWidth + 28
    implicitHeight: 40
    radius: 8
    color: Qt.rgba(shown.r, shown.g, shown.b, 0.12)
    border.color: Qt.rgba(shown.r, shown.g, shown.b, 0.35)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Item {
            width: 18
            height: 18
            anchors.verticalCenter: parent.verticalCenter
            Spinner {
                anchors.centerIn: parent
                visible: button.busy && button.ringWhenBusy
                size: 16
                color: button.shown
            }
            Label {
                anchors.centerIn: parent
                visible: !button.busy || !button.ringWhenBusy
                text: button.glyph
                color: button.shown
                font.pixelSize: 16
            }
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            color: button.shown
            font.pixelSize: 14
            font.bold: true
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: !button.busy
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
