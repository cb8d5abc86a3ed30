import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// Covers the screen while a balance is recorded on the back office. Neither
// a tap outside nor the back key closes it; the controller does when the
// collection has ended.
Popup {
    id: dialog
    objectName: "balanceProgressDialog"
    property string progressText: ""

    parent: Overlay.overlay
    modal: true
    dim: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    padding: 24

    background: PopupFrame {
        radius: 16
    }

    Column {
        width: parent.width
        spacing: 14

        Text {
            objectName: "balanceProgressTitle"
            width: parent.width
            text: "Collecting balance"
            color: TC.text1
            font.pixelSize: 18
            font.bold: true
            wrapMode: Text.WordWrap
        }
        ProgressBar {
            objectName: "balanceProgressBar"
            width: parent.width
            indeterminate: true
        }
        Text {
            objectName: "balanceProgressText"
            width: parent.width
            text: dialog.progressText
            color: TC.text2
            font.pixelSize: 14
            wrapMode: Text.WordWrap
        }
        Text {
            objectName: "balanceProgressNote"
            width: parent.width
            text: "Please keep this window open until it finishes."
            color: TC.text3
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
    }
}
