import QtQuick
import QtQuick.Controls
import Brelvo.App

// What every main screen carries: the app bar, its side drawer and the
// profile panel the user block opens.
Item {
    id: chrome
    property AppNavigator navigator
    property bool shown: true

    CustomAppBar {
        id: appBar
        width: parent.width
        navigator: chrome.navigator
        shown: chrome.shown
        onProfileToggled: profilePanel.toggle()
        onDrawerToggled: sideDrawer.visible ? sideDrawer.close() : sideDrawer.open()

        AttentionIcons {
            navigator: chrome.navigator
            shown: chrome.shown
            onIncomingOrdersRequested: appBar.incomingOrdersRequested()
        }
    }
    Drawer {
        id: sideDrawer
        width: chrome.width * 0.18
        height: chrome.height
        background: Item {}
        CustomDrawer {
            anchors.fill: parent
            navigator: chrome.navigator
            onCloseRequested: sideDrawer.close()
        }
    }
    ProfilePanel {
        id: profilePanel
        profile: appBar.controller.profile
    }
}
