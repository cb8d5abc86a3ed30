import QtQuick
import Brelvo.Shell

// The application root: hosts the routed screens (the splash screen first)
// and the notice messenger.
Item {
    id: root

    Rectangle {
        anchors.fill: parent
        color: TC.page

        Text {
            anchors.centerIn: parent
            text: "Brelvo POS"
            color: TC.text1
            font.family: "Quicksand"
            font.pixelSize: 32
            font.bold: true
        }
    }

    NoticeHost { messenger: true }
}
