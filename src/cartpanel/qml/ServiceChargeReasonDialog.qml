import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.CartPanel

// Why a server order's service charge is removed: a blank reason is not
// taken, and closing without one changes nothing.
Dialog {
    id: dialog
    required property PricingSectionController pricing
    readonly property bool wanted: pricing.reasonDialogOpen

    objectName: "serviceChargeReasonDialog"
    background: PopupFrame { color: TC.page }
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 380
    modal: true
    title: "Remove service charge"
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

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
        if (dialog.pricing.reasonDialogOpen)
            dialog.pricing.cancelServiceChargeReason()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 4
        Label {
            text: "Reason (required)"
            font.pixelSize: 12
            color: TC.text2
        }
        TextField {
            id: reasonField
            objectName: "serviceChargeReason"
            Layout.fillWidth: true
            maximumLength: 255
        }
    }
    footer: DialogButtonBox {
        Button {
            objectName: "serviceChargeReasonCancel"
            text: "Cancel"
            flat: true
            onClicked: dialog.pricing.cancelServiceChargeReason()
        }
        Button {
            objectName: "serviceChargeReasonRemove"
            text: "Remove"
            onClicked: dialog.pricing.submitServiceChargeReason(reasonField.text)
        }
    }
}
