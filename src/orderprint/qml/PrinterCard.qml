import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.OrderPrint

// One saved printer: heading, address and kitchen lines, its settings and
// the test-print and remove buttons.
Rectangle {
    id: card
    required property var row
    required property PrinterSettingsController controller

    objectName: "printerCard:" + row.deviceName
    readonly property string printerId: row.id
    readonly property color purposeColor: row.purposeColor
    readonly property var widths: [48, 44, 42]

    implicitHeight: body.implicitHeight + 32
    radius: 12
    color: TC.card
    border.color: TC.border

    ColumnLayout {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 10

        RowLayout {
            spacing: 8
            Rectangle {
                implicitWidth: 36
                implicitHeight: 36
                radius: 8
                color: TC.tint
                Label {
                    anchors.centerIn: parent
                    text: "🖨"
                }
            }
            Label {
                text: card.row.deviceName
                font.bold: true
                font.pixelSize: 16
                elide: Text.ElideRight
                Layout.maximumWidth: 200
            }
            Rectangle {
                radius: 6
                color: Qt.rgba(card.purposeColor.r, card.purposeColor.g, card.purposeColor.b, 0.12)
                implicitWidth: purposeLabel.implicitWidth + 12
                implicitHeight: 22
                Label {
                    id: purposeLabel
                    anchors.centerIn: parent
                    text: card.row.purposeLabel
                    color: card.purposeColor
                    font.bold: true
                }
            }
            Label {
                visible: card.row.isDefault
                text: "★"
                color: "#FFA000"
            }
            Item { Layout.fillWidth: true }
            Rectangle {
                radius: 10
                color: "#E8F5E9"
                implicitWidth: activeRow.implicitWidth + 16
                implicitHeight: 22
                Row {
                    id: activeRow
                    anchors.centerIn: parent
                    spacing: 4
                    Rectangle {
                        width: 8
                        height: 8
                        radius: 4
                        color: "#43A047"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        text: "Active"
                        color: "#2E7D32"
                    }
                }
            }
        }

        Label {
            visible: card.row.address !== ""
            text: (card.row.kind === "usb" ? "USB · " : card.row.kind === "bluetooth" ? "Bluetooth · " : "Network · ") + card.row.address
            color: TC.text2
        }
        Label {
            visible: card.row.kitchen !== ""
            text: "Kitchen: " + card.row.kitchen
            color: "#FB8C00"
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: TC.divider
        }

        Label {
            text: "Print Types"
            font.bold: true
        }
        RowLayout {
            spacing: 12
            CheckBox {
                objectName: "receiptTick"
                text: "Receipt"
                checked: card.row.receiptTicked
                onToggled: card.controller.setPrintType(card.printerId, "receipt", checked)
            }
            CheckBox {
                objectName: "kotTick"
                visible: !card.controller.retail
                text: "KOT"
                checked: card.row.kotTicked
                onToggled: card.controller.setPrintType(card.printerId, "kot", checked)
            }
        }

        ColumnLayout {
            visible: card.row.showKitchen
            spacing: 4
            Layout.fillWidth: true
            Label {
                text: "Kitchen (Optional)"
                font.bold: true
            }
            BusyIndicator {
                visible: card.controller.loadingKitchens
                running: visible
                implicitWidth: 28
                implicitHeight: 28
            }
            ComboBox {
                objectName: "kitchenSelector"
                popup.background: PopupFrame { radius: 4 }
                visible: !card.controller.loadingKitchens
                Layout.fillWidth: true
                model: card.controller.kitchenOptions
                currentIndex: card.controller.kitchenNames.indexOf(card.row.kitchen)
                displayText: currentIndex < 0 ? "Select a kitchen" : currentText
                onActivated: index => card.controller.setKitchen(card.printerId, card.controller.kitchenNames[index])
            }
            Label {
                text: "Assign kitchen for routing orders (Bakery, Bar, Chinese, etc.)"
                font.italic: true
                font.pixelSize: 11
                color: TC.text2
            }
        }

        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            ColumnLayout {
                Label { text: "Paper Size" }
                ComboBox {
                    objectName: "paperSelector"
                    popup.background: PopupFrame { radius: 4 }
                    Layout.preferredWidth: 120
                    model: ["58mm", "80mm"]
                    currentIndex: card.row.paperMm === 58 ? 0 : 1
                    onActivated: index => card.controller.setPaperSize(card.printerId, index === 0 ? 58 : 80)
                }
            }
            ColumnLayout {
                visible: card.row.paperMm === 80
                Label { text: "Print Width" }
                ComboBox {
                    objectName: "widthSelector"
                    popup.background: PopupFrame { radius: 4 }
                    Layout.preferredWidth: 180
                    model: ["Standard (48)", "Narrow (44)", "Narrow (42)"]
                    currentIndex: card.widths.indexOf(card.row.width)
                    onActivated: index => card.controller.setPrintWidth(card.printerId, card.widths[index])
                }
            }
            Item { Layout.fillWidth: true }
            ActionButton {
                objectName: "saveSettings"
                text: "Save Settings"
                Layout.alignment: Qt.AlignBottom
                fill: "#43A047"
                onClicked: card.controller.save(card.printerId)
            }
        }

        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            ActionButton {
                objectName: "testPrint"
                Layout.fillWidth: true
                enabled: !card.row.testPrinting
                text: card.row.testPrinting ? "Printing..." : "Test Print"
                fill: "#FB8C00"
                onClicked: card.controller.testPrint(card.printerId)
            }
            ActionButton {
                Layout.fillWidth: true
                objectName: "disconnectPrinter"
                text: "Disconnect"
                fill: "#E53935"
                onClicked: card.controller.askDisconnect(card.printerId)
            }
        }
    }
}
