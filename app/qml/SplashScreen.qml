import QtQuick
import Brelvo.Shell
import Brelvo.App

// The splash screen: the brand animation and one line of status while the
// settings and the menu are made ready.
Rectangle {
    id: screen
    required property SplashController controller

    color: TC.page

    Component.onCompleted: controller.screenShown()
    Component.onDestruction: controller.screenGone()

    Column {
        anchors.centerIn: parent
        spacing: 0

        BootLogo {
            anchors.horizontalCenter: parent.horizontalCenter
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
                objectName: "splashStatus"
                anchors.verticalCenter: parent.verticalCenter
                text: screen.controller.status
                color: TC.isDark ? "#9E9E9E" : "#757575"
                font.family: "Quicksand"
                font.pixelSize: 14
            }
        }
    }
}
