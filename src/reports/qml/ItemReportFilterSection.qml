import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Reports

// The items report's filters: the name search and the range side by side,
// Reset and Apply Filters under them. Typing only sets the search the next
// fetch or export sends; the field is never filled from the controller.
Rectangle {
    id: section
    required property ItemReportController controller
    signal dateBoxClicked()

    objectName: "filterSection"
    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: TC.card
    border.color: TC.border

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12

        Label {
            text: "Filters"
            color: TC.text1
            font.pixelSize: 16
            font.bold: true
        }

        Row {
            id: fields
            width: parent.width
            spacing: 12
            readonly property real fieldWidth: (width - spacing) / 2

            TextField {
                objectName: "searchField"
                width: fields.fieldWidth
                placeholderText: "Search Item Name"
                leftPadding: 32
                onTextChanged: section.controller.searchText = text
                Label {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: "⚲"
                    color: TC.text3
                }
            }
            Rectangle {
                objectName: "dateBox"
                width: fields.fieldWidth
                height: 44
                anchors.bottom: parent.bottom
                radius: 6
                color: "transparent"
                border.color: TC.border
                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Label {
                        text: "📅"
                        font.pixelSize: 14
                    }
                    Label {
                        objectName: "dateBoxText"
                        text: section.controller.dateBoxText
                        color: TC.text1
                        font.pixelSize: 13
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: section.dateBoxClicked()
                }
            }
        }

        Row {
            anchors.right: parent.right
            spacing: 10
            Button {
                objectName: "resetButton"
                text: "Reset"
                onClicked: section.controller.clearFilters()
                contentItem: Label {
                    text: "Reset"
                    color: "#424242"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 96
                    implicitHeight: 40
                    radius: 6
                    color: "white"
                    border.color: "#E0E0E0"
                }
            }
            Button {
                objectName: "applyButton"
                text: "Apply Filters"
                onClicked: section.controller.applyFilters()
                contentItem: Label {
                    text: "Apply Filters"
                    color: "white"
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 120
                    implicitHeight: 40
                    radius: 6
                    color: "#FF6F00"
                }
            }
        }
    }
}
