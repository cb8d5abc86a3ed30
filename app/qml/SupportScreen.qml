pragma ComponentBehavior: Bound

import QtQuick
import Brelvo.Shell
import Brelvo.App

// Support: the region's e-mail and phone, each card opening it.
Rectangle {
    id: screen
    required property SupportContacts contacts

    color: TC.page

    Rectangle {
        id: header
        width: parent.width
        height: 64
        color: TC.card
        Text {
            x: 24
            anchors.verticalCenter: parent.verticalCenter
            text: "Support"
            color: TC.text1
            font.family: "Quicksand"
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: TC.divider
        }
    }

    Flickable {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: column.height + 48
        clip: true

        Column {
            id: column
            x: 24
            y: 24
            width: Math.min(screen.width - 48, 720)
            spacing: 16

            Text {
                text: "How can we help you?"
                color: TC.text1
                font.family: "Quicksand"
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }

            Repeater {
                model: [
                    { name: "supportEmail", glyph: "✉", title: "Email Support", line: screen.contacts.email },
                    { name: "supportPhone", glyph: "☎", title: "Phone Support", line: screen.contacts.phone }
                ]
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    objectName: modelData.name
                    width: column.width
                    height: 84
                    radius: 12
                    color: tap.pressed ? TC.surface : TC.card
                    border.color: TC.border

                    Rectangle {
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        width: 48
                        height: 48
                        radius: 10
                        color: Qt.rgba(1, 0.435, 0, 0.12)
                        Text {
                            anchors.centerIn: parent
                            text: card.modelData.glyph
                            color: "#FF6F00"
                            font.pixelSize: 22
                        }
                    }
                    Column {
                        x: 80
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Text {
                            text: card.modelData.title
                            color: TC.text1
                            font.family: "Quicksand"
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                        }
                        Text {
                            text: card.modelData.line
                            color: TC.text2
                            font.family: "Quicksand"
                            font.pixelSize: 14
                        }
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        text: "›"
                        color: TC.text3
                        font.pixelSize: 28
                    }
                    MouseArea {
                        id: tap
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: card.modelData.name === "supportEmail" ? screen.contacts.openEmail()
                                                                          : screen.contacts.openPhone()
                    }
                }
            }
        }
    }
}
