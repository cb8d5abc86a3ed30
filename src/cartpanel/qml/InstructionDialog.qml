import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls

// "Cooking Instructions" of one cart line; Save hands the trimmed text on.
Dialog {
    id: dialog
    signal saved(string text)

    function openWith(current: string) {
        field.text = current
        dialog.open()
        field.forceActiveFocus()
    }

    objectName: "instructionDialog"
    background: PopupFrame {}
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: 20

    header: Label {
        padding: 20
        bottomPadding: 0
        text: "\u{1F4DD}  Cooking Instructions"
        font.pixelSize: 17
        font.weight: Font.DemiBold
        color: TC.text1
    }

    ScrollView {
        implicitWidth: 400
        implicitHeight: 84
        TextArea {
            id: field
            objectName: "lineInstructionField"
            placeholderText: "e.g., Extra spicy, No onions, Well done..."
            wrapMode: TextEdit.Wrap
            font.pixelSize: 14
        }
    }

    footer: RowLayout {
        spacing: 10
        Item {
            Layout.fillWidth: true
        }
        ActionButton {
            objectName: "instructionCancel"
            text: "Cancel"
            filled: false
            onClicked: dialog.reject()
        }
        ActionButton {
            objectName: "instructionSave"
            Layout.rightMargin: 20
            Layout.bottomMargin: 16
            text: "Save"
            onClicked: dialog.accept()
        }
    }

    onAccepted: dialog.saved(field.text.trim())
}
