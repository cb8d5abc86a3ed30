pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtQuick.Controls.Material
import Brelvo.Shell
import Brelvo.Peripherals

// "Weighing Scale Reader": the scale's port and rate, its three options,
// connect, tare, the live weight and the activity log. Everything belongs to
// the one scale controller; leaving the page changes nothing.
Item {
    id: page
    required property ScaleController controller
    // The route's navigator (null when embedded): the back control pops it.
    property var navigator: null

    readonly property color accent: "#FF6F00"

    function typeColor(type: string): color {
        if (type === "success")
            return TC.isDark ? "#81C784" : "#2E7D32"
        if (type === "error")
            return TC.isDark ? "#E57373" : "#D32F2F"
        if (type === "debug")
            return TC.isDark ? "#FFB74D" : "#EF6C00"
        return TC.text2
    }
    function typeIcon(type: string): string {
        if (type === "success")
            return "\u2714"
        if (type === "error")
            return "\u2716"
        if (type === "debug")
            return "\u2699"
        return "\u2139"
    }

    objectName: "weightScaleReaderView"
    // Its own Material colours, whatever hosts it: the theme's mode, the brand accent.
    Material.theme: TC.isDark ? Material.Dark : Material.Light
    Material.accent: page.accent

    Rectangle {
        anchors.fill: parent
        color: TC.page
    }

    ScaleErrorDialog {
        controller: page.controller
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 60
            color: TC.card
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8
                ToolButton {
                    objectName: "scaleBack"
                    text: "\u2190"
                    font.pixelSize: 20
                    onClicked: if (page.navigator) page.navigator.pop()
                }
                Label {
                    Layout.fillWidth: true
                    text: "Weighing Scale Reader"
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    color: TC.text1
                }
                ToolButton {
                    objectName: "scaleRefresh"
                    text: "\u21BB"
                    font.pixelSize: 20
                    ToolTip.visible: hovered
                    ToolTip.text: "Refresh Devices"
                    onClicked: page.controller.refreshDevices()
                }
                ToolButton {
                    objectName: "scaleClearLogs"
                    text: "\u{1F5D1}"
                    font.pixelSize: 18
                    ToolTip.visible: hovered
                    ToolTip.text: "Clear Logs"
                    onClicked: page.controller.clearLogs()
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // Left: settings and actions
            ScrollView {
                Layout.preferredWidth: 560
                Layout.fillHeight: true
                contentWidth: 560
                clip: true
                ColumnLayout {
                    width: 560
                    spacing: 16
                    Item { implicitHeight: 4 }

                    Rectangle {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        implicitHeight: settingsColumn.implicitHeight + 32
                        radius: 12
                        color: TC.card
                        border.color: TC.border
                        ColumnLayout {
                            id: settingsColumn
                            anchors.fill: parent
                            anchors.margins: 16
                            spacing: 14
                            Label {
                                text: "COMMUNICATION SETTINGS"
                                font.pixelSize: 13
                                font.weight: Font.Bold
                                font.letterSpacing: 1
                                color: TC.text2
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 12
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 3
                                    spacing: 4
                                    Label {
                                        text: "USB Device"
                                        color: TC.text1
                                    }
                                    ComboBox {
                                        id: deviceBox
                                        objectName: "scaleDeviceBox"
                                        popup.background: PopupFrame { radius: 4 }
                                        Layout.fillWidth: true
                                        enabled: !page.controller.isConnected
                                        model: page.controller.availableDevices
                                        textRole: "text"
                                        currentIndex: page.controller.selectedDeviceIndex
                                        displayText: deviceBox.currentIndex >= 0 ? deviceBox.currentText
                                                   : deviceBox.count > 0 ? "Select Device" : "No devices found"
                                        onActivated: index => page.controller.selectDevice(index)
                                    }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 2
                                    spacing: 4
                                    Label {
                                        text: "Baud Rate"
                                        color: TC.text1
                                    }
                                    ComboBox {
                                        id: baudBox
                                        objectName: "scaleBaudBox"
                                        popup.background: PopupFrame { radius: 4 }
                                        Layout.fillWidth: true
                                        enabled: !page.controller.isConnected
                                        model: page.controller.baudRates
                                        currentIndex: page.controller.baudRateIndex
                                        onActivated: index => page.controller.baudRate = page.controller.baudRates[index]
                                    }
                                }
                            }
                            ScaleOptionRow {
                                objectName: "scaleUnitRow"
                                title: "Scale output unit"
                                explanation: page.controller.outputsInKg ? "Scale sends weight in KG (e.g., 0.340 kg)"
                                                                    : "Scale sends weight in grams (e.g., 340 g)"
                                checked: page.controller.outputsInKg
                                tinted: false
                                onToggled: on => page.controller.switchOutputsInKg(on)
                            }
                            ScaleOptionRow {
                                objectName: "scaleAutoConnectRow"
                                title: "Auto-connect on startup"
                                explanation: "Automatically connect to this scale when app starts"
                                checked: page.controller.autoConnect
                                tinted: page.controller.autoConnect
                                onToggled: on => page.controller.switchAutoConnect(on)
                            }
                            ScaleOptionRow {
                                objectName: "scaleContinuousRow"
                                title: "Continuous output mode"
                                explanation: "Enable for Essae, Smart, and scales that send weight automatically. Disables polling commands that can disrupt such scales."
                                checked: page.controller.continuousMode
                                tinted: page.controller.continuousMode
                                onToggled: on => page.controller.switchContinuousMode(on)
                            }
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        spacing: 12
                        Button {
                            id: connectButton
                            objectName: "scaleConnectButton"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.preferredHeight: 52
                            text: page.controller.isConnected ? "Disconnect" : "Connect"
                            enabled: page.controller.isConnected || page.controller.hasSelectedDevice
                            contentItem: Label {
                                text: connectButton.text
                                color: "#FFFFFF"
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            background: Rectangle {
                                radius: 10
                                color: !connectButton.enabled ? (TC.isDark ? "#3A3A3A" : "#BDBDBD")
                                     : page.controller.isConnected ? "#D32F2F" : page.accent
                            }
                            onClicked: page.controller.isConnected ? page.controller.disconnectDevice() : page.controller.connectDevice()
                        }
                        Button {
                            id: tareButton
                            objectName: "scaleTareButton"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.preferredHeight: 52
                            text: "Tare/Zero"
                            enabled: page.controller.isConnected
                            contentItem: Label {
                                text: tareButton.text
                                color: "#FFFFFF"
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            background: Rectangle {
                                radius: 10
                                color: tareButton.enabled ? "#1565C0" : (TC.isDark ? "#3A3A3A" : "#BDBDBD")
                            }
                            onClicked: page.controller.sendTareCommand()
                        }
                    }
                    Item { implicitHeight: 8 }
                }
            }

            Rectangle {
                Layout.fillHeight: true
                implicitWidth: 1
                color: TC.border
            }

            // Right: weight and log
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 16
                spacing: 16

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: weightColumn.implicitHeight + 32
                    radius: 12
                    color: TC.card
                    border.color: TC.border
                    ColumnLayout {
                        id: weightColumn
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 10
                        Label {
                            text: "CURRENT WEIGHT"
                            font.pixelSize: 13
                            font.weight: Font.Bold
                            font.letterSpacing: 1
                            color: TC.text2
                        }
                        Label {
                            objectName: "scaleDisplayWeight"
                            Layout.alignment: Qt.AlignHCenter
                            text: page.controller.displayWeight
                            font.pixelSize: 48
                            font.weight: Font.Bold
                            color: TC.text1
                        }
                        Rectangle {
                            Layout.alignment: Qt.AlignHCenter
                            implicitWidth: statusText.implicitWidth + 24
                            implicitHeight: 28
                            radius: 14
                            color: page.controller.isConnected ? (TC.isDark ? "#1B3320" : "#E8F5E9") : (TC.isDark ? "#3B1C1C" : "#FFEBEE")
                            Label {
                                id: statusText
                                objectName: "scaleStatusBadge"
                                anchors.centerIn: parent
                                text: page.controller.isConnected ? "Connected" : "Disconnected"
                                font.weight: Font.DemiBold
                                color: page.typeColor(page.controller.isConnected ? "success" : "error")
                            }
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    radius: 12
                    color: TC.card
                    border.color: TC.border
                    ColumnLayout {
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 8
                        Label {
                            text: "ACTIVITY LOG"
                            font.pixelSize: 13
                            font.weight: Font.Bold
                            font.letterSpacing: 1
                            color: TC.text2
                        }
                        ListView {
                            objectName: "scaleLogList"
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            clip: true
                            spacing: 6
                            // Kept by line: a new line is one row more, and
                            // the others stay as they are.
                            model: KeyedRowsModel {
                                rows: page.controller.logs
                            }
                            delegate: RowLayout {
                                id: line
                                required property var row
                                width: ListView.view.width
                                spacing: 8
                                Label {
                                    Layout.alignment: Qt.AlignTop
                                    text: page.typeIcon(line.row.type)
                                    color: page.typeColor(line.row.type)
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 0
                                    Label {
                                        text: line.row.time
                                        font.pixelSize: 10
                                        color: "#9E9E9E"
                                    }
                                    Label {
                                        Layout.fillWidth: true
                                        text: line.row.message
                                        wrapMode: Text.Wrap
                                        font.pixelSize: 13
                                        color: page.typeColor(line.row.type)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
