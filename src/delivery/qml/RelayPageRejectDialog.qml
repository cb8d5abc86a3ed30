import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Brelvo.Shell

// The relayed order page's reason for a rejection; only a reason that is
// not blank is handed back.
Dialog {
    id: dialog
    signal reasonGiven(string reason)

    function ask() {
        field.text = ""
        dialog.open()
    }

    objectName: "pageRejectDialog"
    background: PopupFrame { color: TC.page }
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, (parent ? parent.width : 440) - 48)
    modal: true
    title: "Reject order"
    onOpened: field.forceActiveFocus()

    TextField {
        id: field
        objectName: "pageRejectReason"
        width: parent.width
        placeholderText: "Reason (required) e.g. Out of stock"
    }

    footer: DialogButtonBox {
        Button {
            font.capitalization: Font.MixedCase
            objectName: "pageRejectCancel"
            text: "Cancel"
            flat: true
            onClicked: dialog.close()
        }
        Button {
            font.capitalization: Font.MixedCase
            objectName: "pageRejectConfirm"
            text: "Reject"
            flat: true
            Material.foreground: "#C62828"
            onClicked: {
                const reason = field.text.trim()
                dialog.close()
                if (reason !== "")
                    dialog.reasonGiven(reason)
            }
        }
    }
}
