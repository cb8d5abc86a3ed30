import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Settings

// A sample payment on the customer display; every press runs it once more.
Rectangle {
    id: test
    required property PosSettingsController controller

    width: 330
    implicitHeight: testBody.implicitHeight + 28
    radius: 12
    color: TC.card
    border.color: TC.border
    ColumnLayout {
        id: testBody
        x: 14
        y: 14
        width: test.width - 28
        spacing: 8
        Label {
            text: "Test customer display"
            color: TC.text1
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Label {
            Layout.fillWidth: true
            text: "Shows a sample payment QR on the customer-facing screen for 10 seconds."
            color: TC.text2
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
        Button {
            objectName: "showTestScreen"
            text: "Show test screen"
            onClicked: test.controller.showTestScreen()
        }
    }
}
