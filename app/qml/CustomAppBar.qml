pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Window
import Brelvo.Shell
import Brelvo.Auth
import Brelvo.App
import Brelvo.Feeds

// The bar across the top of a main screen: drawer button and logo, the
// navigation items with the orange underline, the notification icons, the
// connectivity and window buttons and the user block.
Rectangle {
    id: appBar
    required property AppNavigator navigator
    property bool shown: true
    // Where the notification icons go (reservations, missed calls, bell).
    default property alias icons: iconsRow.data
    readonly property AppBarController controller: bar

    signal drawerToggled()
    signal profileToggled()
    signal incomingOrdersRequested()

    objectName: "appBar"
    onIncomingOrdersRequested: IncomingOrders.showAggregatorOrdersPanel()
    height: 70
    color: TC.card

    AppBarController {
        id: bar
        navigator: appBar.navigator
        shown: appBar.shown
        onIncomingOrdersPanelRequested: appBar.incomingOrdersRequested()
    }

    property bool layoutReady: false
    // Below 1280 px the five items and the user's name do not all fit:
    // the items draw closer and the avatar alone stands for the user (the
    // profile panel names them), so no item is pushed out of sight.
    readonly property bool compact: width < 1280
    property real underlineX: 0
    property real underlineWidth: 0

    function updateIndicator() {
        const index = bar.selectedIndex
        if (!appBar.shown || index < 0 || index >= items.count)
            return
        const item = items.itemAt(index)
        if (!item || item.width <= 0)
            return
        underlineX = item.mapToItem(appBar, 0, 0).x
        underlineWidth = item.width
    }

    // The after-frame steps: measure once the items are laid out.
    Timer {
        id: afterFrame
        interval: 0
        onTriggered: {
            if (!appBar.layoutReady)
                bar.firstFrame()
            else
                bar.updateSelectionFromRoute()
            appBar.layoutReady = true
            appBar.updateIndicator()
        }
    }
    Component.onCompleted: afterFrame.start()
    Connections {
        target: bar
        function onSelectionChanged() { afterFrame.start() }
        function onItemsChanged() { afterFrame.start() }
    }
    Connections {
        target: appBar.navigator
        function onHistoryChanged() { if (appBar.shown) bar.updateSelectionFromRoute() }
    }
    onWidthChanged: afterFrame.start()

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: TC.border
    }

    Row {
        id: left
        objectName: "appBarLeft"
        width: 240
        height: parent.height
        leftPadding: 12
        spacing: 12
        Rectangle {
            objectName: "appBarDrawerButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            radius: 8
            color: drawerArea.containsMouse ? TC.chip : "transparent"
            Text {
                anchors.centerIn: parent
                text: "☰"
                color: TC.text1
                font.pixelSize: 22
            }
            MouseArea {
                id: drawerArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: appBar.drawerToggled()
            }
        }
        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 140
            height: 50
            Picture {
                id: logo
                objectName: "appBarLogo"
                anchors.fill: parent
                address: bar.logoSource
                fillMode: Image.PreserveAspectFit
            }
            // The logo files come with the installation; until then the name.
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: logo.status !== Image.Ready
                text: "Brelvo POS"
                color: "#FF6F00"
                font.family: "Quicksand"
                font.pixelSize: 20
                font.bold: true
            }
        }
    }

    // The centre: the items, and the handle that drags the window.
    Item {
        id: centre
        anchors.left: left.right
        anchors.right: right.left
        anchors.rightMargin: 8
        height: parent.height
        MouseArea {
            anchors.fill: parent
            onPressed: appBar.Window.window?.startSystemMove()
        }
        Flickable {
            id: scroller
            anchors.fill: parent
            contentWidth: itemRow.width
            flickableDirection: Flickable.HorizontalFlick
            interactive: contentWidth > width
            clip: true
            onContentXChanged: appBar.updateIndicator()
            Row {
                id: itemRow
                height: scroller.height
                spacing: 4
                Repeater {
                    id: items
                    model: bar.items
                    delegate: Item {
                        id: navItem
                        required property var modelData
                        required property int index
                        readonly property bool selected: bar.selectionShown && bar.selectedIndex === index
                        objectName: "appBarItem:" + modelData.label
                        width: itemContent.implicitWidth + (appBar.compact ? 16 : 32)
                        height: 64
                        anchors.verticalCenter: parent?.verticalCenter
                        Row {
                            id: itemContent
                            anchors.centerIn: parent
                            spacing: 8
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: navItem.modelData.icon
                                color: navItem.selected ? "#FF6F00" : TC.text2
                                font.pixelSize: 20
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: navItem.modelData.label
                                color: navItem.selected ? "#FF6F00" : TC.text2
                                font.family: "Quicksand"
                                font.pixelSize: 14
                                font.weight: navItem.selected ? Font.DemiBold : Font.Medium
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: bar.navigateTo(navItem.index)
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: underline
        objectName: "appBarUnderline"
        y: appBar.height - 2
        height: 2
        x: appBar.underlineX
        width: appBar.underlineWidth
        visible: appBar.layoutReady && bar.selectionShown && bar.selectedIndex >= 0
        color: "#FF6F00"
        Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    }

    Row {
        id: right
        anchors.right: parent.right
        anchors.rightMargin: 16
        height: parent.height
        spacing: 8

        Row {
            id: iconsRow
            objectName: "appBarIcons"
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
        }

        Rectangle {
            objectName: "appBarConnectivity"
            readonly property color shade: bar.connected
                ? (TC.isDark ? "#81C784" : "#388E3C")
                : (TC.isDark ? "#E57373" : "#D32F2F")
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            radius: 8
            color: TC.isDark ? Qt.rgba(shade.r, shade.g, shade.b, 0.15)
                             : (bar.connected ? "#E8F5E9" : "#FFEBEE")
            Text {
                anchors.centerIn: parent
                text: bar.connected ? "📶" : "✕"
                color: parent.shade
                font.pixelSize: 18
                font.bold: true
            }
        }

        Rectangle {
            id: windowButton
            objectName: "appBarWindowButton"
            // Read when built, and again after each tap.
            property bool fullScreen: true
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            radius: 8
            color: windowArea.containsMouse ? TC.chip : "transparent"
            border.color: TC.border
            Component.onCompleted: fullScreen = !appBar.Window.window
                || appBar.Window.window.visibility === Window.FullScreen
            Text {
                anchors.centerIn: parent
                text: windowButton.fullScreen ? "🗕" : "⛶"
                color: TC.text1
                font.pixelSize: 18
            }
            MouseArea {
                id: windowArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    const w = appBar.Window.window
                    if (!w)
                        return
                    if (w.visibility === Window.FullScreen) {
                        w.showNormal()
                        w.showMinimized()
                    } else {
                        w.showFullScreen()
                    }
                    windowButton.fullScreen = w.visibility === Window.FullScreen
                }
            }
        }

        Row {
            objectName: "appBarUser"
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            Column {
                anchors.verticalCenter: parent.verticalCenter
                visible: !appBar.compact
                Text {
                    objectName: "appBarUserName"
                    anchors.right: parent.right
                    text: bar.profile.userName
                    color: TC.text1
                    font.family: "Quicksand"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "appBarClockIn"
                    anchors.right: parent.right
                    visible: bar.clockIn.length > 0
                    text: "Clock-In: " + bar.clockIn
                    color: TC.text2
                    font.family: "Quicksand"
                    font.pixelSize: 11
                    font.bold: true
                }
            }
            UserAvatar {
                objectName: "appBarAvatar"
                size: 40
                name: bar.profile.userName
                image: bar.profile.userImage
                letterColor: "#FF6F00"
            }
            TapHandler { onTapped: appBar.profileToggled() }
        }
    }
}
