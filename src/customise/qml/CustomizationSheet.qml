pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Customise

// The customisation sheet of one product: its sections, the live total and
// the add button. Everything it shows comes from the sheet controller.
Rectangle {
    id: sheet
    objectName: "customizationSheet"

    required property CustomizationSheetController controller
    signal closeRequested()
    readonly property var halfView: controller.halfHalfView

    readonly property color accent: "#FF6F00"
    readonly property color required: "#E65100"

    color: TC.card
    radius: 16

    component SectionCard: Rectangle {
        id: card
        property string title
        property string subtitle
        property bool requiredMark: false
        property bool strong: false
        property bool canClear: false
        signal clearRequested()
        default property alias rows: rowColumn.data

        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight + 24
        radius: 12
        color: TC.card
        border.width: strong ? 2 : 1
        border.color: strong ? "#E65100" : TC.border

        ColumnLayout {
            id: cardColumn
            anchors.fill: parent
            anchors.margins: 12
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        text: card.title + (card.requiredMark ? " <font color='#D32F2F'>*</font>" : "")
                        textFormat: Text.StyledText
                        font.pixelSize: 16
                        font.bold: true
                        color: TC.text1
                    }
                    Label {
                        visible: card.subtitle.length > 0
                        text: card.subtitle
                        font.pixelSize: 12
                        color: card.strong ? "#E65100" : TC.text2
                    }
                }
                Item { Layout.fillWidth: true }
                // Hidden, it keeps its room: a tick that brings it must
                // not move the rows under the next tap.
                Button {
                    objectName: "clear_" + card.title
                    opacity: card.canClear ? 1 : 0
                    enabled: card.canClear
                    flat: true
                    text: "↻ Clear"
                    font.capitalization: Font.MixedCase
                    onClicked: card.clearRequested()
                }
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: "#E8E8E8" }
            ColumnLayout {
                id: rowColumn
                Layout.fillWidth: true
                spacing: 0
            }
        }
    }

    component OptionRow: ItemDelegate {
        id: row
        property string label
        property string price
        property bool chosen: false
        property bool square: false
        Layout.fillWidth: true
        implicitHeight: 44
        opacity: enabled ? 1 : 0.5
        contentItem: RowLayout {
            spacing: 10
            Rectangle {
                width: 20; height: 20
                radius: row.square ? 4 : 10
                border.width: 2
                border.color: row.chosen ? "#FF6F00" : "#616161"
                color: row.chosen && row.square ? "#FF6F00" : "transparent"
                Label {
                    anchors.centerIn: parent
                    visible: row.square && row.chosen
                    text: "✓"
                    color: "white"
                    font.pixelSize: 13
                    font.bold: true
                }
                Rectangle {
                    anchors.centerIn: parent
                    visible: !row.square && row.chosen
                    width: 10; height: 10; radius: 5
                    color: "#FF6F00"
                }
            }
            Label {
                Layout.fillWidth: true
                text: row.label
                font.pixelSize: 15
                font.bold: row.chosen
                color: row.chosen ? "#FF6F00" : TC.text1
                elide: Text.ElideRight
            }
            Label {
                visible: row.price.length > 0
                text: row.price
                font.pixelSize: 14
                color: TC.text2
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    text: "Customize Your Order"
                    font.pixelSize: 22
                    font.bold: true
                    color: TC.text1
                }
                RowLayout {
                    spacing: 8
                    Label {
                        objectName: "productName"
                        text: sheet.controller.productName
                        font.pixelSize: 15
                        color: TC.text2
                    }
                    SpiceLevelIndicator { level: sheet.controller.spiceLevel; size: 12 }
                }
            }
            Item { Layout.fillWidth: true }
            RoundButton {
                objectName: "closeButton"
                text: "✕"
                onClicked: sheet.closeRequested()
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                width: parent.width
                spacing: 12

                SectionCard {
                    objectName: "boxWeightSection"
                    visible: sheet.controller.boxWeightRows.length > 0
                    title: "Select Box Weight"
                    requiredMark: true
                    Repeater {
                        model: sheet.controller.boxWeightRows
                        delegate: OptionRow {
                            required property var modelData
                            objectName: "box_" + modelData.name
                            label: modelData.name
                            price: modelData.price
                            chosen: modelData.chosen
                            onClicked: sheet.controller.chooseBoxWeight(modelData.name)
                        }
                    }
                }

                Repeater {
                    model: sheet.controller.sectionRows
                    delegate: SectionCard {
                        id: section
                        required property var modelData
                        title: modelData.title
                        requiredMark: modelData.required
                        canClear: modelData.canClear
                        onClearRequested: sheet.controller.clearGroup(modelData.group)
                        Repeater {
                            model: section.modelData.options
                            delegate: OptionRow {
                                required property var modelData
                                objectName: "option_" + modelData.name
                                label: modelData.name
                                price: modelData.price
                                chosen: modelData.chosen
                                square: section.modelData.kind === "multi"
                                onClicked: {
                                    if (section.modelData.kind === "multi")
                                        sheet.controller.toggleOption(section.modelData.group, modelData.name, !modelData.chosen)
                                    else
                                        sheet.controller.chooseOption(section.modelData.group, modelData.name)
                                }
                            }
                        }
                    }
                }

                Label {
                    objectName: "halfHalfInfo"
                    Layout.fillWidth: true
                    visible: (sheet.halfView.info ?? "").length > 0
                    text: sheet.halfView.info ?? ""
                    wrapMode: Text.WordWrap
                    color: TC.text2
                    font.pixelSize: 13
                }

                SectionCard {
                    id: halfCard
                    objectName: "halfHalfSection"
                    readonly property var view: sheet.halfView
                    visible: view.shown === true && (view.info ?? "").length === 0
                    title: "Half & Half"
                    canClear: view.mode === true
                    onClearRequested: sheet.controller.setHalfHalf(false)
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: [ { label: "Whole pizza", half: false }, { label: "Half & Half", half: true } ]
                            delegate: AbstractButton {
                                id: halfChoice
                                required property var modelData
                                readonly property bool chosen: (halfCard.view.mode === true) === modelData.half
                                objectName: "halfChoice_" + modelData.label
                                Layout.fillWidth: true
                                implicitHeight: 40
                                onClicked: sheet.controller.setHalfHalf(modelData.half)
                                background: Rectangle {
                                    radius: 8
                                    color: halfChoice.chosen ? TC.tint : TC.chip
                                    border.width: halfChoice.chosen ? 2 : 1
                                    border.color: halfChoice.chosen ? "#FF6F00" : TC.border
                                }
                                contentItem: Label {
                                    text: halfChoice.modelData.label
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    font.pixelSize: 15
                                    font.bold: halfChoice.chosen
                                    color: halfChoice.chosen ? "#FF6F00" : TC.text1
                                }
                            }
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        visible: halfCard.view.mode !== true
                        text: halfCard.view.intro ?? ""
                        wrapMode: Text.WordWrap
                        color: TC.text2
                    }
                    Label {
                        visible: halfCard.view.mode === true
                        text: halfCard.view.firstHalf ?? ""
                        color: TC.text1
                    }
                    Label {
                        objectName: "otherHalfLine"
                        visible: halfCard.view.mode === true
                        text: halfCard.view.otherHalf ?? ""
                        color: (halfCard.view.summary ?? "").length > 0 ? TC.text1 : "#E65100"
                    }
                    Label {
                        Layout.fillWidth: true
                        visible: halfCard.view.mode === true
                        text: halfCard.view.candidatesTitle ?? ""
                        wrapMode: Text.WordWrap
                        color: TC.text2
                    }
                    Repeater {
                        model: halfCard.view.mode === true ? (halfCard.view.candidates ?? []) : []
                        delegate: OptionRow {
                            required property var modelData
                            objectName: "half_" + modelData.name
                            label: modelData.name
                            price: modelData.price
                            chosen: modelData.chosen
                            onClicked: sheet.controller.chooseOtherHalfById(modelData.id)
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        visible: halfCard.view.mode === true && (halfCard.view.summary ?? "").length > 0
                        implicitHeight: summaryText.implicitHeight + 16
                        radius: 8
                        color: TC.positive
                        Label {
                            id: summaryText
                            anchors.fill: parent
                            anchors.margins: 8
                            text: "✔ " + (halfCard.view.summary ?? "")
                            wrapMode: Text.WordWrap
                            color: TC.readableTone("#2E7D32", TC.isDark)
                        }
                    }
                }

                Repeater {
                    model: sheet.controller.modifierGroupRows
                    delegate: SectionCard {
                        id: group
                        required property var modelData
                        title: modelData.name
                        subtitle: modelData.subtitle
                        strong: modelData.required
                        canClear: modelData.canClear
                        onClearRequested: sheet.controller.clearModifierGroup(modelData.name)
                        Repeater {
                            model: group.modelData.options
                            delegate: OptionRow {
                                required property var modelData
                                objectName: "modifier_" + modelData.name
                                label: modelData.name
                                price: modelData.price
                                chosen: modelData.chosen
                                enabled: !modelData.disabled
                                square: group.modelData.multiple
                                onClicked: {
                                    if (group.modelData.multiple)
                                        sheet.controller.toggleModifier(group.modelData.name, modelData.name, !modelData.chosen)
                                    else
                                        sheet.controller.chooseModifier(group.modelData.name, modelData.name)
                                }
                            }
                        }
                    }
                }

                SectionCard {
                    visible: sheet.controller.addonRows.length > 0
                    title: "Add-ons"
                    canClear: sheet.controller.anyAddonChosen
                    onClearRequested: sheet.controller.clearAddons()
                    Repeater {
                        model: sheet.controller.addonRows
                        delegate: OptionRow {
                            required property var modelData
                            objectName: "addon_" + modelData.key
                            label: modelData.name
                            price: modelData.price
                            chosen: modelData.chosen
                            square: true
                            onClicked: sheet.controller.toggleAddon(modelData.key, !modelData.chosen)
                        }
                    }
                }
            }
        }

        Label {
            objectName: "validationMessage"
            Layout.fillWidth: true
            visible: text.length > 0
            text: sheet.controller.validationMessage
            color: "#D32F2F"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font.pixelSize: 14
        }
        Label {
            objectName: "unmetChoice"
            Layout.fillWidth: true
            visible: text.length > 0
            text: sheet.controller.firstUnmetChoiceMessage
            color: sheet.required
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 14
        }
        Button {
            id: addButton
            objectName: "addButton"
            Layout.fillWidth: true
            Layout.preferredHeight: 54
            enabled: sheet.controller.firstUnmetChoiceMessage.length === 0 && !sheet.controller.isChecking
            text: sheet.controller.addButtonText
            font.pixelSize: 17
            font.bold: true
            onClicked: sheet.controller.requestAdd()
            background: Rectangle {
                radius: 12
                color: addButton.enabled ? (addButton.down ? Qt.darker(sheet.accent, 1.15) : sheet.accent)
                                         : "#BDBDBD"
            }
            contentItem: Label {
                text: addButton.text
                font: addButton.font
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
