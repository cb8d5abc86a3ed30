import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Delivery

// "Connect Cloud Kitchen brands": the pairing code and this POS's name. The
// inputs start afresh at each opening, so nothing typed outlives it.
Item {
    id: dialog
    required property CloudKitchenCardController controller
    visible: dialog.controller.dialogOpen

    Rectangle {
        anchors.fill: parent
        color: "#66000000"
        // A tap outside closes it unless a pairing runs.
        MouseArea {
            anchors.fill: parent
            onClicked: {
                if (!dialog.controller.connecting)
                    dialog.controller.closePairing()
            }
        }
    }
    Connections {
        target: dialog.controller
        function onDialogChanged() {
            if (!dialog.controller.dialogOpen || dialog.controller.connecting || dialog.controller.errorText !== "")
                return
            codeField.text = ""
            nameField.text = dialog.controller.defaultName
            codeField.forceActiveFocus()
        }
    }
    Item {
        anchors.fill: parent
        Rectangle {
            id: box
            objectName: "cloudKitchenPairDialog"
            anchors.centerIn: parent
            width: Math.min(400, dialog.width - 48)
            height: content.implicitHeight + 40
            radius: 14
            color: TC.card
            MouseArea { anchors.fill: parent }
            ColumnLayout {
                id: content
                x: 20
                y: 20
                width: box.width - 40
                spacing: 12
                Label {
                    Layout.fillWidth: true
                    text: "Connect Cloud Kitchen brands"
                    color: TC.text1
                    font.pixelSize: 18
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                Label {
                    Layout.fillWidth: true
                    text: "Enter the pairing code from Admin Console → Settings → Order Relay Devices."
                    color: TC.text2
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
                Label {
                    text: "Pairing code"
                    color: TC.text2
                    font.pixelSize: 12
                }
                TextField {
                    id: codeField
                    objectName: "cloudKitchenCode"
                    Layout.fillWidth: true
                    inputMethodHints: Qt.ImhUppercaseOnly
                    enabled: !dialog.controller.connecting
                }
                Label {
                    text: "Name for this POS"
                    color: TC.text2
                    font.pixelSize: 12
                }
                TextField {
                    id: nameField
                    objectName: "cloudKitchenName"
                    Layout.fillWidth: true
                    enabled: !dialog.controller.connecting
                }
                Label {
                    objectName: "cloudKitchenPairError"
                    visible: dialog.controller.errorText !== ""
                    Layout.fillWidth: true
                    text: dialog.controller.errorText
                    color: "#B00020"
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 10
                    DeliveryTextButton {
                        objectName: "cloudKitchenCancel"
                        text: "Cancel"
                        outlined: false
                        enabled: !dialog.controller.connecting
                        onClicked: dialog.controller.closePairing()
                    }
                    Button {
                        id: pairButton
                        objectName: "cloudKitchenPair"
                        text: dialog.controller.connecting ? "Connecting…" : "Connect"
                        enabled: !dialog.controller.connecting
                        onClicked: dialog.controller.connectDevice(codeField.text, nameField.text)
                        contentItem: Label {
                            text: pairButton.text
                            color: "white"
                            opacity: pairButton.enabled ? 1 : 0.6
                            font.pixelSize: 14
                            font.bold: true
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle {
                            implicitWidth: 120
                            implicitHeight: 38
                            radius: 8
                            color: "#FF6F00"
                        }
                    }
                }
            }
        }
    }
}
