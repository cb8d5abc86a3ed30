import QtQuick
import Brelvo.Shell
import Brelvo.App

// No internet: the support contacts and a live connected/disconnected chip.
Rectangle {
    id: screen
    required property SupportContacts contacts
    // The registered ConnectivityService (its hasInternet flag); none: disconnected.
    required property var connectivity
    readonly property bool online: connectivity !== null && connectivity.hasInternet === true

    color: TC.page

    Column {
        anchors.centerIn: parent
        spacing: 16

        Text {
            id: icon
            anchors.horizontalCenter: parent.horizontalCenter
            text: "📡"
            font.pixelSize: 80
            color: "#BDBDBD"
            // Grows from half size when the screen is first shown.
            NumberAnimation on scale {
                from: 0.5
                to: 1
                duration: 2000
                easing.type: Easing.InOutQuad
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No Internet Connection"
            color: TC.text1
            font.family: "Quicksand"
            font.pixelSize: 24
            font.bold: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Please check your internet connection and try again"
            horizontalAlignment: Text.AlignHCenter
            color: TC.text2
            font.family: "Quicksand"
            font.pixelSize: 16
        }

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 400
            height: contactColumn.implicitHeight + 32
            radius: 12
            color: TC.card
            border.color: TC.border
            Column {
                id: contactColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 10
                Text {
                    text: "For support and assistance, please contact:"
                    color: TC.text2
                    font.family: "Quicksand"
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    width: parent.width
                    wrapMode: Text.WordWrap
                }
                Row {
                    spacing: 10
                    Text { text: "☎"; color: "#E64A19"; font.pixelSize: 16 }
                    Text {
                        objectName: "statusPhone"
                        text: screen.contacts.phone
                        color: TC.text1
                        font.family: "Quicksand"
                        font.pixelSize: 15
                    }
                }
                Row {
                    spacing: 10
                    Text { text: "✉"; color: "#E64A19"; font.pixelSize: 16 }
                    Text {
                        objectName: "statusEmail"
                        text: screen.contacts.email
                        color: TC.text1
                        font.family: "Quicksand"
                        font.pixelSize: 15
                    }
                }
            }
        }

        Rectangle {
            objectName: "connectionChip"
            anchors.horizontalCenter: parent.horizontalCenter
            width: chipRow.implicitWidth + 28
            height: 36
            radius: 18
            color: screen.online ? "#E8F5E9" : "#FFEBEE"
            border.color: screen.online ? "#A5D6A7" : "#EF9A9A"
            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 8
                Text {
                    text: screen.online ? "📶" : "🚫"
                    font.pixelSize: 14
                }
                Text {
                    objectName: "connectionText"
                    text: screen.online ? "Connected" : "Disconnected"
                    color: screen.online ? "#2E7D32" : "#C62828"
                    font.family: "Quicksand"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
            }
        }
    }
}
