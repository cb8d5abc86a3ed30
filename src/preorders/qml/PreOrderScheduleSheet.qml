pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell

// Turns the cart into a pre-order: when, the advance with its method and
// reference, notes, and what is left to pay. It knows nothing of the cart:
// the owner gives the figures, answers `confirmRequested` with answer() or
// fail(), and closes its dialog on `finished`.
Rectangle {
    id: sheet
    objectName: "preOrderScheduleSheet"

    property real orderTotal: 0
    property real subtotal: 0
    property real tax: 0
    property real maxHeight: 760
    // When set, the time the checks compare with instead of now (tests).
    property date fixedNow: new Date(NaN)

    property date scheduledAt: new Date(NaN)
    readonly property bool timeChosen: !isNaN(scheduledAt.getTime())
    property int paymentMethod: 1
    property bool submitting: false
    property string error: ""
    readonly property real advance: {
        const n = Number(advanceField.text.trim())
        return advanceField.text.trim().length > 0 && isFinite(n) ? n : 0
    }
    readonly property real balanceDue: Math.max(orderTotal - advance, 0)

    readonly property color accent: "#FF6F00"
    readonly property color fieldBackground: TC.isDark ? "#0F0F0F" : "#F5F5F5"
    readonly property color red: "#E53935"
    readonly property color green: "#43A047"

    // {scheduledAt, advanceAmount, advancePaymentMethod, advanceTransactionNo, notes}
    signal confirmRequested(var choices)
    signal finished(bool result)

    implicitWidth: 520
    implicitHeight: Math.min(frame.implicitHeight + 48, maxHeight)
    radius: 16
    color: TC.card

    function currentTime(): date {
        return isNaN(sheet.fixedNow.getTime()) ? new Date() : sheet.fixedNow
    }
    function fmt(at: date): string {
        const months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
        const two = n => (n < 10 ? "0" : "") + n
        return at.getDate() + " " + months[at.getMonth()] + " " + at.getFullYear() + "  "
                + two(at.getHours()) + ":" + two(at.getMinutes())
    }
    function money(value: real): string { return Number(value).toFixed(2) }

    // The leading part that reads as money with at most two decimals; an
    // insertion that would lose what was there is undone.
    property string previousAdvance: ""
    function filterAdvance(): void {
        const typed = advanceField.text
        const kept = (/^\d*\.?\d{0,2}/.exec(typed) || [""])[0]
        let next = kept
        if (kept.length < typed.length && kept.length < previousAdvance.length)
            next = previousAdvance
        if (next !== typed)
            advanceField.text = next
        previousAdvance = next
    }

    function pickDateTime(): void {
        const start = sheet.currentTime()
        const initial = new Date(start.getTime() + 3600 * 1000)
        datePicker.firstDate = new Date(start.getFullYear(), start.getMonth(), start.getDate())
        datePicker.lastDate = new Date(start.getTime() + 90 * 24 * 3600 * 1000)
        datePicker.selected = new Date(initial.getFullYear(), initial.getMonth(), initial.getDate())
        datePicker.month = initial.getMonth()
        datePicker.year = initial.getFullYear()
        timePicker.initialHour = initial.getHours()
        timePicker.initialMinute = initial.getMinutes()
        datePicker.open()
    }
    // The picked date at the picked time, taken only when it is still ahead.
    function choose(day: date, hour: int, minute: int): void {
        const candidate = new Date(day.getFullYear(), day.getMonth(), day.getDate(), hour, minute)
        if (candidate.getTime() < sheet.currentTime().getTime()) {
            sheet.error = "Scheduled time must be in the future"
            return
        }
        sheet.scheduledAt = candidate
        sheet.error = ""
    }

    function confirm(): void {
        if (sheet.submitting)
            return
        if (!sheet.timeChosen) {
            sheet.error = "Please select a scheduled date and time"
            return
        }
        if (sheet.advance < 0 || sheet.advance > sheet.orderTotal) {
            sheet.error = "Advance must be between 0 and " + sheet.money(sheet.orderTotal)
            return
        }
        sheet.submitting = true
        sheet.error = ""
        const reference = referenceField.text.trim()
        const notes = notesField.text.trim()
        sheet.confirmRequested({
            "scheduledAt": sheet.scheduledAt,
            "advanceAmount": sheet.advance,
            "advancePaymentMethod": sheet.paymentMethod,
            "advanceTransactionNo": reference,
            "notes": notes
        })
    }
    // The owner's answer: true closes with true, false leaves every entry.
    function answer(ok: bool): void {
        if (ok) {
            sheet.finished(true)
            return
        }
        sheet.submitting = false
    }
    function fail(message: string): void {
        console.info("[PreOrderScheduleSheet] onConfirm error: " + message)
        sheet.submitting = false
        sheet.error = message.replace("Exception: ", "")
    }

    component FieldLabel: Label {
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: TC.text2
    }
    component SheetField: TextField {
        id: field
        color: TC.text1
        placeholderTextColor: TC.text3
        font.pixelSize: 15
        leftPadding: 12
        rightPadding: 12
        background: Rectangle {
            radius: 10
            color: sheet.fieldBackground
            border.width: field.activeFocus ? 1.5 : 1
            border.color: field.activeFocus ? sheet.accent : TC.border
        }
    }
    component SummaryRow: RowLayout {
        id: row
        property string label
        property string amount
        property color tint: TC.text1
        property bool strong: false
        Layout.fillWidth: true
        Label {
            text: row.label
            color: row.strong ? TC.text1 : TC.text2
            font.pixelSize: 14
            font.bold: row.strong
            Layout.fillWidth: true
        }
        Label {
            objectName: row.objectName + "Amount"
            text: row.amount
            color: row.tint
            font.pixelSize: 14
            font.bold: row.strong
        }
    }

    // The title and Confirm stay in view; the entries scroll on a short screen.
    ColumnLayout {
        id: frame
        anchors.fill: parent
        anchors.margins: 24
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: "Schedule Pre-Order"
                color: TC.text1
                font.pixelSize: 20
                font.bold: true
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "preOrderClose"
                onClicked: sheet.finished(false)
                contentItem: Label {
                    text: "\u2715"
                    color: TC.text2
                    font.pixelSize: 18
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: content.implicitHeight
            contentHeight: content.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: content
                width: scroller.width
                spacing: 10

                FieldLabel { text: "Scheduled Date & Time" }
                Rectangle {
                    objectName: "preOrderWhen"
                    Layout.fillWidth: true
                    implicitHeight: 48
                    radius: 10
                    color: sheet.fieldBackground
                    border.width: sheet.timeChosen ? 1.5 : 1
                    border.color: sheet.timeChosen ? sheet.accent : TC.border
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 10
                        Label {
                            text: "\u{1F4C5}"
                            color: sheet.timeChosen ? sheet.accent : TC.text2
                            font.pixelSize: 16
                        }
                        Label {
                            objectName: "preOrderWhenText"
                            text: sheet.timeChosen ? sheet.fmt(sheet.scheduledAt) : "Tap to select date & time"
                            color: sheet.timeChosen ? TC.text1 : TC.text2
                            font.pixelSize: 15
                            font.weight: sheet.timeChosen ? Font.DemiBold : Font.Normal
                            Layout.fillWidth: true
                        }
                    }
                    ExclusiveTapHandler { onTapped: sheet.pickDateTime() }
                }

                FieldLabel { text: "Advance Payment (optional)" }
                SheetField {
                    id: advanceField
                    objectName: "preOrderAdvance"
                    Layout.fillWidth: true
                    placeholderText: "0.00"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    onTextChanged: sheet.filterAdvance()
                }

                FieldLabel { text: "Payment Method" }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    Repeater {
                        model: [{ "code": 1, "label": "Cash", "icon": "\u{1F4B5}" },
                                { "code": 2, "label": "Card", "icon": "\u{1F4B3}" },
                                { "code": 3, "label": "UPI", "icon": "\u{25A3}" }]
                        delegate: Rectangle {
                            id: tile
                            required property var modelData
                            readonly property bool chosen: sheet.paymentMethod === tile.modelData.code
                            objectName: "preOrderMethod" + tile.modelData.label
                            Layout.fillWidth: true
                            implicitHeight: 64
                            radius: 10
                            color: tile.chosen ? sheet.accent : sheet.fieldBackground
                            border.width: tile.chosen ? 1.5 : 1
                            border.color: tile.chosen ? sheet.accent : TC.border
                            Behavior on color { ColorAnimation { duration: 150 } }
                            Column {
                                anchors.centerIn: parent
                                spacing: 4
                                Label {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: tile.modelData.icon
                                    color: tile.chosen ? "white" : TC.text2
                                    font.pixelSize: 18
                                }
                                Label {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: tile.modelData.label
                                    color: tile.chosen ? "white" : TC.text2
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                }
                            }
                            ExclusiveTapHandler { onTapped: sheet.paymentMethod = tile.modelData.code }
                        }
                    }
                }

                Rectangle {
                    objectName: "preOrderBalanceChip"
                    visible: sheet.advance > 0
                    Layout.fillWidth: true
                    implicitHeight: 40
                    radius: 8
                    color: Qt.rgba(1, 0.435, 0, 0.06)
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        Label {
                            text: "Balance due on fulfilment:"
                            color: TC.text2
                            font.pixelSize: 14
                            Layout.fillWidth: true
                        }
                        Label {
                            objectName: "preOrderChipBalance"
                            text: sheet.money(sheet.balanceDue)
                            color: sheet.balanceDue > 0 ? sheet.red : sheet.green
                            font.pixelSize: 14
                            font.bold: true
                        }
                    }
                }

                FieldLabel { text: "Transaction Reference (optional)" }
                SheetField {
                    id: referenceField
                    objectName: "preOrderReference"
                    Layout.fillWidth: true
                    placeholderText: "UPI ref / payment ID"
                }

                FieldLabel { text: "Notes (optional)" }
                TextArea {
                    id: notesField
                    objectName: "preOrderNotes"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 64
                    wrapMode: TextEdit.Wrap
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 10
                    color: TC.text1
                    placeholderText: "Special preparation instructions..."
                    placeholderTextColor: TC.text3
                    font.pixelSize: 15
                    background: Rectangle {
                        radius: 10
                        color: sheet.fieldBackground
                        border.width: notesField.activeFocus ? 1.5 : 1
                        border.color: notesField.activeFocus ? sheet.accent : TC.border
                    }
                }

                Rectangle {
                    objectName: "preOrderSummary"
                    Layout.fillWidth: true
                    implicitHeight: summary.implicitHeight + 24
                    radius: 10
                    color: sheet.fieldBackground
                    border.color: TC.border
                    ColumnLayout {
                        id: summary
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 6
                        SummaryRow { label: "Subtotal"; amount: sheet.money(sheet.subtotal) }
                        SummaryRow {
                            objectName: "preOrderTaxRow"
                            visible: sheet.tax > 0
                            label: "Tax"
                            amount: sheet.money(sheet.tax)
                        }
                        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: TC.border }
                        SummaryRow { label: "Order Total"; amount: sheet.money(sheet.orderTotal); strong: true }
                        SummaryRow {
                            objectName: "preOrderAdvanceRow"
                            label: "Advance"
                            amount: sheet.money(sheet.advance)
                            tint: sheet.green
                        }
                        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: TC.border }
                        SummaryRow {
                            objectName: "preOrderBalanceRow"
                            label: "Balance Due"
                            amount: sheet.money(sheet.balanceDue)
                            tint: sheet.balanceDue > 0 ? sheet.red : sheet.green
                            strong: true
                        }
                    }
                }
            }
        }

        Label {
            objectName: "preOrderError"
            visible: sheet.error.length > 0
            text: sheet.error
            color: sheet.red
            font.pixelSize: 13
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        Button {
            id: confirmButton
            objectName: "preOrderConfirm"
            Layout.fillWidth: true
            implicitHeight: 52
            text: "Confirm Pre-Order"
            onClicked: sheet.confirm()
            contentItem: Item {
                Label {
                    anchors.centerIn: parent
                    visible: !sheet.submitting
                    text: confirmButton.text
                    color: "white"
                    font.pixelSize: 16
                    font.bold: true
                }
                Spinner {
                    objectName: "preOrderSubmitting"
                    anchors.centerIn: parent
                    visible: sheet.submitting
                    size: 24
                    strokeWidth: 3
                    color: "white"
                }
            }
            background: Rectangle {
                radius: 12
                color: sheet.accent
            }
        }
    }

    // The date first, from today to 90 days on.
    Popup {
        id: datePicker
        objectName: "preOrderDatePicker"
        property date firstDate
        property date lastDate
        property date selected
        property int month: 0
        property int year: 2000
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 0
        width: 340
        function allowed(day: date): bool {
            const first = new Date(firstDate.getFullYear(), firstDate.getMonth(), firstDate.getDate())
            return day.getTime() >= first.getTime() && day.getTime() <= lastDate.getTime()
        }
        function shift(months: int): void {
            const d = new Date(year, month + months, 1)
            month = d.getMonth()
            year = d.getFullYear()
        }
        background: PopupFrame { radius: 12}
        ColumnLayout {
            spacing: 0
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 72
                color: sheet.accent
                radius: 12
                Label {
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    text: datePicker.selected.toLocaleDateString(Qt.locale("en_US"), "ddd, d MMM yyyy")
                    color: "white"
                    font.pixelSize: 20
                    font.bold: true
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 8
                ToolButton { text: "\u2039"; onClicked: datePicker.shift(-1) }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: Qt.locale("en_US").standaloneMonthName(datePicker.month) + " " + datePicker.year
                    color: TC.text1
                    font.bold: true
                }
                ToolButton { text: "\u203A"; onClicked: datePicker.shift(1) }
            }
            // Six weeks from the Sunday on or before the first of the month.
            Grid {
                id: grid
                readonly property date start: {
                    const first = new Date(datePicker.year, datePicker.month, 1)
                    return new Date(datePicker.year, datePicker.month, 1 - first.getDay())
                }
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                columns: 7
                Repeater {
                    model: ["S", "M", "T", "W", "T", "F", "S"]
                    delegate: Label {
                        required property string modelData
                        width: grid.width / 7
                        text: modelData
                        color: TC.text2
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
                Repeater {
                    model: 42
                    delegate: Rectangle {
                        id: dayCell
                        required property int index
                        readonly property date day: new Date(grid.start.getFullYear(), grid.start.getMonth(),
                                                             grid.start.getDate() + dayCell.index)
                        readonly property bool inMonth: dayCell.day.getMonth() === datePicker.month
                        readonly property bool usable: dayCell.inMonth && datePicker.allowed(dayCell.day)
                        readonly property bool picked: dayCell.day.toDateString() === datePicker.selected.toDateString()
                        width: grid.width / 7
                        height: 36
                        radius: 18
                        color: dayCell.picked && dayCell.usable ? sheet.accent : "transparent"
                        Label {
                            anchors.centerIn: parent
                            text: dayCell.day.getDate()
                            visible: dayCell.inMonth
                            color: dayCell.picked && dayCell.usable ? "white" : dayCell.usable ? TC.text1 : TC.text3
                        }
                        ExclusiveTapHandler {
                            enabled: dayCell.usable
                            onTapped: datePicker.selected = dayCell.day
                        }
                    }
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Layout.margins: 8
                Button { text: "Cancel"; flat: true; onClicked: datePicker.close() }
                Button {
                    objectName: "preOrderDateOk"
                    text: "OK"
                    flat: true
                    onClicked: {
                        datePicker.close()
                        timePicker.open()
                    }
                }
            }
        }
    }

    // Then the time, on a 12-hour dial with AM and PM.
    Popup {
        id: timePicker
        objectName: "preOrderTimePicker"
        property int initialHour: 0
        property int initialMinute: 0
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 16
        onAboutToShow: {
            hours.currentIndex = (initialHour + 11) % 12
            minutes.currentIndex = initialMinute
            half.currentIndex = initialHour >= 12 ? 1 : 0
        }
        background: PopupFrame { radius: 12}
        ColumnLayout {
            spacing: 8
            Label {
                text: "Select time"
                color: TC.text2
                font.weight: Font.DemiBold
                bottomPadding: 8
            }
            RowLayout {
                spacing: 12
                Layout.alignment: Qt.AlignHCenter
                Tumbler {
                    id: hours
                    objectName: "preOrderHourDial"
                    model: 12
                    visibleItemCount: 3
                    clip: true
                    // The dials' texts are made strings here: qmllint 6.4
                    // crashes on a number bound to a label's text in them.
                    delegate: Label {
                        id: hourRow
                        required property int index
                        text: String(index + 1)
                        color: TC.text1
                        font.pixelSize: 22
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        // A dial takes no tap by itself (a press only stops
                        // its turn), so each value in sight turns its dial
                        // to it. The grab stays passive, or the dial's
                        // flick would cancel the tap.
                        TapHandler { onTapped: hours.currentIndex = hourRow.index }
                    }
                }
                Tumbler {
                    id: minutes
                    objectName: "preOrderMinuteDial"
                    model: 60
                    visibleItemCount: 3
                    clip: true
                    delegate: Label {
                        id: minuteRow
                        required property int index
                        text: (index < 10 ? "0" : "") + String(index)
                        color: TC.text1
                        font.pixelSize: 22
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        TapHandler { onTapped: minutes.currentIndex = minuteRow.index }
                    }
                }
                Tumbler {
                    id: half
                    objectName: "preOrderHalfDial"
                    model: ["AM", "PM"]
                    visibleItemCount: 3
                    clip: true
                    wrap: false
                    delegate: Label {
                        id: halfRow
                        required property string modelData
                        required property int index
                        text: modelData
                        color: TC.text1
                        font.pixelSize: 18
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        TapHandler { onTapped: half.currentIndex = halfRow.index }
                    }
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button { text: "Cancel"; flat: true; onClicked: timePicker.close() }
                Button {
                    objectName: "preOrderTimeOk"
                    text: "OK"
                    flat: true
                    onClicked: {
                        timePicker.close()
                        sheet.choose(datePicker.selected, (hours.currentIndex + 1) % 12 + 12 * half.currentIndex,
                                     minutes.currentIndex)
                    }
                }
            }
        }
    }
}
