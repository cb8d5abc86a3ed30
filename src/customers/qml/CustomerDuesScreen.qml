pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Customers

// Everyone owing money in a period: a card per customer with the orders
// behind the debt, the whole debt settled in one step, and the printouts.
Rectangle {
    id: screen
    required property CustomerDuesController controller
    // The application's navigator: pop() goes back.
    property var navigator: null
    readonly property color accent: "#FF6F00"
    readonly property color green: "#2E7D32"
    readonly property color red: "#C62828"
    readonly property color orange: "#EF6C00"

    objectName: "customerDuesScreen"
    color: TC.page

    component DateChip: Button {
        id: dateChip
        property string day
        flat: true
        font.capitalization: Font.MixedCase
        text: "\u25A6  " + dateChip.day
        background: Rectangle {
            radius: 8
            color: TC.chip
            border.color: TC.border
        }
    }

    component Cell: Label {
        property int share: 1
        Layout.fillWidth: true
        Layout.preferredWidth: share
        elide: Text.ElideRight
        color: TC.text1
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // App bar
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 56
            color: TC.card
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 12
                ToolButton {
                    objectName: "duesBack"
                    text: "\u2190"
                    font.pixelSize: 20
                    onClicked: if (screen.navigator) screen.navigator.pop()
                }
                Label {
                    Layout.fillWidth: true
                    text: "Customer Dues"
                    font.pixelSize: 20
                    font.bold: true
                    color: TC.text1
                }
                ToolButton {
                    objectName: "printReportButton"
                    visible: screen.controller.entryCount > 0
                    text: "\u2399"
                    font.pixelSize: 20
                    ToolTip.visible: hovered
                    ToolTip.text: "Print Full Dues Report"
                    onClicked: screen.controller.printReport()
                }
                ToolButton {
                    objectName: "refreshButton"
                    text: "\u21BB"
                    font.pixelSize: 20
                    ToolTip.visible: hovered
                    ToolTip.text: "Refresh"
                    onClicked: screen.controller.reload()
                }
            }
        }

        // Period bar
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 60
            color: TC.surface
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 10
                Label { text: "\u23F2"; color: TC.text2; font.pixelSize: 18 }
                Label { text: "Period:"; color: TC.text2; font.bold: true }
                DateChip {
                    objectName: "fromChip"
                    day: screen.controller.fromText
                    onClicked: picker.openFor(true)
                }
                Label { text: "\u2192"; color: TC.text2 }
                DateChip {
                    objectName: "toChip"
                    day: screen.controller.toText
                    onClicked: picker.openFor(false)
                }
                FilledButton {
                    objectName: "applyButton"
                    text: "Apply"
                    font.capitalization: Font.MixedCase
                    fill: screen.accent
                    textColor: "white"
                    onClicked: screen.controller.reload()
                }
                Item { Layout.fillWidth: true }
            }
        }

        // Summary bar
        Rectangle {
            objectName: "summaryBar"
            Layout.fillWidth: true
            implicitHeight: 48
            visible: !screen.controller.isLoading && screen.controller.entryCount > 0
            color: TC.card
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                Label {
                    objectName: "summaryText"
                    Layout.fillWidth: true
                    text: screen.controller.summaryText
                    color: TC.text1
                    font.bold: true
                }
                Label {
                    objectName: "summaryTotal"
                    text: "Total Due: " + screen.controller.totalDueText
                    color: screen.red
                    font.bold: true
                    font.pixelSize: 16
                }
            }
        }

        // Offline note
        Rectangle {
            objectName: "offlineNote"
            Layout.fillWidth: true
            implicitHeight: offlineText.implicitHeight + 20
            visible: screen.controller.isOffline
            color: "#FFF3E0"
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 10
                Label { text: "\u26A0"; color: screen.orange; font.pixelSize: 16 }
                Label {
                    id: offlineText
                    objectName: "offlineText"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: "Offline \u2014 showing last synced totals. Order details and \"mark as paid\" need an internet connection."
                    color: "#E65100"
                }
            }
        }

        // Customer list
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "duesSpinner"
                anchors.centerIn: parent
                visible: running
                running: screen.controller.isLoading
            }
            ColumnLayout {
                objectName: "duesEmpty"
                anchors.centerIn: parent
                visible: !screen.controller.isLoading && screen.controller.entryCount === 0
                spacing: 10
                Label { Layout.alignment: Qt.AlignHCenter; text: "\u2714"; color: screen.green; font.pixelSize: 44 }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "No outstanding dues for this period"
                    color: TC.text2
                    font.pixelSize: 16
                }
            }
            ListView {
                objectName: "duesCards"
                anchors.fill: parent
                anchors.margins: 12
                visible: !screen.controller.isLoading && screen.controller.entryCount > 0
                clip: true
                spacing: 10
                model: screen.controller.cards
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    objectName: "dueCard:" + card.modelData.customerId
                    width: ListView.view.width
                    implicitHeight: cardColumn.implicitHeight
                    radius: 12
                    color: TC.card
                    border.color: TC.border

                    ColumnLayout {
                        id: cardColumn
                        width: parent.width
                        spacing: 0

                        Item {
                            Layout.fillWidth: true
                            implicitHeight: 72
                            MouseArea {
                                objectName: "cardHeader"
                                anchors.fill: parent
                                onClicked: screen.controller.toggleExpanded(card.modelData.customerId)
                            }
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 14
                                anchors.rightMargin: 14
                                spacing: 12
                                Rectangle {
                                    implicitWidth: 44
                                    implicitHeight: 44
                                    radius: 22
                                    color: Qt.rgba(1, 0.435, 0, 0.15)
                                    Label {
                                        anchors.centerIn: parent
                                        text: card.modelData.initials
                                        color: screen.accent
                                        font.bold: true
                                        font.pixelSize: 16
                                    }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Label {
                                        Layout.fillWidth: true
                                        text: card.modelData.name
                                        font.bold: true
                                        font.pixelSize: 15
                                        color: TC.text1
                                        elide: Text.ElideRight
                                    }
                                    Label {
                                        objectName: "cardPhone"
                                        visible: card.modelData.phoneLine.length > 0
                                        text: card.modelData.phoneLine
                                        color: TC.text2
                                    }
                                }
                                Rectangle {
                                    implicitWidth: badgeText.implicitWidth + 18
                                    implicitHeight: 24
                                    radius: 12
                                    color: "#FFF3E0"
                                    Label {
                                        id: badgeText
                                        objectName: "cardBadge"
                                        anchors.centerIn: parent
                                        text: card.modelData.badge
                                        color: screen.orange
                                        font.bold: true
                                        font.pixelSize: 12
                                    }
                                }
                                ColumnLayout {
                                    spacing: 0
                                    Label {
                                        objectName: "cardTotal"
                                        Layout.alignment: Qt.AlignRight
                                        text: card.modelData.totalText
                                        color: screen.red
                                        font.bold: true
                                        font.pixelSize: 16
                                    }
                                    Label {
                                        Layout.alignment: Qt.AlignRight
                                        text: "Total Due"
                                        color: TC.text3
                                        font.pixelSize: 11
                                    }
                                }
                                ToolButton {
                                    objectName: "printStatementButton"
                                    text: "\u2399"
                                    font.pixelSize: 18
                                    ToolTip.visible: hovered
                                    ToolTip.text: "Print statement"
                                    onClicked: screen.controller.printStatement(card.modelData.customerId)
                                }
                                BusyIndicator {
                                    objectName: "markingSpinner:" + card.modelData.customerId
                                    visible: card.modelData.marking
                                    running: card.modelData.marking
                                    implicitWidth: 28
                                    implicitHeight: 28
                                }
                                FilledButton {
                                    objectName: "markPaid:" + card.modelData.customerId
                                    visible: !card.modelData.marking
                                    text: "Mark Paid"
                                    font.capitalization: Font.MixedCase
                                    fill: screen.green
                                    textColor: "white"
                                    onClicked: payDialog.openFor(card.modelData)
                                }
                                Label {
                                    text: card.modelData.expanded ? "\u25B2" : "\u25BC"
                                    color: TC.text3
                                }
                            }
                        }

                        ColumnLayout {
                            objectName: "cardOrders"
                            Layout.fillWidth: true
                            Layout.leftMargin: 14
                            Layout.rightMargin: 14
                            Layout.bottomMargin: 10
                            visible: card.modelData.expanded
                            spacing: 0
                            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: TC.divider }
                            RowLayout {
                                Layout.fillWidth: true
                                Layout.topMargin: 8
                                Layout.bottomMargin: 6
                                Cell { text: "Order #"; share: 2; font.bold: true; color: TC.text2 }
                                Cell { text: "Date"; share: 3; font.bold: true; color: TC.text2 }
                                Cell { text: "Type"; share: 2; font.bold: true; color: TC.text2 }
                                Cell { text: "Items"; share: 1; font.bold: true; color: TC.text2 }
                                Cell { text: "Amount"; share: 2; font.bold: true; color: TC.text2 }
                            }
                            Repeater {
                                model: card.modelData.orders
                                delegate: RowLayout {
                                    id: orderLine
                                    required property var modelData
                                    Layout.fillWidth: true
                                    Layout.preferredHeight: 30
                                    Cell { text: orderLine.modelData.serial; share: 2 }
                                    Cell { text: orderLine.modelData.date; share: 3 }
                                    Cell { text: orderLine.modelData.type; share: 2 }
                                    Cell { text: orderLine.modelData.items; share: 1 }
                                    Cell { text: orderLine.modelData.amount; share: 2; color: screen.red }
                                }
                            }
                            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: TC.divider }
                            RowLayout {
                                Layout.fillWidth: true
                                Layout.topMargin: 6
                                Label { objectName: "cardFooter"; Layout.fillWidth: true; text: card.modelData.footer; color: TC.text2 }
                                Label { text: "Total: " + card.modelData.totalText; color: screen.red; font.bold: true }
                            }
                        }
                    }
                }
            }
        }
    }

    // The settlement of one customer's whole debt.
    Dialog {
        id: payDialog
        objectName: "payDialog"
        background: PopupFrame {}
        property var entry: ({})
        property string method: "Cash"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        width: 440
        padding: 0

        function openFor(entry) {
            payDialog.entry = entry
            payDialog.method = "Cash"
            payDialog.open()
        }

        ColumnLayout {
            width: payDialog.availableWidth
            spacing: 0
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 80
                color: screen.green
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12
                    Rectangle {
                        implicitWidth: 44
                        implicitHeight: 44
                        radius: 22
                        color: Qt.rgba(1, 1, 1, 0.25)
                        Label { anchors.centerIn: parent; text: payDialog.entry.initials ?? ""; color: "white"; font.bold: true }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: payDialog.entry.name ?? ""
                            color: "white"
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        Label {
                            visible: (payDialog.entry.phoneLine ?? "").length > 0
                            text: payDialog.entry.phoneLine ?? ""
                            color: "white"
                        }
                    }
                    ColumnLayout {
                        spacing: 0
                        Label {
                            Layout.alignment: Qt.AlignRight
                            objectName: "payDialogTotal"
                            text: payDialog.entry.totalText ?? ""
                            color: "white"
                            font.bold: true
                            font.pixelSize: 18
                        }
                        Label { Layout.alignment: Qt.AlignRight; text: payDialog.entry.badge ?? ""; color: "white" }
                    }
                }
            }
            Label {
                Layout.margins: 16
                Layout.bottomMargin: 8
                text: "Select Payment Method"
                font.bold: true
                color: TC.text1
            }
            GridLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                columns: 2
                columnSpacing: 10
                rowSpacing: 10
                Repeater {
                    model: [{ name: "Cash", glyph: screen.controller.currencySymbol }, { name: "Card", glyph: "\u25AD" },
                        { name: "UPI", glyph: "\u25A3" }, { name: "Bank Transfer", glyph: "\u2302" }]
                    delegate: Rectangle {
                        id: choice
                        required property var modelData
                        readonly property bool chosen: payDialog.method === choice.modelData.name
                        objectName: "payMethod:" + choice.modelData.name
                        Layout.fillWidth: true
                        implicitHeight: 48
                        radius: 10
                        color: choice.chosen ? Qt.rgba(0.18, 0.49, 0.2, 0.12) : TC.chip
                        border.color: choice.chosen ? screen.green : TC.border
                        border.width: choice.chosen ? 2 : 1
                        RowLayout {
                            anchors.centerIn: parent
                            spacing: 8
                            Label { text: choice.modelData.glyph; color: choice.chosen ? screen.green : TC.text2 }
                            Label {
                                text: choice.modelData.name
                                color: choice.chosen ? screen.green : TC.text1
                                font.bold: choice.chosen
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: payDialog.method = choice.modelData.name
                        }
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 10
                Button {
                    objectName: "payCancel"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: "Cancel"
                    flat: true
                    font.capitalization: Font.MixedCase
                    onClicked: payDialog.close()
                }
                FilledButton {
                    objectName: "payConfirm"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 2
                    text: "Confirm Payment"
                    font.capitalization: Font.MixedCase
                    fill: screen.green
                    textColor: "white"
                    onClicked: {
                        payDialog.close()
                        screen.controller.confirmPayment(payDialog.entry.customerId, payDialog.method)
                    }
                }
            }
        }
    }

    // The period's date picker: 1 January 2020 up to today.
    Popup {
        id: picker
        objectName: "datePicker"
        property bool forFrom: true
        property int month: 0
        property int year: 2020
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 340
        padding: 16
        background: PopupFrame { radius: 12}

        function openFor(from) {
            picker.forFrom = from
            picker.month = screen.controller.pickerMonth(from)
            picker.year = screen.controller.pickerYear(from)
            picker.open()
        }
        function step(delta) {
            const next = new Date(picker.year, picker.month + delta, 1)
            picker.month = next.getMonth()
            picker.year = next.getFullYear()
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                Button { text: "\u2039"; flat: true; onClicked: picker.step(-1) }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: Qt.locale("en_US").standaloneMonthName(picker.month) + " " + picker.year
                    color: TC.text1
                    font.bold: true
                }
                Button { text: "\u203A"; flat: true; onClicked: picker.step(1) }
            }
            DayOfWeekRow { Layout.fillWidth: true }
            MonthDayGrid {
                Layout.fillWidth: true
                month: picker.month
                year: picker.year
                delegate: Label {
                    id: cell
                    required property var modelData
                    objectName: "pickDay:" + cell.modelData.year + "-" + (cell.modelData.month + 1) + "-" + cell.modelData.day
                    readonly property bool canPick: screen.controller.canPick(cell.modelData.year, cell.modelData.month + 1, cell.modelData.day)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    topPadding: 7
                    bottomPadding: 7
                    text: cell.modelData.day
                    opacity: cell.modelData.inMonth ? 1 : 0.35
                    color: cell.canPick ? TC.text1 : "#BDBDBD"
                }
                onClicked: date => {
                    if (!screen.controller.canPick(date.getFullYear(), date.getMonth() + 1, date.getDate()))
                        return
                    screen.controller.pickDay(picker.forFrom, date.getFullYear(), date.getMonth() + 1, date.getDate())
                    picker.close()
                }
            }
            Button {
                Layout.alignment: Qt.AlignRight
                text: "Cancel"
                flat: true
                font.capitalization: Font.MixedCase
                onClicked: picker.close()
            }
        }
    }
}
