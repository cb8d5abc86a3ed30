import QtQuick
import Brelvo.Shell
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Labels

// The roll format panel: the label size (a stock size or typed), labels
// across, the gaps and the sideways shift, stored by the controller on
// every valid edit.
Rectangle {
    id: picker
    objectName: "rollFormatPicker"

    required property LabelPrintingController controller

    implicitWidth: 520
    implicitHeight: column.implicitHeight + 24
    radius: 8
    color: TC.card
    border.color: TC.border

    RollFormatFields {
        id: fields
        controller: picker.controller
    }

    component MmField: ColumnLayout {
        id: mmField
        property string caption
        property string text
        property bool signed: false
        signal edited(string text)
        spacing: 2
        Label {
            text: mmField.caption
            font.pixelSize: 12
            color: TC.text2
        }
        TextField {
            objectName: "field_" + mmField.caption
            Layout.fillWidth: true
            text: mmField.text
            rightPadding: suffix.implicitWidth + 16
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            validator: RegularExpressionValidator {
                regularExpression: mmField.signed ? /[-0-9.]*/ : /[0-9.]*/
            }
            onTextEdited: mmField.edited(text)
            Label {
                id: suffix
                text: "mm"
                color: TC.text2
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        RowLayout {
            spacing: 6
            Label {
                text: "\u{1F4CF}"
                font.pixelSize: 14
            }
            Label {
                text: "Roll Format"
                font.pixelSize: 16
                font.bold: true
                color: TC.text1
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    text: "Label size"
                    font.pixelSize: 12
                    color: TC.text2
                }
                ComboBox {
                    objectName: "labelSizeBox"
                    popup.background: PopupFrame { radius: 4 }
                    Layout.fillWidth: true
                    model: fields.sizeNames
                    currentIndex: fields.sizeIndex
                    onActivated: index => fields.chooseSize(index)
                }
            }
            ColumnLayout {
                Layout.preferredWidth: 90
                Layout.fillWidth: false
                spacing: 2
                Label {
                    text: "Across"
                    font.pixelSize: 12
                    color: TC.text2
                }
                ComboBox {
                    objectName: "acrossBox"
                    popup.background: PopupFrame { radius: 4 }
                    Layout.preferredWidth: 90
                    model: [1, 2, 3, 4, 5, 6]
                    currentIndex: fields.columns - 1
                    onActivated: index => fields.chooseColumns(index + 1)
                }
            }
            MmField {
                objectName: "gapField"
                Layout.preferredWidth: 110
                Layout.maximumWidth: 110
                visible: fields.columns > 1
                caption: "Gap"
                text: fields.gapText
                onEdited: text => fields.edit(RollFormatFields.Gap, text)
            }
        }

        RowLayout {
            objectName: "customSizeRow"
            Layout.fillWidth: true
            visible: fields.customSize
            spacing: 10
            MmField {
                Layout.fillWidth: true
                caption: "Label width"
                text: fields.widthText
                onEdited: text => fields.edit(RollFormatFields.Width, text)
            }
            MmField {
                Layout.fillWidth: true
                caption: "Label height"
                text: fields.heightText
                onEdited: text => fields.edit(RollFormatFields.Height, text)
            }
        }

        ColumnLayout {
            objectName: "rowFields"
            Layout.fillWidth: true
            visible: !picker.controller.usesDriver
            spacing: 10
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                MmField {
                    Layout.preferredWidth: 140
                    Layout.maximumWidth: 140
                    caption: "Gap between rows"
                    text: fields.rowGapText
                    onEdited: text => fields.edit(RollFormatFields.RowGap, text)
                }
                Label {
                    Layout.fillWidth: true
                    // Never squeezed to a word a line: a tall first layout
                    // left the fields beside it out of place.
                    Layout.minimumWidth: 200
                    text: "Space between labels along the roll (measure it on your roll)."
                    wrapMode: Text.WordWrap
                    font.pixelSize: 12
                    color: TC.text2
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                MmField {
                    Layout.preferredWidth: 140
                    Layout.maximumWidth: 140
                    caption: "Move sideways"
                    signed: true
                    text: fields.shiftText
                    onEdited: text => fields.edit(RollFormatFields.Shift, text)
                }
                Label {
                    Layout.fillWidth: true
                    // Never squeezed to a word a line: a tall first layout
                    // left the fields beside it out of place.
                    Layout.minimumWidth: 200
                    text: "If printing sits too far right, enter a minus value (for example -4). 0 for none."
                    wrapMode: Text.WordWrap
                    font.pixelSize: 12
                    color: TC.text2
                }
            }
        }

        Label {
            objectName: "rollSummary"
            Layout.fillWidth: true
            text: fields.summary
            wrapMode: Text.WordWrap
            font.pixelSize: 13
            color: TC.text1
        }
    }
}
