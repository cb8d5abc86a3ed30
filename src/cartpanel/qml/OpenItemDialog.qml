pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.CartPanel

// "Add Open Item": a line that is not on the menu, with its name, price
// and tax group; the amber banner says when a manager must approve it.
Popup {
    id: dialog
    property OpenItemController controller: null

    // A fresh dialog state each time it opens.
    function openNew() {
        dialog.openWith(CartLineActions.openItemController())
    }
    function openWith(state: OpenItemController) {
        dialog.controller = state
        nameField.text = ""
        priceField.text = ""
        state.load()
        dialog.open()
        nameField.forceActiveFocus()
    }

    objectName: "openItemDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 460
    height: Math.min(implicitHeight, (parent ? parent.height : 800) - 40)
    modal: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: dialog.controller = null

    Connections {
        target: dialog.controller
        function onCloseRequested() { dialog.close() }
    }

    background: PopupFrame {
        radius: 12
    }

    Flickable {
        anchors.fill: parent
        implicitHeight: form.implicitHeight
        contentHeight: form.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: form
            width: parent.width
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                Label {
                    text: "\u271A"
                    font.pixelSize: 18
                    color: "#FF6F00"
                }
                Label {
                    Layout.fillWidth: true
                    text: "Add Open Item"
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    color: TC.text1
                }
                Rectangle {
                    width: 30
                    height: 30
                    radius: 15
                    color: TC.chip
                    Label {
                        anchors.centerIn: parent
                        text: "\u2715"
                        color: TC.text2
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: dialog.close()
                    }
                }
            }

            Label {
                text: "Item Name *"
                font.weight: Font.DemiBold
            }
            TextField {
                id: nameField
                objectName: "openItemName"
                Layout.fillWidth: true
                placeholderText: "Enter custom item name"
                // Each word starts with a capital while typing.
                onTextEdited: {
                    const capitalised = nameField.text.replace(/(^|\s)(\S)/g, (m, gap, first) => gap + first.toUpperCase())
                    if (capitalised !== nameField.text) {
                        const cursor = nameField.cursorPosition
                        nameField.text = capitalised
                        nameField.cursorPosition = cursor
                    }
                }
            }
            Label {
                objectName: "openItemNameError"
                visible: text !== ""
                text: dialog.controller ? dialog.controller.nameError : ""
                font.pixelSize: 11
                color: "#C62828"
            }

            Label {
                text: "Price *"
                font.weight: Font.DemiBold
            }
            RowLayout {
                Layout.fillWidth: true
                Label {
                    text: (dialog.controller ? dialog.controller.currency : "") + " "
                    font.pixelSize: 17
                    color: TC.text1
                }
                TextField {
                    id: priceField
                    objectName: "openItemPrice"
                    Layout.fillWidth: true
                    placeholderText: "0.00"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    onTextEdited: {
                        // A static of the type, reached through the dialog's state.
                        const kept = dialog.controller ? dialog.controller.filterPrice(priceField.text) : priceField.text
                        if (kept !== priceField.text)
                            priceField.text = kept
                    }
                }
            }
            Label {
                objectName: "openItemPriceError"
                visible: text !== ""
                text: dialog.controller ? dialog.controller.priceError : ""
                font.pixelSize: 11
                color: "#C62828"
            }

            Label {
                visible: taxChoices.count > 0
                text: "Tax *"
                font.weight: Font.DemiBold
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    id: taxChoices
                    model: dialog.controller ? dialog.controller.taxGroups : []
                    delegate: Rectangle {
                        id: choice
                        required property var modelData
                        readonly property bool selected: dialog.controller !== null
                            && dialog.controller.selectedTaxGroupId === choice.modelData.id
                        objectName: "taxChoice_" + choice.modelData.id
                        implicitWidth: choiceText.implicitWidth + 20
                        implicitHeight: 30
                        radius: 15
                        color: choice.selected ? "#FF6F00" : TC.chip
                        border.color: choice.selected ? "#FF6F00" : TC.border
                        Label {
                            id: choiceText
                            anchors.centerIn: parent
                            text: choice.modelData.label
                            color: choice.selected ? "#FFFFFF" : TC.text1
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: dialog.controller.selectedTaxGroupId = choice.modelData.id
                        }
                    }
                }
            }

            Rectangle {
                objectName: "pinHintBanner"
                Layout.fillWidth: true
                implicitHeight: hint.implicitHeight + 16
                radius: 8
                color: "#FFF8E1"
                border.color: "#FFB300"
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 8
                    Label {
                        text: "\u{1F512}"
                        color: "#FF8F00"
                    }
                    Label {
                        id: hint
                        objectName: "pinHintText"
                        Layout.fillWidth: true
                        text: dialog.controller ? dialog.controller.pinHintText : ""
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: "#8D6E00"
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                ActionButton {
                    objectName: "openItemCancel"
                    Layout.fillWidth: true
                    text: "Cancel"
                    filled: false
                    onClicked: dialog.close()
                }
                ActionButton {
                    id: addButton
                    objectName: "openItemAdd"
                    Layout.fillWidth: true
                    enabled: dialog.controller !== null && !dialog.controller.busy
                    text: dialog.controller && dialog.controller.busy ? "" : "Add to Cart"
                    onClicked: dialog.controller.add(nameField.text, priceField.text)
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        running: dialog.controller !== null && dialog.controller.busy
                        visible: running
                    }
                }
            }
        }
    }

    Popup {
        objectName: "approvalWaiting"
        background: PopupFrame {}
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: dialog.controller !== null && dialog.controller.awaitingApproval
        closePolicy: Popup.NoAutoClose
        padding: 20
        contentItem: ColumnLayout {
            spacing: 12
            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                running: true
            }
            Label {
                text: "Requesting manager approval..."
            }
            ActionButton {
                Layout.alignment: Qt.AlignHCenter
                text: "Cancel"
                filled: false
                onClicked: dialog.controller.cancelApproval()
            }
        }
    }
}
