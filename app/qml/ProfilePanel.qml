pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Auth

// Who is logged in, sliding in from the right over a dimmed window; its
// "Logout" opens the logout or clock-out choice. The app bar toggles it.
Item {
    id: layer
    required property UserProfileController profile
    property bool open: false
    // The layer stays until the closing slide has ended.
    readonly property bool shown: open || slide.running

    anchors.fill: parent
    visible: shown
    z: 900

    function toggle() { layer.open = !layer.open }

    Rectangle {
        objectName: "profileDim"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.1)
        MouseArea {
            anchors.fill: parent
            onClicked: layer.open = false
        }
    }

    Rectangle {
        id: panel
        objectName: "profilePanel"
        width: layer.width * 0.3
        height: layer.height
        x: layer.width - (layer.open ? width : 0)
        color: TC.card
        border.color: TC.border
        Behavior on x { NumberAnimation { id: slide; duration: 300; easing.type: Easing.OutCubic } }
        MouseArea { anchors.fill: parent } // taps on the panel stay on it

        Item {
            id: header
            width: parent.width
            height: 64
            Text {
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                text: "Profile"
                color: TC.text1
                font.family: "Quicksand"
                font.pixelSize: 20
                font.bold: true
            }
            Rectangle {
                objectName: "profileClose"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                radius: 8
                color: "transparent"
                border.color: TC.border
                Text { anchors.centerIn: parent; text: "✕"; color: TC.text2; font.pixelSize: 14 }
                MouseArea { anchors.fill: parent; onClicked: layer.open = false }
            }
        }

        Flickable {
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            contentHeight: body.height + 32
            clip: true

            Column {
                id: body
                x: 20
                y: 8
                width: panel.width - 40
                spacing: 12

                UserAvatar {
                    objectName: "profilePanelAvatar"
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: 120
                    name: layer.profile.userName
                    image: layer.profile.userImage
                }
                Text {
                    objectName: "profilePanelName"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: layer.profile.userName
                    elide: Text.ElideRight
                    color: TC.text1
                    font.family: "Quicksand"
                    font.pixelSize: 22
                    font.bold: true
                }
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: roleBadge.implicitWidth + 24
                    height: 26
                    radius: 13
                    color: Qt.rgba(1, 0.435, 0, 0.12)
                    Text {
                        id: roleBadge
                        objectName: "profilePanelRole"
                        anchors.centerIn: parent
                        text: layer.profile.userRole
                        color: "#FF6F00"
                        font.family: "Quicksand"
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                }
                Rectangle { width: parent.width; height: 1; color: TC.divider }

                Repeater {
                    model: [
                        { key: "Email", glyph: "✉", value: layer.profile.emailText },
                        { key: "Phone", glyph: "☎", value: layer.profile.mobileText },
                        { key: "Username", glyph: "@", value: layer.profile.usernameText },
                        { key: "Role", glyph: "★", value: layer.profile.roleText },
                        { key: "Joined On", glyph: "📅", value: layer.profile.joinedOnText }
                    ]
                    delegate: Column {
                        id: line
                        required property var modelData
                        width: body.width
                        spacing: 4
                        Text {
                            text: line.modelData.key
                            color: TC.text2
                            font.family: "Quicksand"
                            font.pixelSize: 12
                        }
                        Row {
                            width: parent.width
                            spacing: 8
                            Text { text: line.modelData.glyph; color: "#FF6F00"; font.pixelSize: 14 }
                            Text {
                                objectName: "profileValue:" + line.modelData.key
                                width: parent.width - 24
                                text: line.modelData.value
                                elide: Text.ElideRight
                                color: TC.text1
                                font.family: "Quicksand"
                                font.pixelSize: 14
                            }
                        }
                    }
                }

                FilledButton {
                    objectName: "profileLogout"
                    width: parent.width
                    height: 46
                    text: "↪  Logout"
                    font.family: "Quicksand"
                    font.bold: true
                    fill: "#FF6F00"
                    textColor: "white"
                    onClicked: logoutSheet.open()
                }
            }
        }
    }

    LogoutBottomSheet {
        id: logoutSheet
        objectName: "logoutSheet"
        profile: layer.profile
    }
}
