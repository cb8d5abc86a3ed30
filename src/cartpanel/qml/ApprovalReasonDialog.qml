import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.CartPanel

// Why a manager is asked to cancel an order or change one of its lines.
// Closing it asks for nothing; the manager's code follows a request. A tap
// outside does not close it.
Dialog {
    id: dialog
    required property ApprovalFlow flow
    readonly property bool wanted: flow.reasonOpen

    objectName: "approvalReasonDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(500, parent ? parent.width - 32 : 500)
    modal: true
    padding: 20
    topPadding: 16
    closePolicy: dialog.flow.requesting ? Popup.NoAutoClose : Popup.CloseOnEscape
    background: PopupFrame {
        radius: 14
    }

    onWantedChanged: {
        if (wanted) {
            reasonField.text = ""
            open()
        } else {
            close()
        }
    }
    onOpened: reasonField.forceActiveFocus()
    onClosed: {
        if (dialog.flow.reasonOpen)
            dialog.flow.cancelReason()
    }

    header: Item {
        implicitHeight: 56
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 20
            anchors.rightMargin: 12
            spacing: 10
            Label {
                text: "\u26A0"
                color: "#FB8C00"
                font.pixelSize: 22
            }
            Label {
                objectName: "approvalTitle"
                Layout.fillWidth: true
                text: dialog.flow.title
                color: TC.text1
                font.pixelSize: 17
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            ToolButton {
                objectName: "approvalClose"
                text: "\u2715"
                enabled: !dialog.flow.requesting
                onClicked: dialog.flow.cancelReason()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 14
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: actionColumn.implicitHeight + 24
            radius: 10
            color: TC.tint
            border.color: "#FFCC80"
            ColumnLayout {
                id: actionColumn
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 6
                Label {
                    objectName: "approvalSubject"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: dialog.flow.subject
                    wrapMode: Text.WordWrap
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: "#E65100"
                }
                Label {
                    Layout.fillWidth: true
                    text: "This action requires manager approval. An OTP will be sent to the selected manager."
                    wrapMode: Text.WordWrap
                    font.pixelSize: 13
                    color: TC.text1
                }
            }
        }
        Label {
            text: "Reason for cancellation *"
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: TC.text1
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 8
                text: "\u{1F4DD}"
                font.pixelSize: 16
            }
            TextArea {
                id: reasonField
                objectName: "approvalReason"
                Layout.fillWidth: true
                // Up to three lines.
                Layout.preferredHeight: Math.min(Math.max(reasonField.contentHeight, reasonField.font.pixelSize * 1.4)
                    + reasonField.topPadding + reasonField.bottomPadding, reasonField.font.pixelSize * 4.2
                    + reasonField.topPadding + reasonField.bottomPadding)
                placeholderText: "Enter reason (e.g., Customer changed mind)"
                wrapMode: TextEdit.Wrap
                enabled: !dialog.flow.requesting
                background: Rectangle {
                    color: TC.card
                    radius: 6
                    border.color: dialog.flow.reasonError !== "" ? "#C62828"
                        : reasonField.activeFocus ? "#1976D2" : TC.text3
                }
                onTextChanged: {
                    if (length > 500)
                        remove(500, length)
                }
            }
        }
        Label {
            objectName: "approvalReasonError"
            Layout.fillWidth: true
            Layout.leftMargin: 32
            visible: text !== ""
            text: dialog.flow.reasonError
            wrapMode: Text.WordWrap
            font.pixelSize: 12
            color: "#C62828"
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: infoRow.implicitHeight + 20
            radius: 10
            color: "#E3F2FD"
            border.color: "#90CAF9"
            RowLayout {
                id: infoRow
                x: 12
                y: 10
                width: parent.width - 24
                spacing: 8
                Label {
                    Layout.alignment: Qt.AlignTop
                    text: "\u2139"
                    color: "#1565C0"
                    font.pixelSize: 16
                    font.bold: true
                }
                Label {
                    objectName: "approvalOtpNote"
                    Layout.fillWidth: true
                    text: "The OTP is sent to the branch manager's registered email / phone, not to this device. Ask the manager for the OTP to complete the approval."
                    wrapMode: Text.WordWrap
                    font.pixelSize: 12
                    color: "#0D47A1"
                }
            }
        }
    }
    footer: Item {
        implicitHeight: 64
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            spacing: 12
            Item { Layout.fillWidth: true }
            Button {
                objectName: "approvalReasonCancel"
                text: "Cancel"
                flat: true
                font.capitalization: Font.MixedCase
                enabled: !dialog.flow.requesting
                onClicked: dialog.flow.cancelReason()
            }
            Button {
                id: requestButton
                objectName: "approvalRequest"
                text: dialog.flow.requesting ? "Requesting..." : "Request Approval"
                enabled: !dialog.flow.requesting
                font.capitalization: Font.MixedCase
                font.weight: Font.DemiBold
                contentItem: RowLayout {
                    spacing: 8
                    BusyIndicator {
                        objectName: "approvalRequesting"
                        visible: dialog.flow.requesting
                        running: visible
                        Layout.preferredWidth: 18
                        Layout.preferredHeight: 18
                    }
                    Label {
                        visible: !dialog.flow.requesting
                        text: "\u27A4"
                        color: "white"
                        font.pixelSize: 14
                    }
                    Label {
                        text: requestButton.text
                        color: "white"
                        font: requestButton.font
                    }
                }
                background: Rectangle {
                    implicitHeight: 40
                    radius: 8
                    color: "#FB8C00"
                    opacity: requestButton.enabled ? (requestButton.down ? 0.8 : 1) : 0.6
                }
                onClicked: dialog.flow.submitReason(reasonField.text)
            }
        }
    }
}
