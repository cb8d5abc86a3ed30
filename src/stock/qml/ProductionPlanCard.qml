pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell

// One plan: its status tile, name, date, item count and assignee, the
// status badge and, while it can still be printed, "Print KOT". A tap
// elsewhere on the card opens the plan's detail.
Rectangle {
    id: card
    property var plan: ({})
    property color accent: "#FF6F00"
    readonly property color statusColour: card.plan.statusColour ?? "#2196F3"
    signal openDetail()
    signal openStatus()
    signal print()

    implicitHeight: row.implicitHeight + 28
    radius: 12
    color: TC.card
    border.color: TC.border
    border.width: 1

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.openDetail()
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 14
        spacing: 14

        Rectangle {
            objectName: "statusTile"
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            radius: 10
            color: Qt.rgba(card.statusColour.r, card.statusColour.g, card.statusColour.b, 0.12)
            Label {
                anchors.centerIn: parent
                text: "\u2692"
                color: card.statusColour
                font.pixelSize: 24
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Label {
                objectName: "planName"
                Layout.fillWidth: true
                text: card.plan.name ?? ""
                color: TC.text1
                font.pixelSize: 16
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Row {
                spacing: 6
                Label {
                    text: "\u{1F4C5}"
                    font.pixelSize: 12
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    objectName: "planDate"
                    text: card.plan.dateText ?? ""
                    color: TC.text2
                    font.pixelSize: 13
                    anchors.verticalCenter: parent.verticalCenter
                }
                Item {
                    width: 10
                    height: 1
                }
                Label {
                    text: "\u{1F4E6}"
                    font.pixelSize: 12
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    objectName: "planItemCount"
                    text: card.plan.itemCountText ?? ""
                    color: TC.text2
                    font.pixelSize: 13
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Row {
                visible: (card.plan.assignee ?? "") !== ""
                spacing: 6
                Label {
                    text: "\u{1F464}"
                    font.pixelSize: 12
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    objectName: "planAssignee"
                    text: card.plan.assignee ?? ""
                    color: TC.text2
                    font.pixelSize: 13
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }

        ProductionPlanStatusBadge {
            objectName: "statusBadge"
            plan: card.plan
            onTapped: card.openStatus()
        }

        // Keeps its place when hidden, so the badges stay in one column.
        Item {
            Layout.preferredWidth: printButton.implicitWidth
            Layout.preferredHeight: printButton.implicitHeight
            ProductionPlanPrintButton {
                id: printButton
                objectName: "printButton"
                anchors.fill: parent
                visible: card.plan.printable === true
                accent: card.accent
                busy: card.plan.printing === true
                onPressed: card.print()
            }
        }
    }
}
