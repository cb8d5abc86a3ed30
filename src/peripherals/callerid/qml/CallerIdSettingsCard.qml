import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.CallerId

// "Caller ID": this device's caller ID box listener and its UDP port, shown
// while the outlet has the add-on.
Rectangle {
    id: card
    required property CallerIdCardController controller

    objectName: "callerIdCard"
    visible: card.controller.shown
    implicitHeight: card.controller.shown ? body.implicitHeight + 40 : 0
    radius: 12
    color: TC.card
    border.color: TC.border

    ColumnLayout {
        id: body
        x: 20
        y: 20
        width: card.width - 40
        spacing: 12

        Label {
            text: "Caller ID"
            color: TC.text1
            font.pixelSize: 17
            font.bold: true
        }
        Label {
            Layout.fillWidth: true
            text: "Calls from your cloud phone number show up here automatically. Use this only if you have a caller ID box on your shop network that sends calls to this computer."
            color: TC.text2
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: "Listen for a caller ID box"
                    color: TC.text1
                    font.pixelSize: 15
                }
                Label {
                    objectName: "callerIdStatus"
                    Layout.fillWidth: true
                    text: card.controller.statusText
                    color: card.controller.listening ? "#2E7D32" : TC.text2
                    font.pixelSize: 13
                }
            }
            Switch {
                objectName: "callerIdSwitch"
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                checked: card.controller.enabled
                onToggled: card.controller.enabled = checked
            }
        }
        Label {
            text: "Port (UDP)"
            color: TC.text2
            font.pixelSize: 12
        }
        RowLayout {
            spacing: 12
            TextField {
                objectName: "callerIdPort"
                Layout.preferredWidth: 140
                inputMethodHints: Qt.ImhDigitsOnly
                text: card.controller.portText
                onTextEdited: card.controller.portText = text
            }
            CallerIdButton {
                objectName: "callerIdSave"
                text: "Save"
                filled: true
                onClicked: card.controller.save()
            }
        }
        Label {
            objectName: "callerIdError"
            Layout.fillWidth: true
            visible: text !== ""
            text: card.controller.boxError
            color: "#D32F2F"
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }
}
