import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// A page bar button: greyed and deaf to taps when disabled.
Rectangle {
    id: button
    property string glyph
    signal clicked

    width: 36
    height: 36
    radius: 8
    color: enabled ? TC.surface : "transparent"
    border.color: enabled ? TC.border : TC.divider

    Label {
        anchors.centerIn: parent
        text: button.glyph
        font.pixelSize: 18
        color: button.enabled ? TC.text1 : TC.text3
    }
    MouseArea {
        anchors.fill: parent
        enabled: button.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
