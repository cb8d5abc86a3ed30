pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Tables

// One booking's sheet: its header, optional staff notes with the status
// actions that fit it, and its detail rows. Closing it in any way tells
// the controller, which allows the next sheet.
Popup {
    id: sheet
    required property AppointmentsScreenController controller
    readonly property var booking: sheet.controller.sheet

    objectName: "bookingSheet"
    parent: Overlay.overlay
    width: parent ? parent.width : 0
    height: Math.min(parent ? parent.height * 0.9 : 0, sheetBody.implicitHeight)
    y: parent ? parent.height - sheet.height : 0
    modal: true
    padding: 0
    visible: sheet.controller.sheetOpen
    onClosed: {
        notes.text = ""
        sheet.controller.closeSheet()
    }
    background: PopupFrame {
        radius: 20
        edge: "bottom" // the sheet stands on the window's bottom edge
    }

    Column {
        id: sheetBody
        padding: 20
        topPadding: 10
        spacing: 12
        readonly property real inner: sheet.width - 40

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 4
            radius: 2
            color: TC.border
        }
        Row {
            spacing: 12
            Rectangle {
                width: 4
                height: 48
                radius: 2
                color: sheet.booking.color ?? "transparent"
            }
            Column {
                spacing: 4
                Label {
                    objectName: "sheetName"
                    text: sheet.booking.name ?? ""
                    font.pixelSize: 20
                    font.bold: true
                    color: TC.text1
                }
                Row {
                    spacing: 8
                    Rectangle {
                        width: sheetStatus.implicitWidth + 12
                        height: 20
                        radius: 10
                        color: sheet.booking.tint ?? "transparent"
                        Label {
                            id: sheetStatus
                            objectName: "sheetStatus"
                            anchors.centerIn: parent
                            text: sheet.booking.statusLabel ?? ""
                            color: sheet.booking.color ?? TC.text1
                            font.pixelSize: 12
                            font.bold: true
                        }
                    }
                    Label {
                        text: sheet.booking.code ?? ""
                        font.pixelSize: 12
                        color: TC.text2
                    }
                }
            }
        }
        Rectangle {
            width: sheetBody.inner
            height: 1
            color: TC.divider
        }
        TextArea {
            id: notes
            objectName: "staffNotes"
            visible: (sheet.booking.actions ?? []).length > 0
            width: sheetBody.inner
            placeholderText: "Staff notes (optional)"
            wrapMode: TextEdit.Wrap
        }
        Spinner {
            objectName: "sheetBusy"
            visible: sheet.controller.sheetBusy
            size: 28
        }
        Flow {
            objectName: "sheetActions"
            visible: !sheet.controller.sheetBusy && (sheet.booking.actions ?? []).length > 0
            width: sheetBody.inner
            spacing: 8
            Repeater {
                model: sheet.booking.actions ?? []
                delegate: FilledButton {
                    id: actionButton
                    required property var modelData
                    required property int index
                    objectName: "sheetAction"
                    text: actionButton.modelData.label
                    fill: actionButton.modelData.color
                    textColor: "white"
                    onClicked: sheet.controller.runAction(actionButton.index, notes.text)
                }
            }
        }
        Rectangle {
            visible: (sheet.booking.actions ?? []).length > 0
            width: sheetBody.inner
            height: 1
            color: TC.divider
        }
        Repeater {
            model: sheet.booking.rows ?? []
            delegate: Row {
                id: detailRow
                required property var modelData
                objectName: "sheetRow"
                spacing: 10
                Label {
                    text: detailRow.modelData.icon
                    width: 22
                    color: detailRow.modelData.color !== "" ? detailRow.modelData.color : TC.text2
                }
                Label {
                    objectName: "sheetRowText"
                    text: detailRow.modelData.text
                    color: detailRow.modelData.color !== "" ? detailRow.modelData.color : TC.text1
                    font.pixelSize: 14
                }
            }
        }
    }
}
