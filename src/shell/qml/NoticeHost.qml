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
        readonly property bool atTop: !host.messenger || AppSnackbar.atTop
        // The edge it comes in from and leaves by, and how far off it it is
        // (0 in place, 1 out of sight). A notice for the other edge leaves
        // this one at once and comes in from its own: it never slides
        // across the screen.
        property bool shownTop: false
        property real away: 1
        readonly property bool moving: slide.running
        readonly property bool resting: host.active && away === 0 && !moving
        visible: host.active || away < 1
        y: shownTop ? marginY - away * (height + marginY)
                    : host.height - height - marginY + away * (height + marginY)

        function follow() {
            if (host.active && bar.shownTop !== bar.atTop) {
                slide.stop()
                bar.away = 1
            }
            if (bar.away === 1 && !slide.running)
                bar.shownTop = bar.atTop
            const target = host.active ? 0 : 1
            if (slide.running && slide.to === target)
                return
            slide.stop()
            if (bar.away === target)
                return
            slide.from = bar.away
            slide.to = target
            slide.start()
        }
        Component.onCompleted: bar.follow()
        Connections {
            target: host
            function onActiveChanged() { bar.follow() }
        }
        onAtTopChanged: bar.follow()
        NumberAnimation {
            id: slide
            target: bar
            property: "away"
            duration: 150
        }

        // A tap dismisses the notice (and runs its tap action); one on the
        // notice while it moves is the screen's.
        MouseArea {
            objectName: "noticeTapArea"
            anchors.fill: parent
            enabled: bar.resting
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
                    enabled: bar.resting
                    onClicked: AppSnackbar.runAction()
                }
            }
        }
    }
}
