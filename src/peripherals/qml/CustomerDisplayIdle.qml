import QtQuick
import QtQuick.Controls
import Brelvo.Peripherals
import Brelvo.Shell

// The welcome screen: the logo when it loads, "Welcome", the business name.
Item {
    id: idle
    required property CustomerDisplayScreenState screenState

    objectName: "customerDisplayIdle"

    Column {
        anchors.centerIn: parent
        width: parent.width - 96
        spacing: 24

        // Decoded to fit its box and shown at that size, through the capped
        // cache: a small logo is not blown up, a camera's is not kept whole.
        Image {
            objectName: "customerDisplayLogo"
            anchors.horizontalCenter: parent.horizontalCenter
            source: Pictures.source(idle.screenState.logoUrl, true)
            sourceSize.width: 520
            sourceSize.height: 220
            visible: idle.screenState.logoUrl !== "" && status === Image.Ready
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
        Label {
            width: parent.width
            text: "Welcome"
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 64
            font.bold: true
            color: "#212121"
        }
        Label {
            objectName: "customerDisplayBusinessName"
            width: parent.width
            visible: text !== ""
            text: idle.screenState.businessName
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font.pixelSize: 32
            color: "#616161"
        }
    }
}
