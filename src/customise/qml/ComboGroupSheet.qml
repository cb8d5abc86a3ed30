pragma ComponentBehavior: Bound

import QtQuick
import Brelvo.Shell
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Customise

// "Customise Your Combo": the groups of a combo with their picks. Confirming
// hands the selections list back; closing adds nothing.
Rectangle {
    id: sheet
    objectName: "comboGroupSheet"

    required property ComboSelectionController controller
    signal closeRequested()

    color: TC.card
    radius: 16

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                spacing: 4
                Label {
                    text: "Customise Your Combo"
                    font.pixelSize: 22
                    font.bold: true
                    color: TC.text1
                }
                Label {
                    text: sheet.controller.productName
                    font.pixelSize: 15
                    color: TC.text2
                }
            }
            Item { Layout.fillWidth: true }
            RoundButton {
                objectName: "comboClose"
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
                Repeater {
                    model: sheet.controller.groupRows
                    delegate: Rectangle {
                        id: card
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        implicitHeight: cardColumn.implicitHeight + 24
                        radius: 12
                        color: TC.card
                        border.color: TC.border

                        ColumnLayout {
                            id: cardColumn
                            anchors.fill: parent
                            anchors.margins: 12
                            spacing: 4
                            RowLayout {
                                Layout.fillWidth: true
                                Label {
                                    text: card.modelData.name
                                        + (card.modelData.required ? " <font color='#D32F2F'>*</font>" : "")
                                    textFormat: Text.StyledText
                                    font.pixelSize: 16
                                    font.bold: true
                                    color: TC.text1
                                }
                                Item { Layout.fillWidth: true }
                                Label {
                                    objectName: "hint_" + card.modelData.name
                                    text: card.modelData.hint
                                    color: card.modelData.hintAlert ? "#D32F2F" : TC.text2
                                    font.pixelSize: 13
                                }
                            }
                            Repeater {
                                model: card.modelData.options
                                delegate: ItemDelegate {
                                    id: row
                                    required property var modelData
                                    required property int index
                                    objectName: "combo_" + modelData.label
                                    Layout.fillWidth: true
                                    implicitHeight: row.modelData.variation.length > 0 ? 56 : 44
                                    opacity: modelData.dimmed ? 0.45 : 1
                                    enabled: !modelData.dimmed
                                    background: Rectangle {
                                        radius: 8
                                        color: row.modelData.chosen ? TC.tint : "transparent"
                                    }
                                    onClicked: sheet.controller.toggleOption(card.index, index)
                                    contentItem: RowLayout {
                                        spacing: 10
                                        Rectangle {
                                            width: 20; height: 20
                                            radius: card.modelData.radio ? 10 : 4
                                            border.width: 2
                                            border.color: row.modelData.chosen ? "#FF6F00" : "#616161"
                                            color: row.modelData.chosen && !card.modelData.radio ? "#FF6F00" : "transparent"
                                            Rectangle {
                                                anchors.centerIn: parent
                                                visible: card.modelData.radio && row.modelData.chosen
                                                width: 10; height: 10; radius: 5
                                                color: "#FF6F00"
                                            }
                                            Label {
                                                anchors.centerIn: parent
                                                visible: !card.modelData.radio && row.modelData.chosen
                                                text: "✓"
                                                color: "white"
                                                font.bold: true
                                            }
                                        }
                                        ColumnLayout {
                                            Layout.fillWidth: true
                                            spacing: 0
                                            Label {
                                                Layout.fillWidth: true
                                                text: row.modelData.label
                                                font.pixelSize: 15
                                                font.bold: row.modelData.chosen
                                                color: row.modelData.chosen ? "#FF6F00" : TC.text1
                                            }
                                            Label {
                                                Layout.fillWidth: true
                                                visible: row.modelData.variation.length > 0
                                                text: row.modelData.variation
                                                font.pixelSize: 12
                                                color: TC.text2
                                            }
                                        }
                                        Label {
                                            visible: row.modelData.surcharge.length > 0
                                            text: row.modelData.surcharge
                                            color: TC.text2
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Button {
            id: confirmButton
            objectName: "comboConfirm"
            Layout.fillWidth: true
            Layout.preferredHeight: 54
            enabled: sheet.controller.allGroupsValid
            text: sheet.controller.buttonText
            font.pixelSize: 17
            font.bold: true
            font.capitalization: Font.MixedCase
            onClicked: sheet.controller.confirm()
            background: Rectangle {
                radius: 12
                color: confirmButton.enabled ? "#FF6F00" : "#BDBDBD"
            }
            contentItem: Label {
                text: confirmButton.text
                font: confirmButton.font
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
