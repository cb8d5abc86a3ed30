pragma ComponentBehavior: Bound

import QtQuick
import Brelvo.Shell
import QtQuick.Controls
import QtQuick.Layouts

// "Item Already in Cart": the same customisation once more, or a new one.
// Either button closes the dialog first, then announces the choice once; a
// tap outside closes it with no choice.
Popup {
    id: dialog
    objectName: "customizationRepeatDialog"

    property string productName
    signal repeat()
    signal createNew()

    width: 450
    padding: 24
    modal: true
    anchors.centerIn: Overlay.overlay
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    background: PopupFrame { radius: 16}

    function choose(repeatSame) {
        dialog.close()
        if (repeatSame)
            dialog.repeat()
        else
            dialog.createNew()
    }

    component ChoiceButton: AbstractButton {
        id: choice
        property string title
        property string line
        property string glyph
        property color tint
        Layout.fillWidth: true
        Layout.preferredWidth: 1 // both halves alike
        implicitHeight: 96
        background: Rectangle {
            radius: 12
            color: choice.down ? Qt.darker(choice.tint, 1.15) : choice.tint
        }
        contentItem: ColumnLayout {
            spacing: 2
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: choice.glyph
                font.pixelSize: 22
                color: "white"
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: choice.title
                font.pixelSize: 16
                font.bold: true
                color: "white"
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: choice.line
                font.pixelSize: 12
                color: "#FFF3E0"
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: 16
        Label {
            text: "Item Already in Cart"
            font.pixelSize: 20
            font.bold: true
            color: TC.text1
        }
        Label {
            objectName: "repeatQuestion"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            textFormat: Text.StyledText
            font.pixelSize: 15
            color: TC.text1
            text: "You already have <font color='#FF6F00'><b>" + dialog.productName
                + "</b></font> in your cart with customizations. Would you like to:"
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ChoiceButton {
                objectName: "repeatSame"
                title: "Repeat Same"
                line: "Add same customization"
                glyph: "⧉"
                tint: "#FF6F00"
                onClicked: dialog.choose(true)
            }
            ChoiceButton {
                objectName: "createNew"
                title: "Create New"
                line: "New customization"
                glyph: "✎"
                tint: "#E65100"
                onClicked: dialog.choose(false)
            }
        }
    }
}
