pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Tables

// The seat picker: screen, row and seat; "Done" binds the order to the seat.
// Closed without Done it binds nothing.
Popup {
    id: sheet
    required property SeatPickerController controller
    readonly property color accent: "#FF6F00"
    readonly property bool landscape: parent ? parent.width > parent.height : true

    objectName: "seatPickerSheet"
    parent: Overlay.overlay
    modal: true
    width: parent ? parent.width : 800
    height: Math.min(content.implicitHeight + 40, (parent ? parent.height : 600) * 0.95)
    x: 0
    y: (parent ? parent.height : 600) - height
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: sheet.controller.dismiss()

    background: PopupFrame {
        radius: 20
    }

    Flickable {
        anchors.fill: parent
        clip: true
        contentHeight: content.implicitHeight + 40
        Column {
            id: content
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 14
            Rectangle {
                width: parent.width
                height: 64
                radius: 12
                color: "#F4511E"
                Label {
                    objectName: "seatBanner"
                    anchors.centerIn: parent
                    text: sheet.controller.banner
                    color: "white"
                    font.pixelSize: 26
                    font.bold: true
                }
            }
            Label {
                text: "Screen"
                color: TC.text1
                font.pixelSize: 15
                font.bold: true
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: sheet.controller.screens
                    delegate: Rectangle {
                        id: chip
                        required property string modelData
                        readonly property bool chosen: chip.modelData === sheet.controller.screen
                        objectName: "screenChip_" + modelData
                        width: chipText.implicitWidth + 28
                        height: 34
                        radius: 17
                        color: chosen ? "#FFAB91" : TC.page
                        border.color: chosen ? "#F4511E" : TC.border
                        Label {
                            id: chipText
                            anchors.centerIn: parent
                            text: chip.modelData
                            color: TC.text1
                            font.pixelSize: 14
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: sheet.controller.pickScreen(chip.modelData)
                        }
                    }
                }
            }
            Label {
                objectName: "seatRowsTitle"
                text: sheet.controller.rowsTitle
                color: TC.text1
                font.pixelSize: 15
                font.bold: true
            }
            SeatGridPicker {
                width: parent.width
                landscape: sheet.landscape
                rows: sheet.controller.rows
                maxNumber: sheet.controller.maxNumber
                selectedRow: sheet.controller.row
                selectedNumber: sheet.controller.number
                onRowSelected: function(row) { sheet.controller.chooseRow(row) }
                onNumberSelected: function(number) { sheet.controller.chooseSeat(number) }
            }
            Button {
                id: done
                objectName: "seatDone"
                width: parent.width
                height: 50
                enabled: sheet.controller.ready
                text: "Done"
                onClicked: sheet.controller.confirm()
                contentItem: Label {
                    text: done.text
                    color: "white"
                    font.pixelSize: 16
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 10
                    color: done.enabled ? sheet.accent : "#FFCC80"
                }
            }
        }
    }

    Connections {
        target: sheet.controller
        function onClosed() { sheet.close() }
    }
}
