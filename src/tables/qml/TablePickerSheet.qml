pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Tables

// The table picker: every section with its tables; a free table tapped is
// bound and the sheet goes. Opens at 85 % of the height, dragged by its
// handle between 50 % and 95 %; dragged lower, it closes.
Popup {
    id: sheet
    required property TablePickerSheetController controller
    readonly property color accent: "#FF6F00"
    property real share: 0.85

    objectName: "tablePickerSheet"
    parent: Overlay.overlay
    modal: true
    width: parent ? parent.width : 800
    height: (parent ? parent.height : 600) * sheet.share
    x: 0
    y: (parent ? parent.height : 600) - height
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: sheet.controller.dismiss()

    background: PopupFrame {
        radius: 20
        edge: "bottom" // the sheet stands on the window's bottom edge
    }

    Column {
        id: body
        anchors.fill: parent
        Item {
            width: parent.width
            height: 22
            Rectangle {
                anchors.centerIn: parent
                width: 44
                height: 5
                radius: 3
                color: TC.border
            }
            MouseArea {
                anchors.fill: parent
                property real startY: 0
                onPressed: function(mouse) { startY = mouse.y }
                onPositionChanged: function(mouse) {
                    const full = sheet.parent ? sheet.parent.height : 600
                    const next = sheet.share - (mouse.y - startY) / full
                    if (next < 0.4)
                        sheet.close()
                    else
                        sheet.share = Math.max(0.5, Math.min(0.95, next))
                }
            }
        }
        Item {
            width: parent.width
            height: 52
            Row {
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Label {
                    objectName: "pickerIcon"
                    anchors.verticalCenter: parent.verticalCenter
                    text: sheet.controller.salon ? "\u2441" : "\u25A6"
                    color: sheet.accent
                    font.pixelSize: 22
                }
                Label {
                    objectName: "pickerTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: sheet.controller.title
                    color: TC.text1
                    font.pixelSize: 19
                    font.bold: true
                }
            }
            Row {
                anchors.right: closeButton.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Rectangle { width: 10; height: 10; radius: 5; color: "#81C784"; anchors.verticalCenter: parent.verticalCenter }
                Label { text: "Free"; color: TC.text2; font.pixelSize: 13 }
                Item { width: 8; height: 1 }
                Rectangle { width: 10; height: 10; radius: 5; color: "#B3FF6F00"; anchors.verticalCenter: parent.verticalCenter }
                Label { text: "Occupied"; color: TC.text2; font.pixelSize: 13 }
            }
            ToolButton {
                id: closeButton
                objectName: "pickerClose"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2715"
                onClicked: sheet.close()
            }
        }
        Rectangle {
            width: parent.width
            height: 1
            color: TC.border
        }
        Item {
            width: parent.width
            height: sheet.height - 22 - 52 - 1

            Spinner {
                anchors.centerIn: parent
                visible: sheet.controller.isLoading
                size: 32
                color: sheet.accent
            }
            Column {
                anchors.centerIn: parent
                visible: !sheet.controller.isLoading && sectionRows.count === 0
                spacing: 8
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "\u25A6"
                    color: TC.text2
                    font.pixelSize: 40
                }
                Label {
                    objectName: "pickerNoSections"
                    text: "No dining sections found"
                    color: TC.text2
                    font.pixelSize: 15
                }
            }
            ListView {
                id: pickerList
                objectName: "pickerSections"
                anchors.fill: parent
                anchors.margins: 16
                visible: !sheet.controller.isLoading && sectionRows.count > 0
                clip: true
                spacing: 16
                // Kept by section and table: the sections and tables read
                // again while the sheet is up (each section's tables as they
                // come, a refresh) change the cards that changed, and the
                // list stays where it was scrolled.
                model: KeyedRowsModel {
                    id: sectionRows
                    rows: sheet.controller.sections
                }
                readonly property int columns: sheet.controller.columnsFor(width)
                delegate: Column {
                    id: block
                    required property var row
                    width: pickerList.width
                    spacing: 10
                    KeyedRowsModel {
                        id: tableRows
                        rows: block.row.tables
                    }
                    Row {
                        spacing: 10
                        Rectangle {
                            width: 26
                            height: 26
                            radius: 6
                            color: "#1AFF6F00"
                            Label {
                                anchors.centerIn: parent
                                text: "\u25A4"
                                color: sheet.accent
                                font.pixelSize: 14
                            }
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: block.row.name
                            color: TC.text1
                            font.pixelSize: 16
                            font.bold: true
                        }
                    }
                    Label {
                        objectName: "pickerEmptySection"
                        visible: tableRows.count === 0
                        text: sheet.controller.emptySectionText
                        color: TC.text2
                        font.pixelSize: 14
                    }
                    Grid {
                        id: pickerGrid
                        visible: tableRows.count > 0
                        width: parent.width
                        columns: pickerList.columns
                        spacing: 10
                        readonly property real cellWidth: (width - spacing * (columns - 1)) / columns
                        Repeater {
                            model: tableRows
                            delegate: TableCard {
                                id: pickCard
                                required property var row
                                objectName: "pick-" + pickCard.row.id
                                width: pickerGrid.cellWidth
                                height: pickerGrid.cellWidth / 1.2
                                table: pickCard.row
                                salon: sheet.controller.salon
                                onTapped: sheet.controller.tapTable(pickCard.row.id)
                            }
                        }
                    }
                }
            }
        }
    }

    Connections {
        target: sheet.controller
        function onClosed() { sheet.close() }
    }
}
