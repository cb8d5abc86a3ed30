pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Auth

// "Secure Access": four masked one-digit boxes guarding the way into
// Settings. Only Confirm submits.
Popup {
    id: dialog
    required property PinEntryController controller

    parent: Overlay.overlay
    modal: true
    dim: true
    anchors.centerIn: parent
    width: 450
    padding: 24

    Connections {
        target: dialog.controller
        function onFocusRequested(index) { boxes.itemAt(index).forceActiveFocus() }
        function onCloseRequested() { dialog.close() }
    }

    background: PopupFrame {
        radius: 16
    }

    Column {
        width: parent.width
        spacing: 18

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "\u26BF"
                font.pixelSize: 32
                color: "#FF6F00"
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Secure Access"
                color: TC.text1
                font.family: "Quicksand"
                font.pixelSize: 20
                font.bold: true
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            Repeater {
                id: boxes
                model: 4
                delegate: TextField {
                    id: box
                    required property int index
                    objectName: "pinBox" + index
                    width: 56
                    height: 60
                    text: dialog.controller.digits[index]
                    maximumLength: 1
                    echoMode: TextInput.Password
                    horizontalAlignment: TextInput.AlignHCenter
                    inputMethodHints: Qt.ImhDigitsOnly
                    validator: RegularExpressionValidator { regularExpression: /[0-9]?/ }
                    font.pixelSize: 22
                    onTextEdited: dialog.controller.onPinDigitChanged(box.index, box.text)
                }
            }
        }
        Text {
            objectName: "pinError"
            visible: dialog.controller.errorText.length > 0
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: dialog.controller.errorText
            color: "#D32F2F"
            font.family: "Quicksand"
            font.pixelSize: 14
            font.bold: true
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            FilledButton {
                objectName: "pinCancel"
                width: 160
                text: "Cancel"
                fill: TC.text2
                outlined: true
                onClicked: dialog.controller.closeDialog()
            }
            FilledButton {
                objectName: "pinConfirm"
                width: 160
                text: "Confirm"
                onClicked: dialog.controller.checkPin()
            }
        }
    }
}
