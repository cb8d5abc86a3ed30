pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Cart

// The add or edit form; the controller holds every value and runs the checks.
Dialog {
    id: form
    required property AddressPanelController controller
    readonly property var values: controller.formValues

    component FormField: ColumnLayout {
        id: fieldBox
        required property string name
        property string caption
        property string hint
        property string icon
        property int maxLength: 32767
        property var validator: null
        spacing: 2
        Label {
            text: fieldBox.caption
            font.pixelSize: 12
            color: TC.text2
        }
        TextField {
            objectName: "field_" + fieldBox.name
            Layout.fillWidth: true
            placeholderText: fieldBox.hint
            maximumLength: fieldBox.maxLength
            validator: fieldBox.validator
            leftPadding: fieldBox.icon !== "" ? 32 : 10
            text: form.values[fieldBox.name] ?? ""
            onTextEdited: form.controller.setField(fieldBox.name, text)
            Label {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                visible: fieldBox.icon !== ""
                text: fieldBox.icon
                color: TC.text2
            }
        }
    }

    objectName: "addressFormDialog"
    background: PopupFrame {}
    parent: Overlay.overlay
    modal: true
    visible: controller.formOpen
    closePolicy: Popup.NoAutoClose
    padding: 16
    width: Math.max(380, (parent ? parent.width : 1280) * 0.42)
    height: Math.min(implicitHeight, (parent ? parent.height : 800) - 32)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0

    header: RowLayout {
        spacing: 4
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.topMargin: 12
            spacing: 2
            Label {
                objectName: "addressFormTitle"
                text: form.controller.formTitle
                font.pixelSize: 18
                font.bold: true
                color: TC.text1
            }
            Label {
                visible: text !== ""
                text: form.controller.formFor
                color: TC.text2
            }
        }
        ToolButton {
            objectName: "addressFormClose"
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 6
            Layout.rightMargin: 6
            text: "\u2715"
            onClicked: form.controller.closeForm()
        }
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        clip: true
        contentWidth: availableWidth
        ColumnLayout {
            width: scroller.availableWidth
            spacing: 10
            Label {
                text: "RECIPIENT"
                font.pixelSize: 12
                font.bold: true
                font.letterSpacing: 1
                color: "#E65100"
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                FormField {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 3
                    name: "recipientName"
                    caption: "Recipient Name"
                    hint: "Full name"
                    icon: "\u{1F464}"
                }
                FormField {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 2
                    name: "phone"
                    caption: "Phone"
                    hint: "Phone number"
                    icon: "\u{1F4DE}"
                }
            }
            Label {
                text: "ADDRESS"
                font.pixelSize: 12
                font.bold: true
                font.letterSpacing: 1
                color: "#E65100"
            }
            PostcodeFinderRow {
                Layout.fillWidth: true
                finder: form.controller.finder
            }
            FormField {
                Layout.fillWidth: true
                name: "label"
                caption: "Label *"
                hint: "e.g., Home, Office"
                icon: "\u{1F3F7}"
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    text: "Street Address *"
                    font.pixelSize: 12
                    color: TC.text2
                }
                TextArea {
                    objectName: "field_address"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 64
                    placeholderText: "Enter street address"
                    wrapMode: TextEdit.Wrap
                    text: form.values.address ?? ""
                    onTextChanged: if (activeFocus) form.controller.setField("address", text)
                    background: Rectangle {
                        color: TC.card
                        border.color: TC.text3
                        radius: 4
                    }
                }
            }
            FormField {
                Layout.fillWidth: true
                name: "apartment"
                caption: "Apartment/Unit"
                hint: "e.g., Apt 4B"
                icon: "\u{1F3E2}"
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                FormField {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    name: "city"
                    caption: "City *"
                    hint: "City"
                }
                FormField {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    name: "state"
                    caption: "State / County"
                    hint: "State or county (optional)"
                }
            }
            FormField {
                Layout.fillWidth: true
                name: "postCode"
                caption: "Postcode / Pin Code *"
                hint: "e.g. LS1 4AP or 500001"
                maxLength: 10
                validator: RegularExpressionValidator { regularExpression: /[A-Za-z0-9 \-]*/ }
            }
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            objectName: "addressFormCancel"
            Layout.bottomMargin: 12
            text: "Cancel"
            flat: true
            onClicked: form.controller.closeForm()
        }
        FilledButton {
            objectName: "addressFormSave"
            Layout.bottomMargin: 12
            Layout.rightMargin: 16
            text: form.controller.saveText
            enabled: !form.controller.saving
            onClicked: form.controller.save()
        }
    }
}
