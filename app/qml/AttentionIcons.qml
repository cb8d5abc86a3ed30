pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.App

// The app bar's attention icons: reservations, missed calls, the bell.
Row {
    id: icons
    required property AppNavigator navigator
    property bool shown: true
    readonly property AttentionIconsController controller: attention

    signal incomingOrdersRequested()

    objectName: "attentionIcons"
    spacing: 4

    AttentionIconsController {
        id: attention
        navigator: icons.navigator
        shown: icons.shown
        onIncomingOrdersPanelRequested: icons.incomingOrdersRequested()
    }
    // After the first frame, as the bell's own start.
    Timer {
        interval: 0
        running: true
        onTriggered: attention.firstFrame()
    }

    component BadgedIcon: Item {
        id: badged
        property string path
        property color glyphColor
        property string badge
        property color badgeColor
        property string tip
        signal tapped()
        width: 44
        height: 44
        anchors.verticalCenter: parent?.verticalCenter
        PathIcon {
            objectName: badged.objectName + "Glyph"
            anchors.centerIn: parent
            width: 24
            height: 24
            path: badged.path
            color: badged.glyphColor
        }
        Rectangle {
            objectName: badged.objectName + "Badge"
            visible: badged.badge.length > 0
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: 2
            height: 16
            width: Math.max(16, badgeLabel.implicitWidth + 6)
            radius: 8
            color: badged.badgeColor
            Text {
                id: badgeLabel
                anchors.centerIn: parent
                text: badged.badge
                color: "#FFFFFF"
                font.pixelSize: 9
                font.bold: true
            }
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: badged.tapped()
        }
        ToolTip.visible: area.containsMouse
        ToolTip.text: badged.tip
    }

    BadgedIcon {
        objectName: "reservationsIcon"
        visible: attention.reservationsShown
        path: "M17 12h-5v5h5v-5zM16 1v2H8V1H6v2H5c-1.11 0-1.99.9-1.99 2L3 19c0 1.1.89 2 2 2h14c1.1 0 2-.9 2-2V5c0-1.1-.9-2-2-2h-1V1h-2zm3 18H5V8h14v11z"
        glyphColor: attention.newReservations ? "#9C27B0" : TC.icon
        badge: attention.reservationBadge
        badgeColor: attention.newReservations ? "#E53935" : "#FF6F00"
        tip: "Reservations & Appointments"
        onTapped: attention.tapReservations()
    }
    BadgedIcon {
        objectName: "missedCallsIcon"
        visible: attention.missedCallsShown
        path: "M6.5 5.5L12 11l7-7-1-1-6 6-4.5-4.5H11V3H5v6h1.5V5.5zm17.21 11.17C20.66 13.78 16.54 12 12 12 7.46 12 3.34 13.78.29 16.67c-.18.18-.29.43-.29.71s.11.53.29.71l2.48 2.48c.18.18.43.29.71.29.27 0 .52-.11.7-.28.79-.74 1.69-1.36 2.66-1.85.33-.16.56-.5.56-.9v-3.1c1.45-.48 3-.73 4.6-.73 1.6 0 3.15.25 4.6.72v3.1c0 .39.23.74.56.9.98.49 1.87 1.12 2.67 1.85.18.18.43.28.7.28.28 0 .53-.11.71-.29l2.48-2.48c.18-.18.29-.43.29-.71s-.12-.52-.3-.7z"
        glyphColor: "#C62828"
        badge: attention.missedCallsBadge
        badgeColor: "#C62828"
        tip: "Missed calls"
        onTapped: attention.tapMissedCalls()
    }
    NotificationBellIcon {
        anchors.verticalCenter: parent.verticalCenter
        controller: attention
    }
}
