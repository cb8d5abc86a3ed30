import QtQuick
import QtQuick.Window
import QtMultimedia
import Brelvo.Shell
import Brelvo.Auth
import Brelvo.App

// The idle screen: the outlet's banner over a wide "Touch to Start" bar
// that opens the selling screen; a double tap opens the Settings PIN.
Rectangle {
    id: home
    required property AppNavigator navigator
    property PinEntryController pin: null
    readonly property HomeBannerController banner: bannerController

    objectName: "homeScreen"
    color: TC.isDark ? "#121212" : "#FFFFFF"

    HomeBannerController { id: bannerController }

    readonly property string brokenImagePath: "M21 5v6.59l-3-3.01-4 4.01-4-4-4 4-3-3.01V5c0-1.1.9-2 2-2h14c1.1 0 2 .9 2 2zm-3 6.42l3 3.01V19c0 1.1-.9 2-2 2H5c-1.1 0-2-.9-2-2v-6.58l3 2.99 4-4 4 4 4-3.99z"
    readonly property string errorPath: "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 15h-2v-2h2v2zm0-4h-2V7h2v4z"

    Item {
        id: bannerArea
        objectName: "homeBanner"
        width: parent.width
        height: parent.height - startBar.height
        clip: true

        Loader {
            anchors.fill: parent
            sourceComponent: bannerController.mode === "video" ? videoBanner
                : bannerController.mode === "slideshow" ? slideshow : defaultBanner
        }
    }

    // The banners are created by this file's loader, so the components are
    // not bound (see Main.qml) and read the screen's ids directly.
    // qmllint disable unqualified
    Component {
        id: defaultBanner
        Item {
            objectName: "homeDefaultBanner"
            Picture {
                id: picture
                objectName: "homeDefaultPicture"
                anchors.fill: parent
                address: bannerController.defaultBanner
                fillMode: Image.PreserveAspectCrop
            }
            Rectangle {
                anchors.fill: parent
                visible: picture.status === Image.Ready
                color: "#000000"
                opacity: 0.1
            }
            // The installation comes without the picture: the brand instead.
            Rectangle {
                anchors.fill: parent
                visible: picture.status !== Image.Ready
                gradient: Gradient {
                    GradientStop { position: 0; color: "#FF8F00" }
                    GradientStop { position: 1; color: "#E65100" }
                }
                Text {
                    anchors.centerIn: parent
                    text: "Brelvo POS"
                    color: "#FFFFFF"
                    font.family: "Quicksand"
                    font.pixelSize: Math.max(32, parent.height * 0.12)
                    font.bold: true
                }
            }
        }
    }

    Component {
        id: slideshow
        ListView {
            id: pages
            objectName: "homeSlideshow"
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            boundsBehavior: Flickable.StopAtBounds
            model: bannerController.images
            readonly property int shownPage: Math.round(contentX / Math.max(1, width))
            // Dark behind each page, so the sign of a picture that cannot be
            // read shows.
            delegate: Rectangle {
                id: page
                required property string modelData
                required property int index
                objectName: "homeSlide" + index
                width: pages.width
                height: pages.height
                color: "#212121"
                Picture {
                    id: slideImage
                    objectName: "homeSlidePicture"
                    anchors.fill: parent
                    address: page.modelData
                    fillMode: Image.PreserveAspectCrop
                }
                PathIcon {
                    objectName: "homeSlideBroken"
                    anchors.centerIn: parent
                    width: 48
                    height: 48
                    visible: slideImage.status === Image.Error
                    path: home.brokenImagePath
                    color: Qt.rgba(1, 1, 1, 0.54)
                }
            }
            NumberAnimation {
                id: turnAnimation
                target: pages
                property: "contentX"
                duration: 800
                easing.type: Easing.InOutCubic
            }
            Connections {
                target: bannerController
                function onPageChanged() {
                    const x = bannerController.currentIndex * pages.width
                    if (Math.abs(pages.contentX - x) < 1)
                        return
                    turnAnimation.stop()
                    turnAnimation.to = x
                    turnAnimation.start()
                }
            }
            onMovementEnded: bannerController.swipedTo(shownPage)
        }
    }

    Component {
        id: videoBanner
        Item {
            id: videoItem
            objectName: "homeVideo"
            property bool ready: false
            // No player for a file that cannot be opened.
            Loader {
                anchors.fill: parent
                active: !bannerController.videoFailed
                sourceComponent: Item {
                    MediaPlayer {
                        id: player
                        source: bannerController.video
                        loops: MediaPlayer.Infinite
                        videoOutput: output
                        onMediaStatusChanged: {
                            if (player.mediaStatus === MediaPlayer.LoadedMedia && !videoItem.ready) {
                                videoItem.ready = true
                                player.play()
                            }
                        }
                        onErrorOccurred: bannerController.reportVideoError()
                    }
                    VideoOutput {
                        id: output
                        anchors.fill: parent
                        fillMode: VideoOutput.PreserveAspectCrop
                    }
                }
            }
            Spinner {
                anchors.centerIn: parent
                size: 48
                strokeWidth: 4
                color: "#FFFFFF"
                visible: !videoItem.ready && !bannerController.videoFailed
            }
            PathIcon {
                objectName: "homeVideoError"
                anchors.centerIn: parent
                width: 48
                height: 48
                visible: bannerController.videoFailed
                path: home.errorPath
                color: "#F44336"
            }
        }
    }

    // qmllint enable unqualified

    Rectangle {
        id: startBar
        objectName: "touchToStart"
        anchors.bottom: parent.bottom
        width: parent.width
        height: Math.max(56, (home.Window.window ? home.Window.window.height : home.height) / 10)
        color: startTap.pressed ? "#E64A19" : "#FF5722"
        Text {
            anchors.centerIn: parent
            text: "Touch to Start"
            color: TC.isDark ? "#121212" : "#FFFFFF"
            font.family: "Alfa Slab One"
            font.pixelSize: 50
        }
        TapHandler {
            id: startTap
            onTapped: home.navigator.push("/menu")
        }
    }

    // Above everything, so the slideshow's page view does not swallow the
    // taps; a tap handler only watches, the press still reaches what is below.
    Item {
        anchors.fill: parent
        z: 1
        TapHandler {
            objectName: "homeDoubleTap"
            onDoubleTapped: {
                if (home.pin)
                    pinDialog.open()
            }
        }
    }
    Loader {
        id: pinDialog
        active: home.pin !== null
        sourceComponent: PinEntryDialog { controller: home.pin } // qmllint disable unqualified
        function open() { (item as PinEntryDialog)?.open() }
    }
}
