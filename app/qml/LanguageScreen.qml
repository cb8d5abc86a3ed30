import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.App

// Language: English is the one language; the page changes nothing else.
Rectangle {
    id: screen
    required property AppNavigator navigator
    property string selectedLanguage: "English"
    readonly property color primary: "#FF6F00"

    color: TC.page

    Item {
        id: header
        width: parent.width
        height: 72

        Rectangle {
            id: back
            objectName: "languageBack"
            x: 24
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            radius: 8
            color: TC.chip
            Text {
                anchors.centerIn: parent
                text: "←"
                color: TC.text2
                font.pixelSize: 20
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                // To the selling screen, not back to where the page came from.
                onClicked: screen.navigator.replace("/menu")
            }
        }
        Text {
            anchors.left: back.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "Language"
            color: TC.text1
            font.family: "Quicksand"
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: TC.chip
        }
    }

    Column {
        anchors.top: header.bottom
        anchors.topMargin: 24
        x: 24
        width: parent.width - 48
        spacing: 24

        Text {
            width: parent.width
            text: "Choose your preferred language for the app interface and content."
            wrapMode: Text.WordWrap
            lineHeight: 1.5
            color: TC.text1
            font.family: "Quicksand"
            font.pixelSize: 14
            font.weight: Font.Medium
        }

        Rectangle {
            objectName: "languageCard"
            width: parent.width
            height: 88
            radius: 16
            color: TC.card
            border.color: TC.border

            Rectangle {
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                radius: 10
                color: Qt.rgba(1, 0.435, 0, 0.1)
                Text {
                    anchors.centerIn: parent
                    text: "🌐"
                    font.pixelSize: 22
                    color: TC.text1
                }
            }
            Column {
                x: 80
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    text: "English"
                    color: TC.text1
                    font.family: "Quicksand"
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
                Text {
                    text: "English (United States)"
                    color: TC.text2
                    font.family: "Quicksand"
                    font.pixelSize: 14
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: screen.selectedLanguage = "English"
            }
            RadioButton {
                objectName: "languageRadio"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                checked: screen.selectedLanguage === "English"
                onClicked: screen.selectedLanguage = "English"
            }
        }
    }

    Rectangle {
        objectName: "languageNote"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        x: 24
        width: parent.width - 48
        height: note.implicitHeight + 32
        radius: 12
        color: TC.isDark ? Qt.rgba(1, 0.596, 0, 0.12) : "#FFF3E0"
        border.color: TC.isDark ? Qt.rgba(1, 0.596, 0, 0.3) : "#FFCC80"

        Row {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            Rectangle {
                width: 36
                height: 36
                radius: 8
                color: Qt.rgba(1, 0.435, 0, 0.1)
                Text {
                    anchors.centerIn: parent
                    text: "ⓘ"
                    color: TC.isDark ? "#FFB74D" : "#F57C00"
                    font.pixelSize: 20
                }
            }
            Text {
                id: note
                width: screen.width - 48 - 32 - 48
                anchors.verticalCenter: parent.verticalCenter
                text: "Currently, our platform supports English only. We are working on introducing additional language options in future updates to enrich your experience."
                wrapMode: Text.WordWrap
                lineHeight: 1.5
                color: TC.isDark ? "#FFB74D" : "#F57C00"
                font.family: "Quicksand"
                font.pixelSize: 14
            }
        }
    }
}
