import QtQuick
import QtQuick.Controls

// A plan's status pill in its status colour. While the plan can move on
// (planned, in progress) it has a border and a drop-down mark and a tap
// asks for the next status; otherwise it only shows the label.
Rectangle {
    id: badge
    property var plan: ({})
    readonly property color tint: badge.plan.statusColour ?? "#2196F3"
    readonly property bool tappable: (badge.plan.nextStatuses ?? []).length > 0
    signal tapped()

    implicitWidth: Math.max(130, content.implicitWidth + 24)
    implicitHeight: 32
    radius: 16
    color: Qt.rgba(badge.tint.r, badge.tint.g, badge.tint.b, 0.12)
    border.width: badge.tappable ? 1 : 0
    border.color: badge.tint

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 4
        Label {
            objectName: "statusLabel"
            text: badge.plan.statusLabel ?? ""
            color: badge.tint
            font.pixelSize: 13
            font.weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            objectName: "statusDropDown"
            visible: badge.tappable
            text: "\u25BE"
            color: badge.tint
            font.pixelSize: 13
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        objectName: "statusBadgeArea"
        anchors.fill: parent
        enabled: badge.tappable
        cursorShape: badge.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: badge.tapped()
    }
}
