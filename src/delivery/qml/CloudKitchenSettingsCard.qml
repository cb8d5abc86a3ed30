pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Delivery

// The "Cloud Kitchen Orders" card: connect with a pairing code, the brands
// followed, the ring switch and disconnecting.
Rectangle {
    id: card
    required property CloudKitchenCardController controller
    readonly property color accent: "#FF6F00"
    signal pairRequested()
    signal unpairRequested()

    implicitHeight: body.implicitHeight + 40
    radius: 12
    color: TC.card
    border.color: TC.border

    ColumnLayout {
        id: body
        x: 20
        y: 20
        width: card.width - 40
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Label {
                text: "🍳"
                color: card.accent
                font.pixelSize: 22
            }
            Label {
                Layout.fillWidth: true
                text: "Cloud Kitchen Orders"
                color: TC.text1
                font.pixelSize: 17
                font.bold: true
                elide: Text.ElideRight
            }
            Rectangle {
                objectName: "cloudKitchenStatus"
                property string text: card.controller.paired ? "ON" : "OFF"
                implicitWidth: statusLabel.implicitWidth + 20
                implicitHeight: 24
                radius: 12
                color: Qt.rgba(0.298, 0.686, 0.314, 0.12)
                Label {
                    id: statusLabel
                    anchors.centerIn: parent
                    text: parent.text
                    color: card.controller.paired ? "#388E3C" : TC.text2
                    font.pixelSize: 12
                    font.bold: true
                }
            }
        }

        Label {
            Layout.fillWidth: true
            text: "Receive order alerts (with a ring) for the other brands that share this kitchen, and see them on the Cloud Kitchen Orders tab of the Orders screen. This does not change how this POS takes its own orders."
            color: TC.text2
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        Button {
            id: connectButton
            objectName: "cloudKitchenConnect"
            visible: !card.controller.paired
            text: "Connect with pairing code"
            onClicked: card.pairRequested()
            contentItem: Label {
                text: "🔗  " + connectButton.text
                color: "white"
                font.pixelSize: 14
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitWidth: 240
                implicitHeight: 42
                radius: 8
                color: connectButton.down ? Qt.darker(card.accent, 1.1) : card.accent
            }
        }

        Label {
            objectName: "cloudKitchenFollowing"
            visible: card.controller.paired
            Layout.fillWidth: true
            text: card.controller.followingText
            color: TC.text1
            font.pixelSize: 14
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }

        Flow {
            visible: card.controller.paired
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: card.controller.brandNames
                delegate: Rectangle {
                    id: chip
                    required property string modelData
                    required property int index
                    objectName: "cloudKitchenBrand:" + chip.index
                    property string text: chip.modelData
                    width: chipLabel.implicitWidth + 24
                    height: 30
                    radius: 15
                    color: TC.chip
                    border.color: TC.border
                    Label {
                        id: chipLabel
                        anchors.centerIn: parent
                        text: chip.modelData
                        color: TC.text1
                        font.pixelSize: 13
                    }
                }
            }
        }

        Label {
            objectName: "cloudKitchenOwnBrand"
            visible: card.controller.paired && card.controller.ownBrandFollowed
            Layout.fillWidth: true
            text: "This POS's own brand is skipped here — its orders already arrive the normal way."
            color: TC.text2
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }

        RowLayout {
            visible: card.controller.paired
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: "Ring when a new order arrives"
                    color: TC.text1
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                Label {
                    Layout.fillWidth: true
                    text: "The alert window still appears when this is off."
                    color: TC.text2
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
            Switch {
                id: ringSwitch
                objectName: "cloudKitchenRing"
                checked: card.controller.soundEnabled
                Material.accent: card.accent
                onToggled: card.controller.setSoundEnabled(ringSwitch.checked)
            }
        }

        Button {
            id: disconnectButton
            objectName: "cloudKitchenDisconnect"
            visible: card.controller.paired
            Layout.alignment: Qt.AlignLeft
            flat: true
            text: "Disconnect"
            onClicked: card.unpairRequested()
            contentItem: Label {
                text: "⏻  " + disconnectButton.text
                color: "#B00020"
                font.pixelSize: 14
                font.bold: true
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitWidth: 130
                implicitHeight: 38
                radius: 8
                color: disconnectButton.down ? "#14B00020" : "transparent"
            }
        }
    }
}
