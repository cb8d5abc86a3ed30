pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Till

// "Close Till" at clock-out: the session's figures, the counted cash, the
// remaining petty cash, a note and, when the count differs from the
// expected amount, a reason; then the result. Only its buttons close it.
TillSheetFrame {
    id: sheet
    required property TillClosingForm form

    objectName: "tillClosingSheet"
    closePolicy: Popup.NoAutoClose

    onClosed: sheet.form.sheetClosed()

    Connections {
        target: sheet.form
        function onCloseRequested() { sheet.close() }
    }

    component InfoRow: Row {
        id: info
        required property string label
        required property string value
        property bool bold: false
        width: parent ? parent.width : 0
        Text {
            width: info.width / 2
            text: info.label
            color: TC.text2
            font.family: "Quicksand"
            font.pixelSize: 14
        }
        Text {
            width: info.width / 2
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideLeft
            text: info.value
            color: TC.text1
            font.family: "Quicksand"
            font.pixelSize: 14
            font.bold: info.bold
        }
    }

    Column {
        width: parent.width

        Column {
            objectName: "tillClosingFormView"
            width: parent.width
            spacing: 14
            visible: !sheet.form.closed

            SheetGrabBar { width: parent.width }
            TillHeader {
                title: "Close Till"
                subtitle: "Count the cash and enter the closing amount"
            }
            Column {
                objectName: "tillClosingFigures"
                width: parent.width
                spacing: 8
                visible: sheet.form.infoRows.length > 0
                Repeater {
                    model: sheet.form.infoRows
                    delegate: InfoRow {
                        required property var modelData
                        objectName: "tillInfo:" + modelData.label
                        label: modelData.label
                        value: modelData.value
                        bold: modelData.bold
                    }
                }
                Rectangle {
                    width: parent.width
                    height: 1
                    color: TC.divider
                }
            }
            TillAmountField {
                id: balance
                objectName: "closingBalance"
                width: parent.width
                label: "Actual Closing Cash"
                helper: "Count the cash in the drawer right now"
                error: sheet.form.balanceError
                onEdited: (text) => sheet.form.balanceEdited(text)
            }
            TillAmountField {
                id: pettyCash
                objectName: "closingPettyCash"
                width: parent.width
                label: "Remaining Petty Cash"
                helper: "Petty cash float remaining (if applicable)"
            }
            TillTextField {
                id: note
                objectName: "closingNote"
                width: parent.width
                label: "Closing Note (optional)"
                hint: "Any remarks about the closing count…"
                lines: 2
            }
            // Its place is kept while it is hidden: the sheet stands on the
            // window's lower edge, so a field coming as the count is typed
            // would lift every field above it from under the finger.
            Item {
                objectName: "discrepancyReasonPlace"
                width: parent.width
                height: reason.implicitHeight
                TillTextField {
                    id: reason
                    objectName: "discrepancyReason"
                    width: parent.width
                    visible: sheet.form.hasDiscrepancy
                    label: "Reason for Difference"
                    hint: "Explain why the closing amount differs from expected…"
                    lines: 2
                    maximumLength: 500
                    accent: "#FF6F00"
                }
            }
            Row {
                width: parent.width
                spacing: 12
                TillButton {
                    objectName: "tillClosingSkip"
                    width: (parent.width - 12) / 2
                    height: 46
                    outlined: true
                    fill: TC.text2
                    enabled: !sheet.form.busy
                    text: "Skip"
                    onClicked: sheet.form.proceed()
                }
                TillButton {
                    objectName: "tillClosingRecord"
                    width: (parent.width - 12) / 2
                    height: 46
                    enabled: !sheet.form.busy
                    text: sheet.form.busy ? "" : "Record & Continue"
                    onClicked: sheet.form.submit(balance.text, pettyCash.text, note.text, reason.text)
                    Spinner {
                        anchors.centerIn: parent
                        visible: sheet.form.busy
                        size: 20
                        color: "#FFFFFF"
                    }
                }
            }
        }

        Column {
            objectName: "tillClosingSummary"
            width: parent.width
            spacing: 16
            visible: sheet.form.closed
            readonly property color statusColor: sheet.form.statusKind === "over" ? "#1565C0"
                                                 : sheet.form.statusKind === "short" ? "#C62828"
                                                 : "#2E7D32"

            SheetGrabBar { width: parent.width }
            Column {
                width: parent.width
                spacing: 6
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "✔"
                    color: "#2E7D32"
                    font.pixelSize: 40
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Till Closed"
                    color: TC.text1
                    font.family: "Quicksand"
                    font.pixelSize: 20
                    font.bold: true
                }
            }
            InfoRow {
                objectName: "tillSummaryExpected"
                label: "Expected"
                value: sheet.form.expectedText
            }
            InfoRow {
                objectName: "tillSummaryActual"
                label: "Actual"
                value: sheet.form.actualText
            }
            Rectangle {
                id: status
                objectName: "tillClosingStatus"
                readonly property color tone: parent.statusColor
                width: parent.width
                height: statusLine.implicitHeight + 24
                radius: 10
                color: Qt.rgba(tone.r, tone.g, tone.b, 0.1)
                border.color: tone
                Row {
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Text {
                        text: sheet.form.statusKind === "exact" ? "✓" : "⚠"
                        color: status.tone
                        font.pixelSize: 18
                    }
                    Text {
                        id: statusLine
                        objectName: "tillClosingStatusText"
                        text: sheet.form.statusText
                        color: status.tone
                        font.family: "Quicksand"
                        font.pixelSize: 15
                        font.bold: true
                    }
                }
            }
            TillButton {
                objectName: "tillClosingContinue"
                width: parent.width
                height: 48
                fill: "#2E7D32"
                text: "Continue to Shift Summary"
                onClicked: sheet.form.proceed()
            }
        }
    }
}
