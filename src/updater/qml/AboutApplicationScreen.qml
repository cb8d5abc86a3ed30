pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Updater

// About: the running version with the update state, and the business's
// contact details; links and checks go through the controller.
Rectangle {
    id: screen
    required property AboutApplicationController controller
    readonly property bool offer: screen.controller.updateAvailable
        && screen.controller.latestVersion !== ""

    color: TC.page

    Rectangle {
        id: header
        width: parent.width
        height: 64
        color: TC.card
        Text {
            x: 24
            anchors.verticalCenter: parent.verticalCenter
            text: "About Application"
            color: TC.text1
            font.family: "Quicksand"
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        ToolButton {
            objectName: "aboutRefresh"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "⟳"
            font.pixelSize: 22
            ToolTip.visible: hovered
            ToolTip.text: "Check for Updates"
            onClicked: screen.controller.checkForUpdates()
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: TC.divider
        }
    }

    Flickable {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: column.height + 48
        clip: true

        Column {
            id: column
            x: 24
            y: 24
            width: Math.min(screen.width - 48, 720)
            spacing: 16

            Rectangle {
                objectName: "aboutVersionCard"
                width: column.width
                height: versionColumn.height + 40
                radius: 12
                color: TC.card
                border.color: TC.border

                Column {
                    id: versionColumn
                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 16

                    Row {
                        spacing: 16
                        Rectangle {
                            width: 48
                            height: 48
                            radius: 10
                            color: Qt.rgba(1, 0.435, 0, 0.12)
                            Text {
                                anchors.centerIn: parent
                                text: "ℹ"
                                color: "#FF6F00"
                                font.pixelSize: 24
                            }
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            Text {
                                text: "Current Version"
                                color: TC.text2
                                font.family: "Quicksand"
                                font.pixelSize: 14
                            }
                            Text {
                                objectName: "aboutVersion"
                                text: screen.controller.appVersion
                                color: TC.text1
                                font.family: "Quicksand"
                                font.pixelSize: 22
                                font.weight: Font.Bold
                            }
                        }
                    }

                    Row {
                        objectName: "aboutChecking"
                        visible: screen.controller.isChecking
                        spacing: 10
                        BusyIndicator {
                            width: 20
                            height: 20
                            running: parent.visible
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Checking for updates..."
                            color: TC.text2
                            font.family: "Quicksand"
                            font.pixelSize: 14
                        }
                    }

                    Rectangle {
                        objectName: "aboutUpdateBox"
                        visible: !screen.controller.isChecking && screen.offer
                        width: parent.width
                        height: 64
                        radius: 10
                        color: Qt.rgba(0.22, 0.56, 0.24, 0.12)
                        border.color: "#388E3C"
                        Text {
                            id: boxIcon
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            text: "✔"
                            color: "#388E3C"
                            font.pixelSize: 22
                        }
                        Column {
                            anchors.left: boxIcon.right
                            anchors.leftMargin: 14
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Text {
                                objectName: "aboutUpdateTitle"
                                text: "Update Available!"
                                color: "#2E7D32"
                                font.family: "Quicksand"
                                font.pixelSize: 15
                                font.weight: Font.Bold
                            }
                            Text {
                                objectName: "aboutUpdateText"
                                width: parent.width
                                elide: Text.ElideRight
                                text: "Version " + screen.controller.latestVersion + " is ready to install"
                                color: TC.text1
                                font.family: "Quicksand"
                                font.pixelSize: 14
                            }
                        }
                    }

                    Button {
                        id: mainButton
                        objectName: "aboutMainButton"
                        width: parent.width
                        height: 48
                        enabled: !screen.controller.isChecking
                        text: (screen.controller.updateAvailable ? "⬇  " : "⟳  ")
                            + (screen.controller.isChecking ? "Checking..."
                               : screen.offer ? "Upgrade to v" + screen.controller.latestVersion
                               : "Check for Updates")
                        // Raised in the accent colour for an update, a light tint otherwise.
                        background: Rectangle {
                            radius: 10
                            color: screen.controller.updateAvailable
                                ? (mainButton.pressed ? "#E65100" : "#FF6F00")
                                : Qt.rgba(1, 0.435, 0, mainButton.pressed ? 0.2 : 0.1)
                            opacity: mainButton.enabled ? 1 : 0.6
                            border.width: screen.controller.updateAvailable ? 0 : 1
                            border.color: Qt.rgba(1, 0.435, 0, 0.35)
                        }
                        contentItem: Text {
                            text: mainButton.text
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: screen.controller.updateAvailable ? "white" : "#E65100"
                            font.family: "Quicksand"
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                        }
                        onClicked: screen.offer ? screen.controller.upgrade()
                                                : screen.controller.checkForUpdates()
                    }
                }
            }

            Text {
                text: "Business Details"
                color: TC.text1
                font.family: "Quicksand"
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }

            Repeater {
                model: [
                    { name: "aboutBusinessName", glyph: "🏪", label: "Business Name",
                      value: screen.controller.businessName, shown: true },
                    { name: "aboutBusinessEmail", glyph: "✉", label: "Business Email",
                      value: screen.controller.businessEmail, shown: true },
                    { name: "aboutWebsite", glyph: "🌐", label: "Website",
                      value: screen.controller.businessWebsite,
                      shown: screen.controller.businessWebsite !== "" }
                ]
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    readonly property bool tappable: card.modelData.name !== "aboutBusinessName"
                    objectName: card.modelData.name
                    visible: card.modelData.shown
                    width: column.width
                    height: 76
                    radius: 12
                    color: tap.pressed ? TC.surface : TC.card
                    border.color: TC.border

                    Rectangle {
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        width: 44
                        height: 44
                        radius: 10
                        color: Qt.rgba(1, 0.435, 0, 0.12)
                        Text {
                            anchors.centerIn: parent
                            text: card.modelData.glyph
                            color: "#FF6F00"
                            font.pixelSize: 20
                        }
                    }
                    Column {
                        x: 76
                        width: parent.width - 76 - 48
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Text {
                            text: card.modelData.label
                            color: TC.text2
                            font.family: "Quicksand"
                            font.pixelSize: 13
                        }
                        Text {
                            objectName: card.modelData.name + "Value"
                            width: parent.width
                            elide: Text.ElideRight
                            text: card.modelData.value
                            color: TC.text1
                            font.family: "Quicksand"
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                        }
                    }
                    Text {
                        visible: card.tappable
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        text: "›"
                        color: TC.text3
                        font.pixelSize: 28
                    }
                    MouseArea {
                        id: tap
                        anchors.fill: parent
                        enabled: card.tappable
                        cursorShape: Qt.PointingHandCursor
                        onClicked: card.modelData.name === "aboutBusinessEmail"
                            ? screen.controller.openEmail() : screen.controller.openWebsite()
                    }
                }
            }
        }
    }
}
