import QtQuick
import Qt.labs.lottieqt

// The brand's animated logo; an empty space of the same size when the
// animation cannot be loaded.
Item {
    width: 240
    height: 240

    LottieAnimation {
        objectName: "bootLogoAnimation"
        anchors.fill: parent
        source: "qrc:/assets/images/kavrin/logo.json"
        loops: LottieAnimation.Infinite
        autoPlay: true
        visible: status === LottieAnimation.Ready
    }
}
