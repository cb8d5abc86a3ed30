import QtQuick

// The status in upper case beside its icon, on its colour at 10 % inside a
// border of it at 30 %. A badge map still empty (the page before its order
// is read) shows the grey of no status.
Rectangle {
    id: badgeBox
    property var badge: null
    readonly property color tone: (badgeBox.badge && badgeBox.badge.color) || "#616161"
    implicitWidth: badgeRow.implicitWidth + 20
    implicitHeight: badgeRow.implicitHeight + 10
    radius: 8
    color: Qt.rgba(badgeBox.tone.r, badgeBox.tone.g, badgeBox.tone.b, 0.1)
    border.color: Qt.rgba(badgeBox.tone.r, badgeBox.tone.g, badgeBox.tone.b, 0.3)

    Row {
        id: badgeRow
        anchors.centerIn: parent
        spacing: 6
        Text {
            text: (badgeBox.badge && badgeBox.badge.icon) || ""
            color: badgeBox.tone
            font.pixelSize: 13
        }
        Text {
            objectName: "statusText"
            text: (badgeBox.badge && badgeBox.badge.text) || ""
            color: badgeBox.tone
            font.pixelSize: 12
            font.weight: Font.Bold
        }
    }
}
