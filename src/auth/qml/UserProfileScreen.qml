pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Brelvo.Shell
import Brelvo.Auth

// "My Profile": who is logged in, with Clock Out and Logout.
Rectangle {
    id: screen
    required property UserProfileController profile
    readonly property color accent: "#FF6F00"
    signal backRequested()

    color: TC.page

    Rectangle {
        id: appBar
        width: parent.width
        height: 56
        color: screen.accent
        ToolButton {
            id: back
            objectName: "backButton"
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: "\u2190"
            font.pixelSize: 22
            Material.foreground: "#FFFFFF"
            onClicked: screen.backRequested()
        }
        Text {
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "My Profile"
            color: "#FFFFFF"
            font.family: "Quicksand"
            font.pixelSize: 20
            font.bold: true
        }
    }

    // Nobody logged in
    Column {
        objectName: "emptyState"
        visible: !screen.profile.hasUser
        anchors.centerIn: parent
        spacing: 12
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "\u263A"
            color: TC.text3
            font.pixelSize: 64
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No user data available"
            color: TC.text1
            font.family: "Quicksand"
            font.pixelSize: 18
            font.bold: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Please log in to view your profile"
            color: TC.text2
            font.family: "Quicksand"
            font.pixelSize: 14
        }
        FilledButton {
            objectName: "goToLoginButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Go to Login"
            fill: screen.accent
            onClicked: screen.profile.goToLogin()
        }
    }

    Flickable {
        objectName: "profileBody"
        visible: screen.profile.hasUser
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: body.implicitHeight + 48
        clip: true

        Column {
            id: body
            width: Math.min(560, parent.width - 48)
            x: (parent.width - width) / 2
            y: 24
            spacing: 16

            UserAvatar {
                objectName: "profileAvatar"
                anchors.horizontalCenter: parent.horizontalCenter
                size: 120
                name: screen.profile.userName
                image: screen.profile.userImage
                initials: screen.profile.initials
                fontSize: 40
            }
            Text {
                objectName: "profileName"
                anchors.horizontalCenter: parent.horizontalCenter
                text: screen.profile.userName
                color: TC.text1
                font.family: "Quicksand"
                font.pixelSize: 24
                font.bold: true
            }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: roleChip.implicitWidth + 24
                height: 28
                radius: 14
                color: Qt.rgba(1, 0.435, 0, 0.12)
                Text {
                    id: roleChip
                    anchors.centerIn: parent
                    text: screen.profile.userRole
                    color: screen.accent
                    font.family: "Quicksand"
                    font.pixelSize: 13
                    font.bold: true
                }
            }
            Text {
                text: "Personal Information"
                color: TC.text1
                font.family: "Quicksand"
                font.pixelSize: 16
                font.bold: true
            }
            Rectangle {
                width: parent.width
                height: rows.implicitHeight + 16
                radius: 12
                color: TC.card
                border.color: TC.border
                Column {
                    id: rows
                    x: 16
                    y: 8
                    width: parent.width - 32
                    Repeater {
                        model: [
                            { label: "Name", value: screen.profile.nameText },
                            { label: "Mobile Number", value: screen.profile.mobileText },
                            { label: "Email", value: screen.profile.emailText },
                            { label: "Username", value: screen.profile.usernameText },
                            { label: "Role", value: screen.profile.roleText },
                            { label: "Joined On", value: screen.profile.joinedOnText }
                        ]
                        delegate: Column {
                            id: infoRow
                            required property var modelData
                            required property int index
                            width: rows.width
                            topPadding: 10
                            bottomPadding: 10
                            spacing: 2
                            Text {
                                text: infoRow.modelData.label
                                color: TC.text2
                                font.family: "Quicksand"
                                font.pixelSize: 12
                            }
                            Text {
                                objectName: "profileValue" + infoRow.index
                                text: infoRow.modelData.value
                                color: TC.text1
                                font.family: "Quicksand"
                                font.pixelSize: 15
                                font.bold: true
                            }
                            Rectangle {
                                visible: infoRow.index < 5
                                width: parent.width
                                height: 1
                                color: TC.divider
                            }
                        }
                    }
                }
            }
            FilledButton {
                objectName: "clockOutButton"
                width: parent.width
                height: 48
                text: "Clock Out"
                fill: screen.accent
                onClicked: screen.profile.clockOut()
            }
            FilledButton {
                objectName: "logoutButton"
                width: parent.width
                height: 48
                text: "Logout"
                fill: screen.accent
                outlined: true
                onClicked: screen.profile.logout()
            }
        }
    }
}
