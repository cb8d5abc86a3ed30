pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.PreOrders

// "Enter Admin OTP": the manager's six digits for one approval request,
// with who got the code, the time left and the attempts left.
Popup {
    id: dialog
    required property OtpVerificationDialog code
    readonly property bool dark: TC.isDark
    readonly property color blue: dark ? "#64B5F6" : "#1976D2"
    readonly property color red: dark ? "#EF9A9A" : "#D32F2F"

    objectName: "otpCodePopup"
    parent: Overlay.overlay
    modal: true
    dim: true
    anchors.centerIn: parent
    padding: 24
    contentWidth: 450
    closePolicy: Popup.NoAutoClose
    visible: code.open

    function focusBox(): void {
        const box = boxes.itemAt(dialog.code.focusIndex) as TextField
        if (box)
            box.forceActiveFocus()
    }
    Connections {
        target: dialog.code
        function onFocusRequested() { dialog.focusBox() }
    }

    background: PopupFrame {
        radius: 16
    }

    ColumnLayout {
        objectName: "otpCodeDialog"
        width: parent.width
        spacing: 16

        RowLayout {
            spacing: 10
            // A padlock: the shackle over the body.
            Item {
                implicitWidth: 22
                implicitHeight: 24
                Rectangle {
                    x: 5
                    width: 12
                    height: 14
                    radius: 6
                    color: "transparent"
                    border.color: dialog.blue
                    border.width: 2.5
                }
                Rectangle {
                    y: 9
                    width: 22
                    height: 15
                    radius: 3
                    color: dialog.blue
                }
            }
            Label {
                Layout.fillWidth: true
                text: "Enter Admin OTP"
                color: TC.text1
                font.pixelSize: 20
                font.bold: true
            }
            ToolButton {
                objectName: "otpClose"
                text: "\u2715"
                font.pixelSize: 18
                enabled: dialog.code.canClose
                onClicked: dialog.code.close()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: approver.implicitHeight + 24
            radius: 10
            color: dialog.dark ? "#1A2A3A" : "#E3F2FD"
            ColumnLayout {
                id: approver
                anchors.fill: parent
                anchors.margins: 12
                spacing: 4
                Label {
                    objectName: "otpSentTo"
                    text: "OTP sent to " + dialog.code.approverName
                    color: TC.text1
                    font.pixelSize: 15
                    font.bold: true
                }
                Label {
                    objectName: "otpApproverPhone"
                    text: dialog.code.approverPhone
                    color: TC.text2
                    font.pixelSize: 13
                }
                RowLayout {
                    spacing: 6
                    Label {
                        text: "\u2709"
                        color: dialog.blue
                        font.pixelSize: 14
                    }
                    Label {
                        objectName: "otpSentVia"
                        text: dialog.code.sentViaText
                        color: TC.text2
                        font.pixelSize: 13
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 40
            radius: 10
            color: dialog.dark ? "#1B3A24" : "#E8F5E9"
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8
                Label {
                    text: "\u266A"
                    color: dialog.dark ? "#81C784" : "#2E7D32"
                    font.pixelSize: 15
                }
                Label {
                    Layout.fillWidth: true
                    text: "Waiting for instant admin approval or enter OTP"
                    color: dialog.dark ? "#A5D6A7" : "#1B5E20"
                    font.pixelSize: 13
                    elide: Text.ElideRight
                }
            }
        }

        // Six boxes spread across the width.
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 30
            Repeater {
                id: boxes
                model: 6
                delegate: TextField {
                    id: box
                    required property int index
                    objectName: "otpBox" + (index + 1)
                    implicitWidth: 50
                    implicitHeight: 60
                    text: dialog.code.digits[index]
                    maximumLength: 1
                    inputMethodHints: Qt.ImhDigitsOnly
                    validator: RegularExpressionValidator {
                        regularExpression: /[0-9]?/
                    }
                    horizontalAlignment: TextInput.AlignHCenter
                    verticalAlignment: TextInput.AlignVCenter
                    font.pixelSize: 26
                    font.bold: true
                    color: TC.text1
                    topPadding: 0
                    bottomPadding: 0
                    background: Rectangle {
                        radius: 8
                        color: TC.card
                        border.width: 2
                        border.color: box.text !== "" ? dialog.blue : (dialog.dark ? "#616161" : "#BDBDBD")
                    }
                    onTextEdited: dialog.code.typeDigit(index, text)
                    onActiveFocusChanged: {
                        if (activeFocus)
                            dialog.code.focusBox(index)
                    }
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Backspace && dialog.code.backspace(index))
                            event.accepted = true
                    }
                }
            }
        }

        Rectangle {
            objectName: "otpCountdownChip"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: chipRow.implicitWidth + 24
            implicitHeight: 32
            radius: 16
            color: dialog.code.expired ? (dialog.dark ? "#3A1A1A" : "#FFEBEE") : TC.chip
            border.width: dialog.code.expired ? 1 : 0
            border.color: dialog.red
            RowLayout {
                id: chipRow
                anchors.centerIn: parent
                spacing: 6
                Label {
                    text: dialog.code.expired ? "\u26A0" : "\u25F7"
                    color: dialog.code.expired ? dialog.red : TC.text2
                    font.pixelSize: 15
                }
                Label {
                    objectName: "otpCountdown"
                    text: dialog.code.countdownText
                    color: dialog.code.expired ? dialog.red : TC.text2
                    font.pixelSize: 14
                    font.bold: true
                }
            }
        }

        Label {
            objectName: "otpAttempts"
            Layout.alignment: Qt.AlignHCenter
            visible: dialog.code.attemptsRemaining < 3
            text: "Attempts remaining: " + dialog.code.attemptsRemaining
            color: dialog.code.attemptsRemaining === 1 ? dialog.red : "#EF6C00"
            font.pixelSize: 13
            font.bold: true
        }

        Button {
            id: verifyButton
            objectName: "otpVerify"
            Layout.fillWidth: true
            implicitHeight: 48
            enabled: dialog.code.canVerify
            text: dialog.code.isVerifying ? "" : "Verify OTP"
            onClicked: dialog.code.verify()
            contentItem: Item {
                Label {
                    anchors.centerIn: parent
                    visible: !dialog.code.isVerifying
                    text: verifyButton.text
                    color: "white"
                    font.pixelSize: 16
                    font.bold: true
                }
                Spinner {
                    objectName: "otpVerifySpinner"
                    anchors.centerIn: parent
                    size: 22
                    strokeWidth: 2.5
                    color: "white"
                    visible: dialog.code.isVerifying
                }
            }
            background: Rectangle {
                radius: 10
                color: verifyButton.enabled || dialog.code.isVerifying ? dialog.blue
                                                                        : (dialog.dark ? "#424242" : "#BDBDBD")
            }
        }

        Button {
            objectName: "otpResend"
            Layout.alignment: Qt.AlignHCenter
            flat: true
            enabled: dialog.code.canResend
            text: "\u21BB  Resend OTP"
            font.capitalization: Font.MixedCase
            font.pixelSize: 14
            onClicked: dialog.code.resend()
        }
    }
}
