import QtQuick

// A small indeterminate spinner: an arc that turns.
Item {
    id: spinner
    property real size: 14
    property real strokeWidth: 2
    property color color: "#FF6F00"
    property bool running: visible

    width: size
    height: size

    Canvas {
        id: arc
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = spinner.strokeWidth
            ctx.strokeStyle = spinner.color
            ctx.lineCap = "round"
            const r = (Math.min(width, height) - spinner.strokeWidth) / 2
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, 0, Math.PI * 1.5)
            ctx.stroke()
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: spinner.running
        }
    }
}
