pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Settings

// The idle screen's banner: slideshow or video, seconds per image and the
// media shown. Every choice is stored as it is made; the page stands alone,
// without a title bar.
Rectangle {
    id: page
    required property SettingsController controller
    readonly property bool slideshow: page.controller.bannerType === "slideshow"
    readonly property color primary: "#FF6F00"

    objectName: "bannerSettings"
    color: TC.page
    Material.accent: page.primary

    Flickable {
        id: body
        objectName: "bannerScroll"
        anchors.top: parent.top
        anchors.bottom: bottomBar.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(760, page.width)
        contentHeight: sections.implicitHeight + 48
        clip: true
        ScrollBar.vertical: ScrollBar { }

        ColumnLayout {
            id: sections
            x: 24
            y: 24
            width: body.width - 48
            spacing: 20

            BannerSettingsCard {
                objectName: "bannerTypeCard"
                Layout.fillWidth: true
                title: "Banner Type"
                explanation: "Choose how you want to display your banner"
                Repeater {
                    model: [["Image Slideshow", "Display multiple images in a slideshow", "slideshow", "🖼"],
                        ["Video", "Play a single video in loop", "video", "🎬"]]
                    delegate: CustomRadioOption {
                        required property var modelData
                        Layout.fillWidth: true
                        title: modelData[0]
                        subtitle: modelData[1]
                        value: modelData[2]
                        icon: modelData[3]
                        groupValue: page.controller.bannerType
                        onPicked: chosen => page.controller.setBannerType(chosen)
                    }
                }
            }

            BannerSettingsCard {
                objectName: "durationCard"
                Layout.fillWidth: true
                visible: page.slideshow
                title: "Slideshow Duration"
                explanation: "Set how long each image appears"
                Repeater {
                    model: [[3, "Quick transitions"], [5, "Standard duration"], [7, "Slower transitions"]]
                    delegate: CustomRadioOption {
                        required property var modelData
                        Layout.fillWidth: true
                        title: modelData[0] + " Seconds"
                        subtitle: modelData[1]
                        value: modelData[0]
                        groupValue: page.controller.slideDuration
                        onPicked: chosen => page.controller.setSlideDuration(chosen)
                    }
                }
            }

            BannerSettingsCard {
                objectName: "contentCard"
                Layout.fillWidth: true
                title: "Banner Content"
                Repeater {
                    model: page.slideshow ? page.controller.bannerImages
                        : page.controller.bannerVideo === "" ? [] : [page.controller.bannerVideo]
                    delegate: BannerMediaItem {
                        required property string modelData
                        Layout.fillWidth: true
                        name: page.controller.mediaName(modelData)
                        video: !page.slideshow
                        onDeleteRequested: deleteDialog.ask(modelData, name, video)
                    }
                }
                BannerFilledButton {
                    objectName: "addMedia"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 52
                    text: page.slideshow ? "Add Image" : "Select Video"
                    onClicked: page.controller.addMedia()
                }
            }
        }
    }

    Rectangle {
        id: bottomBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: 84
        color: TC.card
        Rectangle {
            width: parent.width
            height: 1
            color: TC.border
        }
        BannerFilledButton {
            objectName: "applyChanges"
            anchors.centerIn: parent
            width: body.width - 48
            height: 52
            text: "Apply Changes"
            font.pixelSize: 16
            onClicked: page.controller.applyChanges()
        }
    }

    // Asks before a media file goes; "Delete" closes first, then deletes.
    Popup {
        id: deleteDialog
        property string path: ""
        property string name: ""
        property bool video: false

        function ask(path: string, name: string, video: bool) {
            deleteDialog.path = path
            deleteDialog.name = name
            deleteDialog.video = video
            deleteDialog.open()
        }

        objectName: "deleteDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: parent ? parent.width * 0.3 : 360
        modal: true
        dim: true
        padding: 24
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        Overlay.modal: Rectangle { color: "#80000000" }
        background: PopupFrame {
            radius: 16
        }

        ColumnLayout {
            width: parent.width
            spacing: 14
            Label {
                Layout.fillWidth: true
                text: "Delete Confirmation"
                color: TC.text1
                font.pixelSize: 19
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "deleteMessage"
                Layout.fillWidth: true
                text: "Are you sure you want to delete \"" + deleteDialog.name + "\"?"
                color: TC.text2
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 6
                spacing: 12
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "deleteCancel"
                    text: "Cancel"
                    flat: true
                    font.pixelSize: 15
                    font.capitalization: Font.MixedCase
                    onClicked: deleteDialog.close()
                }
                BannerFilledButton {
                    objectName: "deleteConfirm"
                    text: "Delete"
                    tone: "#D32F2F"
                    leftPadding: 22
                    rightPadding: 22
                    onClicked: {
                        const path = deleteDialog.path
                        const video = deleteDialog.video
                        deleteDialog.close()
                        if (video)
                            page.controller.clearVideo()
                        else
                            page.controller.removeImage(path)
                    }
                }
            }
        }
    }
}
