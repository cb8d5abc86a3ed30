pragma ComponentBehavior: Bound

import QtQuick
import Brelvo.Shell
import Brelvo.App

// The demo-outlet selector: pick the kind of business to try.
Rectangle {
    id: screen
    required property DemoSelectorController controller
    readonly property color primary: "#FF6F00"
    readonly property color hint: TC.text2
    readonly property int cardWidth: Math.min(220, (grid.width - 12 * (columns - 1)) / columns)
    readonly property int columns: Math.max(1, Math.min(6, Math.floor((width - 64 + 12) / (160 + 12))))

    color: TC.page

    Flickable {
        anchors.fill: parent
        contentHeight: content.height + 48
        clip: true

        Column {
            id: content
            x: 32
            y: 32
            width: screen.width - 64
            spacing: 16

            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 160
                height: 55
                fillMode: Image.PreserveAspectFit
                source: "qrc:/assets/images/kavrin/fnb/logo.png"
            }

            Rectangle {
                objectName: "demoBadge"
                anchors.horizontalCenter: parent.horizontalCenter
                width: badgeRow.implicitWidth + 28
                height: 30
                radius: 15
                color: Qt.rgba(1, 0.435, 0, 0.12)
                border.color: Qt.rgba(1, 0.435, 0, 0.6)
                Row {
                    id: badgeRow
                    anchors.centerIn: parent
                    spacing: 6
                    Text { text: "▶"; color: screen.primary; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: "DEMO MODE"
                        color: screen.primary
                        font.family: "Quicksand"
                        font.pixelSize: 12
                        font.bold: true
                        font.letterSpacing: 2
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 6
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Select Outlet Type"
                    color: TC.text1
                    font.family: "Quicksand"
                    font.pixelSize: 26
                    font.bold: true
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Choose the type of business you want to demo"
                    horizontalAlignment: Text.AlignHCenter
                    color: screen.hint
                    font.family: "Quicksand"
                    font.pixelSize: 15
                }
            }

            Rectangle {
                objectName: "demoError"
                visible: screen.controller.errorText !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 720)
                height: visible ? errorRow.implicitHeight + 24 : 0
                radius: 8
                color: "#FFEBEE"
                border.color: "#EF9A9A"
                Row {
                    id: errorRow
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Text { text: "⚠"; color: "#C62828"; font.pixelSize: 18; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        objectName: "demoErrorText"
                        width: errorRow.parent.width - 60
                        text: screen.controller.errorText
                        color: "#C62828"
                        wrapMode: Text.WordWrap
                        font.family: "Quicksand"
                        font.pixelSize: 14
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            Flow {
                id: grid
                objectName: "outletGrid"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, screen.columns * 220 + (screen.columns - 1) * 12)
                spacing: 12

                Repeater {
                    model: screen.controller.outlets
                    delegate: Rectangle {
                        id: card
                        required property var modelData
                        required property int index
                        readonly property bool loading: screen.controller.loadingType === modelData.outletType
                        readonly property bool dimmed: screen.controller.loadingType !== "" && !loading

                        objectName: "outlet:" + modelData.outletType
                        width: screen.cardWidth
                        height: width / 1.1
                        radius: 14
                        color: TC.card
                        border.width: loading ? 2 : 1
                        border.color: loading ? screen.primary : TC.border
                        opacity: dimmed ? 0.4 : 1
                        Behavior on opacity { NumberAnimation { duration: 200 } }

                        Column {
                            anchors.centerIn: parent
                            width: parent.width - 24
                            spacing: 8
                            Item {
                                width: parent.width
                                height: 48
                                Text {
                                    anchors.centerIn: parent
                                    visible: !card.loading
                                    text: card.modelData.emoji
                                    font.pixelSize: 40
                                }
                                Spinner {
                                    anchors.centerIn: parent
                                    visible: card.loading
                                    size: 28
                                    strokeWidth: 3
                                    color: screen.primary
                                }
                            }
                            Text {
                                width: parent.width
                                text: card.modelData.title
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.WordWrap
                                color: TC.text1
                                font.family: "Quicksand"
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                            }
                            Text {
                                width: parent.width
                                text: card.modelData.description
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.WordWrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                color: screen.hint
                                font.family: "Quicksand"
                                font.pixelSize: 12
                            }
                        }

                        MouseArea {
                            anchors.fill: parent
                            enabled: !card.dimmed
                            cursorShape: Qt.PointingHandCursor
                            onClicked: screen.controller.select(card.modelData.outletType)
                        }
                    }
                }
            }

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Powered by Kavrin"
                color: TC.text3
                font.family: "Quicksand"
                font.pixelSize: 11
            }
        }
    }
}
