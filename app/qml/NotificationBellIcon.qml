import QtQuick
import Brelvo.Shell
import Brelvo.App

// The bell: grey while nothing waits; while orders wait an orange bell over
// a pulsing halo with the red count, shaking at once and every 3 s.
Item {
    id: bell
    required property AttentionIconsController controller
    readonly property bool active: controller.bellLive && controller.bellTotal > 0
    property real pulse: 1.0

    objectName: "notificationBell"
    width: 44
    height: 44

    Item {
        id: group
        objectName: "bellGroup"
        anchors.fill: parent
        // Radians of the shake, shown in degrees.
        property real angle: 0
        rotation: angle * 180 / Math.PI

        Rectangle {
            objectName: "bellHalo"
            anchors.centerIn: parent
            width: 40
            height: 40
            radius: 20
            visible: bell.active
            color: "#FF6F00"
            scale: bell.pulse
            opacity: (2 - bell.pulse) * 0.18
        }
        PathIcon {
            objectName: "bellGlyph"
            anchors.centerIn: parent
            width: bell.controller.bellLive ? 26 : 28
            height: width
            path: "M12 22c1.1 0 2-.9 2-2h-4c0 1.1.89 2 2 2zm6-6v-5c0-3.07-1.64-5.64-4.5-6.32V4c0-.83-.67-1.5-1.5-1.5s-1.5.67-1.5 1.5v.68C7.63 5.36 6 7.92 6 11v5l-2 2v1h16v-1l-2-2z"
            color: bell.active ? "#FF6F00" : TC.icon
        }
        Rectangle {
            objectName: "bellBadge"
            visible: bell.active
            anchors.right: parent.right
            anchors.top: parent.top
            height: 18
            width: Math.max(18, badgeText.implicitWidth + 8)
            radius: 9
            color: "#E53935"
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: bell.controller.bellBadge
                color: "#FFFFFF"
                font.pixelSize: 10
                font.bold: true
            }
        }
    }

    SequentialAnimation {
        id: pulseAnimation
        loops: Animation.Infinite
        NumberAnimation { target: bell; property: "pulse"; from: 1.0; to: 1.28; duration: 900; easing.type: Easing.InOutQuad }
        NumberAnimation { target: bell; property: "pulse"; from: 1.28; to: 1.0; duration: 900; easing.type: Easing.InOutQuad }
    }
    // 600 ms: 0 → 0.12 (20 %) → −0.12 (30 %) → 0.1 (25 %) → 0 (25 %).
    SequentialAnimation {
        id: shakeAnimation
        NumberAnimation { target: group; property: "angle"; to: 0.12; duration: 120; easing.type: Easing.InOutQuad }
        NumberAnimation { target: group; property: "angle"; to: -0.12; duration: 180; easing.type: Easing.InOutQuad }
        NumberAnimation { target: group; property: "angle"; to: 0.1; duration: 150; easing.type: Easing.InOutQuad }
        NumberAnimation { target: group; property: "angle"; to: 0; duration: 150; easing.type: Easing.InOutQuad }
    }

    function rest() {
        pulseAnimation.stop()
        shakeAnimation.stop()
        bell.pulse = 1.0
        group.angle = 0
    }

    Connections {
        target: bell.controller
        function onShakeRequested() {
            shakeAnimation.stop()
            group.angle = 0
            shakeAnimation.start()
        }
        function onAnimatingChanged() {
            if (bell.controller.animating) {
                if (!pulseAnimation.running)
                    pulseAnimation.start()
            } else {
                bell.rest()
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: bell.controller.tapBell()
    }
}
