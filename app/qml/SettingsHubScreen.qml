pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Shell
import Brelvo.App

// Settings: the settings screens of this build in a list; the chosen one
// opens beside it.
Rectangle {
    id: screen
    required property SettingsHubController controller
    required property AppNavigator navigator
    readonly property color primary: "#FF6F00"

    color: TC.page
    // The POS settings open first.
    Component.onCompleted: screen.controller.open(0)

    Item {
        id: header
        width: parent.width
        height: 72

        Rectangle {
            id: back
            objectName: "settingsBack"
            x: 24
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            radius: 8
            color: TC.chip
            Text {
                anchors.centerIn: parent
                text: "←"
                color: TC.text2
                font.pixelSize: 20
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: screen.navigator.pop()
            }
        }
        Text {
            anchors.left: back.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "Settings"
            color: TC.text1
            font.family: "Quicksand"
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: TC.chip
        }
    }

    ListView {
        id: list
        objectName: "settingsList"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        width: 320
        clip: true
        topMargin: 12
        model: screen.controller.entries

        delegate: Rectangle {
            id: row
            required property int index
            required property var modelData
            readonly property bool chosen: screen.controller.current === row.index

            objectName: "settingsEntry:" + row.index
            x: 12
            width: list.width - 24
            height: 72
            radius: 10
            color: row.chosen ? Qt.rgba(1, 0.435, 0, 0.10) : "transparent"
            border.color: row.chosen ? screen.primary : "transparent"

            Text {
                id: icon
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                text: row.modelData.icon
                font.pixelSize: 24
            }
            Column {
                anchors.left: icon.right
                anchors.leftMargin: 14
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    width: parent.width
                    text: row.modelData.title
                    color: TC.text1
                    font.family: "Quicksand"
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: row.modelData.description
                    color: TC.text2
                    font.family: "Quicksand"
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: screen.controller.open(row.index)
            }
        }
    }

    Rectangle {
        id: divider
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: list.right
        width: 1
        color: TC.chip
    }

    Text {
        visible: screen.controller.current < 0
        anchors.centerIn: page
        text: "Choose a setting on the left."
        color: TC.text2
        font.family: "Quicksand"
        font.pixelSize: 15
    }

    Item {
        id: page
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: divider.right
        anchors.right: parent.right
        clip: true

        Loader {
            id: opened
            objectName: "settingsScreen"
            anchors.fill: parent
        }
        Connections {
            target: screen.controller
            function onCurrentChanged() {
                if (screen.controller.screenUrl === "")
                    opened.source = ""
                else
                    opened.setSource(screen.controller.screenUrl, screen.controller.screenProperties)
            }
        }
        // The category layout page closes itself after Save: back to the
        // POS settings that opened it.
        Connections {
            target: opened.item
            ignoreUnknownSignals: true
            function onCloseRequested() {
                screen.controller.closeScreen()
                screen.controller.open(0)
            }
            function onCategoryLayoutRequested() {
                screen.controller.openTitled("Category Layout")
            }
        }
    }
}
