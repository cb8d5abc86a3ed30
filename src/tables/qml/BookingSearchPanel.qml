pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Brelvo.Shell
import Brelvo.Tables

// The search results over the top of the calendar: a spinner, the rows
// with their "No Show" shortcut, or "No results found.".
Rectangle {
    id: searchPanel
    required property AppointmentsScreenController controller
    property real maxHeight: 400

    height: Math.min(searchPanel.maxHeight, body.implicitHeight + 16)
    radius: 12
    color: TC.card
    border.color: TC.border

    Column {
        id: body
        x: 8
        y: 8
        width: parent.width - 16

        Spinner {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: searchPanel.controller.searching
            size: 28
        }
        Label {
            objectName: "noSearchResults"
            visible: !searchPanel.controller.searching && resultRows.count === 0
            width: parent.width
            padding: 16
            horizontalAlignment: Text.AlignHCenter
            text: "No results found."
            color: TC.text2
        }
        ListView {
            objectName: "searchRows"
            visible: !searchPanel.controller.searching && resultRows.count > 0
            width: parent.width
            height: Math.min(contentHeight, searchPanel.maxHeight - 16)
            clip: true
            // Kept by booking: a letter typed or the next answer keeps the
            // rows of the bookings that stay.
            model: KeyedRowsModel {
                id: resultRows
                rows: searchPanel.controller.searchRows
            }
            delegate: Item {
                id: resultRow
                required property var row
                required property int index
                objectName: "searchRow:" + resultRow.row.id
                width: ListView.view.width
                height: 72
                Rectangle {
                    visible: resultRow.index > 0
                    width: parent.width
                    height: 1
                    color: TC.divider
                }
                Rectangle {
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 4
                    height: 40
                    radius: 2
                    color: resultRow.row.color
                }
                Column {
                    x: 22
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 22 - trailing.width - 8
                    spacing: 3
                    Row {
                        spacing: 8
                        Label {
                            text: resultRow.row.name
                            font.bold: true
                            font.pixelSize: 14
                            color: TC.text1
                        }
                        Rectangle {
                            width: statusText.implicitWidth + 12
                            height: 18
                            radius: 9
                            color: resultRow.row.tint
                            Label {
                                id: statusText
                                objectName: "searchRowStatus"
                                anchors.centerIn: parent
                                text: resultRow.row.statusLabel
                                color: resultRow.row.color
                                font.pixelSize: 11
                                font.bold: true
                            }
                        }
                    }
                    Label {
                        text: "\u{1F4DE} " + resultRow.row.phone
                              + (resultRow.row.when !== "" ? "   \u{1F4C5} " + resultRow.row.when : "")
                        font.pixelSize: 12
                        color: TC.text2
                    }
                    Label {
                        text: resultRow.row.code
                        font.pixelSize: 10
                        font.letterSpacing: 1.5
                        color: TC.text3
                    }
                }
                // The calendar's bookings lie under the panel.
                ExclusiveTapHandler {
                    onTapped: searchPanel.controller.showDetail(resultRow.row.id)
                }
                Row {
                    id: trailing
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Button {
                        objectName: "rowNoShow"
                        visible: resultRow.row.canNoShow
                        flat: true
                        text: "No Show"
                        Material.foreground: "#9E9E9E"
                        onClicked: searchPanel.controller.askNoShow(resultRow.row.id)
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\u203A"
                        font.pixelSize: 20
                        color: TC.text2
                    }
                }
            }
        }
    }
}
