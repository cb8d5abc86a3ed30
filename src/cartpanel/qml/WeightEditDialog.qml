import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.CartPanel

// "Edit Weight" of a weighed line: the weight in the shown unit, typed or
// from the scale, the price per stored unit and the new total. Open while
// it has a controller.
Popup {
    id: dialog
    property WeightEditController controller: null

    onControllerChanged: dialog.controller ? dialog.open() : dialog.close()

    objectName: "weightEditDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.max(360, (parent ? parent.width : 900) * 0.4)
    modal: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onOpened: if (dialog.controller) dialog.controller.opened()
    onClosed: if (dialog.controller) dialog.controller.close()

    background: PopupFrame {
        radius: 12
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: "\u2696"
                font.pixelSize: 20
                color: "#FF6F00"
            }
            Label {
                Layout.fillWidth: true
                text: "Edit Weight"
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: TC.text1
            }
            Rectangle {
                objectName: "weightCloseButton"
                width: 30
                height: 30
                radius: 15
                color: TC.chip
                Label {
                    anchors.centerIn: parent
                    text: "\u2715"
                    color: TC.text2
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: dialog.close()
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 44
            radius: 8
            color: TC.tint
            RowLayout {
                anchors.fill: parent
                anchors.margins: 10
                Label {
                    text: "\u{1F4E6}"
                    color: "#FF6F00"
                }
                Label {
                    objectName: "weightItemName"
                    Layout.fillWidth: true
                    text: dialog.controller ? dialog.controller.name : ""
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "scaleStatus"
                    visible: dialog.controller !== null && dialog.controller.scaleConnected
                    text: "Scale connected"
                    font.pixelSize: 11
                    color: "#2E7D32"
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Label {
                text: "Weight"
                font.pixelSize: 13
                color: TC.text2
            }
            RowLayout {
                Layout.fillWidth: true
                TextField {
                    id: field
                    objectName: "weightField"
                    Layout.fillWidth: true
                    text: dialog.controller ? dialog.controller.fieldText : ""
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    validator: RegularExpressionValidator { regularExpression: /[0-9.]*/ }
                    font.pixelSize: 16
                    onTextEdited: if (dialog.controller) dialog.controller.setFieldText(field.text)
                }
                Label {
                    objectName: "weightUnit"
                    text: dialog.controller ? dialog.controller.displayUnit : ""
                    font.pixelSize: 14
                    color: TC.text2
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: priceColumn.implicitHeight + 20
            radius: 8
            color: TC.chip
            border.color: TC.divider
            ColumnLayout {
                id: priceColumn
                anchors.fill: parent
                anchors.margins: 10
                spacing: 6
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        objectName: "pricePerLabel"
                        Layout.fillWidth: true
                        text: "Price per " + (dialog.controller ? dialog.controller.storageUnit : "")
                        color: TC.text2
                    }
                    Label {
                        objectName: "pricePerAmount"
                        text: dialog.controller ? dialog.controller.pricePerText : ""
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: "Weight"
                        color: TC.text2
                    }
                    Label {
                        objectName: "weightLine"
                        text: dialog.controller ? dialog.controller.weightLineText : ""
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: TC.border
                }
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: "Total Price"
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    Label {
                        objectName: "weightTotal"
                        text: dialog.controller ? dialog.controller.totalText : ""
                        font.pixelSize: 18
                        font.weight: Font.Bold
                        color: "#FF6F00"
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            ActionButton {
                objectName: "weightCancel"
                Layout.fillWidth: true
                text: "Cancel"
                filled: false
                onClicked: dialog.close()
            }
            ActionButton {
                objectName: "weightUpdate"
                Layout.fillWidth: true
                text: "Update"
                enabled: dialog.controller !== null && dialog.controller.canUpdate
                onClicked: dialog.controller.update()
            }
        }
    }
}
