import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Brelvo.Shell
import Brelvo.App

// The one window: the boot screen while start-up runs, then the application
// root. Start-up sets appStarted.
ApplicationWindow {
    id: window
    property bool appStarted: false

    title: "Brelvo POS"
    visible: true
    width: 1280
    height: 800
    color: TC.page
    Material.theme: TC.isDark ? Material.Dark : Material.Light
    Material.primary: "#FF6F00"
    Material.accent: "#FF6F00"
    Material.background: TC.page

    Loader {
        anchors.fill: parent
        active: !window.appStarted
        // bootScreen is the start-up context property.
        sourceComponent: BootLoadingScreen { controller: bootScreen } // qmllint disable unqualified
    }

    Loader {
        anchors.fill: parent
        // The root takes the keys no screen took (see AppRoot).
        focus: true
        active: window.appStarted
        // appNavigator is the start-up context property.
        sourceComponent: AppRoot { navigator: appNavigator } // qmllint disable unqualified
    }

    // Notices raised before the application root's messenger is mounted.
    NoticeHost { messenger: false }
}
