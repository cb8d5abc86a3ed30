import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// A square picture from the network, cropped to fill: a ring while it
// loads, a placeholder when there is no address or it does not load.
Rectangle {
    id: frame
    property string source
    property real cornerRadius: 8

    radius: cornerRadius
    color: TC.chip
    clip: true

    Picture {
        id: picture
        objectName: "picture"
        anchors.fill: parent
        address: frame.source
        fillMode: Image.PreserveAspectCrop
        visible: status === Image.Ready
    }
    PictureDownload {
        id: download
        address: frame.source
    }
    Canvas {
        id: progressRing
        anchors.centerIn: parent
        width: 24
        height: 24
        visible: picture.status === Image.Loading && download.progress > 0
        property real fraction: download.progress
        onFractionChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = 2.5
            ctx.strokeStyle = "#FF6F00"
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, 10, -Math.PI / 2, -Math.PI / 2 + fraction * 2 * Math.PI)
            ctx.stroke()
        }
    }
    Spinner {
        anchors.centerIn: parent
        size: 20
        visible: picture.status === Image.Loading && download.progress === 0
    }
    Label {
        objectName: "picturePlaceholder"
        anchors.centerIn: parent
        visible: frame.source === "" || picture.status === Image.Error
        text: "🖼"
        color: TC.text3
        font.pixelSize: Math.max(14, frame.width * 0.4)
    }
}
