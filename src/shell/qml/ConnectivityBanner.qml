import QtQuick
import Brelvo.Shell

// The connectivity notice at the top of the screen: a crossed-out Wi-Fi in
// orange for "Offline Mode", a green Wi-Fi for "Connection Restored".
Item {
    id: root
    anchors.fill: parent
    z: 1001

    readonly property bool offline: ConnectivityNotice.offline
    readonly property color tint: offline ? "#FFF3E0" : "#E8F5E9"
    readonly property color ink: offline ? "#E65100" : "#1B5E20"
    readonly property color iconColor: offline ? "#FF9800" : "#43A047"

    Rectangle {
        id: bar
        objectName: "connectivityNotice"
        x: 16
        width: root.width - 32
        height: content.implicitHeight + 24
        radius: 8
        color: root.tint
        visible: ConnectivityNotice.showing || slide.running
        y: ConnectivityNotice.showing ? 16 : -height
        Behavior on y { NumberAnimation { id: slide; duration: 150 } }

        Row {
            id: content
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            width: parent.width - 32
            spacing: 12

            Canvas {
                id: icon
                objectName: "connectivityIcon"
                width: 24
                height: 24
                anchors.verticalCenter: parent.verticalCenter
                property color stroke: root.iconColor
                property bool crossed: root.offline
                onStrokeChanged: requestPaint()
                onCrossedChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.strokeStyle = stroke
                    ctx.fillStyle = stroke
                    ctx.lineWidth = 2.2
                    ctx.lineCap = "round"
                    const cx = width / 2
                    const cy = height - 4
                    for (const r of [6, 11, 16]) {
                        ctx.beginPath()
                        ctx.arc(cx, cy, r, -Math.PI * 0.78, -Math.PI * 0.22)
                        ctx.stroke()
                    }
                    ctx.beginPath()
                    ctx.arc(cx, cy, 1.8, 0, Math.PI * 2)
                    ctx.fill()
                    if (crossed) {
                        ctx.beginPath()
                        ctx.moveTo(3, 3)
                        ctx.lineTo(width - 3, height - 3)
                        ctx.stroke()
                    }
                }
            }
            Column {
                width: parent.width - icon.width - parent.spacing
                spacing: 2
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    objectName: "connectivityTitle"
                    width: parent.width
                    text: ConnectivityNotice.title
                    color: root.ink
                    font.family: "Quicksand"
                    font.pixelSize: 14
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "connectivityMessage"
                    width: parent.width
                    text: ConnectivityNotice.message
                    color: root.ink
                    font.family: "Quicksand"
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
