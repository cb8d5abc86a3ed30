pragma Singleton
import QtQuick

// The headline used as the app-bar title of both themes.
QtObject {
    readonly property font lightHeadline1: Qt.font({ pixelSize: 24, weight: Font.Bold })
    readonly property font darkHeadline1: Qt.font({ pixelSize: 24, weight: Font.Bold })
    readonly property color headlineColor: "#FF6F00"
}
