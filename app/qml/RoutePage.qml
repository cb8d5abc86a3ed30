import QtQuick
import Brelvo.App

// One entry of the route stack: builds its screen when created and tells
// the navigator when it goes, so the controllers it registered go with it.
Item {
    id: page
    required property double serial
    required property string route
    required property string screenUrl
    required property var screenProperties
    required property AppNavigator navigator

    objectName: "route:" + route

    Loader {
        id: screen
        objectName: "routeScreen"
        anchors.fill: parent
        Component.onCompleted: screen.setSource(page.screenUrl, page.screenProperties)
    }

    Component.onDestruction: page.navigator.pageClosed(page.serial)
}
