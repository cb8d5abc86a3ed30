import QtQuick
import Brelvo.Shell

// The first thing the user sees: the animated logo, a small spinner with the
// start-up status, and a hint when the status has not moved for a while.
Rectangle {
    id: screen
    required property BootScreenController controller
    readonly property color textColor: TC.isDark ? "#9E9E9E" : "#616161"

    color: TC.page

    Component.onCompleted: controller.start()
    Component.onDestruction: controller.stop()

    Column {
        anchors.centerIn: parent
        spacing: 0

        Loader {
            id: logo
            anchors.horizontalCenter: parent.horizontalCenter
            width: 240
            height: 240
            source: "BootLogo.qml"
        }

        Item { width: 1; height: 32 }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 15

            Spinner {
                anchors.verticalCenter: parent.verticalCenter
                size: 14
                strokeWidth: 2
                color: "#FF6F00"
            }
            Text {
                objectName: "bootStatus"
                anchors.verticalCenter: parent.verticalCenter
                text: screen.controller.status
                color: screen.textColor
                font.family: "Quicksand"
                font.pixelSize: 14
            }
        }

        Item { width: 1; height: 14 }

        Text {
            objectName: "slowHint"
            anchors.horizontalCenter: parent.horizontalCenter
            text: screen.controller.slowHintText
            color: screen.textColor
            font.family: "Quicksand"
            font.pixelSize: 12
            opacity: screen.controller.slowHintVisible ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 400 } }
        }
    }
}
