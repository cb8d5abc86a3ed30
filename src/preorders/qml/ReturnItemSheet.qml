pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.PreOrders

// The looked-up bill's returnable lines as a sheet from the bottom: tick
// lines, set quantities and reasons, load them into the cart.
Popup {
    id: host
    required property ReturnController controller
    readonly property ReturnItemSheetController sheet: controller.sheet
    readonly property color accent: sheet && sheet.isExchange ? "#00897B" : "#F57C00"

    objectName: "returnItemSheetPopup"
    parent: Overlay.overlay
    modal: true
    dim: true
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    width: parent ? Math.min(parent.width, 760) : 760
    height: parent ? parent.height * 0.8 : 600
    padding: 0
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function follow(): void {
        if (host.sheet && !host.opened)
            host.open()
        else if (!host.sheet && host.visible)
            host.close()
    }
    Component.onCompleted: follow()
    onSheetChanged: follow()
    onAboutToHide: controller.closeSheet()

    background: PopupFrame {
        radius: 20
        edge: "bottom" // the sheet stands on the window's bottom edge
    }

    ColumnLayout {
        id: column
        objectName: "returnItemSheet"
        anchors.fill: parent
        readonly property ReturnItemSheetController sheet: host.sheet
        spacing: 0

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 10
            width: 44
            height: 5
            radius: 3
            color: TC.border
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 20
            spacing: 12
            Label {
                text: column.sheet && column.sheet.isExchange ? "\u21C4" : "\u21A9"
                color: host.accent
                font.pixelSize: 26
                font.bold: true
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "sheetTitle"
                    Layout.fillWidth: true
                    text: column.sheet ? column.sheet.title : ""
                    color: TC.text1
                    font.pixelSize: 18
                    font.bold: true
                    elide: Text.ElideRight
                }
                Label {
                    text: column.sheet ? column.sheet.subtitle : ""
                    color: TC.text2
                    font.pixelSize: 13
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            height: 1
            color: TC.border
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ListView {
                id: list
                objectName: "returnLines"
                anchors.fill: parent
                anchors.margins: 12
                clip: true
                spacing: 8
                model: column.sheet
                delegate: ReturnItemTile {
                    width: list.width
                    sheet: column.sheet
                    accent: host.accent
                }
            }
            Label {
                objectName: "noReturnableItems"
                anchors.centerIn: parent
                visible: column.sheet !== null && column.sheet.isEmpty
                text: "No returnable items in this order."
                color: TC.text2
                font.pixelSize: 15
            }
        }

        Rectangle {
            Layout.fillWidth: true
            height: 1
            color: TC.border
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "selectedCount"
                    text: column.sheet ? column.sheet.countText : ""
                    color: TC.text2
                    font.pixelSize: 13
                }
                Label {
                    objectName: "creditText"
                    text: column.sheet ? column.sheet.creditText : ""
                    color: host.accent
                    font.pixelSize: 18
                    font.bold: true
                }
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                id: confirmButton
                objectName: "confirmReturnLines"
                enabled: column.sheet !== null && column.sheet.canConfirm
                implicitHeight: 48
                text: column.sheet ? column.sheet.confirmText : ""
                onClicked: if (column.sheet) column.sheet.confirm()
                contentItem: Label {
                    text: "\u2713  " + confirmButton.text
                    color: "white"
                    leftPadding: 12
                    rightPadding: 12
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 15
                    font.bold: true
                }
                background: Rectangle {
                    radius: 10
                    color: confirmButton.enabled ? host.accent : "#BDBDBD"
                }
            }
        }
    }
}
