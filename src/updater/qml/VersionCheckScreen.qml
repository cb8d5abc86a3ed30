pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Updater

// Version & Updates: the running version's details, a check on demand and
// how updates reach the terminal.
Rectangle {
    id: screen
    required property VersionCheckController controller

    color: TC.page

    component CardTitle: Row {
        id: cardTitle
        required property string glyph
        required property string title
        spacing: 10
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: cardTitle.glyph
            color: "#FF6F00"
            font.pixelSize: 20
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: cardTitle.title
            color: TC.text1
            font.family: "Quicksand"
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
    }

    component InfoRow: Row {
        id: infoRow
        required property string label
        required property string value
        spacing: 8
        Text {
            width: 140
            text: infoRow.label + ":"
            color: TC.text2
            font.family: "Quicksand"
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "versionRow" + infoRow.label.replace(" ", "")
            text: infoRow.value
            color: TC.text1
            font.family: "Quicksand"
            font.pixelSize: 14
        }
    }

    component InstructionRow: Column {
        id: instruction
        required property string title
        required property string body
        spacing: 4
        Row {
            spacing: 8
            Text {
                text: instruction.title === "Windows" ? "⊞" : "📱"
                font.pixelSize: 15
            }
            Text {
                text: instruction.title
                color: TC.text1
                font.family: "Quicksand"
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
        }
        Text {
            width: instruction.width
            leftPadding: 28
            wrapMode: Text.Wrap
            text: instruction.body
            color: TC.text2
            font.family: "Quicksand"
            font.pixelSize: 14
        }
    }

    Rectangle {
        id: header
        width: parent.width
        height: 64
        color: TC.card
        ToolButton {
            objectName: "versionBack"
            visible: screen.controller.canGoBack
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "←"
            font.pixelSize: 22
            onClicked: screen.controller.goBack()
        }
        Text {
            anchors.centerIn: parent
            text: "Version & Updates"
            color: TC.text1
            font.family: "Quicksand"
            font.pixelSize: 20
            font.weight: Font.DemiBold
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
            x: Math.max(24, (screen.width - width) / 2)
            y: 24
            width: Math.min(screen.width - 48, 720)
            spacing: 16

            Rectangle {
                width: column.width
                height: versionRows.height + 40
                radius: 12
                color: TC.card
                border.color: TC.border
                Column {
                    id: versionRows
                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 10
                    CardTitle { glyph: "ℹ"; title: "Current Version" }
                    InfoRow { label: "App Name"; value: screen.controller.appName }
                    InfoRow { label: "Package Name"; value: screen.controller.packageName }
                    InfoRow { label: "Version"; value: screen.controller.version }
                    InfoRow { label: "Build Number"; value: screen.controller.buildNumber }
                    InfoRow { label: "Platform"; value: "windows" }
                }
            }

            Rectangle {
                width: column.width
                height: checkColumn.height + 40
                radius: 12
                color: TC.card
                border.color: TC.border
                Column {
                    id: checkColumn
                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 14
                    CardTitle { glyph: "⟳"; title: "Update Check" }
                    Text {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: "Check if a new version is available for your device."
                        color: TC.text2
                        font.family: "Quicksand"
                        font.pixelSize: 14
                    }
                    Button {
                        objectName: "versionCheckButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        id: checkButton
                        enabled: !screen.controller.isChecking
                        leftPadding: 24
                        rightPadding: 24
                        topPadding: 12
                        bottomPadding: 12
                        background: Rectangle {
                            radius: 10
                            color: checkButton.pressed ? "#E65100" : "#FF6F00"
                            opacity: checkButton.enabled ? 1 : 0.6
                        }
                        contentItem: Row {
                            spacing: 8
                            BusyIndicator {
                                visible: screen.controller.isChecking
                                running: visible
                                width: 20
                                height: 20
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                objectName: "versionCheckLabel"
                                anchors.verticalCenter: parent.verticalCenter
                                text: screen.controller.isChecking ? "Checking..." : "⬇  Check for Updates"
                                color: "white"
                                font.family: "Quicksand"
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                            }
                        }
                        onClicked: screen.controller.checkForUpdates()
                    }
                    Rectangle {
                        objectName: "versionStatusBox"
                        readonly property color tone: screen.controller.statusTone === "success" ? "#2E7D32"
                            : screen.controller.statusTone === "error" ? "#C62828" : "#1565C0"
                        visible: screen.controller.statusMessage !== ""
                        width: parent.width
                        height: statusText.implicitHeight + 24
                        radius: 8
                        color: Qt.rgba(tone.r, tone.g, tone.b, 0.1)
                        border.color: tone
                        Text {
                            id: statusText
                            objectName: "versionStatus"
                            x: 12
                            width: parent.width - 24
                            anchors.verticalCenter: parent.verticalCenter
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: screen.controller.statusMessage
                            color: parent.tone
                            font.family: "Quicksand"
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }

            Rectangle {
                width: column.width
                height: howColumn.height + 40
                radius: 12
                color: TC.card
                border.color: TC.border
                Column {
                    id: howColumn
                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 12
                    CardTitle { glyph: "❓"; title: "How Updates Work" }
                    Text {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: "The app checks for updates automatically at startup and once daily. When an update is available:"
                        color: TC.text2
                        font.family: "Quicksand"
                        font.pixelSize: 14
                    }
                    InstructionRow {
                        width: parent.width
                        title: "Windows"
                        body: "The app will download and install the update, then restart automatically."
                    }
                    InstructionRow {
                        width: parent.width
                        title: "Android"
                        body: "The app will download the APK and prompt you to install it."
                    }
                }
            }
        }
    }
}
