pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Cart

// "Check This Address": the courier's warnings; closing any other way saves nothing.
Dialog {
    id: dialog
    required property AddressPanelController controller
    property var warnings: []
    property bool answered: false

    function show(list) {
        warnings = list
        answered = false
        open()
    }
    function answer(saveAnyway) {
        answered = true
        close()
        controller.answerWarnings(saveAnyway)
    }

    objectName: "addressWarningDialog"
    background: PopupFrame { color: TC.page }
    parent: Overlay.overlay
    modal: true
    title: "Check This Address"
    width: Math.min(440, parent ? parent.width - 32 : 440)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    onClosed: if (!answered) controller.answerWarnings(false)

    contentItem: ColumnLayout {
        spacing: 8
        Repeater {
            model: dialog.warnings
            delegate: RowLayout {
                required property string modelData
                Layout.fillWidth: true
                spacing: 8
                Label {
                    Layout.alignment: Qt.AlignTop
                    text: "\u26A0"
                    color: "#F57C00"
                }
                Label {
                    Layout.fillWidth: true
                    text: parent.modelData
                    wrapMode: Text.WordWrap
                    color: TC.text1
                }
            }
        }
    }
    footer: DialogButtonBox {
        Button {
            objectName: "editAddressButton"
            text: "Edit Address"
            flat: true
            onClicked: dialog.answer(false)
        }
        FilledButton {
            objectName: "saveAnywayButton"
            text: "Save Anyway"
            onClicked: dialog.answer(true)
        }
    }
}
