import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.CartPanel

// Why a manager is asked to cancel an order or change one of its lines.
// Closing it asks for nothing; the manager's password follows a request.
Dialog {
    id: dialog
    required property ApprovalFlow flow
    readonly property bool wanted: flow.reasonOpen

    objectName: "approvalReasonDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 400
    modal: true
    title: flow.title
    closePolicy: dialog.flow.requesting ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside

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

    ColumnLayout {
        anchors.fill: parent
        spacing: 6
        Label {
            objectName: "approvalSubject"
            Layout.fillWidth: true
            visible: text !== ""
            text: dialog.flow.subject
            wrapMode: Text.WordWrap
            font.pixelSize: 14
            font.bold: true
            color: "#212121"
        }
        Label {
            text: "Reason (required)"
            font.pixelSize: 12
            color: "#616161"
        }
        TextArea {
            id: reasonField
            objectName: "approvalReason"
            Layout.fillWidth: true
            Layout.preferredHeight: 80
            wrapMode: TextEdit.Wrap
            enabled: !dialog.flow.requesting
            background: Rectangle {
                color: "#FFFFFF"
                radius: 4
                border.color: reasonField.activeFocus ? "#1976D2" : "#BDBDBD"
            }
            onTextChanged: {
                if (length > 500)
                    remove(500, length)
            }
        }
        Label {
            objectName: "approvalReasonError"
            Layout.fillWidth: true
            visible: text !== ""
            text: dialog.flow.reasonError
            wrapMode: Text.WordWrap
            font.pixelSize: 12
            color: "#C62828"
        }
    }
    footer: DialogButtonBox {
        Button {
            objectName: "approvalReasonCancel"
            text: "Cancel"
            flat: true
            enabled: !dialog.flow.requesting
            onClicked: dialog.flow.cancelReason()
        }
        Button {
            objectName: "approvalRequest"
            text: dialog.flow.requesting ? "Requesting..." : "Request Approval"
            enabled: !dialog.flow.requesting
            onClicked: dialog.flow.submitReason(reasonField.text)
        }
    }
}
