pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Customers

// The side panel of the customer picker: 35 % of the window on the right,
// over a dimmed backdrop that closes it. Shown while the picker says so.
Popup {
    id: panel
    required property CustomerSelectionController controller

    parent: Overlay.overlay
    modal: true
    padding: 0
    width: (parent ? parent.width : 1280) * 0.35
    height: parent ? parent.height : 800
    x: parent ? parent.width - width : 0
    y: 0
    Overlay.modal: Rectangle { color: "#66000000" }
    enter: Transition { NumberAnimation { property: "x"; from: panel.parent ? panel.parent.width : 1280; duration: 180 } }

    onOpened: searchField.forceActiveFocus()
    // The backdrop or Escape closes it; the picker forgets the search.
    onClosed: {
        searchField.text = ""
        if (panel.controller.isPanelOpen)
            panel.controller.closePanel()
    }

    background: PopupFrame { radius: 0 }

    Component.onCompleted: if (panel.controller.isPanelOpen) panel.open()
    Connections {
        target: panel.controller
        function onPanelChanged() {
            if (panel.controller.isPanelOpen && !panel.visible)
                panel.open()
            else if (!panel.controller.isPanelOpen && panel.visible)
                panel.close()
        }
    }

    ColumnLayout {
        objectName: "customerSelectionPanel"
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 8
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "customerPanelTitle"
                    text: "Select Customer"
                    font.pixelSize: 18
                    font.bold: true
                    color: TC.text1
                }
                Label {
                    objectName: "customerPanelSubtitle"
                    Layout.fillWidth: true
                    text: "Choose a customer to place the order"
                    font.pixelSize: 12
                    color: TC.text2
                    elide: Text.ElideRight
                }
            }
            ToolButton {
                objectName: "customerPanelRefresh"
                implicitWidth: 36
                implicitHeight: 36
                enabled: !panel.controller.isLoading
                text: panel.controller.isLoading ? "" : "\u21BB"
                font.pixelSize: 18
                onClicked: panel.controller.refresh()
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    running: panel.controller.isLoading
                    visible: running
                }
            }
            ToolButton {
                objectName: "customerPanelClose"
                implicitWidth: 36
                implicitHeight: 36
                text: "\u2715"
                font.pixelSize: 14
                onClicked: panel.close()
            }
        }

        TextField {
            id: searchField
            objectName: "customerSearchField"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            placeholderText: "Search customers..."
            leftPadding: 34
            onTextChanged: panel.controller.setSearchText(text)
            Label {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "\u{1F50D}"
                font.pixelSize: 13
                color: TC.icon
            }
        }

        Rectangle {
            objectName: "customerErrorBanner"
            visible: panel.controller.errorMessage !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            implicitHeight: errorText.implicitHeight + 16
            radius: 8
            color: "#FFEBEE"
            border.color: "#E53935"
            RowLayout {
                anchors.fill: parent
                anchors.margins: 8
                spacing: 8
                Label {
                    text: "\u26A0"
                    color: "#C62828"
                    font.pixelSize: 14
                }
                Label {
                    id: errorText
                    objectName: "customerErrorText"
                    Layout.fillWidth: true
                    text: panel.controller.errorMessage
                    color: "#C62828"
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 8

            ColumnLayout {
                objectName: "customersLoading"
                anchors.centerIn: parent
                visible: panel.controller.showLoading
                spacing: 12
                BusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    running: parent.visible
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Loading customers..."
                    color: TC.text2
                    font.pixelSize: 14
                }
            }

            ColumnLayout {
                objectName: "customersEmpty"
                anchors.centerIn: parent
                visible: !panel.controller.showLoading && customerRows.count === 0
                spacing: 6
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "\u{1F465}"
                    font.pixelSize: 40
                    color: TC.text3
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "No customers found"
                    font.pixelSize: 15
                    font.bold: true
                    color: TC.text2
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Try a different search term"
                    font.pixelSize: 13
                    color: TC.icon
                }
            }

            GridView {
                id: grid
                objectName: "customersGrid"
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                visible: !panel.controller.showLoading && customerRows.count > 0
                clip: true
                cellWidth: width / 2
                cellHeight: 92
                // Kept by customer: a letter typed keeps the tiles that still match.
                model: KeyedRowsModel {
                    id: customerRows
                    rows: panel.controller.shownCustomers
                }
                ScrollBar.vertical: ScrollBar { }
                delegate: CustomerTile {
                    required property int index
                    objectName: "customerTile_" + index
                    width: grid.cellWidth
                    height: grid.cellHeight
                    onPicked: (id) => panel.controller.pick(id)
                }
            }
        }
    }

    component CustomerTile: Item {
        id: tile
        required property var row
        readonly property bool selected: tile.row.selected
        signal picked(var id)

        Rectangle {
            anchors.fill: parent
            anchors.margins: 4
            radius: 10
            color: tile.selected ? TC.tint : (tileArea.containsMouse ? TC.chip : TC.card)
            border.color: tile.selected ? "#FF6F00" : TC.border
            border.width: tile.selected ? 2 : 1

            MouseArea {
                id: tileArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: tile.picked(tile.row.id)
            }
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 8
                spacing: 3
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Rectangle {
                        implicitWidth: 30
                        implicitHeight: 30
                        radius: 15
                        color: tile.selected ? "#FF6F00" : "#ECEFF1"
                        Label {
                            objectName: "customerTileInitial"
                            anchors.centerIn: parent
                            text: tile.row.initial
                            font.bold: true
                            font.pixelSize: 13
                            color: tile.selected ? "#FFFFFF" : "#455A64"
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            objectName: "customerTileName"
                            Layout.fillWidth: true
                            text: tile.row.name
                            font.pixelSize: 13
                            font.weight: tile.selected ? Font.Bold : Font.Medium
                            color: TC.text1
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: tile.row.phone !== ""
                            text: tile.row.phone
                            font.pixelSize: 11
                            color: TC.text2
                            elide: Text.ElideRight
                        }
                    }
                    Label {
                        visible: tile.selected
                        text: "\u2714"
                        color: "#FF6F00"
                        font.pixelSize: 14
                    }
                }
                Rectangle {
                    objectName: "customerTileB2b"
                    visible: tile.row.b2b !== ""
                    Layout.maximumWidth: parent.width
                    implicitWidth: b2bText.implicitWidth + 12
                    implicitHeight: 18
                    radius: 4
                    color: "#E8EAF6"
                    Label {
                        id: b2bText
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, parent.parent.width - 12)
                        text: tile.row.b2b
                        font.pixelSize: 10
                        color: "#3949AB"
                        elide: Text.ElideRight
                    }
                }
                Flow {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    spacing: 4
                    clip: true
                    Repeater {
                        model: tile.row.chips
                        delegate: Rectangle {
                            id: chip
                            required property var modelData
                            implicitWidth: chipLabel.implicitWidth + 10
                            implicitHeight: 18
                            radius: 9
                            color: Qt.rgba(chip.modelData.color.r, chip.modelData.color.g, chip.modelData.color.b, 0.12)
                            Label {
                                id: chipLabel
                                anchors.centerIn: parent
                                text: chip.modelData.label
                                font.pixelSize: 10
                                font.bold: true
                                color: chip.modelData.color
                            }
                        }
                    }
                }
            }
        }
    }
}
