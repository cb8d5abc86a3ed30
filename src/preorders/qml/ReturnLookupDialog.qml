pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.PreOrders

// "Return — Enter Bill No.": the bill number of the earlier sale, looked up
// through the return controller; a found bill opens the item sheet.
Popup {
    id: dialog
    required property ReturnController controller
    readonly property bool exchange: controller.isExchange
    readonly property color accent: exchange ? "#00897B" : "#F57C00"

    objectName: "returnLookupPopup"
    parent: Overlay.overlay
    modal: true
    dim: true
    anchors.centerIn: parent
    width: 420
    padding: 24
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function follow(): void {
        if (dialog.controller.lookupOpen && !dialog.opened)
            dialog.open()
        else if (!dialog.controller.lookupOpen && dialog.visible)
            dialog.close()
    }
    Component.onCompleted: follow()
    Connections {
        target: dialog.controller
        function onFlowChanged() { dialog.follow() }
    }
    onAboutToShow: billField.text = ""
    onOpened: billField.forceActiveFocus()
    onAboutToHide: controller.closeLookup()

    background: PopupFrame {
        radius: 16
    }

    ColumnLayout {
        objectName: "returnLookupDialog"
        width: parent.width
        spacing: 16

        RowLayout {
            spacing: 10
            Label {
                text: dialog.exchange ? "\u21C4" : "\u21A9"
                color: dialog.accent
                font.pixelSize: 24
                font.bold: true
            }
            Label {
                objectName: "lookupTitle"
                Layout.fillWidth: true
                text: dialog.exchange ? "Exchange — Enter Bill No." : "Return — Enter Bill No."
                color: TC.text1
                font.pixelSize: 18
                font.bold: true
                elide: Text.ElideRight
            }
        }

        TextField {
            id: billField
            objectName: "billNumberField"
            Layout.fillWidth: true
            placeholderText: "e.g. ORD-2026-0001"
            leftPadding: 40
            color: TC.text1
            font.pixelSize: 15
            onAccepted: dialog.controller.lookUp(text)
            background: Rectangle {
                radius: 10
                color: TC.card
                border.width: billField.activeFocus ? 2 : 1
                border.color: billField.activeFocus ? dialog.accent : TC.border
            }
            Label {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: "#"
                color: dialog.accent
                font.pixelSize: 18
                font.bold: true
            }
            Label {
                x: 12
                y: -height / 2
                padding: 2
                text: "Bill Number"
                color: billField.activeFocus ? dialog.accent : TC.text2
                font.pixelSize: 11
                background: Rectangle { color: TC.card }
            }
        }

        Rectangle {
            objectName: "lookupError"
            visible: dialog.controller.lookupError !== ""
            Layout.fillWidth: true
            implicitHeight: errorRow.implicitHeight + 20
            radius: 8
            color: "#FFEBEE"
            border.color: "#E53935"
            RowLayout {
                id: errorRow
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8
                Label {
                    text: "!"
                    color: "#C62828"
                    font.bold: true
                    font.pixelSize: 16
                }
                Label {
                    objectName: "lookupErrorText"
                    Layout.fillWidth: true
                    text: dialog.controller.lookupError
                    color: "#C62828"
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Button {
                objectName: "lookupCancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 46
                text: "Cancel"
                onClicked: dialog.close()
                contentItem: Label {
                    text: "Cancel"
                    color: TC.text1
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 15
                }
                background: Rectangle {
                    radius: 10
                    color: "transparent"
                    border.color: TC.border
                }
            }
            Button {
                id: lookupButton
                objectName: "lookupButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 46
                enabled: !dialog.controller.isLoading
                text: dialog.controller.isLoading ? "Looking up..." : "Look Up"
                onClicked: dialog.controller.lookUp(billField.text)
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        Item {
                            width: 18
                            height: 18
                            anchors.verticalCenter: parent.verticalCenter
                            Spinner {
                                anchors.centerIn: parent
                                visible: dialog.controller.isLoading
                                size: 16
                                color: "white"
                            }
                            Label {
                                anchors.centerIn: parent
                                visible: !dialog.controller.isLoading
                                text: "\u2315"
                                color: "white"
                                font.pixelSize: 20
                                font.bold: true
                            }
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: lookupButton.text
                            color: "white"
                            font.pixelSize: 15
                            font.bold: true
                        }
                    }
                }
                background: Rectangle {
                    radius: 10
                    color: dialog.accent
                    opacity: lookupButton.enabled ? 1 : 0.6
                }
            }
        }
    }
}
