import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Settings

// The QR display's serial port and baud rate. The ports are listed again
// each time the card appears.
Rectangle {
    id: port
    required property PosSettingsController controller
    property var ports: []
    readonly property var baudRates: [2400, 4800, 9600, 19200, 38400, 57600, 115200]

    width: 330
    implicitHeight: portBody.implicitHeight + 28
    radius: 12
    color: TC.card
    border.color: TC.border
    Component.onCompleted: if (port.visible) port.ports = port.controller.availablePorts()
    onVisibleChanged: if (port.visible) port.ports = port.controller.availablePorts()

    ColumnLayout {
        id: portBody
        x: 14
        y: 14
        width: port.width - 28
        spacing: 8
        Label {
            text: "QR display port"
            color: TC.text1
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        ComboBox {
            objectName: "portBox"
            popup.background: PopupFrame { radius: 4 }
            Layout.fillWidth: true
            model: port.ports
            currentIndex: port.ports.indexOf(port.controller.qrDisplayPort)
            displayText: currentIndex >= 0 ? currentText
                : (port.ports.length === 0 ? "No COM ports found" : "Select port")
            onActivated: index => port.controller.setQrDisplayPort(port.ports[index])
        }
        Label {
            text: "Baud rate"
            color: TC.text2
            font.pixelSize: 12
        }
        ComboBox {
            objectName: "baudBox"
            popup.background: PopupFrame { radius: 4 }
            Layout.fillWidth: true
            model: port.baudRates
            // An unlisted stored rate shows 9600 and stays stored until chosen.
            currentIndex: port.baudRates.indexOf(port.controller.qrDisplayBaud) >= 0
                ? port.baudRates.indexOf(port.controller.qrDisplayBaud) : port.baudRates.indexOf(9600)
            onActivated: index => port.controller.setQrDisplayBaud(port.baudRates[index])
        }
    }
}
