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
            visible: !searchPanel.controller.searching && searchPanel.controller.searchRows.length === 0
            width: parent.width
            padding: 16
            horizontalAlignment: Text.AlignHCenter
            text: "No results found."
            color: TC.text2
        }
        ListView {
            objectName: "searchRows"
            visible: !searchPanel.controller.searching && searchPanel.controller.searchRows.length > 0
            width: parent.width
            height: Math.min(contentHeight, searchPanel.maxHeight - 16)
            clip: true
            model: searchPanel.controller.searchRows
            delegate: Item {
                id: resultRow
                required property var modelData
                required property int index
                objectName: "searchRow"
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
                    color: resultRow.modelData.color
                }
                Column {
                    x: 22
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 22 - trailing.width - 8
                    spacing: 3
                    Row {
                        spacing: 8
                        Label {
                            text: resultRow.modelData.name
                            font.bold: true
                            font.pixelSize: 14
                            color: TC.text1
                        }
                        Rectangle {
                            width: statusText.implicitWidth + 12
                            height: 18
                            radius: 9
                            color: resultRow.modelData.tint
                            Label {
                                id: statusText
                                objectName: "searchRowStatus"
                                anchors.centerIn: parent
                                text: resultRow.modelData.statusLabel
                                color: resultRow.modelData.color
                                font.pixelSize: 11
                                font.bold: true
                            }
                        }
                    }
                    Label {
                        text: "\u{1F4DE} " + resultRow.modelData.phone
                              + (resultRow.modelData.when !== "" ? "   \u{1F4C5} " + resultRow.modelData.when : "")
                        font.pixelSize: 12
                        color: TC.text2
                    }
                    Label {
                        text: resultRow.modelData.code
                        font.pixelSize: 10
                        font.letterSpacing: 1.5
                        color: TC.text3
                    }
                }
                // The calendar's bookings lie under the panel.
                ExclusiveTapHandler {
                    onTapped: searchPanel.controller.showDetail(resultRow.modelData.id)
                }
                Row {
                    id: trailing
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Button {
                        objectName: "rowNoShow"
                        visible: resultRow.modelData.canNoShow
                        flat: true
                        text: "No Show"
                        Material.foreground: "#9E9E9E"
                        onClicked: searchPanel.controller.askNoShow(resultRow.modelData.id)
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
