pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import QtQuick.Layouts
import Brelvo.OrderPrint

// "Printer Settings": one card per saved printer, with its print types,
// kitchen, paper size and width, a test print and removal.
Item {
    id: screen
    required property PrinterSettingsController controller
    signal addPrinterRequested()
    onAddPrinterRequested: addDrawer.open()
    // The tray icon answers presses only while the screen is open.
    Component.onCompleted: screen.controller.openTray()
    Component.onDestruction: if (screen.controller) screen.controller.close()

    readonly property color orange: "#FB8C00"

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(600, screen.width - 32)
            x: (screen.width - width) / 2
            y: 24
            spacing: 16

            // Nothing saved yet.
            Rectangle {
                objectName: "emptyState"
                visible: screen.controller.printers.length === 0
                Layout.fillWidth: true
                implicitHeight: emptyColumn.implicitHeight + 48
                radius: 12
                color: TC.card
                border.color: TC.border

                ColumnLayout {
                    id: emptyColumn
                    anchors.centerIn: parent
                    width: parent.width - 48
                    spacing: 12
                    Label {
                        text: "🖨"
                        font.pixelSize: 56
                        Layout.alignment: Qt.AlignHCenter
                    }
                    Label {
                        text: "No Printers Configured"
                        font.pixelSize: 20
                        font.bold: true
                        Layout.alignment: Qt.AlignHCenter
                    }
                    Label {
                        text: "Add your first printer to start printing receipts and KOT"
                        color: TC.text2
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        Layout.fillWidth: true
                    }
                    ActionButton {
                        objectName: "addFirstPrinter"
                        text: "Add Your First Printer"
                        Layout.alignment: Qt.AlignHCenter
                        fill: screen.orange
                        onClicked: screen.addPrinterRequested()
                    }
                }
            }

            // Header with the count.
            RowLayout {
                visible: screen.controller.printers.length > 0
                Layout.fillWidth: true
                spacing: 8
                Label {
                    text: "🖨"
                    font.pixelSize: 22
                }
                Label {
                    text: "Configured Printers"
                    font.pixelSize: 18
                    font.bold: true
                }
                Rectangle {
                    objectName: "countBadge"
                    radius: 10
                    color: "#43A047"
                    implicitWidth: Math.max(24, countLabel.implicitWidth + 12)
                    implicitHeight: 22
                    Label {
                        id: countLabel
                        anchors.centerIn: parent
                        text: screen.controller.printers.length
                        color: "#FFFFFF"
                        font.bold: true
                    }
                }
                Item { Layout.fillWidth: true }
                ActionButton {
                    objectName: "addPrinter"
                    text: "Add Printer"
                    fill: screen.orange
                    onClicked: screen.addPrinterRequested()
                }
            }

            Repeater {
                // Kept by printer id: a status change or another card's test
                // print remakes only the cards that changed, so a selector
                // open on one stays open.
                model: KeyedRowsModel {
                    rows: screen.controller.printers
                }
                delegate: PrinterCard {
                    Layout.fillWidth: true
                    controller: screen.controller
                }
            }
        }
    }

    // The add-printer drawer at the right edge, closed by a tap outside it.
    Popup {
        id: addDrawer
        objectName: "addPrinterPopup"
        background: PopupFrame { radius: 0 } // the window's full height
        modal: true
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        x: screen.width - width
        y: 0
        width: 500
        height: screen.height
        padding: 0
        // A direct child, not a Loader's inline component: Qt 6.4 refuses to
        // create that bound component there ("outside its creation context").
        onAboutToShow: screen.controller.newAddPrinterDrawer()
        contentItem: AddPrinterDrawer {
            controller: screen.controller.addPrinterDrawer
            height: addDrawer.height
            onCloseRequested: addDrawer.close()
        }
    }

    // "Disconnect" removes the printer from this terminal: asked first.
    Connections {
        target: screen.controller
        function onRemovalChanged() {
            if (screen.controller.removalId !== "")
                disconnectDialog.open()
            else
                disconnectDialog.close()
        }
    }
    Popup {
        id: disconnectDialog
        objectName: "disconnectDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(420, screen.width - 32)
        modal: true
        dim: true
        padding: 24
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: screen.controller.cancelDisconnect()
        Overlay.modal: Rectangle { color: "#80000000" }
        background: PopupFrame {
            radius: 12
        }

        ColumnLayout {
            width: parent.width
            spacing: 14
            Label {
                Layout.fillWidth: true
                text: "Disconnect Printer"
                color: TC.text1
                font.pixelSize: 18
                font.bold: true
            }
            Label {
                objectName: "disconnectMessage"
                Layout.fillWidth: true
                text: "Remove \"" + screen.controller.removalName
                    + "\" from this terminal? It prints nothing more until it is added again."
                color: TC.text2
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "disconnectCancel"
                    text: "Cancel"
                    flat: true
                    onClicked: screen.controller.cancelDisconnect()
                }
                ActionButton {
                    objectName: "disconnectConfirm"
                    text: "Disconnect"
                    fill: "#E53935"
                    onClicked: screen.controller.confirmDisconnect()
                }
            }
        }
    }

    // The outcome of the last action, 3 s.
    Rectangle {
        objectName: "notice"
        visible: screen.controller.notice.shown
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: Math.min(560, screen.width - 32)
        height: noticeColumn.implicitHeight + 20
        radius: 8
        color: screen.controller.notice.success ? "#E8F5E9" : "#FFEBEE"
        ColumnLayout {
            id: noticeColumn
            anchors.fill: parent
            anchors.margins: 10
            spacing: 2
            Label {
                text: screen.controller.notice.success ? "Success" : "Error"
                font.bold: true
                color: screen.controller.notice.success ? "#2E7D32" : "#C62828"
            }
            Label {
                text: screen.controller.notice.text
                color: screen.controller.notice.success ? "#2E7D32" : "#C62828"
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }
        }
    }
}
