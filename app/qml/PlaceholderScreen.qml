import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.App

// Stands in for a screen of a subsystem not in this build: its name, and a
// way back.
Rectangle {
    id: screen
    property string screenName
    property AppNavigator navigator
    property bool clockOutMode: false

    objectName: "placeholder:" + screenName
    color: TC.page

    Column {
        anchors.centerIn: parent
        spacing: 12

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "🚧"
            font.pixelSize: 48
        }
        Text {
            objectName: "placeholderTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            // "PrinterSettingsScreen" reads "Printer Settings".
            text: screen.screenName.replace(/Screen$/, "").replace(/([a-z])([A-Z])/g, "$1 $2")
            color: TC.text1
            font.family: "Quicksand"
            font.pixelSize: 24
            font.bold: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "This screen is not available in this version yet."
            color: TC.text2
            font.family: "Quicksand"
            font.pixelSize: 15
        }
        Button {
            objectName: "placeholderBack"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: screen.navigator !== null && screen.navigator.history.length > 1
            text: "Back"
            onClicked: screen.navigator.pop()
        }
    }
}
