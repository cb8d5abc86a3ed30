pragma ComponentBehavior: Bound

import QtQuick
import Brelvo.Shell
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Peripherals

// The customer's mobile-number keypad: up to 15 digits, "Done" (or Enter)
// from 7; "Skip" closes without a number.
Popup {
    id: dialog
    signal numberEntered(string digits)

    objectName: "phoneKeypadDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 28
    width: 460

    onOpened: {
        keypad.clear()
        dialog.contentItem.forceActiveFocus()
    }

    function confirm(): void {
        if (!keypad.canConfirm)
            return
        const digits = keypad.digits
        dialog.close()
        dialog.numberEntered(digits)
    }

    PhoneKeypad {
        id: keypad
        onConfirmed: dialog.confirm()
    }

    background: PopupFrame {
        radius: 16
    }

    contentItem: ColumnLayout {
        spacing: 14
        focus: true
        Keys.onPressed: event => {
            event.accepted = keypad.keyPressed(event.key, event.text)
        }

        Label {
            Layout.fillWidth: true
            text: "Your mobile number"
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 28
            font.bold: true
            color: TC.text1
        }
        Label {
            Layout.fillWidth: true
            text: "Optional: collect and use reward points"
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 18
            color: TC.text2
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 64
            radius: 10
            color: TC.chip
            border.color: TC.border
            Label {
                objectName: "phoneKeypadNumber"
                anchors.centerIn: parent
                text: keypad.shownText
                font.pixelSize: 30
                font.letterSpacing: 4
                color: TC.text1
            }
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 3
            rowSpacing: 10
            columnSpacing: 10
            Repeater {
                model: ["1", "2", "3", "4", "5", "6", "7", "8", "9"]
                delegate: Button {
                    required property string modelData
                    objectName: "phoneKey" + modelData
                    Layout.fillWidth: true
                    Layout.preferredHeight: 64
                    text: modelData
                    font.pixelSize: 26
                    font.capitalization: Font.MixedCase
                    focusPolicy: Qt.NoFocus
                    onClicked: keypad.appendDigit(modelData)
                }
            }
            Button {
                objectName: "phoneKeyClear"
                Layout.fillWidth: true
                Layout.preferredHeight: 64
                text: "\u2715"
                font.pixelSize: 24
                font.capitalization: Font.MixedCase
                focusPolicy: Qt.NoFocus
                onClicked: keypad.clear()
            }
            Button {
                objectName: "phoneKey0"
                Layout.fillWidth: true
                Layout.preferredHeight: 64
                text: "0"
                font.pixelSize: 26
                font.capitalization: Font.MixedCase
                focusPolicy: Qt.NoFocus
                onClicked: keypad.appendDigit("0")
            }
            Button {
                objectName: "phoneKeyBackspace"
                Layout.fillWidth: true
                Layout.preferredHeight: 64
                text: "\u232B"
                font.pixelSize: 24
                font.capitalization: Font.MixedCase
                focusPolicy: Qt.NoFocus
                onClicked: keypad.backspace()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Button {
                objectName: "phoneKeypadSkip"
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                text: "Skip"
                flat: true
                font.pixelSize: 20
                font.capitalization: Font.MixedCase
                focusPolicy: Qt.NoFocus
                onClicked: dialog.close()
            }
            Button {
                objectName: "phoneKeypadDone"
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                enabled: keypad.canConfirm
                focusPolicy: Qt.NoFocus
                background: Rectangle {
                    radius: 8
                    color: keypad.canConfirm ? "#2E7D32" : TC.border
                }
                contentItem: Label {
                    text: "Done"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 20
                    font.bold: true
                    color: keypad.canConfirm ? "#FFFFFF" : TC.icon
                }
                onClicked: dialog.confirm()
            }
        }
    }
}
