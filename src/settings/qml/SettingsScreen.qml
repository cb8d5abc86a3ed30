pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Settings

// Settings: a header with the way back to the selling screen, the topics in
// a sidebar and the selected topic's page beside it. Colours come from TC,
// so a theme change recolours everything at once.
Rectangle {
    id: screen
    required property SettingsShellController controller
    readonly property color primary: "#FF6F00"

    color: TC.page

    Item {
        id: header
        objectName: "settingsHeader"
        width: parent.width
        height: 64

        Rectangle {
            objectName: "settingsHeaderBackground"
            anchors.fill: parent
            color: TC.card
        }
        Rectangle {
            id: back
            objectName: "settingsBack"
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            radius: 8
            color: TC.chip
            Text {
                anchors.centerIn: parent
                text: "←"
                color: TC.text1
                font.pixelSize: 20
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: screen.controller.goBack()
            }
        }
        Label {
            objectName: "settingsTitle"
            anchors.left: back.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "Settings"
            color: TC.text1
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: TC.border
        }
    }

    Rectangle {
        id: sidebar
        objectName: "settingsSidebar"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: 300
        color: TC.card

        ListView {
            id: list
            objectName: "settingsList"
            anchors.fill: parent
            anchors.rightMargin: 1
            clip: true
            topMargin: 12
            bottomMargin: 12
            spacing: 4
            model: screen.controller.entries

            delegate: Rectangle {
                id: row
                required property int index
                required property var modelData
                readonly property bool chosen: screen.controller.selectedIndex === row.index

                objectName: "settingsEntry:" + row.modelData.title
                x: 12
                width: list.width - 24
                height: 48
                radius: 8
                color: row.chosen ? Qt.rgba(1, 0.435, 0, 0.10) : "transparent"

                Text {
                    id: icon
                    x: 16
                    width: 24
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: row.modelData.icon
                    color: row.chosen ? screen.primary : TC.icon
                    font.pixelSize: 20
                }
                Label {
                    anchors.left: icon.right
                    anchors.leftMargin: 16
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.title
                    color: row.chosen ? screen.primary : TC.text2
                    font.pixelSize: 15
                    font.weight: row.chosen ? Font.DemiBold : Font.Medium
                    elide: Text.ElideRight
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: screen.controller.select(row.index)
                }
            }
        }
        Rectangle {
            anchors.right: parent.right
            height: parent.height
            width: 1
            color: TC.border
        }
    }

    Item {
        id: content
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: sidebar.right
        anchors.right: parent.right
        clip: true

        Loader {
            id: page
            objectName: "settingsPage"
            anchors.fill: parent
        }
        // Each page is made anew, also when the same one comes back.
        function load() {
            page.source = ""
            if (screen.controller.pageUrl !== "")
                page.setSource(screen.controller.pageUrl, screen.controller.pageProperties)
        }
        Component.onCompleted: content.load()
        Connections {
            target: screen.controller
            function onPageChanged() { content.load() }
        }
        // The POS settings page opens the category layout; its Back or Save
        // closes it again.
        Connections {
            target: page.item
            ignoreUnknownSignals: true
            function onCategoryLayoutRequested() { screen.controller.openSubPage("Category Layout") }
            function onCloseRequested() { screen.controller.closeSubPage() }
        }
    }
}
