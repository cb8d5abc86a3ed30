import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.CartPanel

// The manager's 6-digit one-time password for an approval request. Only a
// verified password approves; "Cancel" leaves the change undone.
Dialog {
    id: dialog
    required property OtpPrompt prompt
    readonly property bool wanted: prompt.open

    objectName: "otpDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 360
    modal: true
    title: "Manager approval"
    closePolicy: Popup.NoAutoClose

    onWantedChanged: {
        if (wanted) {
            otpField.text = ""
            open()
        } else {
            close()
        }
    }
    onOpened: otpField.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 6
        Label {
            Layout.fillWidth: true
            text: dialog.prompt.approver !== ""
                ? "Enter the OTP sent to " + dialog.prompt.approver
                : "Enter the manager's OTP"
            wrapMode: Text.WordWrap
            font.pixelSize: 13
            color: "#424242"
        }
        TextField {
            id: otpField
            objectName: "otpField"
            Layout.fillWidth: true
            horizontalAlignment: TextInput.AlignHCenter
            maximumLength: 6
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegularExpressionValidator {
                regularExpression: /\d{0,6}/
            }
            font.pixelSize: 20
            font.letterSpacing: 6
            placeholderText: "000000"
        }
        Label {
            objectName: "otpError"
            Layout.fillWidth: true
            visible: dialog.prompt.error !== ""
            text: dialog.prompt.error
            wrapMode: Text.WordWrap
            font.pixelSize: 12
            color: "#C62828"
        }
    }
    footer: DialogButtonBox {
        Button {
            objectName: "otpCancel"
            text: "Cancel"
            flat: true
            enabled: !dialog.prompt.busy
            onClicked: dialog.prompt.cancel()
        }
        Button {
            objectName: "otpVerify"
            text: "Verify"
            enabled: !dialog.prompt.busy && otpField.text.length === 6
            onClicked: dialog.prompt.submit(otpField.text)
        }
    }
}
