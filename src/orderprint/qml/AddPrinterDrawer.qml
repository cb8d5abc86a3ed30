pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import QtQuick.Layouts
import Brelvo.OrderPrint

// "Add New Printer": a connection choice with its discovery, the printers
// found, and a network printer typed in by hand.
Rectangle {
    id: drawer
    required property AddPrinterController controller
    signal closeRequested()

    width: 500
    color: TC.card
    // The screen hands it a fresh controller at each opening.
    onControllerChanged: {
        ipField.text = ""
        portField.text = "9100"
        nameField.text = ""
        drawer.controller.opened()
    }

    Connections {
        target: drawer.controller
        function onPrinterAdded() { drawer.closeRequested() }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: content.implicitHeight + 40
        clip: true

        ColumnLayout {
            id: content
            x: 20
            y: 20
            width: drawer.width - 40
            spacing: 14

            RowLayout {
                Layout.fillWidth: true
                Label {
                    text: "Add New Printer"
                    font.pixelSize: 20
                    font.bold: true
                    Layout.fillWidth: true
                }
                ToolButton {
                    text: "✕"
                    onClicked: drawer.closeRequested()
                }
            }

            Label {
                text: "Select Connection Type"
                font.bold: true
            }
            ComboBox {
                objectName: "connectionType"
                popup.background: PopupFrame { radius: 4 }
                Layout.fillWidth: true
                model: drawer.controller.interfaceLabels
                currentIndex: drawer.controller.selectedIndex
                onActivated: index => drawer.controller.select(index)
            }

            ColumnLayout {
                objectName: "manualEntry"
                visible: drawer.controller.manualEntry
                Layout.fillWidth: true
                spacing: 8
                Label {
                    text: "Manual Configuration"
                    font.bold: true
                }
                Label {
                    text: "Important: Set a Static IP or DHCP Reservation on your printer to prevent IP changes after router restarts."
                    wrapMode: Text.WordWrap
                    color: "#E65100"
                    Layout.fillWidth: true
                }
                Label { text: "IP Address *" }
                TextField {
                    id: ipField
                    objectName: "printerIp"
                    placeholderText: "192.168.1.100"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    Layout.fillWidth: true
                }
                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Label { text: "Port" }
                        TextField {
                            id: portField
                            objectName: "printerPort"
                            text: "9100"
                            placeholderText: "9100"
                            inputMethodHints: Qt.ImhDigitsOnly
                            Layout.fillWidth: true
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 2
                        Label { text: "Printer Name" }
                        TextField {
                            id: nameField
                            objectName: "printerName"
                            placeholderText: "Kitchen Printer"
                            Layout.fillWidth: true
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    ActionButton {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        enabled: !drawer.controller.testing
                        text: drawer.controller.testing ? "Testing..." : "Test Connection"
                        fill: "#1E88E5"
                        onClicked: drawer.controller.testConnection(ipField.text, portField.text)
                    }
                    ActionButton {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        objectName: "addManualPrinter"
                        text: "Add Printer"
                        fill: "#43A047"
                        onClicked: drawer.controller.addManual(ipField.text, portField.text, nameField.text)
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: TC.border }
                    Label { text: "OR"; color: TC.text2 }
                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: TC.border }
                }
            }

            ActionButton {
                Layout.fillWidth: true
                text: "Auto-Discover Network Printers"
                onClicked: drawer.controller.discover()
            }

            RowLayout {
                visible: drawer.controller.discovering
                spacing: 8
                BusyIndicator {
                    running: drawer.controller.discovering
                    implicitWidth: 28
                    implicitHeight: 28
                }
                Label { text: "Searching for printers..." }
            }

            ColumnLayout {
                objectName: "emptyFound"
                visible: !drawer.controller.discovering && foundRows.count === 0
                Layout.fillWidth: true
                Label {
                    text: "No printers found"
                    font.bold: true
                    Layout.alignment: Qt.AlignHCenter
                }
                Label {
                    text: "Try searching again or check your connection"
                    color: TC.text2
                    Layout.alignment: Qt.AlignHCenter
                }
            }

            Label {
                visible: !drawer.controller.discovering && foundRows.count > 0
                text: "Found Printers"
                font.bold: true
            }
            // Kept by printer: one added (its "Added" mark) or found again
            // changes its own card and makes no other again.
            Repeater {
                model: KeyedRowsModel {
                    id: foundRows
                    rows: drawer.controller.discovering ? [] : drawer.controller.foundPrinters
                }
                delegate: Rectangle {
                    id: found
                    required property var row
                    objectName: "found_" + found.row.id
                    Layout.fillWidth: true
                    implicitHeight: foundColumn.implicitHeight + 24
                    radius: 10
                    color: TC.card
                    border.color: found.row.added ? "#43A047" : TC.border
                    border.width: found.row.added ? 2 : 1
                    ColumnLayout {
                        id: foundColumn
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 12
                        RowLayout {
                            Label {
                                text: found.row.deviceName
                                font.bold: true
                                Layout.fillWidth: true
                            }
                            Rectangle {
                                visible: found.row.added
                                radius: 8
                                color: "#43A047"
                                implicitWidth: addedLabel.implicitWidth + 14
                                implicitHeight: 22
                                Label {
                                    id: addedLabel
                                    anchors.centerIn: parent
                                    text: "Added"
                                    color: "#FFFFFF"
                                }
                            }
                        }
                        Label {
                            visible: found.row.address !== ""
                            text: found.row.address
                            color: "#616161"
                        }
                        ActionButton {
                            visible: !found.row.added
                            Layout.fillWidth: true
                            text: "Add Printer"
                            onClicked: drawer.controller.addFound(found.row.id)
                        }
                    }
                }
            }
        }
    }
}
