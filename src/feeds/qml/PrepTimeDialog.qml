pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Feeds

// How long the kitchen needs before a platform order is accepted: a chip
// or typed minutes. A tap beside it closes it like Cancel.
Popup {
    id: dialog
    objectName: "prepTimeDialog"
    property var orderId

    modal: true
    anchors.centerIn: parent
    width: 420
    padding: 22
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    PrepTimeChoice {
        id: choice
    }

    background: PopupFrame {
        radius: 14
    }

    ColumnLayout {
        width: parent.width
        spacing: 14
        RowLayout {
            spacing: 8
            Label {
                text: "\u23F1"
                color: "#4CAF50"
                font.pixelSize: 22
            }
            Label {
                text: "Preparation Time"
                color: TC.text1
                font.pixelSize: 18
                font.bold: true
            }
        }
        Label {
            text: "How long will this order take?"
            color: TC.text2
            font.pixelSize: 14
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: choice.choices
                delegate: Rectangle {
                    id: chip
                    required property int modelData
                    readonly property bool selected: choice.typedInUse ? false : choice.selectedMinutes === chip.modelData
                    objectName: "prepChip" + chip.modelData
                    width: chipText.implicitWidth + 24
                    height: 34
                    radius: 17
                    color: chip.selected ? "#4CAF50" : TC.chip
                    border.color: chip.selected ? "#4CAF50" : TC.border
                    Label {
                        id: chipText
                        anchors.centerIn: parent
                        text: chip.modelData + " min"
                        color: chip.selected ? "white" : "#DE000000"
                        font.bold: chip.selected
                        font.pixelSize: 13
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: choice.chooseChip(chip.modelData)
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: TC.divider
            }
            Label {
                text: "or enter custom"
                color: TC.text2
                font.pixelSize: 12
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: TC.divider
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            TextField {
                id: minutesField
                objectName: "prepMinutes"
                Layout.fillWidth: true
                placeholderText: "Minutes"
                text: choice.fieldText
                inputMethodHints: Qt.ImhDigitsOnly
                validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                onTextEdited: choice.textEdited(minutesField.text)
            }
            Label {
                text: "min"
                color: TC.text2
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10
            Button {
                id: cancelButton
                objectName: "prepCancel"
                text: "Cancel"
                flat: true
                onClicked: dialog.close()
            }
            Button {
                id: acceptButton
                objectName: "prepAccept"
                text: "\u2714 " + choice.acceptCaption
                onClicked: {
                    const minutes = choice.minutesToSend()
                    const id = dialog.orderId
                    dialog.close()
                    IncomingOrders.acceptWithMinutes(id, minutes)
                }
                contentItem: Label {
                    text: acceptButton.text
                    color: "white"
                    font.bold: true
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 170
                    implicitHeight: 40
                    radius: 8
                    color: "#4CAF50"
                }
            }
        }
    }
}
