pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Feeds

// Why an order is refused: cancel reasons for online orders, reject reasons
// for platform orders. A tap beside it closes it like Back.
Popup {
    id: dialog
    objectName: "rejectDialog"
    property var orderId
    property var source
    property var texts: ({})
    property string selected: dialog.texts.selected !== undefined ? dialog.texts.selected : ""

    modal: true
    anchors.centerIn: parent
    width: 420
    height: Math.min(implicitHeight, dialog.parent ? dialog.parent.height - 40 : 600)
    padding: 22
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: PopupFrame {
        radius: 14
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        RowLayout {
            spacing: 8
            Label {
                text: "\u2716"
                color: "#E53935"
                font.pixelSize: 20
            }
            Label {
                objectName: "rejectTitle"
                text: dialog.texts.title !== undefined ? dialog.texts.title : ""
                color: TC.text1
                font.pixelSize: 18
                font.bold: true
            }
        }
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: body.implicitHeight
            contentHeight: body.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ColumnLayout {
                id: body
                width: parent.width
                spacing: 8
                Label {
                    objectName: "rejectNote"
                    visible: text !== ""
                    text: dialog.texts.note !== undefined ? dialog.texts.note : ""
                    color: TC.text2
                    font.pixelSize: 13
                }
                Label {
                    text: "Select a reason"
                    color: TC.text2
                    font.pixelSize: 13
                }
                Repeater {
                    model: dialog.texts.reasons !== undefined ? dialog.texts.reasons : []
                    delegate: Rectangle {
                        id: tile
                        required property string modelData
                        required property int index
                        readonly property bool chosen: dialog.selected === tile.modelData
                        objectName: "rejectReason" + tile.index
                        Layout.fillWidth: true
                        Layout.preferredHeight: 44
                        radius: 8
                        color: tile.chosen ? "#14F44336" : TC.card
                        border.color: tile.chosen ? "#F44336" : TC.border
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            spacing: 10
                            Label {
                                text: tile.chosen ? "\u25C9" : "\u25CB"
                                color: tile.chosen ? "#F44336" : TC.text2
                                font.pixelSize: 16
                            }
                            Label {
                                objectName: "rejectReasonText" + tile.index
                                Layout.fillWidth: true
                                text: tile.modelData
                                color: TC.text1
                                font.pixelSize: 14
                                font.weight: tile.chosen ? Font.DemiBold : Font.Normal
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: dialog.selected = tile.modelData
                        }
                    }
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10
            Button {
                objectName: "rejectBack"
                text: "Back"
                flat: true
                onClicked: dialog.close()
            }
            Button {
                id: confirmButton
                objectName: "rejectConfirm"
                text: dialog.texts.confirm !== undefined ? dialog.texts.confirm : ""
                onClicked: {
                    const id = dialog.orderId
                    const serial = dialog.texts.serial
                    const reason = dialog.selected
                    const source = dialog.source
                    dialog.close()
                    IncomingOrders.reject(id, serial, reason, source)
                }
                contentItem: Label {
                    text: confirmButton.text
                    color: "white"
                    font.bold: true
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 150
                    implicitHeight: 40
                    radius: 8
                    color: "#E53935"
                }
            }
        }
    }
}
