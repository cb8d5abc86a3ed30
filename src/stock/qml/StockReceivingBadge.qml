import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// A status in its colour on a light tint of it, with a stronger border.
Rectangle {
    id: badge
    property string label
    // "grey", "blue", "green", "red" or "orange".
    property string tone: "grey"
    property real tint: 0.12
    property real edge: 0.4
    readonly property color hue: tone === "blue" ? "#1976D2"
        : tone === "green" ? "#2E7D32"
        : tone === "red" ? "#D32F2F"
        : tone === "orange" ? "#EF6C00"
        : "#9E9E9E"

    implicitWidth: badgeLabel.implicitWidth + 16
    implicitHeight: 22
    radius: 11
    color: Qt.rgba(badge.hue.r, badge.hue.g, badge.hue.b, badge.tint)
    border.color: Qt.rgba(badge.hue.r, badge.hue.g, badge.hue.b, badge.edge)

    Label {
        id: badgeLabel
        objectName: "badgeLabel"
        anchors.centerIn: parent
        text: badge.label
        color: badge.tone === "grey" ? TC.text2 : badge.hue
        font.pixelSize: 12
        font.bold: true
    }
}
