pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// One delivery platform: name and active state with its open orders, its
// revenue, commission and net, and a chip per status with orders.
Rectangle {
    id: card
    required property var platform
    readonly property color accent: "#FF6F00"

    objectName: "platformCard"
    implicitHeight: body.implicitHeight + 20
    radius: 10
    color: TC.isDark ? "#2A2A2A" : "#FAFAFA"
    border.color: TC.border

    Column {
        id: body
        x: 10
        y: 10
        width: parent.width - 20
        spacing: 8

        Item {
            width: parent.width
            height: 34
            Rectangle {
                id: platformIcon
                width: 32
                height: 32
                radius: 8
                anchors.verticalCenter: parent.verticalCenter
                color: card.platform.isActive ? "#4CAF50" : "#9E9E9E"
                Label {
                    anchors.centerIn: parent
                    text: "🛵"
                    color: "white"
                    font.pixelSize: 15
                }
            }
            Column {
                anchors.left: platformIcon.right
                anchors.leftMargin: 8
                anchors.right: countPill.left
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                Label {
                    objectName: "platformName"
                    width: parent.width
                    text: card.platform.name
                    elide: Text.ElideRight
                    color: TC.text1
                    font.pixelSize: 13
                    font.bold: true
                }
                Label {
                    objectName: "platformState"
                    text: card.platform.isActive ? "Active" : "Inactive"
                    color: TC.readableTone(card.platform.isActive ? "#2E7D32" : "#9E9E9E", TC.isDark)
                    font.pixelSize: 11
                }
            }
            Rectangle {
                id: countPill
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(26, countText.implicitWidth + 14)
                height: 22
                radius: 11
                color: Qt.rgba(1, 0.435, 0, 0.12)
                Label {
                    id: countText
                    objectName: "platformOrders"
                    anchors.centerIn: parent
                    text: String(card.platform.activeOrders)
                    color: card.accent
                    font.pixelSize: 12
                    font.bold: true
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: TC.divider
        }

        Row {
            width: parent.width
            Repeater {
                model: [
                    { label: "Revenue", key: "revenue" },
                    { label: "Commission", key: "commission" },
                    { label: "Net", key: "net" }
                ]
                delegate: Column {
                    id: stat
                    required property var modelData
                    width: body.width / 3
                    Label {
                        text: stat.modelData.label
                        color: TC.text3
                        font.pixelSize: 10
                    }
                    Label {
                        objectName: "platform_" + stat.modelData.key
                        width: parent.width - 4
                        text: card.platform[stat.modelData.key]
                        color: TC.text1
                        font.pixelSize: 12
                        font.bold: true
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 8
                    }
                }
            }
        }

        Rectangle {
            visible: card.platform.chips.length > 0
            width: parent.width
            height: 1
            color: TC.divider
        }

        Flow {
            objectName: "statusChips"
            visible: card.platform.chips.length > 0
            width: parent.width
            spacing: 6
            Repeater {
                model: card.platform.chips
                delegate: Rectangle {
                    id: chip
                    required property var modelData
                    readonly property color tone: modelData.colour
                    objectName: "statusChip"
                    width: chipText.implicitWidth + 14
                    height: 22
                    radius: 11
                    color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
                    border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.5)
                    Label {
                        id: chipText
                        anchors.centerIn: parent
                        text: chip.modelData.label
                        color: TC.readableTone(Qt.darker(chip.tone, 1.5), TC.isDark)
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
    }
}
