pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Brelvo.Shell
import Brelvo.Tables

// The merge or swap mode's strip at the top of the floor: the anchor and
// the picks as chips, Cancel and the confirm button. Zero height when no
// mode is on.
Rectangle {
    id: banner
    required property TableManagementController management
    required property FloorChanges changes
    readonly property bool merge: banner.management.isMergeMode
    readonly property color tone: banner.merge ? "#FB8C00" : "#7E57C2"

    objectName: "modeBanner"
    visible: banner.management.isInActiveMode
    height: visible ? 76 : 0
    color: banner.tone

    Rectangle {
        id: badge
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        radius: 20
        color: "#33FFFFFF"
        Label {
            anchors.centerIn: parent
            text: banner.merge ? "\u2A01" : "\u21C4"
            color: "white"
            font.pixelSize: 20
            font.bold: true
        }
    }

    Column {
        id: texts
        anchors.left: badge.right
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 170
        Label {
            objectName: "modeBannerTitle"
            width: parent.width
            text: banner.management.bannerTitle
            color: "white"
            font.pixelSize: 16
            font.bold: true
            elide: Text.ElideRight
        }
        Label {
            objectName: "modeBannerSubtitle"
            width: parent.width
            text: banner.management.bannerSubtitle
            color: "#E6FFFFFF"
            font.pixelSize: 13
            elide: Text.ElideRight
        }
    }

    Flickable {
        anchors.left: texts.right
        anchors.leftMargin: 10
        anchors.right: actions.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        height: 34
        clip: true
        contentWidth: chips.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        Row {
            id: chips
            height: parent.height
            spacing: 8
            Rectangle {
                objectName: "anchorChip"
                visible: banner.management.anchorName !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: anchorLabel.implicitWidth + 36
                height: 30
                radius: 15
                color: "white"
                Label {
                    id: anchorLabel
                    anchors.centerIn: parent
                    text: "\u2691 " + banner.management.anchorName
                    color: "#FF6F00"
                    font.pixelSize: 13
                    font.bold: true
                }
            }
            Repeater {
                model: banner.management.picks
                delegate: Rectangle {
                    id: chip
                    required property var modelData
                    objectName: "pickChip_" + chip.modelData.id
                    anchors.verticalCenter: parent.verticalCenter
                    width: chipLabel.implicitWidth + 44
                    height: 30
                    radius: 15
                    color: "#33FFFFFF"
                    border.color: "#E6FFFFFF"
                    Label {
                        id: chipLabel
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: chip.modelData.name
                        color: "white"
                        font.pixelSize: 13
                    }
                    Label {
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\u2715"
                        color: "white"
                        font.pixelSize: 12
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -6
                            onClicked: banner.changes.removePick(chip.modelData.id)
                        }
                    }
                }
            }
            Label {
                objectName: "pickHint"
                visible: banner.management.pickHint !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: banner.management.pickHint
                color: "#D9FFFFFF"
                font.pixelSize: 13
                font.italic: true
            }
        }
    }

    Row {
        id: actions
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Button {
            objectName: "modeCancel"
            flat: true
            text: "Cancel"
            enabled: !banner.management.isProcessing
            Material.foreground: "white"
            onClicked: banner.merge ? banner.management.exitMergeMode() : banner.management.exitSwapMode()
        }
        Button {
            id: confirmButton
            objectName: "modeConfirm"
            enabled: banner.management.confirmEnabled
            implicitWidth: 116
            background: Rectangle {
                radius: 8
                color: confirmButton.enabled ? "white" : "#66FFFFFF"
            }
            contentItem: Item {
                implicitHeight: 22
                Label {
                    objectName: "modeConfirmText"
                    anchors.centerIn: parent
                    visible: !banner.management.isProcessing
                    text: banner.management.confirmLabel
                    color: confirmButton.enabled ? banner.tone : "#99FFFFFF"
                    font.pixelSize: 14
                    font.bold: true
                }
                Spinner {
                    anchors.centerIn: parent
                    visible: banner.management.isProcessing
                    size: 18
                    strokeWidth: 2
                    color: banner.tone
                }
            }
            onClicked: banner.changes.confirmFromBanner()
        }
    }
}
