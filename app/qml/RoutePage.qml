import QtQuick
import Brelvo.App

// One entry of the route stack: builds its screen when created and tells
// the navigator when it goes, so the controllers it registered go with it.
// Main screens get the app bar and its profile panel.
Item {
    id: page
    required property double serial
    required property string route
    required property string screenUrl
    required property var screenProperties
    required property AppNavigator navigator
    readonly property var mainRoutes: ["/menu", "/people-screen", "/orders", "/tables-list",
        "/production-plans", "/dashboard", "/items-list", "/reports", "/item-reports",
        "/counter-sales-report", "/location-stock-report", "/appointments", "/delivery-orders", "/stock-issues"]
    // The end-of-shift report has the app bar when browsed, not at clock-out.
    readonly property bool mainScreen: mainRoutes.indexOf(route) >= 0
        || (route === "/end-shift-report" && screenProperties.clockOutMode !== true)

    objectName: "route:" + route

    Loader {
        id: screen
        objectName: "routeScreen"
        anchors.fill: parent
        anchors.topMargin: page.mainScreen ? 70 : 0
        Component.onCompleted: screen.setSource(page.screenUrl, page.screenProperties)
    }

    Loader {
        id: chrome
        objectName: "routeChrome"
        anchors.fill: parent
        active: page.mainScreen
        source: "MainScreenChrome.qml"
        onLoaded: chrome.item.navigator = page.navigator
    }
    Binding {
        target: chrome.item
        property: "shown"
        value: page.visible
        when: chrome.status === Loader.Ready
    }

    Component.onDestruction: page.navigator.pageClosed(page.serial)
}
