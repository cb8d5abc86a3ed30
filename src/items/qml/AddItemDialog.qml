pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Items
import Brelvo.Shell

// Creates a catalogue item at the back office: name, category, price,
// veg or non-veg, tax type and an optional tax group.
Popup {
    id: dialog
    required property ItemsController controller
    property bool submitting: false
    property string errorText: ""
    property int itemType: OrderStates.ItemType.Veg
    property var categoryChoices: []
    readonly property var taxGroupChoices: controller.taxGroupChoices

    objectName: "addItemDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 32)
    modal: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 20
    background: PopupFrame {
        radius: 12
        border.color: TC.border
    }

    onOpened: {
        name.text = ""
        price.text = ""
        itemType = OrderStates.ItemType.Veg
        errorText = ""
        categoryChoices = controller.categoryChoices()
        category.currentIndex = -1
        taxType.currentIndex = 0
        taxGroup.currentIndex = 0
        controller.requestTaxGroups()
    }

    function submit() {
        const choice = category.currentIndex >= 0 ? categoryChoices[category.currentIndex].value : null
        const group = taxType.currentValue === "none" || taxGroup.currentIndex < 0
                ? null : taxGroupChoices[taxGroup.currentIndex].value
        const problem = controller.submitNewItem(name.text, choice, price.text, itemType,
                                                 taxType.currentValue, group)
        errorText = problem
        submitting = problem === ""
    }

    Connections {
        target: dialog.controller
        function onItemCreationFinished(created: bool) {
            if (!dialog.submitting)
                return
            dialog.submitting = false
            if (created)
                dialog.close()
        }
    }

    ColumnLayout {
        objectName: "addItemForm"
        anchors.fill: parent
        spacing: 12

        Label {
            text: "Add Item"
            color: TC.text1
            font.pixelSize: 20
            font.bold: true
        }
        TextField {
            id: name
            objectName: "nameField"
            Layout.fillWidth: true
            placeholderText: "Name"
        }
        ComboBox {
            id: category
            objectName: "categoryChoice"
            popup.background: PopupFrame { radius: 4 }
            Layout.fillWidth: true
            model: dialog.categoryChoices
            textRole: "label"
            displayText: currentIndex < 0 ? "Category" : currentText
        }
        TextField {
            id: price
            objectName: "priceField"
            Layout.fillWidth: true
            placeholderText: "Price"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
        }
        RowLayout {
            spacing: 16
            RadioButton {
                objectName: "vegChoice"
                text: "Veg"
                checked: dialog.itemType === OrderStates.ItemType.Veg
                onClicked: dialog.itemType = OrderStates.ItemType.Veg
            }
            RadioButton {
                objectName: "nonVegChoice"
                text: "Non-Veg"
                checked: dialog.itemType === OrderStates.ItemType.NonVeg
                onClicked: dialog.itemType = OrderStates.ItemType.NonVeg
            }
        }
        Label {
            text: "Tax Type"
            color: TC.text2
            font.pixelSize: 12
        }
        ComboBox {
            id: taxType
            objectName: "taxTypeChoice"
            popup.background: PopupFrame { radius: 4 }
            Layout.fillWidth: true
            textRole: "label"
            valueRole: "value"
            model: [{ label: "Inclusive", value: "inclusive" }, { label: "Exclusive", value: "exclusive" },
                { label: "None", value: "none" }]
            onActivated: if (currentValue === "none")
                             taxGroup.currentIndex = 0
        }
        Label {
            text: dialog.controller.isLoadingTaxGroups ? "Tax Group (loading...)" : "Tax Group (optional)"
            color: TC.text2
            font.pixelSize: 12
        }
        ComboBox {
            id: taxGroup
            objectName: "taxGroupChoice"
            popup.background: PopupFrame { radius: 4 }
            Layout.fillWidth: true
            enabled: taxType.currentValue !== "none"
            model: dialog.taxGroupChoices
            textRole: "label"
        }
        Label {
            objectName: "addItemError"
            Layout.fillWidth: true
            visible: dialog.errorText !== ""
            text: dialog.errorText
            color: "#C62828"
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            Button {
                font.capitalization: Font.MixedCase
                objectName: "cancelButton"
                text: "Cancel"
                flat: true
                enabled: !dialog.submitting
                onClicked: dialog.close()
            }
            PrimaryButton {
                objectName: "createButton"
                text: "Create"
                busy: dialog.submitting
                enabled: !dialog.submitting
                onClicked: dialog.submit()
            }
        }
    }
}
