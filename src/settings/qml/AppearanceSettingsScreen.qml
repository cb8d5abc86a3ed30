pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell

// "Appearance": the device's theme mode. The page only shows the theme
// controller's mode and sets it; the controller applies and stores it.
Rectangle {
    id: screen
    required property ThemeController theme
    readonly property color primary: "#FF6F00"
    readonly property bool light: screen.theme !== null && screen.theme.isLight
    readonly property bool dark: screen.theme !== null && screen.theme.isDark
    readonly property bool system: screen.theme === null || screen.theme.isSystem

    color: TC.page

    // A miniature screen in one theme's colours.
    component SolidPreview: Rectangle {
        id: preview
        property color textColour
        readonly property color accent: "#FF6F00"
        radius: 8
        clip: true
        Column {
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 6
            Rectangle { width: parent.width * 0.45; height: 6; radius: 3; color: preview.accent }
            Rectangle {
                width: parent.width * 0.8; height: 4; radius: 2
                color: Qt.rgba(preview.textColour.r, preview.textColour.g, preview.textColour.b, 0.4)
            }
            Rectangle {
                width: parent.width * 0.6; height: 4; radius: 2
                color: Qt.rgba(preview.textColour.r, preview.textColour.g, preview.textColour.b, 0.2)
            }
            Row {
                spacing: 6
                Rectangle {
                    width: 18; height: 14; radius: 3
                    color: Qt.rgba(preview.accent.r, preview.accent.g, preview.accent.b, 0.3)
                }
                Repeater {
                    model: 2
                    Rectangle {
                        width: 18; height: 14; radius: 3
                        color: Qt.rgba(preview.textColour.r, preview.textColour.g, preview.textColour.b, 0.12)
                    }
                }
            }
        }
    }

    // The light and the dark miniature side by side.
    component SystemPreview: Row {
        spacing: 0
        SolidPreview {
            width: parent.width / 2
            height: parent.height
            color: "white"
            textColour: Qt.rgba(0, 0, 0, 0.87)
        }
        SolidPreview {
            width: parent.width / 2
            height: parent.height
            color: "#1E1E1E"
            textColour: Qt.rgba(1, 1, 1, 0.7)
        }
    }

    // One selectable card: preview, radio mark, icon and label.
    component ThemeOptionCard: Rectangle {
        id: card
        required property string label
        required property string icon
        required property bool selected
        property color previewColour: "transparent"
        property color textColour: "black"
        signal tapped()

        objectName: "themeCard:" + card.label
        implicitHeight: cardColumn.implicitHeight + 24
        radius: 12
        color: card.selected ? Qt.rgba(1, 0.435, 0, 0.08) : TC.card
        border.width: card.selected ? 2 : 1
        border.color: card.selected ? screen.primary : TC.border
        Behavior on color { ColorAnimation { duration: 200 } }
        Behavior on border.color { ColorAnimation { duration: 200 } }

        Column {
            id: cardColumn
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 10
            Item {
                width: parent.width
                height: 70
                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: "transparent"
                    border.width: 1
                    border.color: TC.border
                    z: 1
                }
                SolidPreview {
                    visible: card.label !== "System"
                    anchors.fill: parent
                    color: card.previewColour
                    textColour: card.textColour
                }
                SystemPreview {
                    visible: card.label === "System"
                    anchors.fill: parent
                }
            }
            Row {
                spacing: 8
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    radius: 9
                    color: "transparent"
                    border.width: 2
                    border.color: card.selected ? screen.primary : TC.text3
                    Rectangle {
                        anchors.centerIn: parent
                        width: 8
                        height: 8
                        radius: 4
                        color: screen.primary
                        opacity: card.selected ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: 200 } }
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.icon
                    color: card.selected ? screen.primary : TC.icon
                    font.pixelSize: 16
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.label
                    color: card.selected ? screen.primary : TC.text1
                    font.pixelSize: 15
                    font.weight: card.selected ? Font.Bold : Font.Medium
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: card.tapped()
        }
    }

    Flickable {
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
                text: "Appearance"
                color: TC.text1
                font.pixelSize: 22
                font.weight: Font.DemiBold
            }
            Label {
                text: "Choose how the app looks on this device"
                color: TC.text2
                font.pixelSize: 14
            }
            Label {
                Layout.topMargin: 24
                text: "Theme Mode"
                color: TC.text1
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            RowLayout {
                Layout.topMargin: 8
                Layout.fillWidth: true
                spacing: 16
                ThemeOptionCard {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "Light"
                    icon: "☀"
                    selected: screen.light
                    previewColour: "white"
                    textColour: Qt.rgba(0, 0, 0, 0.87)
                    onTapped: screen.theme?.setThemeMode(ThemeController.Light)
                }
                ThemeOptionCard {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "Dark"
                    icon: "☾"
                    selected: screen.dark
                    previewColour: "#1E1E1E"
                    textColour: Qt.rgba(1, 1, 1, 0.7)
                    onTapped: screen.theme?.setThemeMode(ThemeController.Dark)
                }
                ThemeOptionCard {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "System"
                    icon: "◐"
                    selected: screen.system
                    onTapped: screen.theme?.setThemeMode(ThemeController.System)
                }
            }
            Rectangle {
                Layout.topMargin: 16
                Layout.fillWidth: true
                implicitHeight: 48
                radius: 10
                color: TC.card
                border.color: TC.border
                Row {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "ⓘ"
                        color: TC.icon
                        font.pixelSize: 18
                    }
                    Label {
                        objectName: "themeInfo"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Currently using " + (screen.light ? "Light mode"
                                                   : screen.dark ? "Dark mode" : "Following system setting")
                        color: TC.text2
                        font.pixelSize: 14
                    }
                }
            }
        }
    }
}
