import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ApplicationWindow {
    id: window
    title: "Brelvo POS"
    visible: true
    visibility: Window.FullScreen
    width: 1920
    height: 1080
    Material.theme: Material.Light
    Material.accent: "#FF6F00"
    Material.primary: "#FF6F00"

    Label {
        anchors.centerIn: parent
        text: "Brelvo POS"
        font.pixelSize: 32
    }
}
