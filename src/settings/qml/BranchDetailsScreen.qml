import QtQuick
import Brelvo.Shell
import Brelvo.Settings

// One branch from the route's arguments: a greeting with the distance, and
// a map with the branch, the device and the driving route between them.
Item {
    id: screen
    required property BranchDetailsController controller
    required property BranchMapController mapController

    readonly property color accent: "#FF6F00"

    objectName: "branchDetailsScreen"
    Component.onCompleted: screen.mapController.start()

    function escaped(text) {
        return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    Rectangle {
        anchors.fill: parent
        color: TC.page
    }

    // Loading
    Column {
        objectName: "branchLoading"
        anchors.centerIn: parent
        spacing: 16
        visible: screen.controller.loading

        Spinner {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 40
            strokeWidth: 4
            color: screen.accent
        }
        Text {
            text: "Loading Details..."
            font.family: "Quicksand"
            font.pixelSize: 16
            color: TC.text2
        }
    }

    // Error
    Column {
        objectName: "branchError"
        anchors.centerIn: parent
        width: Math.min(420, screen.width - 48)
        spacing: 12
        visible: !screen.controller.loading && screen.controller.errorMessage !== ""

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "\u26A0"
            font.pixelSize: 72
            color: "#E53935"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Oops!"
            font.family: "Quicksand"
            font.pixelSize: 26
            font.weight: Font.Bold
            color: TC.text1
        }
        Text {
            objectName: "branchErrorMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: screen.controller.errorMessage
            font.family: "Quicksand"
            font.pixelSize: 16
            color: TC.text2
        }
        Item {
            width: 1
            height: 12
        }
        BranchActionButton {
            objectName: "returnHomeButton"
            anchors.horizontalCenter: parent.horizontalCenter
            glyph: "\u2302"
            text: "Return to Home"
            onClicked: screen.controller.returnHome()
        }
    }

    // The branch
    Item {
        id: page
        objectName: "branchPage"
        anchors.fill: parent
        visible: !screen.controller.loading && screen.controller.errorMessage === ""
                 && screen.controller.hasBranch

        Flickable {
            id: scroller
            anchors.fill: parent
            contentHeight: content.y + content.height + 24
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: content
                x: 16
                y: 120 + 16
                width: scroller.width - 32
                spacing: 16

                InfoContainer {
                    width: parent.width
                    padding: 20

                    Text {
                        objectName: "branchGreeting"
                        width: parent.width
                        wrapMode: Text.Wrap
                        textFormat: Text.StyledText
                        font.family: "Quicksand"
                        font.pixelSize: 17
                        lineHeight: 1.3
                        color: TC.text1
                        text: "Hey foodie! You're just <b><font color=\"" + screen.accent + "\">"
                              + screen.escaped(screen.controller.distanceText) + "</font></b> away from <b><font color=\""
                              + screen.accent + "\">" + screen.escaped(screen.controller.branchName)
                              + "</font></b>. Why not stop by and treat yourself to something delicious? 😋"
                    }
                    Item {
                        width: 1
                        height: 10
                    }
                    Row {
                        spacing: 6
                        Text {
                            text: "\u2193"
                            font.pixelSize: 14
                            color: TC.text2
                        }
                        Text {
                            objectName: "branchMapHint"
                            text: "Use the map below to find your way!"
                            font.family: "Quicksand"
                            font.pixelSize: 14
                            font.italic: true
                            color: TC.text2
                        }
                    }
                }

                InfoContainer {
                    width: parent.width

                    Row {
                        x: 20
                        height: 56
                        spacing: 10
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "\u2316"
                            font.pixelSize: 22
                            color: screen.accent
                        }
                        Text {
                            objectName: "locationDetailsTitle"
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Location Details"
                            font.family: "Quicksand"
                            font.pixelSize: 18
                            font.weight: Font.DemiBold
                            color: TC.text1
                        }
                    }

                    Item {
                        id: mapArea
                        width: parent.width
                        height: 300
                        clip: true

                        MapCanvas {
                            id: canvas
                            objectName: "branchMap"
                            anchors.fill: parent
                            cornerRadius: 16
                            mapStyle: screen.mapController.mapStyle
                            markers: screen.mapController.markers
                            polylines: screen.mapController.polylines
                            camera: screen.mapController.camera
                            Component.onCompleted: screen.mapController.mapCreated()
                        }
                        Spinner {
                            objectName: "branchLocating"
                            anchors.centerIn: parent
                            size: 40
                            strokeWidth: 4
                            color: screen.accent
                            visible: screen.mapController.locating
                        }
                        BranchActionButton {
                            objectName: "navigateButton"
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            anchors.margins: 16
                            glyph: "\u27A4"
                            text: "Navigate"
                            onClicked: screen.mapController.openMaps()
                        }
                    }
                }
            }
        }

        // The collapsing header: 120 open, 56 pinned.
        Rectangle {
            id: header
            width: parent.width
            height: Math.max(56, 120 - scroller.contentY)
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: screen.accent }
                GradientStop { position: 1; color: "#FFA040" }
            }
            clip: true

            Text {
                anchors.right: parent.right
                anchors.rightMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2302"
                font.pixelSize: 96
                color: Qt.rgba(1, 1, 1, 0.2)
            }
            Text {
                objectName: "branchBackButton"
                x: 8
                y: 4
                width: 48
                height: 48
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "\u2190"
                font.pixelSize: 24
                color: "white"
                TapHandler {
                    onTapped: screen.controller.goBack()
                }
            }
            Text {
                objectName: "branchHeaderTitle"
                x: header.height > 80 ? 24 : 60
                anchors.bottom: parent.bottom
                anchors.bottomMargin: header.height > 80 ? 14 : 16
                width: parent.width - x - 24
                elide: Text.ElideRight
                text: screen.controller.branchName
                font.family: "Quicksand"
                font.pixelSize: header.height > 80 ? 22 : 18
                font.weight: Font.Bold
                color: "white"
            }
        }
    }
}
