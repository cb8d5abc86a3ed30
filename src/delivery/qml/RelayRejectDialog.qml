pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Shell

// Why a relayed order is rejected: a preset fills the reason, "Other" leaves
// it to be typed; only a reason that is not blank is handed back.
Dialog {
    id: dialog
    property var orderId: 0
    property string chosen
    signal reasonGiven(var orderId, string reason)

    function ask(id) {
        dialog.orderId = id
        dialog.chosen = ""
        reasonField.text = ""
        dialog.open()
    }

    objectName: "relayRejectDialog"
    background: PopupFrame { color: TC.page }
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(460, (parent ? parent.width : 460) - 48)
    modal: true
    title: "Reject order"
    onClosed: reasonField.focus = false

    ColumnLayout {
        width: parent.width
        spacing: 14
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: ["Item unavailable", "Kitchen too busy", "Brand closed", "Other"]
                delegate: Button {
                    id: preset
                    font.capitalization: Font.MixedCase
                    required property string modelData
                    objectName: "rejectPreset_" + preset.modelData
                    checkable: true
                    checked: dialog.chosen === preset.modelData
                    text: preset.modelData
                    flat: !preset.checked
                    onClicked: {
                        dialog.chosen = preset.modelData
                        if (preset.modelData !== "Other")
                            reasonField.text = preset.modelData
                    }
                }
            }
        }
        TextField {
            id: reasonField
            objectName: "rejectReasonField"
            Layout.fillWidth: true
            placeholderText: "Reason"
        }
    }

    footer: DialogButtonBox {
        Button {
            font.capitalization: Font.MixedCase
            objectName: "rejectCancel"
            text: "Cancel"
            flat: true
            onClicked: dialog.close()
        }
        Button {
            font.capitalization: Font.MixedCase
            objectName: "rejectConfirm"
            text: "Reject order"
            flat: true
            Material.foreground: "#B00020"
            onClicked: {
                const reason = reasonField.text.trim()
                if (reason === "")
                    return
                dialog.close()
                dialog.reasonGiven(dialog.orderId, reason)
            }
        }
    }
}
