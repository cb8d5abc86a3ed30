import QtQuick
import Brelvo.Shell

// Draws AppSnackbar's current notice. The application root places one with
// messenger: true (the full notice at the bottom); a window shown before it
// places one with messenger: false, which draws the fallback at the top while
// no messenger is mounted.
Item {
    id: host
    property bool messenger: false
    readonly property bool active: AppSnackbar.showing && (messenger ? !AppSnackbar.fallback : AppSnackbar.fallback)

    anchors.fill: parent
    z: 1000

    Component.onCompleted: if (messenger) AppSnackbar.messengerHost = host
    Component.onDestruction: if (messenger && AppSnackbar.messengerHost === host) AppSnackbar.messengerHost = null

    // The connectivity notices keep to the top of the screen of the messenger.
    ConnectivityBanner {
        visible: host.messenger
    }

    Rectangle {
        id: bar
        objectName: "notice"
        readonly property real marginX: host.messenger ? 16 : 12
        readonly property real marginY: host.messenger ? 10 : 12

        x: marginX
        width: host.width - 2 * marginX
        height: row.implicitHeight + 28
        radius: 8
        color: AppSnackbar.background
        visible: host.active || slide.running
        readonly property bool atTop: !host.messenger || AppSnackbar.atTop
        y: atTop ? (host.active ? marginY : -height)
               : (host.active ? host.height - height - marginY : host.height)
        Behavior on y { NumberAnimation { id: slide; duration: 150 } }

        // A tap dismisses the notice (and runs its tap action).
        MouseArea {
            anchors.fill: parent
            enabled: host.active
            onClicked: AppSnackbar.tap()
        }

        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            width: parent.width - 32
            spacing: 10

            Rectangle {
                visible: host.messenger
                width: 18
                height: 18
                radius: 9
                color: "transparent"
                border.color: AppSnackbar.foreground
                border.width: 1.5
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    anchors.centerIn: parent
                    text: AppSnackbar.iconGlyph
                    color: AppSnackbar.foreground
                    font.pixelSize: 11
                    font.bold: true
                }
            }
            Column {
                width: parent.width - (host.messenger ? 28 : 0) - (action.visible ? action.width + 10 : 0)
                spacing: 2
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    objectName: "noticeTitle"
                    width: parent.width
                    visible: AppSnackbar.title !== ""
                    text: AppSnackbar.title
                    color: AppSnackbar.foreground
                    font.family: "Quicksand"
                    font.pixelSize: 14
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "noticeText"
                    width: parent.width
                    text: AppSnackbar.message
                    color: AppSnackbar.foreground
                    font.family: "Quicksand"
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
            Text {
                id: action
                objectName: "noticeAction"
                visible: host.messenger && AppSnackbar.actionLabel !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: AppSnackbar.actionLabel
                // Dark on a light tint, white on a full colour.
                color: AppSnackbar.foreground
                font.family: "Quicksand"
                font.pixelSize: 14
                font.bold: true
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -8
                    onClicked: AppSnackbar.runAction()
                }
            }
        }
    }
}
