pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.OrderDetails

// The pre-order panel's dialogs: the date and time pickers of "Change" and
// "Collect Balance Payment"; their bounds and rules live in the actions.
Item {
    id: dialogs
    property OrderPagePreOrders actions: null
    readonly property string shown: dialogs.actions ? dialogs.actions.dialog : ""
    visible: dialogs.shown !== ""
    z: 900

    Rectangle {
        anchors.fill: parent
        color: "#66000000"
        MouseArea {
            anchors.fill: parent
            onClicked: dialogs.actions.closeDialog()
        }
    }

    // Date picker.
    Rectangle {
        id: datePicker
        objectName: "reschedulePickDate"
        property date picked: new Date()
        property int month: 0
        property int year: 2000
        visible: dialogs.shown === "date"
        anchors.centerIn: parent
        width: 340
        height: dateColumn.implicitHeight + 32
        radius: 14
        color: TC.card
        MouseArea { anchors.fill: parent }
        onVisibleChanged: {
            if (datePicker.visible) {
                datePicker.picked = dialogs.actions.initialDay
                datePicker.month = datePicker.picked.getMonth()
                datePicker.year = datePicker.picked.getFullYear()
            }
        }
        function monthIndex(year: int, month: int): int { return year * 12 + month }
        ColumnLayout {
            id: dateColumn
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 8
            Label {
                text: "Select date"
                color: TC.text2
                font.pixelSize: 12
            }
            Label {
                objectName: "pickedDate"
                text: Qt.formatDate(datePicker.picked, "ddd, MMM d, yyyy")
                color: TC.text1
                font.pixelSize: 20
                font.bold: true
            }
            RowLayout {
                Layout.fillWidth: true
                ToolButton {
                    objectName: "previousMonth"
                    text: "\u2039"
                    enabled: dialogs.actions && datePicker.monthIndex(datePicker.year, datePicker.month)
                        > datePicker.monthIndex(dialogs.actions.earliestDay.getFullYear(), dialogs.actions.earliestDay.getMonth())
                    onClicked: {
                        datePicker.month = datePicker.month === 0 ? 11 : datePicker.month - 1
                        if (datePicker.month === 11)
                            datePicker.year = datePicker.year - 1
                    }
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: Qt.locale("en_US").standaloneMonthName(datePicker.month) + " " + datePicker.year
                    color: TC.text1
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                ToolButton {
                    objectName: "nextMonth"
                    text: "\u203A"
                    enabled: dialogs.actions && datePicker.monthIndex(datePicker.year, datePicker.month)
                        < datePicker.monthIndex(dialogs.actions.latestDay.getFullYear(), dialogs.actions.latestDay.getMonth())
                    onClicked: {
                        datePicker.month = datePicker.month === 11 ? 0 : datePicker.month + 1
                        if (datePicker.month === 0)
                            datePicker.year = datePicker.year + 1
                    }
                }
            }
            DayOfWeekRow {
                Layout.fillWidth: true
            }
            MonthDayGrid {
                Layout.fillWidth: true
                month: datePicker.month
                year: datePicker.year
                delegate: Rectangle {
                    id: day
                    required property var modelData
                    objectName: "rescheduleDay:" + day.modelData.year + "-" + (day.modelData.month + 1) + "-" + day.modelData.day
                    readonly property date when: day.modelData.date
                    readonly property bool allowed: day.modelData.inMonth && dialogs.actions
                        && day.when >= dialogs.actions.earliestDay && day.when <= dialogs.actions.latestDay
                    readonly property bool chosen: day.modelData.inMonth
                        && day.when.getFullYear() === datePicker.picked.getFullYear()
                        && day.when.getMonth() === datePicker.picked.getMonth()
                        && day.when.getDate() === datePicker.picked.getDate()
                    implicitHeight: 34
                    radius: 17
                    color: day.chosen ? "#5E35B1" : "transparent"
                    Text {
                        anchors.centerIn: parent
                        text: day.modelData.day
                        visible: day.modelData.inMonth
                        color: day.chosen ? "white" : day.allowed ? TC.text1 : TC.text3
                        font.pixelSize: 13
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: day.allowed
                        onClicked: datePicker.picked = day.when
                    }
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button {
                    objectName: "dateCancel"
                    flat: true
                    font.capitalization: Font.MixedCase
                    text: "Cancel"
                    onClicked: dialogs.actions.closeDialog()
                }
                Button {
                    objectName: "dateOk"
                    flat: true
                    font.capitalization: Font.MixedCase
                    text: "OK"
                    onClicked: dialogs.actions.chooseDay(datePicker.picked)
                }
            }
        }
    }

    // Time picker.
    Rectangle {
        id: timePicker
        objectName: "reschedulePickTime"
        visible: dialogs.shown === "time"
        anchors.centerIn: parent
        width: 300
        height: timeColumn.implicitHeight + 32
        radius: 14
        color: TC.card
        MouseArea { anchors.fill: parent }
        onVisibleChanged: {
            if (timePicker.visible) {
                hours.currentIndex = dialogs.actions.initialHour
                minutes.currentIndex = dialogs.actions.initialMinute
            }
        }
        ColumnLayout {
            id: timeColumn
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 8
            Label {
                text: "Select time"
                color: TC.text2
                font.pixelSize: 12
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 12
                Tumbler {
                    id: hours
                    objectName: "hours"
                    model: 24
                    visibleItemCount: 3
                    delegate: TimeDigit {}
                }
                Label {
                    text: ":"
                    color: TC.text1
                    font.pixelSize: 24
                }
                Tumbler {
                    id: minutes
                    objectName: "minutes"
                    model: 60
                    visibleItemCount: 3
                    delegate: TimeDigit {}
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button {
                    objectName: "timeCancel"
                    flat: true
                    font.capitalization: Font.MixedCase
                    text: "Cancel"
                    onClicked: dialogs.actions.closeDialog()
                }
                Button {
                    objectName: "timeOk"
                    flat: true
                    font.capitalization: Font.MixedCase
                    text: "OK"
                    onClicked: dialogs.actions.chooseTime(hours.currentIndex, minutes.currentIndex)
                }
            }
        }
    }

    // "Collect Balance Payment".
    Rectangle {
        id: collect
        objectName: "collectBalancePayment"
        property string method: "cash"
        visible: dialogs.shown === "collect"
        anchors.centerIn: parent
        width: 400
        height: collectColumn.implicitHeight + 48
        radius: 14
        color: TC.card
        MouseArea { anchors.fill: parent }
        onVisibleChanged: {
            if (collect.visible) {
                collect.method = "cash"
                amount.text = dialogs.actions.amountText
                reference.text = ""
            }
        }
        ColumnLayout {
            id: collectColumn
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 10
            Label {
                text: "Collect Balance Payment"
                color: TC.text1
                font.pixelSize: 18
                font.bold: true
            }
            Label {
                objectName: "collectBalanceLine"
                text: dialogs.actions ? dialogs.actions.balanceLine : ""
                color: "#E53935"
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Label {
                text: "Amount"
                color: TC.text2
                font.pixelSize: 12
            }
            TextField {
                id: amount
                objectName: "collectAmount"
                Layout.fillWidth: true
                inputMethodHints: Qt.ImhFormattedNumbersOnly
            }
            Label {
                text: "Payment Method"
                color: TC.text2
                font.pixelSize: 12
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: [{ key: "cash", label: "Cash" }, { key: "card", label: "Card" }, { key: "online", label: "Online" }]
                    delegate: Rectangle {
                        id: methodButton
                        required property var modelData
                        readonly property bool chosen: collect.method === methodButton.modelData.key
                        objectName: "method:" + methodButton.modelData.label
                        Layout.fillWidth: true
                        implicitHeight: 38
                        radius: 8
                        color: methodButton.chosen ? "#43A047" : "transparent"
                        border.color: methodButton.chosen ? "#43A047" : TC.border
                        Text {
                            anchors.centerIn: parent
                            text: methodButton.modelData.label
                            color: methodButton.chosen ? "white" : TC.text1
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: collect.method = methodButton.modelData.key
                        }
                    }
                }
            }
            Label {
                text: "Transaction No. (optional)"
                color: TC.text2
                font.pixelSize: 12
            }
            TextField {
                id: reference
                objectName: "collectReference"
                Layout.fillWidth: true
                placeholderText: "e.g. UPI ref, card last 4"
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 10
                Button {
                    objectName: "collectCancel"
                    flat: true
                    font.capitalization: Font.MixedCase
                    text: "Cancel"
                    onClicked: dialogs.actions.closeDialog()
                }
                FilledButton {
                    objectName: "collectConfirm"
                    font.capitalization: Font.MixedCase
                    text: "Confirm Payment"
                    onClicked: dialogs.actions.confirmCollect(amount.text, collect.method, reference.text)
                }
            }
        }
    }

    component TimeDigit: Text {
        required property int index
        text: (index < 10 ? "0" : "") + index
        color: TC.text1
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 22
    }
}
