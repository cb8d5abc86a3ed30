import QtQuick
import QtQuick.Shapes

// A 24-unit icon outline filled in one colour, scaled to its size.
Item {
    id: icon
    property string path
    property color color: "#757575"

    implicitWidth: 24
    implicitHeight: 24

    Shape {
        width: 24
        height: 24
        scale: Math.min(icon.width, icon.height) / 24
        anchors.centerIn: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeWidth: -1
            fillColor: icon.color
            PathSvg { path: icon.path }
        }
    }
}
