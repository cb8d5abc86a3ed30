import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Peripherals

// The walk-in customer's way to give a mobile number: the lookup while it
// runs, else the button and, after a failed lookup, its message.
Item {
    id: prompt
    required property CustomerDisplayScreenState screenState

    objectName: "customerDisplayPhonePrompt"
    implicitHeight: 56

    RowLayout {
        anchors.fill: parent
        visible: prompt.screenState.phoneSearching
        spacing: 12

        Spinner {
            size: 22
            strokeWidth: 3
        }
        Label {
            objectName: "customerDisplayLookingUp"
            Layout.fillWidth: true
            text: "Looking you up\u2026"
            font.pixelSize: 22
            color: "#424242"
        }
    }
    RowLayout {
        anchors.fill: parent
        visible: !prompt.screenState.phoneSearching
        spacing: 16

        Button {
            objectName: "customerDisplayPhoneButton"
            text: "\u{1F4DE}  Enter mobile number (optional)"
            font.pixelSize: 20
            font.capitalization: Font.MixedCase
            onClicked: keypad.open()
        }
        Label {
            objectName: "customerDisplayPhoneError"
            Layout.fillWidth: true
            visible: text !== ""
            text: prompt.screenState.phoneError
            elide: Text.ElideRight
            font.pixelSize: 20
            font.capitalization: Font.MixedCase
            color: "#C62828"
        }
    }

    PhoneKeypadDialog {
        id: keypad
        onNumberEntered: digits => prompt.screenState.submitPhone(digits)
    }
}
