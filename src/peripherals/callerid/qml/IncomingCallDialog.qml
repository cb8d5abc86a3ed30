import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.CallerId

// Who is calling: the service's current call, updated live while the
// lookup fills it in. It follows the service's dialog state; closing it any
// other way (a tap outside) is reported with the number it opened with.
Popup {
    id: dialog
    required property CallerIdService service
    readonly property CallerIdCall call: service.currentCall
    property int seq: 0

    objectName: "incomingCallDialog"
    parent: Overlay.overlay
    modal: true
    dim: true
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 32 : 420)
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: PopupFrame {
        radius: 16
    }

    function follow() {
        if (dialog.service.dialogOpen) {
            dialog.seq = dialog.service.dialogSeq
            if (!dialog.opened)
                dialog.open()
        } else if (dialog.opened || dialog.visible) {
            dialog.close()
        }
    }
    Component.onCompleted: follow()
    Connections {
        target: dialog.service
        function onDialogChanged() { dialog.follow() }
    }
    onClosed: dialog.service.callDialogClosed(dialog.seq)

    contentItem: ColumnLayout {
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                text: "\u260E"
                color: "#2E7D32"
                font.pixelSize: 20
            }
            Text {
                objectName: "callHeader"
                text: dialog.call ? dialog.call.headerText : ""
                color: TC.text1
                font.pixelSize: 15
                font.bold: true
            }
            Text {
                objectName: "callLine"
                Layout.fillWidth: true
                text: dialog.call ? dialog.call.lineText : ""
                color: TC.text2
                font.pixelSize: 14
                elide: Text.ElideRight
            }
        }
        Text {
            objectName: "callName"
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: dialog.call ? dialog.call.nameText : ""
            color: TC.text1
            font.pixelSize: 26
            font.weight: Font.ExtraBold
            elide: Text.ElideRight
        }
        Text {
            objectName: "callPhone"
            text: dialog.call ? dialog.call.phoneText : ""
            color: TC.text2
            font.pixelSize: 15
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 8
            BusyIndicator {
                objectName: "callSpinner"
                visible: dialog.call !== null && dialog.call.showSpinner
                running: visible
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
            }
            Text {
                objectName: "callStatus"
                Layout.fillWidth: true
                text: dialog.call ? dialog.call.statusText : ""
                color: TC.text2
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 16
            spacing: 8
            Item { Layout.fillWidth: true }
            CallerIdButton {
                objectName: "callClose"
                text: "Close"
                onClicked: dialog.service.closeCallDialog()
            }
            CallerIdButton {
                objectName: "callAction"
                visible: dialog.call !== null && !dialog.call.isTest
                filled: true
                text: dialog.call && dialog.call.hasCustomer ? "Start order" : "Add customer"
                glyph: dialog.call && dialog.call.hasCustomer ? "\uD83D\uDED2" : "\uD83D\uDC64"
                onClicked: dialog.service.startOrderFromDialog()
            }
        }
    }
}
