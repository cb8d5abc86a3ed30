pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Till

// "Petty Cash": one movement of cash out of or into the till, with its
// amount, reason and note. A tap outside or a drag down closes it; an
// answer that comes after that is not told.
TillSheetFrame {
    id: sheet
    required property PettyCashForm form
    readonly property bool cashOut: sheet.form.type === "out"

    objectName: "pettyCashSheet"
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Dismissed counts from the tap, not from the end of the animation.
    onAboutToHide: sheet.form.sheetClosed()

    Connections {
        target: sheet.form
        function onCloseRequested() { sheet.close() }
    }

    component TypeButton: Rectangle {
        id: typeButton
        required property string type
        required property string label
        required property string arrow
        required property color accent
        readonly property bool selected: sheet.form.type === typeButton.type
        height: 52
        radius: 10
        color: selected ? Qt.rgba(accent.r, accent.g, accent.b, 0.12) : "transparent"
        border.width: selected ? 2 : 1
        border.color: selected ? accent : TC.border
        Row {
            anchors.centerIn: parent
            spacing: 8
            Text {
                text: typeButton.arrow
                color: typeButton.selected ? typeButton.accent : TC.text2
                font.pixelSize: 18
            }
            Text {
                text: typeButton.label
                color: typeButton.selected ? typeButton.accent : TC.text2
                font.family: "Quicksand"
                font.pixelSize: 15
                font.bold: typeButton.selected
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: sheet.form.type = typeButton.type
        }
    }

    Column {
        width: parent.width
        spacing: 14

        SheetGrabBar {
            width: parent.width
            draggable: true
            onDraggedDown: sheet.close()
        }
        Text {
            text: "Petty Cash"
            color: TC.text1
            font.family: "Quicksand"
            font.pixelSize: 20
            font.bold: true
        }
        Row {
            width: parent.width
            spacing: 12
            TypeButton {
                objectName: "pettyCashOut"
                width: (parent.width - 12) / 2
                type: "out"
                label: "Cash Out"
                arrow: "↑"
                accent: "#FF6F00"
            }
            TypeButton {
                objectName: "pettyCashIn"
                width: (parent.width - 12) / 2
                type: "in"
                label: "Cash In"
                arrow: "↓"
                accent: "#2E7D32"
            }
        }
        TillAmountField {
            id: amount
            objectName: "pettyCashAmount"
            width: parent.width
            label: "Amount"
            error: sheet.form.amountError
        }
        TillTextField {
            id: reason
            objectName: "pettyCashReason"
            width: parent.width
            label: "Reason"
            hint: "What is this for?"
            error: sheet.form.reasonError
        }
        Flow {
            objectName: "pettyCashChips"
            width: parent.width
            spacing: 8
            Repeater {
                model: sheet.form.quickReasons
                delegate: Rectangle {
                    id: chip
                    required property string modelData
                    objectName: "pettyCashChip:" + modelData
                    width: chipText.implicitWidth + 20
                    height: 30
                    radius: 15
                    color: TC.chip
                    border.color: TC.border
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: chip.modelData
                        color: TC.text1
                        font.family: "Quicksand"
                        font.pixelSize: 12
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: reason.text = chip.modelData
                    }
                }
            }
        }
        TillTextField {
            id: note
            objectName: "pettyCashNote"
            width: parent.width
            label: "Note (optional)"
            hint: "Additional details…"
            lines: 2
        }
        Row {
            width: parent.width
            spacing: 12
            TillButton {
                objectName: "pettyCashCancel"
                width: (parent.width - 12) / 2
                height: 46
                outlined: true
                fill: TC.text2
                enabled: !sheet.form.busy
                text: "Cancel"
                onClicked: sheet.close()
            }
            TillButton {
                objectName: "pettyCashRecord"
                width: (parent.width - 12) / 2
                height: 46
                fill: sheet.cashOut ? "#E65100" : "#2E7D32"
                enabled: !sheet.form.busy
                text: "Record Petty Cash " + (sheet.cashOut ? "Out" : "In")
                font.pixelSize: 13
                onClicked: sheet.form.submit(amount.text, reason.text, note.text)
            }
        }
    }
}
