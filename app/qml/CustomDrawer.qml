pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Auth
import Brelvo.App

// The main screens' side drawer: the sections the staff member may open,
// the one on screen marked, logout and the version.
Rectangle {
    id: drawer
    required property AppNavigator navigator
    signal closeRequested()

    objectName: "customDrawer"
    color: TC.card
    radius: 4

    DrawerController {
        id: drawerState
        navigator: drawer.navigator
    }

    Item {
        id: header
        width: parent.width
        height: 64
        Picture {
            id: logo
            objectName: "drawerLogo"
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 140
            height: 40
            address: drawerState.logoSource
            fillMode: Image.PreserveAspectFit
        }
        // The logo file comes with the installation; until then the name.
        Text {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            visible: logo.status !== Image.Ready
            text: "Brelvo POS"
            color: "#FF6F00"
            font.family: "Quicksand"
            font.pixelSize: 18
            font.bold: true
        }
        Text {
            objectName: "drawerClose"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "✕"
            color: TC.text2
            font.pixelSize: 22
            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                cursorShape: Qt.PointingHandCursor
                onClicked: drawer.closeRequested()
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            x: 16
            width: parent.width - 32
            height: 1
            color: TC.border
        }
    }

    ListView {
        id: list
        objectName: "drawerEntries"
        anchors.top: header.bottom
        anchors.bottom: moreStrip.top
        width: parent.width
        topMargin: 8
        clip: true
        boundsBehavior: Flickable.DragAndOvershootBounds
        // Kept by entry: one that comes while the drawer is up makes no
        // other row again.
        model: KeyedRowsModel {
            keyField: "key"
            rows: drawerState.entries
        }
        // Entries below the fold (a small screen) show the bar and a hint;
        // measured against the room without the hint's strip, which the
        // strip's own height must not change.
        readonly property bool overflows: contentHeight + topMargin > logoutArea.y - header.height + 1
        ScrollBar.vertical: ScrollBar {
            objectName: "drawerScrollBar"
            policy: list.overflows ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }
        delegate: Item {
            id: entryRow
            required property var row
            required property int index
            readonly property bool divider: row.action === "divider"
            readonly property bool marked: !divider && drawerState.currentRoute === row.route
            objectName: "drawerEntry:" + row.label
            width: list.width
            height: divider ? 17 : 44
            Rectangle {
                visible: entryRow.divider
                y: 0
                x: 16
                width: parent.width - 32
                height: 1
                color: TC.border
            }
            Rectangle {
                visible: !entryRow.divider
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                anchors.topMargin: 2
                anchors.bottomMargin: 2
                radius: 8
                color: entryRow.marked ? Qt.rgba(1, 0.435, 0, 0.1) : "transparent"
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12
                    spacing: 12
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 24
                        horizontalAlignment: Text.AlignHCenter
                        text: entryRow.row.icon
                        color: entryRow.marked ? "#FF6F00" : TC.text2
                        font.pixelSize: 20
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: entryRow.row.label
                        color: entryRow.marked ? "#FF6F00" : TC.text1
                        font.family: "Quicksand"
                        font.pixelSize: 13
                        font.weight: entryRow.marked ? Font.DemiBold : Font.Medium
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        drawer.closeRequested()
                        drawerState.activate(entryRow.index)
                    }
                }
            }
        }
    }

    // More entries wait below: a strip of its own under the list, so no
    // row is covered, with a chevron that scrolls to them.
    Item {
        id: moreStrip
        anchors.bottom: logoutArea.top
        width: parent.width
        height: list.overflows ? 32 : 0
        Rectangle {
            objectName: "drawerMoreBelow"
            anchors.fill: parent
            visible: list.overflows && !list.atYEnd
            color: TC.card
            Rectangle { width: parent.width; height: 1; color: TC.border }
            Text {
                anchors.centerIn: parent
                text: "▾ More"
                color: TC.text2
                font.family: "Quicksand"
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: list.positionViewAtEnd()
            }
        }
    }

    Rectangle {
        id: logoutArea
        anchors.bottom: footer.top
        width: parent.width
        height: 75
        color: "transparent"
        Rectangle { width: parent.width; height: 1; color: TC.border }
        Button {
            objectName: "drawerLogout"
            anchors.centerIn: parent
            width: Math.min(240, parent.width) - 32
            height: 44
            flat: true
            contentItem: Text {
                text: "⎋  Logout"
                color: "#EF5350"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.family: "Quicksand"
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            background: Rectangle {
                radius: 8
                color: "transparent"
                border.color: "#EF5350"
            }
            onClicked: logoutSheet.open()
        }
    }

    Rectangle {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: 40
        color: TC.page
        Rectangle { width: parent.width; height: 1; color: TC.border }
        Text {
            objectName: "drawerVersion"
            anchors.centerIn: parent
            text: "ⓘ Version " + drawerState.appVersion
            color: TC.text2
            font.family: "Quicksand"
            font.pixelSize: 12
            font.weight: Font.Medium
        }
    }

    LogoutBottomSheet {
        id: logoutSheet
        profile: drawerState.profile
    }
}
