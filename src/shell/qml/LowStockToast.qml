pragma ComponentBehavior: Bound

import QtQuick
import Brelvo.Shell

// The low-stock card above every screen, drawn from CustomToast. The
// application root mounts one; it is the toast's overlay.
Item {
    id: overlay
    anchors.fill: parent
    z: 1001

    Component.onCompleted: CustomToast.host = overlay
    Component.onDestruction: if (CustomToast.host === overlay) CustomToast.host = null

    Rectangle {
        id: card
        objectName: "lowStockToast"
        visible: CustomToast.showing
        x: overlay.width - width - overlay.width * 0.01
        y: 16
        width: overlay.width * 0.3
        height: content.implicitHeight + 28
        radius: 12
        color: "#FFF3F3"
        border.color: "#FFD6D6"

        Column {
            id: content
            x: 14
            y: 14
            width: card.width - 28
            spacing: 10

            Item {
                width: parent.width
                height: 28
                Rectangle {
                    id: alertIcon
                    width: 28
                    height: 28
                    radius: 6
                    color: "#FFE0E0"
                    Text { anchors.centerIn: parent; text: "⚠"; color: "#E53935"; font.pixelSize: 16 }
                }
                Text {
                    anchors.left: alertIcon.right
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Low Stock Alert"
                    color: "#E53935"
                    font.family: "Quicksand"
                    font.pixelSize: 15
                    font.bold: true
                }
                Text {
                    objectName: "lowStockClose"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "✕"
                    color: TC.icon
                    font.pixelSize: 14
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -8
                        onClicked: CustomToast.close()
                    }
                }
            }

            Rectangle { width: parent.width; height: 1; color: "#FFD6D6" }

            Row {
                width: parent.width
                spacing: 10
                Rectangle {
                    width: 36
                    height: 36
                    radius: 8
                    color: "#FFE0E0"
                    Text { anchors.centerIn: parent; text: "📦"; font.pixelSize: 18 }
                }
                Column {
                    width: parent.width - 46
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        objectName: "lowStockTitle"
                        width: parent.width
                        text: CustomToast.title
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: TC.text1
                        font.family: "Quicksand"
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    Text {
                        width: parent.width
                        text: CustomToast.subtitle
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: TC.text2
                        font.family: "Quicksand"
                        font.pixelSize: 12
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: 64
                radius: 8
                color: "#FFEBEB"
                Row {
                    anchors.fill: parent
                    Repeater {
                        model: [
                            { label: "Current Stock", value: CustomToast.currentStockText, tint: "#E53935" },
                            { label: "Minimum Stock", value: CustomToast.minimumStockText, tint: "#4CAF50" }
                        ]
                        delegate: Column {
                            id: figure
                            required property var modelData
                            required property int index
                            width: card.width / 2 - 14
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: figure.modelData.label
                                color: TC.text2
                                font.family: "Quicksand"
                                font.pixelSize: 12
                            }
                            Text {
                                objectName: "lowStockFigure" + figure.index
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: figure.modelData.value
                                color: figure.modelData.tint
                                font.family: "Quicksand"
                                font.pixelSize: 22
                                font.bold: true
                            }
                        }
                    }
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: 1
                    height: parent.height - 20
                    color: "#FFD6D6"
                }
            }
        }
    }
}
