pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.CartPanel

// The split payment dialog's content: one amount row per method, the
// balance line, Cancel and Confirm. Shown inside a modal popup.
Rectangle {
    id: dialog
    required property SplitPaymentController controller

    objectName: "splitPaymentDialog"
    implicitWidth: 420
    implicitHeight: content.implicitHeight + 40
    radius: 12
    color: TC.card

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        Label {
            text: "Split Payment"
            font.pixelSize: 20
            font.bold: true
            color: TC.text1
        }
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: "Bill total"
                font.pixelSize: 14
                color: TC.text2
            }
            Label {
                objectName: "splitBillTotal"
                text: dialog.controller.totalText
                font.pixelSize: 16
                font.bold: true
                color: TC.text1
            }
        }
        Flow {
            Layout.fillWidth: true
            visible: dialog.controller.selectableMethods.length > 0
            spacing: 8
            Repeater {
                model: dialog.controller.selectableMethods
                delegate: Button {
                    required property string modelData
                    objectName: "splitChip_" + modelData
                    text: dialog.controller.labelOf(modelData)
                    checkable: false
                    highlighted: dialog.controller.shows(modelData)
                    onClicked: dialog.controller.toggleMethod(modelData)
                }
            }
        }
        Repeater {
            model: dialog.controller.methods
            delegate: RowLayout {
                id: row
                required property string modelData
                required property int index
                Layout.fillWidth: true
                spacing: 10
                Rectangle {
                    implicitWidth: 36
                    implicitHeight: 36
                    radius: 18
                    color: dialog.controller.colourOf(row.modelData)
                    Label {
                        anchors.centerIn: parent
                        text: row.modelData === "cash" ? "\u{1F45B}" : row.modelData === "card" ? "\u{1F4B3}" : "\u{25A6}"
                        color: "#FFFFFF"
                        font.pixelSize: 16
                    }
                }
                Label {
                    Layout.preferredWidth: 70
                    text: dialog.controller.labelOf(row.modelData)
                    font.pixelSize: 15
                    color: TC.text1
                }
                TextField {
                    id: amountField
                    objectName: "splitAmount_" + row.modelData
                    Layout.fillWidth: true
                    horizontalAlignment: TextInput.AlignRight
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    leftPadding: 28
                    validator: RegularExpressionValidator { regularExpression: /\d*(\.\d{0,2})?/ }
                    focus: row.index === 0
                    text: {
                        dialog.controller.revision
                        return dialog.controller.textOf(row.modelData)
                    }
                    onTextEdited: {
                        const kept = dialog.controller.edit(row.modelData, text)
                        if (kept !== text)
                            text = kept
                    }
                    onActiveFocusChanged: dialog.controller.setFocused(row.modelData, activeFocus)
                    onAccepted: dialog.controller.confirm()
                    Label {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: dialog.controller.currency
                        color: TC.text2
                    }
                }
                ToolButton {
                    visible: dialog.controller.removable
                    text: "\u{2715}"
                    ToolTip.visible: hovered
                    ToolTip.text: "Remove"
                    onClicked: dialog.controller.remove(row.modelData)
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: TC.border
        }
        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "splitBalanceLabel"
                Layout.fillWidth: true
                text: dialog.controller.balanceLabel
                font.pixelSize: 15
                color: TC.text1
            }
            Label {
                objectName: "splitBalanceAmount"
                text: dialog.controller.balanceText
                font.pixelSize: 16
                font.bold: true
                color: dialog.controller.balanceRed ? "#C62828" : "#2E7D32"
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Item { Layout.fillWidth: true }
            Button {
                objectName: "splitCancel"
                text: "Cancel"
                flat: true
                onClicked: dialog.controller.cancel()
            }
            FilledButton {
                objectName: "splitConfirm"
                text: "Confirm"
                enabled: dialog.controller.valid
                onClicked: dialog.controller.confirm()
            }
        }
    }
}
