import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Updater

// The update engine's dialogs, one at a time over every screen, following
// its dialog state; every answer goes back to the engine.
Item {
    id: layer
    required property AutoUpdateService service
    readonly property string shown: layer.service.dialog
    // The download and the running installer cannot be dismissed.
    readonly property bool dismissable: layer.shown !== "download" && layer.shown !== "installing"
        && layer.shown !== "loading"
    visible: layer.shown !== ""

    function outside() {
        if (layer.shown === "offer")
            layer.service.declineOffer()
        else if (layer.shown === "install")
            layer.service.postponeInstall()
        else if (layer.dismissable)
            layer.service.dismiss()
    }

    Rectangle {
        anchors.fill: parent
        color: "#66000000"
        MouseArea {
            anchors.fill: parent
            onClicked: layer.outside()
        }
    }
    Rectangle {
        objectName: "updateDialog"
        anchors.centerIn: parent
        width: Math.min(440, layer.width - 48)
        height: content.implicitHeight + 48
        radius: 14
        color: TC.card
        MouseArea { anchors.fill: parent }
        ColumnLayout {
            id: content
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 12

            Label {
                Layout.alignment: Qt.AlignHCenter
                font.pixelSize: 36
                color: layer.shown === "failed" ? "#D32F2F" : (layer.shown === "upToDate" ? "#388E3C" : "#FF6F00")
                text: layer.shown === "failed" ? "⚠" : (layer.shown === "upToDate" ? "✔" : (layer.shown === "download" ? "⬇" : "⟳"))
                visible: layer.shown !== "loading" && layer.shown !== "installing"
            }
            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                visible: layer.shown === "loading" || layer.shown === "installing"
                running: visible
                implicitWidth: layer.shown === "installing" ? 64 : 40
                implicitHeight: implicitWidth
            }
            Label {
                objectName: "updateDialogTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: TC.text1
                font.pixelSize: 19
                font.bold: true
                text: ({
                    "loading": "Loading Release Notes...",
                    "upToDate": "You're up to date!",
                    "offer": "Update Available",
                    "download": "Downloading Update",
                    "install": "Install Update",
                    "installing": "Installing Update",
                    "failed": "Update Failed"
                })[layer.shown] || ""
            }
            Label {
                objectName: "updateDialogText"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: TC.text2
                font.pixelSize: 14
                visible: text !== ""
                text: ({
                    "upToDate": "You're running the latest version of Brelvo POS.",
                    "offer": "Version " + layer.service.offeredVersion,
                    "download": "Please wait while the update is being downloaded...",
                    "install": "The update has been downloaded. Would you like to install it now?",
                    "installing": "The installer is running. This app will close automatically when installation completes. The updated version will launch when ready.",
                    "failed": layer.service.failureMessage
                })[layer.shown] || ""
            }
            Rectangle {
                visible: layer.shown === "offer"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(250, notes.implicitHeight + 48)
                radius: 8
                color: TC.chip
                Label {
                    id: notesHeading
                    x: 12
                    y: 10
                    text: "What's New:"
                    color: TC.text1
                    font.pixelSize: 14
                    font.bold: true
                }
                Flickable {
                    anchors.fill: parent
                    anchors.topMargin: 34
                    anchors.margins: 12
                    contentHeight: notes.implicitHeight
                    clip: true
                    Label {
                        id: notes
                        objectName: "updateReleaseNotes"
                        width: parent.width
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        color: TC.text2
                        font.pixelSize: 13
                        text: layer.service.releaseNotes
                    }
                }
            }
            Item {
                visible: layer.shown === "download"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 300
                implicitHeight: 40
                Rectangle {
                    width: 300
                    height: 12
                    radius: 6
                    color: TC.chip
                    Rectangle {
                        height: parent.height
                        radius: 6
                        color: "#FF6F00"
                        width: 300 * layer.service.progress
                        Behavior on width { NumberAnimation { duration: 300 } }
                    }
                }
                Label {
                    y: 20
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Math.floor(layer.service.progress * 100) + "%"
                    color: TC.text2
                    font.pixelSize: 13
                }
            }
            Label {
                visible: layer.shown === "install"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "ⓘ The application will restart after the update."
                color: TC.text2
                font.pixelSize: 12
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 10
                visible: layer.shown === "offer" || layer.shown === "install" || layer.shown === "upToDate"
                    || layer.shown === "failed" || layer.shown === "download"
                Button {
                    objectName: "updateCancelDownload"
                    flat: true
                    visible: layer.shown === "download"
                    text: "Cancel"
                    onClicked: layer.service.cancelDownload()
                }
                Button {
                    objectName: "updateLater"
                    flat: true
                    visible: layer.shown === "offer" || layer.shown === "install"
                    text: "Later"
                    onClicked: layer.outside()
                }
                FilledButton {
                    objectName: "updatePrimary"
                    visible: layer.shown !== "download"
                    text: ({ "offer": "Update Now", "install": "Install" })[layer.shown] || "OK"
                    onClicked: {
                        if (layer.shown === "offer")
                            layer.service.acceptOffer()
                        else if (layer.shown === "install")
                            layer.service.install()
                        else
                            layer.service.dismiss()
                    }
                }
            }
        }
    }
}
