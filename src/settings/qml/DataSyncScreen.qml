pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Settings

// "Data Sync": a full pull from the back office on demand, whether one runs
// (whoever started it), when the last one ended and what failed last time.
Rectangle {
    id: screen
    required property DataSyncController controller
    readonly property color primary: "#FF6F00"
    readonly property color red: "#D32F2F"
    readonly property color blue: "#1976D2"

    color: TC.page
    Material.accent: screen.primary
    // The last-sync text is worked out as the page is built.
    Component.onCompleted: screen.controller.refresh()

    Label {
        objectName: "syncUnavailable"
        visible: !screen.controller.available
        anchors.centerIn: parent
        text: "Sync service not available"
        color: TC.text2
        font.pixelSize: 16
    }

    Flickable {
        visible: screen.controller.available
        anchors.fill: parent
        contentHeight: body.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: body
            x: 24
            y: 24
            width: Math.min(parent.width - 48, 700)
            spacing: 6

            Label {
                text: "Data Sync"
                color: TC.text1
                font.pixelSize: 22
                font.weight: Font.DemiBold
            }
            Label {
                text: "Manually sync menu data from the server"
                color: TC.text2
                font.pixelSize: 14
            }

            Rectangle {
                objectName: "syncCard"
                Layout.topMargin: 20
                Layout.fillWidth: true
                implicitHeight: card.implicitHeight + 40
                radius: 12
                color: TC.card
                border.color: TC.border

                ColumnLayout {
                    id: card
                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 16

                    RowLayout {
                        spacing: 14
                        Rectangle {
                            width: 44
                            height: 44
                            radius: 10
                            color: Qt.rgba(1, 0.435, 0, 0.12)
                            Text {
                                anchors.centerIn: parent
                                text: "⟳"
                                color: screen.primary
                                font.pixelSize: 22
                            }
                        }
                        ColumnLayout {
                            spacing: 2
                            Label {
                                text: "Menu & Categories"
                                color: TC.text1
                                font.pixelSize: 16
                                font.weight: Font.DemiBold
                            }
                            Label {
                                text: "Fetches categories, items, and offers"
                                color: TC.text2
                                font.pixelSize: 13
                            }
                        }
                    }

                    RowLayout {
                        spacing: 8
                        Text {
                            text: "🕒"
                            color: TC.icon
                            font.pixelSize: 15
                        }
                        Label {
                            objectName: "lastSyncText"
                            text: screen.controller.lastSyncText === ""
                                ? "Not synced yet in this session"
                                : "Last synced: " + screen.controller.lastSyncText
                            color: TC.text2
                            font.pixelSize: 14
                        }
                    }

                    ColumnLayout {
                        objectName: "syncProgress"
                        visible: screen.controller.syncing
                        Layout.fillWidth: true
                        spacing: 8
                        ProgressBar {
                            Layout.fillWidth: true
                            indeterminate: true
                        }
                        Label {
                            objectName: "syncProgressText"
                            text: "Syncing data, please wait..."
                            color: TC.text2
                            font.pixelSize: 13
                        }
                    }

                    Rectangle {
                        id: syncButton
                        objectName: "syncButton"
                        Layout.preferredWidth: 180
                        Layout.preferredHeight: 48
                        radius: 10
                        enabled: !screen.controller.syncing
                        color: syncButton.enabled ? screen.primary : Qt.rgba(1, 0.435, 0, 0.45)

                        Row {
                            anchors.centerIn: parent
                            spacing: 8
                            Item {
                                width: 18
                                height: 18
                                anchors.verticalCenter: parent.verticalCenter
                                Spinner {
                                    anchors.centerIn: parent
                                    size: 16
                                    color: "white"
                                    visible: screen.controller.syncing
                                }
                                Text {
                                    anchors.centerIn: parent
                                    visible: !screen.controller.syncing
                                    text: "⟳"
                                    color: "white"
                                    font.pixelSize: 18
                                }
                            }
                            Label {
                                objectName: "syncButtonText"
                                anchors.verticalCenter: parent.verticalCenter
                                text: screen.controller.syncing ? "Syncing..." : "Sync Now"
                                color: "white"
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: screen.controller.syncNow()
                        }
                    }

                    RowLayout {
                        objectName: "syncError"
                        visible: screen.controller.errorText !== ""
                        Layout.fillWidth: true
                        spacing: 8
                        Text {
                            text: "⚠"
                            color: screen.red
                            font.pixelSize: 16
                        }
                        Label {
                            objectName: "syncErrorText"
                            Layout.fillWidth: true
                            text: screen.controller.errorText
                            color: screen.red
                            font.pixelSize: 13
                            wrapMode: Text.WordWrap
                        }
                    }
                }
            }

            Rectangle {
                Layout.topMargin: 16
                Layout.fillWidth: true
                implicitHeight: info.implicitHeight + 28
                radius: 10
                color: Qt.rgba(0.098, 0.463, 0.824, 0.08)
                border.color: Qt.rgba(0.098, 0.463, 0.824, 0.3)
                RowLayout {
                    id: info
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 10
                    Text {
                        text: "ⓘ"
                        color: screen.blue
                        font.pixelSize: 18
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "Data syncs automatically every 30 minutes when online. Use this button to force an immediate update."
                        color: screen.blue
                        font.pixelSize: 13
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }
    }
}
