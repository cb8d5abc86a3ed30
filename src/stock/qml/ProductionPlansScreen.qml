pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Stock

// The branch's production plans: a title row, the status chips, and the
// plan cards (or the loading, error or empty state), with the status and
// detail dialogs over the page.
Item {
    id: screen
    objectName: "productionPlansScreen"
    required property ProductionPlanController controller
    readonly property color accent: "#FF6F00"
    readonly property var plans: screen.controller.plans

    // Every opening lists again, also when the controller was kept.
    Component.onCompleted: screen.controller.refresh()

    Rectangle {
        anchors.fill: parent
        color: TC.page
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "plansHeader"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 16
            Layout.preferredHeight: 44
            spacing: 10
            Label {
                text: "\u2692"
                color: screen.accent
                font.pixelSize: 26
            }
            Label {
                objectName: "plansTitle"
                Layout.fillWidth: true
                text: "Production Plans"
                color: TC.text1
                font.pixelSize: 22
                font.bold: true
            }
            Spinner {
                objectName: "headerLoading"
                visible: screen.controller.isLoading
                size: 20
                color: screen.accent
                Layout.rightMargin: 12
            }
            ToolButton {
                objectName: "refreshButton"
                visible: !screen.controller.isLoading
                text: "\u21BB"
                font.pixelSize: 20
                ToolTip.visible: hovered
                ToolTip.text: "Refresh"
                onClicked: screen.controller.refresh()
            }
        }

        Row {
            objectName: "statusChips"
            Layout.leftMargin: 20
            Layout.topMargin: 12
            Layout.bottomMargin: 8
            spacing: 10
            Repeater {
                model: [{ value: "all", label: "All" }, { value: "planned", label: "Planned" },
                    { value: "in_progress", label: "In Progress" }, { value: "completed", label: "Completed" }]
                delegate: Rectangle {
                    id: chip
                    required property var modelData
                    readonly property bool selected: screen.controller.statusFilter === chip.modelData.value
                    objectName: "chip:" + chip.modelData.value
                    width: chipLabel.implicitWidth + 32
                    height: 34
                    radius: 17
                    color: chip.selected ? screen.accent : "transparent"
                    border.width: chip.selected ? 0 : 1
                    border.color: TC.border
                    Label {
                        id: chipLabel
                        objectName: "chipLabel"
                        anchors.centerIn: parent
                        text: chip.modelData.label
                        color: chip.selected ? "white" : TC.text2
                        font.pixelSize: 14
                        font.weight: chip.selected ? Font.DemiBold : Font.Normal
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: screen.controller.selectFilter(chip.modelData.value)
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Spinner {
                objectName: "plansLoading"
                anchors.centerIn: parent
                visible: screen.controller.isLoading
                size: 40
                strokeWidth: 4
                color: screen.accent
            }
            Column {
                objectName: "plansError"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                spacing: 12
                visible: !screen.controller.isLoading && screen.controller.errorMessage !== ""
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "\u26A0"
                    color: "#D32F2F"
                    font.pixelSize: 44
                }
                Label {
                    objectName: "errorText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: screen.controller.errorMessage
                    color: TC.text2
                    font.pixelSize: 15
                }
                Rectangle {
                    objectName: "retryButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: retryLabel.implicitWidth + 40
                    height: 38
                    radius: 8
                    color: screen.accent
                    property string text: retryLabel.text
                    Label {
                        id: retryLabel
                        anchors.centerIn: parent
                        text: "Retry"
                        color: "white"
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: screen.controller.refresh()
                    }
                }
            }
            Flickable {
                id: list
                objectName: "plansList"
                anchors.fill: parent
                visible: !screen.controller.isLoading && screen.controller.errorMessage === ""
                         && screen.plans.length > 0
                clip: true
                contentHeight: cards.implicitHeight + 24
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                Column {
                    id: cards
                    x: 20
                    y: 4
                    width: list.width - 40
                    spacing: 10
                    Repeater {
                        model: screen.plans
                        delegate: ProductionPlanCard {
                            id: card
                            required property var modelData
                            objectName: "plan:" + card.modelData.id
                            width: cards.width
                            plan: card.modelData
                            accent: screen.accent
                            onOpenDetail: detailDialog.open(card.modelData)
                            onOpenStatus: statusDialog.open(card.modelData)
                            onPrint: screen.controller.printKot(card.modelData.id)
                        }
                    }
                }
            }
            Column {
                objectName: "plansEmpty"
                anchors.centerIn: parent
                spacing: 10
                visible: !screen.controller.isLoading && screen.controller.errorMessage === ""
                         && screen.plans.length === 0
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "\u2692"
                    color: TC.text3
                    font.pixelSize: 48
                }
                Label {
                    objectName: "emptyText"
                    text: "No production plans found"
                    color: TC.text2
                    font.pixelSize: 16
                }
            }
        }
    }

    ProductionPlanStatusDialog {
        id: statusDialog
        objectName: "statusDialog"
        anchors.fill: parent
        onChosen: (id, status) => screen.controller.chooseStatus(id, status)
    }
    ProductionPlanDetailDialog {
        id: detailDialog
        objectName: "detailDialog"
        anchors.fill: parent
        accent: screen.accent
        printing: detailDialog.plan.id !== undefined
                  && screen.plans.some(p => p.id === detailDialog.plan.id && p.printing)
        onPrint: id => screen.controller.printKot(id)
    }
}
