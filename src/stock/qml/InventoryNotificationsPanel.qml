pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Stock

// The branch's low-stock alerts as a dialog: a row per alert with its
// dismiss button, "Refresh" and "Clear All". Everything shown is read from
// the inventory controller; the panel holds nothing of its own.
Popup {
    id: panel
    objectName: "inventoryNotificationsPanel"
    required property InventoryController controller

    readonly property color alertRed: "#E53935"
    readonly property color okGreen: "#43A047"
    readonly property int headerHeight: 60
    readonly property int footerHeight: 68
    readonly property int emptyHeight: 180

    parent: Overlay.overlay
    modal: true
    dim: true
    anchors.centerIn: parent
    width: 420
    height: Math.min(headerHeight + footerHeight + 2
        + (alertRows.count > 0 ? list.contentHeight : emptyHeight),
        parent ? parent.height * 0.8 : 600)
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: PopupFrame {
        radius: 16
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header: warning, title, close.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: panel.headerHeight
            Text {
                id: warningIcon
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                text: "\u26A0"
                color: panel.alertRed
                font.pixelSize: 22
            }
            Text {
                objectName: "notificationsTitle"
                anchors.left: warningIcon.right
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "Notifications"
                color: TC.text1
                font.family: "Quicksand"
                font.pixelSize: 18
                font.bold: true
            }
            ToolButton {
                id: closeButton
                objectName: "closeNotifications"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2715"
                font.pixelSize: 16
                contentItem: Text {
                    text: closeButton.text
                    font: closeButton.font
                    color: TC.icon
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                ToolTip.visible: hovered
                ToolTip.text: "Close"
                onClicked: panel.close()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: TC.divider
        }

        // The alerts, or the empty state.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Column {
                objectName: "noNotifications"
                anchors.centerIn: parent
                visible: alertRows.count === 0
                spacing: 10
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "\u2714"
                    color: panel.okGreen
                    font.pixelSize: 40
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "No notifications"
                    color: TC.text2
                    font.family: "Quicksand"
                    font.pixelSize: 15
                }
            }

            ListView {
                id: list
                objectName: "notificationsList"
                anchors.fill: parent
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                // Kept by item: a dismissal or a refresh changes only the rows
                // that differ, and the list stays where it was scrolled.
                model: KeyedRowsModel {
                    id: alertRows
                    rows: panel.controller.notificationRows
                    onRowsChanged: list.logBuild()
                }
                function logBuild(): void {
                    console.info("Building notifications list with " + panel.controller.notificationCount + " items")
                }
                Component.onCompleted: list.logBuild()
                ScrollBar.vertical: ScrollBar {}

                delegate: Item {
                    id: alert
                    required property var row
                    required property int index
                    objectName: "notificationRow" + index
                    width: ListView.view.width
                    height: rowText.implicitHeight + 24

                    Rectangle {
                        x: 20
                        y: 18
                        width: 8
                        height: 8
                        radius: 4
                        color: panel.alertRed
                    }
                    Column {
                        id: rowText
                        x: 40
                        y: 12
                        width: alert.width - x - 56
                        spacing: 4
                        Text {
                            objectName: "rowName"
                            width: parent.width
                            text: alert.row.name
                            color: TC.text1
                            font.family: "Quicksand"
                            font.pixelSize: 15
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "rowCategory"
                            width: parent.width
                            text: "Category: " + alert.row.categoryName
                            color: TC.text2
                            font.pixelSize: 13
                            elide: Text.ElideRight
                        }
                        Row {
                            Text {
                                text: "Current Stock: "
                                color: TC.text2
                                font.pixelSize: 13
                            }
                            Text {
                                objectName: "rowCurrentStock"
                                text: alert.row.currentStock
                                color: panel.alertRed
                                font.pixelSize: 13
                                font.bold: true
                            }
                            Text {
                                objectName: "rowMinimum"
                                text: " (Min: " + alert.row.minimum + ")"
                                color: TC.text2
                                font.pixelSize: 13
                            }
                        }
                    }
                    ToolButton {
                        id: dismissButton
                        objectName: "dismissRow"
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\u2715"
                        font.pixelSize: 14
                        contentItem: Text {
                            text: dismissButton.text
                            font: dismissButton.font
                            color: TC.icon
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        ToolTip.visible: hovered
                        ToolTip.text: "Dismiss notification"
                        onClicked: panel.controller.dismissRow(alert.index)
                    }
                    Rectangle {
                        visible: alert.index < alertRows.count - 1
                        anchors.bottom: parent.bottom
                        x: 20
                        width: alert.width - 40
                        height: 1
                        color: TC.divider
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: TC.divider
        }
        // Footer: both always enabled.
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: panel.footerHeight
            Layout.leftMargin: 12
            Layout.rightMargin: 16
            spacing: 8

            Button {
                id: refreshButton
                objectName: "refreshNotifications"
                flat: true
                text: "\u21BB  Refresh"
                font.pixelSize: 14
                font.capitalization: Font.MixedCase
                contentItem: Text {
                    text: refreshButton.text
                    font: refreshButton.font
                    color: panel.alertRed
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: panel.controller.refresh()
            }
            Item { Layout.fillWidth: true }
            Button {
                id: clearAllButton
                objectName: "clearAllNotifications"
                text: "Clear All"
                font.pixelSize: 14
                font.bold: true
                font.capitalization: Font.MixedCase
                leftPadding: 20
                rightPadding: 20
                contentItem: Text {
                    text: clearAllButton.text
                    font: clearAllButton.font
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitHeight: 40
                    radius: 8
                    color: clearAllButton.down ? Qt.darker(panel.alertRed, 1.15) : panel.alertRed
                }
                onClicked: {
                    panel.controller.clearAll()
                    panel.close()
                }
            }
        }
    }
}
