import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// An outlined courier control with an optional spinner before its text.
Rectangle {
    id: control
    property string text
    property bool busy: false
    property color tone: "#FF6F00"
    property bool filled: false
    readonly property real spinnerRoom: control.busy ? 20 : 0
    signal clicked()
    implicitWidth: Math.min(buttonLabel.implicitWidth, 320) + control.spinnerRoom + 24
    implicitHeight: 36
    radius: 8
    color: control.filled ? control.tone : Qt.rgba(control.tone.r, control.tone.g, control.tone.b, 0.08)
    border.color: Qt.rgba(control.tone.r, control.tone.g, control.tone.b, control.enabled ? 0.6 : 0.25)
    opacity: control.enabled || control.busy ? 1 : 0.5

    Spinner {
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        visible: control.busy
        size: 14
        color: control.filled ? "white" : control.tone
    }
    Label {
        id: buttonLabel
        objectName: "buttonText"
        x: 12 + control.spinnerRoom
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, control.width - 24 - control.spinnerRoom)
        text: control.text
        elide: Text.ElideRight
        color: control.filled ? "white" : control.tone
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    MouseArea {
        anchors.fill: parent
        enabled: control.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: control.clicked()
    }
}
